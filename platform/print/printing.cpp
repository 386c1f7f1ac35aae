/*
 * Resolves a printer name and hands jobs to one of two backends: CUPS, called through a table of
 * functions loaded at run time, or a folder where jobs are stored as files. A call that needs a
 * backend builds a fresh one from the settings, so the backends keep no state between calls; what
 * is shared is the chosen printer name, held in a function-local static. sendJob settles the
 * target, checks it against the backend's list, normalises the options and calls send.
 * capturedJobs reads back what the capture backend wrote.
 */
#include "platform/print/printing.h"

#include "platform/dynlib/dynlib.h"
#include "platform/files/appfolder.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"

#include <cups/cups.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace print {

namespace {

const QString kSettingsFile = QStringLiteral("Ruvalo.ini");
const QString kSection = QStringLiteral("Impresion");
// Heads the description of a captured job. CaptureBackend::send writes this section and
// capturedJobs reads it, so a key renamed in one must be renamed in the other.
const QString kJobSection = QStringLiteral("Trabajo");

// The name the program chose; empty while it uses the default printer.
QString& chosenPrinter() {
    static QString name;
    return name;
}

// Builds a new IniFile on each call and keeps no value here. Trimming makes a value of blanks
// count as empty in the callers' isEmpty checks.
QString setting(const QString& key) {
    const files::IniFile ini(files::besideExecutable(kSettingsFile));
    return ini.readString(kSection, key).trimmed();
}

// One printing system behind the service.
class Backend {
public:
    // backend() hands the derived objects out as unique_ptr<Backend>, so they are deleted through
    // this destructor.
    virtual ~Backend() = default;
    virtual QStringList printers() = 0;
    virtual QString defaultPrinter() = 0;
    virtual void send(const QString& printer, const QString& jobName, const QByteArray& data,
                      DataType type, const JobOptions& options) = 0;
    // Throws when the system cannot be reached, so that a printer missing from an empty list
    // is not reported as one that does not exist.
    virtual void checkReachable() {}
};

// The printing system's functions this file calls.
// clang-format off
#define CUPS_FUNCTIONS(X)   \
    X(cupsGetDests2)        \
    X(cupsFreeDests)        \
    X(cupsAddOption)        \
    X(cupsFreeOptions)      \
    X(cupsCreateJob)        \
    X(cupsStartDocument)    \
    X(cupsWriteRequestData) \
    X(cupsFinishDocument)   \
    X(cupsCancelJob2)       \
    X(cupsLastError)        \
    X(cupsLastErrorString)  \
    X(cupsServer)           \
    X(cupsEncryption)       \
    X(ippPort)              \
    X(httpConnect2)         \
    X(httpClose)
// clang-format on
struct Cups {
    // Built from the list above: a further CUPS function has to be added there before the code
    // below can call it through a Cups reference.
    DYNLIB_TABLE(Cups, CUPS_FUNCTIONS)
};

// Null when the table cannot be had, with the reason in error if the caller passed one. Listing
// printers ignores the reason; loaded() turns it into a PrintError.
const Cups* cups(QString* error = nullptr) {
    return dynlib::functions<Cups>(RUVALO_SONAME_CUPS, error);
}

// Without its library the system lists no printers, and a job fails naming the library.
class CupsBackend : public Backend {
public:
    QStringList printers() override {
        QStringList names;
        forEachDestination([&](const cups_dest_t& d) { names << QString::fromUtf8(d.name); });
        // The indexes of setCurrentPrinterIndex and currentPrinterIndex count in this order, so it
        // must not depend on the order in which CUPS returns the printers.
        std::sort(names.begin(), names.end());
        return names;
    }

    QString defaultPrinter() override {
        QString name;
        forEachDestination([&](const cups_dest_t& d) {
            if (d.is_default) name = QString::fromUtf8(d.name);
        });
        return name;
    }

