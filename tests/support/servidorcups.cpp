/*
 * Runs a private CUPS scheduler for the tests, listening on a socket in a temporary folder, with
 * queues that print to files there. The constructor points the client library at that socket, and
 * arrancar() writes the configuration, launches cupsd, waits for its first answer and creates the
 * queues with lpadmin. A step that fails leaves its reason in motivo_, which makes enMarcha()
 * false. Job queries open a connection of their own and ask the server afresh; a test prints,
 * waits with esperarTrabajos() and then reads the queue's output file.
 */
#include "support/servidorcups.h"

#include <cups/cups.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

namespace {

// These names are also the file names under salida/, and crearColas() compares with "Oficina" to
// choose a driver. The default below must be one of them, since lpadmin is asked to make it the
// default once the queues exist.
const QStringList kColas = {QStringLiteral("Etiquetas"), QStringLiteral("Oficina")};
const QString kPredeterminada = QStringLiteral("Oficina");
// Debian's place for the server's filters and backends.
const QString kServerBin = QStringLiteral("/usr/lib/cups");

// The scheduler writes a file device itself only from the last filter of a job: a queue without
// a driver sends nothing to a file. This driver passes every job through gziptoany, which copies
// its input unchanged, so the queue's file gets the job's bytes as sent.
const char* const kPpdSinCambios = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "SINCAMB.PPD"
*Manufacturer: "Ruvalo"
*Product: "(Sin cambios)"
*ModelName: "Ruvalo sin cambios"
*ShortNickName: "Ruvalo sin cambios"
*NickName: "Ruvalo sin cambios"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "application/vnd.cups-raw 0 gziptoany"
*cupsFilter: "application/pdf 0 gziptoany"
)ppd";

// A PDF printer: the server's own filters bring a PDF job to it.
const char* const kPpdPdf = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDF.PPD"
*Manufacturer: "Ruvalo"
*Product: "(PDF)"
*ModelName: "Ruvalo PDF"
*ShortNickName: "Ruvalo PDF"
*NickName: "Ruvalo PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
)ppd";

// Both drivers share the page size a driver must name.
const char* const kPpdPapel = R"ppd(*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPageRegion: A4
*PageRegion A4: "<</PageSize[595 842]>>setpagedevice"
*DefaultImageableArea: A4
*ImageableArea A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4: "595 842"
)ppd";

// Looks in the system folders first because a user's PATH often lacks the sbin ones, where cupsd
// lives; PATH is the second resort. Empty when neither has the program.
QString Programa(const QString& Nombre) {
    QString Ruta = QStandardPaths::findExecutable(
        Nombre, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                 QStringLiteral("/bin")});
    if (Ruta.isEmpty()) Ruta = QStandardPaths::findExecutable(Nombre);
    return Ruta;
}

// False when the file cannot be opened or takes fewer bytes than Texto holds.
bool Escribir(const QString& Ruta, const QByteArray& Texto) {
    QFile F(Ruta);
    return F.open(QIODevice::WriteOnly | QIODevice::Truncate) && F.write(Texto) == Texto.size();
}

// getpwuid() returns a pointer to storage that later calls reuse, so the name is copied out at
// once. A uid without an entry, as can happen in a container, gives an empty name.
QString NombreUsuario(uid_t Uid) {
    const passwd* P = getpwuid(Uid);
    return P ? QString::fromLocal8Bit(P->pw_name) : QString();
}

QString NombreGrupo(gid_t Gid) {
    const group* G = getgrgid(Gid);
    return G ? QString::fromLocal8Bit(G->gr_name) : QString();
}

}  // namespace

