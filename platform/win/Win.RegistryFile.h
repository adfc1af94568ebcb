#pragma once
// The text of system.reg, the file that holds HKEY_LOCAL_MACHINE of a machine prefix, in the
// regedit export format (UTF-8 here, where regedit writes UTF-16):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Firebird Project]
//   "Folder"="C:\\Program Files\\Firebird"
//   @="the key's default value"
//   "Count"=dword:00000001
//
// Reading accepts LF or CR LF line ends, a UTF-8 byte order mark, blank lines, `;` comments and
// value types other than strings (`dword:`, `hex:`, `hex(N):` with `\` continuation lines),
// which are kept verbatim but carry no string. A key written in several sections is one key (a
// later value of the same name wins), and the ancestors of a key exist even without a section
// of their own. Deletion entries of .reg patches (`[-KEY]`, `"Name"=-`) are malformed here, and
// so are UTF-16 text and CR-only line ends (named as such, see Win.TextFiles.h).
//
// Writing keeps the order of sections, values and comments, replaces a value in place, appends
// new values to their section and new sections at the end of the file, and writes LF line ends
// with one blank line after the header and after each section.
//
// Key and value names compare case-insensitively (SameNameIgnoringCase); the case first written
// is kept, and a new key takes the case of its existing ancestors. Keys are paths below
// HKEY_LOCAL_MACHINE ("SOFTWARE\X"); empty components are ignored, so "\SOFTWARE\X\" is the
// same key and "" is the root. No view redirection happens here.
//
// A RegistryFile is a value in memory; Load and Edit each read the file afresh. Reading takes
// time in proportion to the file; finding a key or a value then takes the time of its name (an
// index of the keys, and of the values of long sections), and SubKeyNames sorts the subkeys.
// Deleting rebuilds the index.

#include "platform/win/Win.NameIndex.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace win {

class RegistryFile {
public:
    struct Value {
        std::string name;                   // "" is the key's default value (@)
        std::optional<std::string> string;  // the data of a string value (REG_SZ), unescaped
        std::string raw;                    // for any other type, the text after '=', verbatim
    };

    // The registry held by `file`; a missing or empty file is an empty registry. Raises EOSError
    // when the file cannot be read, or is malformed (naming the file, the line and the fault).
    static RegistryFile Load(const std::filesystem::path& file);
    // The registry written in `text`; `fileName` names it in error messages.
    static RegistryFile Parse(std::string_view text, const std::string& fileName);

    // Loads `file`, lets `change` edit the registry and saves it when `change` returns true, all
    // under an exclusive lock on the file's folder so that concurrent edits are not lost.
    static void Edit(const std::filesystem::path& file, const std::function<bool(RegistryFile&)>& change);

    // The components of a key path, empty ones ignored: "\SOFTWARE\X\" gives SOFTWARE and X.
    static std::vector<std::string_view> KeyComponents(std::string_view key);

    std::string Text() const;
    // Replaces `file` atomically: a temporary file in the same folder, flushed, then renamed.
    void Save(const std::filesystem::path& file) const;

    bool KeyExists(std::string_view key) const;
    // Names of the immediate subkeys, in case-insensitive alphabetical order (as RegEnumKeyEx).
    std::vector<std::string> SubKeyNames(std::string_view key) const;
    // The value, or nullptr when the key or the value does not exist.
    const Value* FindValue(std::string_view key, std::string_view name) const;

    // Raise EOSError (ERROR_INVALID_PARAMETER) for a name or string with a line break, which
    // the format cannot hold.
    void CreateKey(std::string_view key);
    void SetString(std::string_view key, std::string_view name, std::string_view data);
    bool DeleteValue(std::string_view key, std::string_view name);  // false when it does not exist
    bool DeleteKey(std::string_view key);                           // with its subkeys; false when missing

private:
    using KeyPath = std::vector<std::string_view>;
    struct Comment {
        std::string text;
    };
    using Line = std::variant<Comment, Value>;
    struct Section {
        std::string key;  // the path below HKEY_LOCAL_MACHINE, as its section header spells it
        std::vector<Line> lines;
        bool indexed = false;  // its values are in FValues; else found by reading its lines
    };
    // Sections of up to this many lines are read through to find a value, which is quicker than
    // a look-up in a large table; longer ones are indexed.
    static constexpr std::size_t kScannedLines = 16;
    // A key that exists: the key of a section or an ancestor of one. FKeys[0] is the root.
    struct Key {
        std::string name;  // the first spelling in file order
        std::size_t parent = 0;
        std::vector<std::size_t> subkeys;    // indices in FKeys
        std::optional<std::size_t> section;  // index in FSections
    };

    std::optional<std::size_t> FindSubkey(std::size_t parent, std::string_view name) const;
    std::optional<std::size_t> FindKey(const KeyPath& key) const;
    std::size_t AddKey(const KeyPath& key);  // with its missing ancestors
    std::string SpelledKey(std::size_t index) const;
    void Index();  // rebuilds FKeys, FSubkeys and FValues from FSections
    void IndexValues(Section& section);  // when it has become long

    Section* FindSection(const KeyPath& key);
    const Section* FindSection(const KeyPath& key) const;
    // The key's section, appended when the key has none: spelled as given, else in the case of
    // the existing keys on its path.
    Section& SectionFor(const KeyPath& key, std::optional<std::string_view> spelled);
    std::size_t SectionIndex(const Section& section) const;
    std::optional<std::size_t> FindValueLine(const Section& section, std::string_view name) const;
    // Adds the value to the section, or replaces the data of the value of that name.
    void Store(Section& section, Value value);

    std::vector<std::string> FPreamble;  // comments before the first section
    std::vector<Section> FSections;      // in file order, one per key
    // The index over FSections: finding a key or a value takes the time of its name, not of the file.
    std::vector<Key> FKeys = std::vector<Key>(1);
    NameIndex FSubkeys;  // owner: index in FKeys; item: index in FKeys
    NameIndex FValues;   // of the long sections; owner: index in FSections; item: index in its lines
};

}  // namespace win