    // Creates the job, opens one document in it, writes the bytes and closes the document, in the
    // order CUPS needs. A step that fails once the job exists leads to a cancel of the job and
    // throws the error of that step.
    void send(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
              const JobOptions& how) override {
        const Cups& c = loaded();
        const QByteArray destination = printer.toUtf8();
        const QByteArray title = jobName.toUtf8();
        const QByteArray format = mimeType(type).toUtf8();
        // cupsAddOption may move the array and returns the new count, so both variables are
        // carried from call to call. Values left at their defaults are not sent: one portrait copy
        // on A4 adds just "media", and the printer's own settings decide the rest.
        cups_option_t* options = nullptr;
        int optionCount = 0;
        if (how.copies > 1)
            optionCount = c.cupsAddOption("copies", QByteArray::number(how.copies).constData(),
                                          optionCount, &options);
        if (!how.paper.isEmpty())
            optionCount =
                c.cupsAddOption("media", how.paper.toUtf8().constData(), optionCount, &options);
        if (how.landscape)  // 4: landscape
            optionCount = c.cupsAddOption("orientation-requested", "4", optionCount, &options);
        const int job = c.cupsCreateJob(CUPS_HTTP_DEFAULT, destination.constData(),
                                        title.constData(), optionCount, options);
        // The job has been created with the options by now; freeing them before the check keeps
        // the throw below from leaking them.
        c.cupsFreeOptions(optionCount, options);
        if (job <= 0) throw failure(c, printer);
        // The error is taken before the job is cancelled: the cancel sets its own status.
        if (c.cupsStartDocument(CUPS_HTTP_DEFAULT, destination.constData(), job, title.constData(),
                                format.constData(), 1) != HTTP_STATUS_CONTINUE) {
            const PrintError error = failure(c, printer);
            cancel(c, destination, job);
            throw error;
        }
        if (c.cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) !=
            HTTP_STATUS_CONTINUE) {
            // Taken first, because finishing the document and cancelling the job are requests of
            // their own that replace the last error. The document is finished before the cancel
            // because its request is still open on the shared connection.
            const PrintError error = failure(c, printer);
            c.cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.constData());
            cancel(c, destination, job);
            throw error;
        }
        if (c.cupsFinishDocument(CUPS_HTTP_DEFAULT, destination.constData()) != IPP_STATUS_OK) {
            // a job left without its document would wait in the queue
            const PrintError error = failure(c, printer);
            cancel(c, destination, job);
            throw error;
        }
    }

    // Connects to the configured server, waiting at most 5000 ms, and closes the connection at
    // once. sendJob calls it just when the target was not found, so a job for a known printer does
    // not pay for it.
    void checkReachable() override {
        const Cups& c = loaded();
        http_t* http = c.httpConnect2(c.cupsServer(), c.ippPort(), nullptr, AF_UNSPEC,
                                      c.cupsEncryption(), 1, 5000, nullptr);
        if (http) {
            c.httpClose(http);
            return;
        }
        throw PrintError(unreachable(c));
    }

private:
    // The loaded library; throws the reason it cannot be loaded.
    static const Cups& loaded() {
        QString missing;
        const Cups* c = cups(&missing);
        if (!c) throw PrintError(missing);
        return *c;
    }

    // The list is freed before returning, so visit must copy what it keeps; the callers do that by
    // converting the names to QString. Without the library nothing is visited, which gives an
    // empty list or an empty default name.
    template <typename Visit>
    static void forEachDestination(Visit visit) {
        const Cups* c = cups();
        if (!c) return;
        cups_dest_t* dests = nullptr;
        const int count = c->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < count; ++i)
            if (!dests[i].instance) visit(dests[i]);  // instances are option sets, not printers
        c->cupsFreeDests(count, dests);
    }

    static void cancel(const Cups& c, const QByteArray& destination, int job) {
        c.cupsCancelJob2(CUPS_HTTP_DEFAULT, destination.constData(), job, 0);
    }

    static QString unreachable(const Cups& c) {
        return QStringLiteral("No se ha podido conectar con el servidor de impresión %1.")
            .arg(QString::fromUtf8(c.cupsServer()));
    }

    // The last request's failure; the refusals a user meets in Spanish, others as CUPS words
    // them.
    static PrintError failure(const Cups& c, const QString& printer) {
        if (c.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
            return PrintError(unreachable(c));
        const QString reason = c.cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS
                                   ? QStringLiteral("la impresora no acepta trabajos.")
                                   : QString::fromUtf8(c.cupsLastErrorString());
        return PrintError(QStringLiteral("No se ha podido imprimir en la impresora \"%1\": %2")
                              .arg(printer, reason));
    }
};

