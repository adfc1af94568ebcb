/*
 * Reads environment variables with Windows' case-insensitive names, and forms the computer name
 * from the host name. A lookup tries getenv with the exact name first, then scans environ for the
 * first case-insensitive match.
 */
#include "platform/win/Win.Environment.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace win {
namespace {

constexpr std::size_t MaxComputerNameLength = 15;

// The value of the first variable whose name matches `name` ignoring case.
const char* FindIgnoringCase(std::string_view name) {
    // The loop guards against environ being null; the result points into the entry just past its
    // '='.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::size_t equals = variable.find('=');
        if (equals != std::string_view::npos && SameNameIgnoringCase(variable.substr(0, equals), name))
            return *entry + equals + 1;
    }
    return nullptr;
}

}  // namespace

std::string GetEnvironmentVariable(const std::string& name) {
    // An empty name, or one holding '=', can never name a variable.
    if (name.empty() || name.find('=') != std::string::npos) return {};
    const char* value = std::getenv(name.c_str());
    // An exact-case variable set to "" falls through to the case-insensitive scan, since an empty
    // value counts as unset.
    if (value == nullptr || *value == '\0') value = FindIgnoringCase(name);
    if (value != nullptr && *value != '\0') return value;
#if defined(__x86_64__)
    if (SameNameIgnoringCase(name, "PROCESSOR_ARCHITECTURE")) return "AMD64";
#endif
    return {};
}

std::string ComputerName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // One byte is held back from gethostname, so the zero-filled buffer always ends in a
    // terminator even if the name is cut.
    if (::gethostname(buffer, sizeof buffer - 1) != 0) RaiseErrno("Cannot read the computer name", errno);
    std::string name(buffer);
    // Example: "host.local" becomes "host", then "HOST" below.
    name = name.substr(0, name.find('.'));
    if (name.size() > MaxComputerNameLength) name.resize(MaxComputerNameLength);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace win
