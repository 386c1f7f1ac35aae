#pragma once

#include <QString>

#include <thread>

// The faces the program prints with. It carries metric-compatible faces for the families its
// templates name (Arial, Times New Roman, Courier New), registers them once, and maps those
// names to them itself, so a page comes out the same whatever fonts the machine has installed
// and whatever order of preference its font configuration gives.
namespace fonts {

// The family names of the faces carried: for Arial, for Times New Roman, for Courier New.
inline constexpr char16_t kSans[] = u"Liberation Sans";
inline constexpr char16_t kSerif[] = u"Liberation Serif";
inline constexpr char16_t kMono[] = u"Liberation Mono";

// Registers the carried faces with the application's font database, once; later calls cost a
// test of a flag. Needs the QGuiApplication: before it exists it does nothing (and a later call
// registers). Returns whether the faces are registered.
bool registerFaces();

// Reads this machine's font configuration on a thread of its own while the caller goes on with
// other work; registerFaces waits for it before it registers. For start-up, where reading that
// configuration is most of what registering costs; what is registered stays the same. One at a
// time; the destructor waits for the thread.
class ConfigurationAhead {
public:
    ConfigurationAhead();
    ~ConfigurationAhead();
    ConfigurationAhead(const ConfigurationAhead&) = delete;
    ConfigurationAhead& operator=(const ConfigurationAhead&) = delete;

private:
    std::thread thread_;
};

// The family a text asking for `requested` is painted in: the carried face for the names
// mapped (ignoring case), the family itself when this machine has it, else the carried Arial
// face, always the same one. Registers the faces first.
QString family(const QString& requested);

}  // namespace fonts
