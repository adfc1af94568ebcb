#pragma once
// Named mutexes of the machine (CreateMutex with a name, initially owned): a program takes one to
// run only once per machine. Here a name is a lock file of the prefix, `<prefix>/mutexes/NAME`
// (characters other than letters, digits, '.', '_' and '-' written as %XX), held with flock(2).
// The hold belongs to this process alone (no child inherits it) and ends with the object or with
// the process, however it ends, as the owner's death releases a Windows mutex. See docs/prefix.md.

#include "platform/win/Win.Handle.h"

#include <filesystem>
#include <string>

namespace win {

class NamedMutex {
public:
    // Opens the mutex `name` (creating it when new) and takes it unless another holder has it.
    // Raises EOSError naming the file when the mutex cannot be opened.
    explicit NamedMutex(const std::string& name);

    // Whether this object holds the mutex; false: another process (or object) held it already,
    // Windows' ERROR_ALREADY_EXISTS without ownership.
    bool Owned() const { return FOwned; }

    // The lock file of `name` in the current prefix.
    static std::filesystem::path FileOf(const std::string& name);

private:
    FileHandle FFile;
    bool FOwned = false;
};

}  // namespace win