// A failed start raises nothing: whatever was launched is stopped and enMarcha() tells the caller.
// The short folder name helps the socket path stay under the limit set in arrancar():
// "/tmp/ruvalo-cups-AbCdEf/cups.sock" takes 33 bytes.
ServidorCups::ServidorCups() : dir_(QDir::tempPath() + QStringLiteral("/ruvalo-cups-XXXXXX")) {
    // before any call of the client library, which keeps the server it first read
    qputenv("CUPS_SERVER", direccion().toUtf8());
    // Points at a folder with no client.conf, so the machine's system-wide client settings do not
    // apply.
    qputenv("CUPS_SERVERROOT", dir_.filePath(QStringLiteral("cliente")).toUtf8());
    // LPDEST and PRINTER name a default printer that the client library prefers to the server's
    // own; left set, they would hide the default chosen in crearColas().
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    if (!arrancar()) parar();
}

ServidorCups::~ServidorCups() {
    parar();
    qunsetenv("CUPS_SERVER");
    qunsetenv("CUPS_SERVERROOT");
}

// A live process is not enough: motivo_ is also set when cupsd runs but a queue could not be
// created.
bool ServidorCups::enMarcha() const {
    return cupsd_ && cupsd_->state() == QProcess::Running && motivo_.isEmpty();
}

QString ServidorCups::direccion() const {
    return dir_.filePath(QStringLiteral("cups.sock"));
}

QString ServidorCups::salida(const QString& cola) const {
    return dir_.filePath(QStringLiteral("salida/") + cola);
}

