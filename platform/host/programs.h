#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The host suite's own programs (listings, e-mail), started from ours.
namespace host {

// Where the host program `name` (its file name, such as "Kestrel_IMPRESION.exe") lives: the value
// of the key `name` in section [ProgramasAnfitrion] of Ruvalo.ini, where '\' is a folder
// separator and a relative path counts from the application folder; without a value, `name`
// in the application folder.
QString programPath(const QString& name);

// Starts the host program `name` and returns at once with its process id, not waiting for it.
// Each argument reaches the program exactly as given: no shell, no quoting, nothing expanded.
// The working folder is the application folder. Arguments appear in no log and no error text,
// since one of them may be the user's password. Throws LaunchError when it cannot be started.
qint64 startProgram(const QString& name, const QStringList& arguments = {});

// The same, but waits for the program to end and returns its exit code. Its standard input is
// empty and its output goes to ours. Throws LaunchError also when the program crashes.
int runProgram(const QString& name, const QStringList& arguments = {});

// A host program that could not be started or did not end normally; the text is for the user.
class LaunchError : public std::runtime_error {
public:
    explicit LaunchError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace host
