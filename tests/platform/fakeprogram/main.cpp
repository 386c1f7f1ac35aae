// Stands in for a host program in the launcher's tests. It writes what it was started with to
// the file named by FAKEPROGRAM_RECORD: the argument count, its process id, its own executable,
// its working folder and each argument, every item ended by a NUL byte, so no argument can be
// mistaken for two. The file appears whole (written beside and renamed). Then it exits with the
// code in FAKEPROGRAM_EXIT, or, with FAKEPROGRAM_HOLD set, stays running until killed (at most a
// minute).

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string executable() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer));
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string workingFolder() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const char* record = std::getenv("FAKEPROGRAM_RECORD");
    if (!record) return 100;
    std::string content = std::to_string(argc - 1) + '\0' + std::to_string(getpid()) + '\0' +
                          executable() + '\0' + workingFolder();
    content += '\0';
    for (int i = 1; i < argc; ++i) {
        content += argv[i];
        content += '\0';
    }
    const std::string partial = std::string(record) + ".part";
    FILE* out = std::fopen(partial.c_str(), "wb");
    if (!out) return 101;
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), record) != 0) return 102;

    if (std::getenv("FAKEPROGRAM_HOLD")) {
        alarm(60);
        for (;;) pause();
    }
    const char* code = std::getenv("FAKEPROGRAM_EXIT");
    return code ? std::atoi(code) : 0;
}