// Empty both for a missing file and for an empty one; haySalida() tells them apart.
QByteArray ServidorCups::leerSalida(const QString& cola) const {
    QFile F(salida(cola));
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

bool ServidorCups::haySalida(const QString& cola) const {
    return QFileInfo::exists(salida(cola));
}

void ServidorCups::borrarSalidas() const {
    // A queue that has printed nothing has no file, and remove() then just returns false.
    for (const QString& Cola : kColas) QFile::remove(salida(Cola));
}

// The order matters: the folders and both configuration files must exist before cupsd starts, and
// lpadmin needs a server that already answers. The checks on installed programs come first, so a
// missing package is named in motivo_ rather than showing up as an obscure failure later.
bool ServidorCups::arrancar() {
    if (!dir_.isValid()) return fallo(QStringLiteral("no se ha podido crear la carpeta temporal"));
    // A Unix socket address holds 108 bytes on Linux, and the limit here stays below that. It
    // counts UTF-8 bytes, not characters: an "ñ" in the temporary path takes two.
    if (direccion().toUtf8().size() >= 100)
        return fallo(QStringLiteral("la ruta del socket es demasiado larga: ") + direccion());
    const QString Cupsd = Programa(QStringLiteral("cupsd"));
    if (Cupsd.isEmpty()) return fallo(QStringLiteral("no está cupsd (paquete cups-daemon)"));
    if (Programa(QStringLiteral("lpadmin")).isEmpty() ||
        Programa(QStringLiteral("cupsreject")).isEmpty())
        return fallo(QStringLiteral("no están lpadmin y cupsreject (paquete cups-client)"));
    if (!QFileInfo(kServerBin + QStringLiteral("/filter/gziptoany")).isExecutable())
        return fallo(QStringLiteral("no está el filtro gziptoany (paquete cups-core-drivers)"));

    // Run as root, the server runs its filters as "lp", which must reach the folder.
    QString Usuario, Grupo, GrupoSistema;
    if (getuid() == 0) {
        if (!getpwnam("lp") || !getgrnam("lp"))
            return fallo(QStringLiteral("no existen el usuario y el grupo \"lp\""));
        Usuario = Grupo = QStringLiteral("lp");
        GrupoSistema = QStringLiteral("root");
    } else {
        // Without root the server cannot switch to another user, so it keeps the names of the user
        // and group running the test.
        Usuario = NombreUsuario(getuid());
        Grupo = GrupoSistema = NombreGrupo(getgid());
    }
    // QTemporaryDir creates its folder for the owner alone. This opens it to rwxr-xr-x (0755), so
    // another user can enter and read but not create files at its top level.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    const QDir D(dir_.path());
    // mkpath() also creates the parents, so "spool/tmp" makes both folders. "cliente" is left
    // empty; it is the one CUPS_SERVERROOT names.
    for (const char* Carpeta :
         {"conf", "spool/tmp", "cache", "estado", "registro", "salida", "cliente", "controladores"})
        if (!D.mkpath(QString::fromLatin1(Carpeta)))
            return fallo(QStringLiteral("no se ha podido crear ") + D.filePath(Carpeta));

    const QString Ficheros = D.filePath(QStringLiteral("conf/cups-files.conf"));
    const QString Servidor = D.filePath(QStringLiteral("conf/cupsd.conf"));
    // The spool, cache, state and logs are placed under the temporary folder, away from those of
    // the machine's own server; just the filters and backends come from the system. FileDevice Yes
    // is what makes cupsd accept the file: devices of the queues. The single arg() call fills the
    // markers in one pass, so a "%2" inside a path would not be replaced again.
    const QByteArray ConfFicheros =
        QStringLiteral(
            "ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
            "StateDir %1/estado\nServerBin %2\nAccessLog %1/registro/access_log\n"
            "ErrorLog %1/registro/error_log\nPageLog %1/registro/page_log\n"
            "Printcap %1/printcap\nFileDevice Yes\nCreateSelfSignedCerts no\n"
            "User %3\nGroup %4\nSystemGroup %5\n")
            .arg(D.path(), kServerBin, Usuario, Grupo, GrupoSistema)
            .toUtf8();
    // The socket is the one address listened on, so no TCP port can clash with the machine's own
    // server. A connection through it counts as localhost for the Allow lines. MaxLogSize 0 turns
    // log rotation off, which keeps the whole error_log in the one file ultimasLineasDelRegistro()
    // reads.
    const QByteArray ConfServidor =
        QStringLiteral(
            "Listen %1\nBrowsing No\nBrowseLocalProtocols none\nDefaultShared No\n"
            "WebInterface No\nLogLevel warn\nMaxLogSize 0\nMaxRequestSize %2\n"
            "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
            "<Location /admin>\n  Order allow,deny\n  Allow localhost\n</Location>\n")
            .arg(direccion(), QString::number(kMayorPeticion))
            .toUtf8();
    if (!Escribir(Ficheros, ConfFicheros) || !Escribir(Servidor, ConfServidor))
        return fallo(QStringLiteral("no se ha podido escribir la configuración"));

    // A clean environment: no inherited systemd hand-over, and a system bus nobody answers, so
    // the server registers nothing with the machine's services.
    QProcessEnvironment Entorno;
    Entorno.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    Entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    Entorno.insert(QStringLiteral("TMPDIR"), D.filePath(QStringLiteral("spool/tmp")));
    Entorno.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + D.filePath(QStringLiteral("sin-bus")));
    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessEnvironment(Entorno);
    cupsd_->setStandardInputFile(QProcess::nullDevice());
    // With the channels merged, standard error goes to this file too. No pipe is left for the test
    // to drain, and ultimasLineasDelRegistro() can quote what cupsd said before opening its log.
    cupsd_->setStandardOutputFile(D.filePath(QStringLiteral("registro/cupsd.salida")));
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // a test process that dies takes its server with it
    cupsd_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f the server stays in the foreground as the direct child. Otherwise it would move to
    // the background, the process followed here would end at once, and state() and terminate()
    // would no longer refer to the server.
    cupsd_->start(Cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), Servidor,
                          QStringLiteral("-s"), Ficheros});
    if (!cupsd_->waitForStarted(10000))
        return fallo(QStringLiteral("cupsd no arranca: ") + cupsd_->errorString());
    if (!esperarRespuesta(30000))
        return fallo(QStringLiteral("cupsd no responde: ") + ultimasLineasDelRegistro());
    return crearColas();
}

// Returns false so that a step can record its reason and give up in one statement.
bool ServidorCups::fallo(const QString& motivo) {
    motivo_ = motivo;
    return false;
}

