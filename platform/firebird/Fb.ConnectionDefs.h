#pragma once
// The store of named database connection definitions, read from the definitions file
// "FDConnectionDefs.ini" (see docs/firebird.md):
//
//   [Tovra]
//   DriverID=FB
//   Server=127.0.0.1
//   Port=3050
//   Database=C:\Tovra Sistemas\TOVRA.FDB
//
// One section per definition, named after it, with key=value lines. Section names (definition
// names) and keys compare case-insensitively; names, keys and values lose their surrounding
// blanks, values keep everything else (quotes too). Blank lines and lines starting with ';' are
// ignored; a UTF-8 byte-order mark and CR LF line ends are accepted. Any other line is an error:
// a line outside every section, a line without '=', an empty key, an unclosed or empty section
// name, a definition or a key given twice; so is a UTF-16 file or a CR-only line end, named as
// such (Win.TextFiles.h). The error (Exception) names the file, the line and the fault, quotes
// at most the start of a long line or name, and leaves the store closed. Reading, and finding a
// definition by name, take time in proportion to the file and to the name.
//
// The file is looked for in a list of places, first found wins; the default list is the
// program's folder, then "C:\Tovra Sistemas\". When none holds the file the store is open and
// empty, and SearchedFiles() says where it looked. The file is only read: replaced parameters
// live in memory until the store is closed or reopened.
//
// Not thread-safe; the wizard uses it from the user-interface thread.

#include "platform/win/Win.NameIndex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb {

inline constexpr const char* kConnectionDefsFileName = "FDConnectionDefs.ini";
// The retail system's own folder, where its definitions file lives.
inline constexpr const char* kSystemConnectionDefsFile = "C:\\Tovra Sistemas\\FDConnectionDefs.ini";
// The driver identifier of Firebird definitions.
inline constexpr const char* kFirebirdDriverId = "FB";

class ConnectionDefs {
public:
    // A closed store over the default places: "<program folder>\FDConnectionDefs.ini", then
    // kSystemConnectionDefsFile.
    ConnectionDefs();
    // A closed store over the given Windows paths, in the order they are tried.
    explicit ConnectionDefs(std::vector<std::string> candidates);

    // Reads the file anew, dropping in-memory changes; raises on an unreadable or malformed file.
    void Open();
    // Forgets every definition. Safe when closed.
    void Close();
    bool Active() const { return FActive; }

    // The places looked for, in order.
    const std::vector<std::string>& SearchedFiles() const { return FCandidates; }
    // The file that was read; empty when the store is closed or no file was found.
    const std::string& FileName() const { return FFileName; }

    // The operations below raise an Exception when the store is not open.

    // Names of every definition, in file order, spelled as in the file.
    std::vector<std::string> DefinitionNames() const;
    // Names of the definitions whose DriverID equals `driverId` ignoring case, in file order.
    std::vector<std::string> DefinitionNames(const std::string& driverId) const;
    bool Exists(const std::string& name) const;
    // The parameters of a definition as "key=value" lines in file order (keys spelled as in the
    // file). Raises when there is no such definition.
    std::vector<std::string> Params(const std::string& name) const;
    // One parameter's value; nullopt when the definition lacks the key. Raises when there is no
    // such definition.
    std::optional<std::string> Param(const std::string& name, const std::string& key) const;
    // Replaces the parameters of an existing definition, in memory only. Each line must be
    // "key=value" with a non-empty key (blanks around both are dropped); lines are kept in the
    // order given, and Param reads the first of a key given twice. Raises EArgumentException for a
    // bad line, and an Exception for an unknown definition, leaving the store as it was.
    void SetParams(const std::string& name, const std::vector<std::string>& params);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Definition {
        std::string name;
        std::vector<Entry> params;
    };

    void CheckActive() const;
    const Definition* FindDefinition(std::string_view name) const;  // nullptr when there is none
    const Definition& Find(const std::string& name) const;
    Definition& Find(const std::string& name);
    static std::optional<std::string> FindParam(const Definition& definition, std::string_view key);
    void Parse(const std::string& content);

    std::vector<std::string> FCandidates;
    std::string FFileName;
    std::vector<Definition> FDefinitions;
    win::NameIndex FNames;  // of FDefinitions (owner 0), so that many definitions are found quickly
    bool FActive = false;
};

}  // namespace fb