// Writes each job to the capture folder: "<n>.datos" holds the bytes, "<n>.ini" the printer,
// job name and data type. The description is renamed into place last, so a job that is listed
// is complete.
class CaptureBackend : public Backend {
public:
    // Splits the setting at semicolons, trims the parts and drops blanks and repeats while keeping
    // their order: "Caja; Oficina;;Caja" gives Caja and Oficina.
    QStringList printers() override {
        QStringList names;
        for (const QString& n : setting(QStringLiteral("Impresoras")).split(u';'))
            if (!n.trimmed().isEmpty() && !names.contains(n.trimmed())) names << n.trimmed();
        return names;
    }

    // A configured default is returned as it stands, even if the list lacks it; sendJob then
    // refuses it as unknown. Without one, the first printer of the list serves.
    QString defaultPrinter() override {
        const QString configured = setting(QStringLiteral("ImpresoraPredeterminada"));
        if (!configured.isEmpty()) return configured;
        const QStringList all = printers();
        return all.isEmpty() ? QString() : all.first();
    }

    void send(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
              const JobOptions& job) override {
        const QString folder = captureFolder();
        if (!QDir().mkpath(folder))
            throw PrintError(QStringLiteral("No se ha podido crear la carpeta de impresión ") +
                             folder);
        const QString base = folder + u'/' + nextNumber(folder);
        // QSaveFile writes to a temporary file and gives it the final name at commit, so a failed
        // write leaves no partial data file. Empty data passes as well: write returns 0, which
        // equals the size.
        QSaveFile bytes(base + QStringLiteral(".datos"));
        if (!bytes.open(QIODevice::WriteOnly) || bytes.write(data) != data.size() ||
            !bytes.commit())
            throw PrintError(QStringLiteral("No se ha podido escribir el fichero ") +
                             bytes.fileName());
        const QString pending = base + QStringLiteral(".pendiente");
        // The description must not start from the keys of a file left by an interrupted run.
        QFile::remove(pending);
        try {
            // one save, not one a key: each save is a synced write
            files::IniFile(pending).writeStrings(
                kJobSection, {{QStringLiteral("Impresora"), printer},
                              {QStringLiteral("Nombre"), jobName},
                              {QStringLiteral("Tipo"), mimeType(type)},
                              {QStringLiteral("Datos"), QFileInfo(bytes.fileName()).fileName()},
                              {QStringLiteral("Copias"), QString::number(job.copies)},
                              {QStringLiteral("Papel"), job.paper},
                              {QStringLiteral("Horizontal"),
                               job.landscape ? QStringLiteral("1") : QStringLiteral("0")}});
        } catch (const std::exception& e) {
            // Data without a description would not be listed by capturedJobs, yet would still take
            // up a number, so both files go. The error is passed on as a PrintError, the type
            // sendJob promises its callers.
            QFile::remove(pending);
            QFile::remove(bytes.fileName());
            throw PrintError(QStringLiteral("No se ha podido guardar el trabajo de impresión: ") +
                             QString::fromUtf8(e.what()));
        }
        if (!QFile::rename(pending, base + QStringLiteral(".ini")))
            throw PrintError(QStringLiteral("No se ha podido escribir el fichero ") + base +
                             QStringLiteral(".ini"));
    }

private:
    // One more than the highest number among the data files, padded to six digits: with 000007 and
    // 000012 present it gives 000013, in an empty folder 000001. A name that is not a number
    // counts as 0. The padding makes sorting by name follow the order of the jobs, which
    // capturedJobs relies on.
    static QString nextNumber(const QString& folder) {
        int last = 0;
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.datos")}, QDir::Files, QDir::Name);
        for (const QString& n : names) last = std::max(last, QFileInfo(n).baseName().toInt());
        return QStringLiteral("%1").arg(last + 1, 6, 10, QLatin1Char('0'));
    }
};

// Case is ignored, so "captura" selects the folder too; another value, or none, selects CUPS.
std::unique_ptr<Backend> backend() {
    if (setting(QStringLiteral("Sistema")).compare(QLatin1String("Captura"), Qt::CaseInsensitive) ==
        0)
        return std::make_unique<CaptureBackend>();
    return std::make_unique<CupsBackend>();
}

}  // namespace

// The base class gets the text as UTF-8 for what(), while message() keeps the QString for display.
PrintError::PrintError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString mimeType(DataType type) {
    return type == DataType::Pdf ? QStringLiteral("application/pdf")
                                 : QStringLiteral("application/vnd.cups-raw");
}

QStringList printers() {
    return backend()->printers();
}