// The socket file alone does not prove that the server is serving, so a real request must come
// back. Any reply will do, even one saying there is no default printer, which is to be expected
// before the queues exist.
bool ServidorCups::esperarRespuesta(int esperaMs) {
    const QDeadlineTimer Plazo(esperaMs);
    const QByteArray Socket = direccion().toUtf8();
    while (!Plazo.hasExpired()) {
        // A server that quits, for instance over its configuration, ends the wait here instead of
        // using up the whole time. The short wait at the foot of the loop is what lets QProcess
        // notice that end, since no event loop runs meanwhile.
        if (cupsd_->state() != QProcess::Running) return false;
        if (QFileInfo::exists(direccion())) {
            // A host name that starts with "/" is taken as a socket path, and the port then plays
            // no part.
            if (http_t* Http = httpConnect2(Socket.constData(), 0, nullptr, AF_UNSPEC,
                                            HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
                // cupsDoRequest() frees the request itself, so just the reply is deleted below;
                // ippDelete() accepts a null one.
                ipp_t* Respuesta = cupsDoRequest(Http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
                const bool Responde = Respuesta != nullptr;
                ippDelete(Respuesta);
                httpClose(Http);
                if (Responde) return true;
            }
        }
        cupsd_->waitForFinished(20);  // returns at once when the server ends
    }
    return false;
}

bool ServidorCups::crearColas() {
    const QDir D(dir_.path());
    const QString SinCambios = D.filePath(QStringLiteral("controladores/sincambios.ppd"));
    const QString Pdf = D.filePath(QStringLiteral("controladores/pdf.ppd"));
    // Each driver file is its own header followed by the shared paper block; neither part is
    // complete alone.
    if (!Escribir(SinCambios, QByteArray(kPpdSinCambios) + kPpdPapel) ||
        !Escribir(Pdf, QByteArray(kPpdPdf) + kPpdPapel))
        return fallo(QStringLiteral("no se han podido escribir los controladores"));
    // Remembers whether Oficina got the PDF driver. Without pdftopdf installed the queue falls
    // back to the unchanged copy, so what its output file holds depends on the machine.
    oficinaFiltraPdf_ = QFileInfo(kServerBin + QStringLiteral("/filter/pdftopdf")).isExecutable();
    QString Error;
    for (const QString& Cola : kColas) {
        // Etiquetas gets the unchanged copy in either case; Oficina gets the PDF driver when
        // pdftopdf is there and the copy when it is not.
        const QString Controlador =
            Cola == QLatin1String("Oficina") && oficinaFiltraPdf_ ? Pdf : SinCambios;
        // -E has to come after -p: there it enables the queue and makes it accept jobs, while
        // ahead of it lpadmin reads it as a request for encryption.
        if (!administrar(
                QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), Cola, QStringLiteral("-E"), QStringLiteral("-v"),
                 QStringLiteral("file://") + salida(Cola), QStringLiteral("-P"), Controlador},
                &Error))
            return fallo(QStringLiteral("lpadmin no crea la cola ") + Cola + ": " + Error);
    }
    // Comes after the loop because the server refuses a default that does not exist yet.
    if (!administrar(QStringLiteral("lpadmin"), {QStringLiteral("-d"), kPredeterminada}, &Error))
        return fallo(QStringLiteral("lpadmin no fija la predeterminada: ") + Error);
    return true;
}

