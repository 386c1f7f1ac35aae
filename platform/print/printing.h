#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The print service: the printers of the system, one current printer for the whole program,
// and jobs sent to a named printer. Which system serves it is an installation setting
// (Ruvalo.ini, section "Impresion"): CUPS, or a capture folder that stands in for the
// printers (tests, the demo, a machine without printers).
namespace print {

// What a job's bytes are; the printing system converts a PDF itself and passes raw data to
// the printer untouched.
enum class DataType { Pdf, Raw };

// The MIME type that names the data type to the printing system and in captured jobs.
QString mimeType(DataType type);

// A job the printing system refused, or a printer that does not exist; the text is for the
// user.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The printers, in the order the service counts them: CUPS printers sorted by name, or the
// capture list as configured. Without a reachable CUPS server: empty, and no error.
QStringList printers();

// The system's default printer; empty when there is none.
QString defaultPrinter();

// The program's current printer: the default printer until one is chosen.
QString currentPrinter();
// An empty name goes back to the default printer.
void setCurrentPrinter(const QString& name);
// The printer at that index of printers(); an index outside the list (-1 above all) means the
// default printer. Returns the index that holds, -1 for the default.
int setCurrentPrinterIndex(int index);
// The current printer's index in printers(), -1 when it is the default printer.
int currentPrinterIndex();

// How a job is printed beyond its bytes. An empty paper and portrait leave the printer's own.
struct JobOptions {
    int copies = 1;  // below 1: once
    QString paper;   // a paper name the printing system knows: "A4", "A3", "A5", "Letter"...
    bool landscape = false;
};

// Sends `data` as one job to `printer` (empty: the current printer), printed `copies` times
// (below 1: once). Throws PrintError for an unknown printer, no printer at all, or a job the
// system refuses.
void sendJob(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
             int copies = 1);
void sendJob(const QString& printer, const QString& jobName, const QByteArray& data, DataType type,
             const JobOptions& options);
// A PDF file, printed by the printing system, to `printer` (empty: the current printer).
void printPdfFile(const QString& fileName, const QString& printer, const QString& jobName);

// One job as the capture backend wrote it.
struct CapturedJob {
    QString printer;
    QString jobName;
    QString dataType;  // mimeType() of the job's type
    QByteArray data;
    int copies = 1;
    QString paper;
    bool landscape = false;
};

// The capture folder in use (absolute), from the settings.
QString captureFolder();
// Every job in a capture folder, oldest first.
QList<CapturedJob> capturedJobs(const QString& folder);

}  // namespace print
