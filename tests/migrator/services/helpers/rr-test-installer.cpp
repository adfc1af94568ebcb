// A program that plays an installer for the installation tests: it writes its arguments, one a
// line, to the file named by RR_INSTALLER_ARGS (when set) and ends with the exit code given by
// RR_INSTALLER_EXIT (default 0).

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    if (const char* file = std::getenv("RR_INSTALLER_ARGS")) {
        std::ofstream out(file);
        for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    }
    const char* code = std::getenv("RR_INSTALLER_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