QString defaultPrinter() {
    return backend()->defaultPrinter();
}

QString currentPrinter() {
    return chosenPrinter().isEmpty() ? defaultPrinter() : chosenPrinter();
}

// The name is not checked against the list here; sendJob reports one that does not exist when it
// is used.
void setCurrentPrinter(const QString& name) {
    chosenPrinter() = name.trimmed();
}

int setCurrentPrinterIndex(int index) {
    const QStringList all = printers();
    if (index < 0 || index >= all.size()) {
        chosenPrinter().clear();
        return -1;
    }
    // The name is stored and not the index, so the choice still means the same printer if the list
    // changes later.
    chosenPrinter() = all.at(index);
    return index;
}

int currentPrinterIndex() {
    if (chosenPrinter().isEmpty()) return -1;
    // A chosen name that is no longer listed also gives -1, the same result as for the default
    // printer.
    return int(printers().indexOf(chosenPrinter()));
}

void sendJob(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
             int copies) {
    JobOptions options;
    options.copies = copies;
    sendJob(printer, jobName, data, type, options);
}

void sendJob(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
             const JobOptions& options) {
    // One backend object serves the whole call, so the target is looked up in the same system that
    // receives the job. The first name that is not empty wins: the argument, the chosen printer,
    // the system's default.
    std::unique_ptr<Backend> system = backend();
    QString target = printer.trimmed();
    if (target.isEmpty()) target = chosenPrinter();
    if (target.isEmpty()) target = system->defaultPrinter();
    const bool known = !target.isEmpty() && system->printers().contains(target);
    // Must come before both errors below: an unreachable CUPS server also gives an empty list, and
    // the user should then read about the server and not about a missing printer. The capture
    // backend does nothing here.
    if (!known) system->checkReachable();
    if (target.isEmpty())
        throw PrintError(QStringLiteral("No hay ninguna impresora instalada."));
    if (!known) throw PrintError(QStringLiteral("La impresora \"%1\" no existe.").arg(target));
    JobOptions job = options;
    // Done on a copy and for both backends: 0 or -3 copies become 1, and a paper of blanks becomes
    // empty, which means the printer's own.
    job.copies = std::max(1, job.copies);
    job.paper = job.paper.trimmed();
    system->send(target, jobName, data, type, job);
}

// Reads the whole file into memory and sends it as one copy with default options. The error shows
// the name as the caller gave it, not the converted path.
void printPdfFile(const QString& fileName, const QString& printer, const QString& jobName) {
    QFile file(files::toLocalPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw PrintError(QStringLiteral("No se puede leer el fichero ") + fileName);
    sendJob(printer, jobName, file.readAll(), DataType::Pdf);
}

// A relative folder is taken from beside the executable, so the result does not depend on the
// working directory.
QString captureFolder() {
    QString folder = setting(QStringLiteral("CarpetaCaptura"));
    if (folder.isEmpty()) folder = QStringLiteral("ImpresionCapturada");
    folder = files::toLocalPath(folder);
    if (QDir::isRelativePath(folder)) folder = files::besideExecutable(folder);
    return QDir::cleanPath(folder);
}

QList<CapturedJob> capturedJobs(const QString& folder) {
    QList<CapturedJob> jobs;
    const QDir dir(folder);
    // A job is found by its .ini file, so one still described by a .pendiente file is not listed.
    for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const files::IniFile description(dir.filePath(name));
        CapturedJob job;
        job.printer = description.readString(kJobSection, QStringLiteral("Impresora"));
        job.jobName = description.readString(kJobSection, QStringLiteral("Nombre"));
        job.dataType = description.readString(kJobSection, QStringLiteral("Tipo"));
        job.copies = description.readInteger(kJobSection, QStringLiteral("Copias"), 1);
        job.paper = description.readString(kJobSection, QStringLiteral("Papel"));
        job.landscape = description.readBool(kJobSection, QStringLiteral("Horizontal"), false);
        // The description holds the bare file name, which is joined to the folder given here, so a
        // capture folder can be moved as a whole. If the bytes cannot be read the job is still
        // listed, with empty data.
        QFile bytes(dir.filePath(description.readString(kJobSection, QStringLiteral("Datos"))));
        if (bytes.open(QIODevice::ReadOnly)) job.data = bytes.readAll();
        jobs << job;
    }
    return jobs;
}

}  // namespace print
