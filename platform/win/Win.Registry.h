#pragma once
// HKEY_LOCAL_MACHINE of the machine prefix: read through TRegistry, as the program's runtime
// library reads it, and written by the Reg* functions below for fixtures, tools and the demo
// (the program itself only reads).
//
// The registry is the file <prefix>/system.reg (format in Win.RegistryFile.h); a missing file
// is an empty registry. Every call reads the file afresh, so a reader sees what others wrote
// between its calls, as on Windows. Only string values (REG_SZ) are read and written.
//
// Views. The machine is 64-bit, and the observed WOW64 rule is modelled: in the 32-bit view
// (KEY_WOW64_32KEY) the key SOFTWARE\X is SOFTWARE\WOW6432Node\X, and SOFTWARE itself is
// SOFTWARE\WOW6432Node (so its subkeys are the 32-bit programs' keys). The 64-bit view
// (KEY_WOW64_64KEY) and the default view of a 64-bit process read SOFTWARE\X as written, where
// WOW6432Node appears as an ordinary subkey. A key already under SOFTWARE\WOW6432Node is not
// redirected again, and keys outside SOFTWARE are the same in both views. The few keys inside
// SOFTWARE that Windows shares between the views (parts of SOFTWARE\Classes, ...) are not.
//
// Keys are paths below the root, components separated by `\`, compared case-insensitively.

#include "platform/rtl/Rtl.Exceptions.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace win {

using HKEY = std::uintptr_t;
using REGSAM = std::uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;

inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;

// A registry operation of TRegistry that failed, e.g. "Invalid data type for 'Count'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// <prefix>/system.reg, the file that holds HKEY_LOCAL_MACHINE.
std::filesystem::path RegistryFilePath();

// The stored key that `key` names in the view selected by the flags of `access`.
std::string RedirectedKey(std::string_view key, REGSAM access);

// Access to HKEY_LOCAL_MACHINE with one current key, like the runtime library's TRegistry. A key
// that starts with `\` is taken from the root; any other key from the current key when one is
// open, else from the root. A failed open leaves the current key as it was. With no key open,
// values read as missing and there are no subkeys. Not thread-safe; use one per thread.
class TRegistry {
public:
    // `access` selects the view by its KEY_WOW64_* flags.
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);

    HKEY RootKey() const { return HKEY_LOCAL_MACHINE; }
    // Only HKEY_LOCAL_MACHINE exists on this machine: any other root raises ERegistryException.
    void SetRootKey(HKEY rootKey);
    REGSAM Access() const { return FAccess; }
    // The current key as opened (before view redirection), without a leading `\`; "" when none.
    const std::string& CurrentPath() const { return FCurrentPath; }

    // Opens an existing key; with `canCreate`, a missing key is created first (written to the
    // registry file). Returns false when the key does not exist and is not created.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);  // never creates
    void CloseKey();

    bool KeyExists(const std::string& key) const;
    bool ValueExists(const std::string& name) const;  // "" is the default value
    // The string; a missing value reads as "". A value of another type raises
    // ERegistryException "Invalid data type for 'NAME'", as the runtime library does.
    std::string ReadString(const std::string& name) const;
    // The current key's immediate subkeys, in case-insensitive alphabetical order.
    std::vector<std::string> GetKeyNames() const;

private:
    std::string Resolve(const std::string& key) const;  // the full key before redirection
    std::string StoredCurrentKey() const;

    REGSAM FAccess;
    bool FOpen = false;
    std::string FCurrentPath;
};

// Writing. Each call loads system.reg, changes it and saves it atomically, under a lock that
// serialises writers. `view` takes KEY_WOW64_32KEY or KEY_WOW64_64KEY (0 is the 64-bit process's
// own view). Failures raise EOSError naming the file or key and the reason; the prefix folder
// must exist. New keys are appended at the end of the file as sections of their own.
void RegCreateKey(std::string_view key, REGSAM view = 0);
// Sets a string value (REG_SZ), creating the key; an existing value of any type is replaced in place.
void RegSetString(std::string_view key, std::string_view name, std::string_view value, REGSAM view = 0);
// Deletes a value; false (and no change) when the key or value does not exist.
bool RegDeleteValue(std::string_view key, std::string_view name, REGSAM view = 0);
// Deletes a key with all its subkeys and values; false (and no change) when it does not exist.
bool RegDeleteKey(std::string_view key, REGSAM view = 0);

}  // namespace win
