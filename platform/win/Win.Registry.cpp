/*
 * Implements TRegistry and the Reg* writers on top of RegistryFile, with no registry state cached
 * between calls: every read loads system.reg afresh through LoadRegistry, and every write goes
 * through RegistryFile::Edit. A key passes through two steps. Resolve joins a relative key onto
 * the open key, and RedirectedKey then maps the result to the key stored for the selected view.
 * TRegistry keeps only the unredirected path and redirects it again at each read, so the view
 * flags apply to every call.
 */
#include "platform/win/Win.Registry.h"

#include "platform/win/Win.Paths.h"
#include "platform/win/Win.RegistryFile.h"

#include <cstdio>

namespace win {
namespace {

std::string JoinKey(const std::vector<std::string_view>& parts) {
    std::string key;
    for (const std::string_view part : parts) {
        if (!key.empty()) key += '\\';
        key += part;
    }
    return key;
}

// Used only to name a refused root in an error message; an unknown handle is shown in hex, e.g.
// 0x5 gives "0x5".
std::string RootName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(root));
        return text;
    }
    }
}

// A fresh load on every call; a missing file loads as an empty registry.
RegistryFile LoadRegistry() { return RegistryFile::Load(RegistryFilePath()); }

}  // namespace

std::filesystem::path RegistryFilePath() { return PrefixFolder() / "system.reg"; }

std::string RedirectedKey(std::string_view key, REGSAM access) {
    std::vector<std::string_view> parts = RegistryFile::KeyComponents(key);
    // In the 32-bit view "Software\Foo" becomes "Software\WOW6432Node\Foo" and "SOFTWARE" becomes
    // "SOFTWARE\WOW6432Node". "SOFTWARE\wow6432node\Foo" stays as it is because its second
    // component already matches. The caller's spelling of SOFTWARE is kept.
    if ((access & KEY_WOW64_32KEY) != 0 && !parts.empty() && SameNameIgnoringCase(parts[0], "SOFTWARE") &&
        (parts.size() == 1 || !SameNameIgnoringCase(parts[1], "WOW6432Node")))
        parts.insert(parts.begin() + 1, "WOW6432Node");
    // Rejoining drops the leading, trailing and doubled separators that KeyComponents skipped, so
    // "\SOFTWARE\\X\" comes back as "SOFTWARE\X".
    return JoinKey(parts);
}

TRegistry::TRegistry(REGSAM access) : FAccess(access) {}

void TRegistry::SetRootKey(HKEY rootKey) {
    // Nothing is stored: the root is fixed, so the call only checks its argument.
    if (rootKey != HKEY_LOCAL_MACHINE)
        throw ERegistryException("The root key " + RootName(rootKey) +
                                 " does not exist on this machine: its registry holds HKEY_LOCAL_MACHINE only");
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const std::string path = Resolve(key);
    // RegCreateKey applies the view redirection itself and writes nothing when the key already
    // exists. A failed existence check returns before any field changes, so the previously open
    // key stays current. In both cases FCurrentPath keeps the unredirected path.
    if (canCreate) RegCreateKey(path, FAccess);
    else if (!LoadRegistry().KeyExists(RedirectedKey(path, FAccess))) return false;
    FOpen = true;
    FCurrentPath = path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }

void TRegistry::CloseKey() {
    FOpen = false;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
    return LoadRegistry().KeyExists(RedirectedKey(Resolve(key), FAccess));
}

bool TRegistry::ValueExists(const std::string& name) const {
    return FOpen && LoadRegistry().FindValue(StoredCurrentKey(), name) != nullptr;
}

std::string TRegistry::ReadString(const std::string& name) const {
    if (!FOpen) return {};
    // Held in a local because FindValue returns a pointer into it, which must stay valid until the
    // string is copied out.
    const RegistryFile registry = LoadRegistry();
    const RegistryFile::Value* value = registry.FindValue(StoredCurrentKey(), name);
    if (value == nullptr) return {};
    // A value stored as typed data (dword:, hex:) has no string part.
    if (!value->string) throw ERegistryException("Invalid data type for '" + name + "'");
    return *value->string;
}

std::vector<std::string> TRegistry::GetKeyNames() const {
    if (!FOpen) return {};
    return LoadRegistry().SubKeyNames(StoredCurrentKey());
}

std::string TRegistry::Resolve(const std::string& key) const {
    // With "SOFTWARE\A" open, "B" resolves to "SOFTWARE\A\B", "" to "SOFTWARE\A" and "\B" to "B".
    // With no key open, every key is taken from the root.
    const bool relative = key.empty() || key.front() != '\\';
    std::vector<std::string_view> parts =
        RegistryFile::KeyComponents(relative && FOpen ? FCurrentPath : std::string_view());
    for (const std::string_view part : RegistryFile::KeyComponents(key)) parts.push_back(part);
    return JoinKey(parts);
}

std::string TRegistry::StoredCurrentKey() const { return RedirectedKey(FCurrentPath, FAccess); }

void RegCreateKey(std::string_view key, REGSAM view) {
    const std::string stored = RedirectedKey(key, view);
    RegistryFile::Edit(RegistryFilePath(), [&](RegistryFile& registry) {
        // Returning false makes Edit skip the save, so creating an existing key leaves the file
        // untouched.
        if (registry.KeyExists(stored)) return false;
        registry.CreateKey(stored);
        return true;
    });
}

void RegSetString(std::string_view key, std::string_view name, std::string_view value, REGSAM view) {
    const std::string stored = RedirectedKey(key, view);
    RegistryFile::Edit(RegistryFilePath(), [&](RegistryFile& registry) {
        registry.SetString(stored, name, value);
        return true;
    });
}

bool RegDeleteValue(std::string_view key, std::string_view name, REGSAM view) {
    const std::string stored = RedirectedKey(key, view);
    bool deleted = false;
    // The lambda's result decides whether Edit saves and is also the return value, so a missing
    // key or value writes nothing.
    RegistryFile::Edit(RegistryFilePath(), [&](RegistryFile& registry) { return deleted = registry.DeleteValue(stored, name); });
    return deleted;
}

bool RegDeleteKey(std::string_view key, REGSAM view) {
    const std::string stored = RedirectedKey(key, view);
    bool deleted = false;
    RegistryFile::Edit(RegistryFilePath(), [&](RegistryFile& registry) { return deleted = registry.DeleteKey(stored); });
    return deleted;
}

}  // namespace win
