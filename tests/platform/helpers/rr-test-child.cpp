// A child program for the process and command-processor tests. By default it writes each of its
// arguments on a line of its own as "[argument]\n" to standard output. Environment variables
// change what it does:
//   RR_CHILD_BYTES=n    writes n bytes of a fixed pattern (byte k is k % 251) instead
//   RR_CHILD_FDS=1      writes its open descriptors ("0 1 2\n") instead
//   RR_CHILD_CWD=1      writes its working folder ("/x/y\n") instead
//   RR_CHILD_INPUT=1    writes "[<everything read from standard input>]\n" instead
//   RR_CHILD_STDERR=t   then writes t to standard error
//   RR_CHILD_WAIT=1     then writes "ready\n" and waits until it is killed
//   RR_CHILD_SIGNAL=n   then raises signal n
//   RR_CHILD_EXIT=n     then exits with n (default 0)

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) std::exit(100);
        done += static_cast<std::size_t>(n);
    }
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* bytes = Env("RR_CHILD_BYTES")) {
        const unsigned long total = std::strtoul(bytes, nullptr, 10);
        std::string chunk;
        for (unsigned long k = 0; k < total; ++k) {
            chunk += static_cast<char>(k % 251);
            if (chunk.size() == 65536) {
                WriteAll(1, chunk);
                chunk.clear();
            }
        }
        WriteAll(1, chunk);
    } else if (Env("RR_CHILD_FDS")) {
        std::string list;
        DIR* folder = ::opendir("/proc/self/fd");
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
            list += (list.empty() ? "" : " ") + std::string(entry->d_name);
        }
        ::closedir(folder);
        WriteAll(1, list + "\n");
    } else if (Env("RR_CHILD_CWD")) {
        char folder[4096];
        WriteAll(1, std::string(::getcwd(folder, sizeof folder) != nullptr ? folder : "?") + "\n");
    } else if (Env("RR_CHILD_INPUT")) {
        std::string input;
        char piece[4096];
        ssize_t n;
        while ((n = ::read(0, piece, sizeof piece)) > 0) input.append(piece, static_cast<std::size_t>(n));
        WriteAll(1, "[" + input + "]\n");
    } else {
        for (int i = 1; i < argc; ++i) WriteAll(1, "[" + std::string(argv[i]) + "]\n");
    }
    if (const char* text = Env("RR_CHILD_STDERR")) WriteAll(2, text);
    if (Env("RR_CHILD_WAIT")) {
        WriteAll(1, "ready\n");
        for (;;) ::pause();
    }
    if (const char* sig = Env("RR_CHILD_SIGNAL")) std::raise(std::atoi(sig));
    const char* code = Env("RR_CHILD_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