// Runs a command-line tool to its end against this server. When it finishes, error receives its
// whole output, also on success, so a filled error does not mean failure: go by the return value.
// error may be null.
bool ServidorCups::administrar(const QString& programa, const QStringList& argumentos,
                               QString* error) const {
    const QString Ruta = Programa(programa);
    if (Ruta.isEmpty()) {
        if (error) *error = QStringLiteral("no está ") + programa;
        return false;
    }
    QProcessEnvironment Entorno = QProcessEnvironment::systemEnvironment();
    Entorno.insert(QStringLiteral("CUPS_SERVER"), direccion());
    Entorno.insert(QStringLiteral("CUPS_SERVERROOT"), dir_.filePath(QStringLiteral("cliente")));
    // Keeps the tool's messages untranslated, whatever the language of the machine.
    Entorno.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess P;
    P.setProcessEnvironment(Entorno);
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.setStandardInputFile(QProcess::nullDevice());
    P.start(Ruta, argumentos);
    if (!P.waitForFinished(30000)) {
        P.kill();
        P.waitForFinished();
        if (error) *error = programa + QStringLiteral(" no termina");
        return false;
    }
    if (error) *error = QString::fromLocal8Bit(P.readAll()).trimmed();
    // Both tests are needed, as the exit code means nothing for a tool that crashed.
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

namespace {

// A connection of its own, so the fixture's questions never share the service's.
http_t* Conectar(const QString& Socket) {
    // Gives up after 5 s and returns null, which the callers check; whoever gets a connection must
    // close it with httpClose().
    return httpConnect2(Socket.toUtf8().constData(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER,
                        1, 5000, nullptr);
}

}  // namespace

// Counts the pending, held and processing jobs of any user in any queue. -1 means the server could
// not be asked, which must not be taken for zero.
int ServidorCups::trabajosSinTerminar() const {
    http_t* Http = Conectar(direccion());
    if (!Http) return -1;
    cups_job_t* Trabajos = nullptr;
    const int N = cupsGetJobs2(Http, &Trabajos, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    // On failure N is negative; the max() turns it into an empty list for the release.
    cupsFreeJobs(std::max(N, 0), Trabajos);
    httpClose(Http);
    return N < 0 ? -1 : N;
}

// True once no job is active. That includes jobs cancelled or aborted, so it does not prove that
// anything was printed. A held job stays active and uses up the whole time.
bool ServidorCups::esperarTrabajos(int esperaMs) {
    const QDeadlineTimer Plazo(esperaMs);
    for (;;) {
        const int N = trabajosSinTerminar();
        if (N == 0) return true;
        // Placed after the count, so even a wait of 0 ms asks the server once. A failed query
        // gives up at once instead of trying again.
        if (N < 0 || Plazo.hasExpired() || !cupsd_) return false;
        cupsd_->waitForFinished(10);  // returns at once when the server ends
    }
}

// To CUPS, completed covers cancelled and aborted jobs as well. An empty list can also mean that
// the server did not answer.
QStringList ServidorCups::titulosTerminados() const {
    QStringList Titulos;
    http_t* Http = Conectar(direccion());
    if (!Http) return Titulos;
    cups_job_t* Trabajos = nullptr;
    const int N = cupsGetJobs2(Http, &Trabajos, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
    QList<std::pair<int, QString>> Lista;
    // Copies the titles out before the array is freed; a negative N makes no pass.
    for (int i = 0; i < N; ++i)
        Lista.append({Trabajos[i].id, QString::fromUtf8(Trabajos[i].title)});
    cupsFreeJobs(std::max(N, 0), Trabajos);
    httpClose(Http);
    // Pairs compare by id first and ids grow with each job, so the titles come out in the order of
    // submission: 7 "B" and 5 "A" give "A", "B".
    std::sort(Lista.begin(), Lista.end());
    for (const auto& T : Lista) Titulos << T.second;
    return Titulos;
}

// Builds the IPP request by hand because cups_job_t, which cupsGetJobs2() fills, has no copies,
// paper or orientation. The URI names the server rather than a queue, so jobs of every queue are
// returned, in order of id.
QList<ServidorCups::Trabajo> ServidorCups::trabajosTerminados() const {
    QList<std::pair<int, Trabajo>> Lista;
    http_t* Http = Conectar(direccion());
    if (!Http) return {};
    ipp_t* Peticion = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(Peticion, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(Peticion, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "completed");
    ippAddString(Peticion, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // job-id must stay in this list: the loop below drops a job whose id never arrived.
    static const char* const Atributos[] = {"job-id", "job-name", "copies", "media",
                                            "orientation-requested"};
    ippAddStrings(Peticion, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(Atributos)), nullptr, Atributos);
    ipp_t* Respuesta = cupsDoRequest(Http, Peticion, "/");
    // The reply is a flat list of attributes, with a nameless one between two jobs. Id is -1 while
    // no job is open. For job-id 4, copies 2, separator, job-id 5, the separator stores job 4 with
    // its two copies and starts a new Actual, and the end of the list stores job 5.
    int Id = -1;
    Trabajo Actual;
    // Resetting Id makes a second call in a row harmless, as when several attributes of other
    // groups follow one another.
    auto Cerrar = [&] {
        if (Id >= 0) Lista.append({Id, Actual});
        Id = -1;
        Actual = Trabajo();
    };
    // A failed request leaves Respuesta null; ippFirstAttribute() then returns null and the result
    // is an empty list.
    for (ipp_attribute_t* A = ippFirstAttribute(Respuesta); A; A = ippNextAttribute(Respuesta)) {
        if (ippGetGroupTag(A) != IPP_TAG_JOB || !ippGetName(A)) {
            Cerrar();
            continue;
        }
        const QByteArray Nombre = ippGetName(A);
        // An attribute the server leaves out keeps the default that Trabajo gives it.
        if (Nombre == "job-id")
            Id = ippGetInteger(A, 0);
        else if (Nombre == "job-name")
            Actual.titulo = QString::fromUtf8(ippGetString(A, 0, nullptr));
        else if (Nombre == "copies")
            Actual.copias = ippGetInteger(A, 0);
        else if (Nombre == "media")
            Actual.papel = QString::fromUtf8(ippGetString(A, 0, nullptr));
        else if (Nombre == "orientation-requested")
            Actual.orientacion = ippGetInteger(A, 0);
    }
    // No separator follows the last job, so it is stored here.
    Cerrar();
    ippDelete(Respuesta);
    httpClose(Http);
    // Compares ids alone, so Trabajo needs no ordering of its own.
    std::sort(Lista.begin(), Lista.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Trabajo> Trabajos;
    for (const auto& T : Lista) Trabajos << T.second;
    return Trabajos;
}

void ServidorCups::cancelarTrabajos() const {
    http_t* Http = Conectar(direccion());
    if (!Http) return;
    // Goes queue by queue, cancelling all of a queue's jobs in one call. The final 0 cancels
    // without purging, so the server may still list them among its finished jobs.
    for (const QString& Cola : kColas)
        cupsCancelJob2(Http, Cola.toUtf8().constData(), CUPS_JOBID_ALL, 0);
    httpClose(Http);
}

// May be called with no server started, or twice, as when a failed constructor has already called
// it. SIGTERM lets cupsd close down in order; after 15 s it is killed. Waiting for the end matters
// because the server's files lie in the temporary folder, which is deleted with the object.
void ServidorCups::parar() {
    if (!cupsd_ || cupsd_->state() == QProcess::NotRunning) return;
    cupsd_->terminate();  // SIGTERM to its pid
    if (!cupsd_->waitForFinished(15000)) {
        cupsd_->kill();
        cupsd_->waitForFinished();
    }
}

// Gives the last 12 lines of the server's direct output followed by its error log, for use in a
// failure reason. With 5 and 20 lines, mid(13) leaves 12, all from the log; with 3 in total, max()
// keeps the start at 0 and all are given. A file that cannot be opened adds nothing.
QString ServidorCups::ultimasLineasDelRegistro() const {
    QStringList Lineas;
    for (const char* Nombre : {"registro/cupsd.salida", "registro/error_log"}) {
        QFile F(dir_.filePath(QString::fromLatin1(Nombre)));
        if (F.open(QIODevice::ReadOnly))
            Lineas << QString::fromLocal8Bit(F.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    return Lineas.mid(std::max<qsizetype>(0, Lineas.size() - 12)).join(QStringLiteral(" | "));
}

}  // namespace testsupport
