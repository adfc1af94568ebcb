/*
 * Loads connection definitions from the first existing file of a candidate list and answers
 * lookups by definition name and key. Open reads that file whole, and Parse splits it into named
 * sections of key=value pairs, rejecting bad encoding, bad line ends and repeats. Every lookup
 * goes through CheckActive, so Open must be called first. Keys are trimmed and compared without
 * regard to case. SetParams replaces a definition's parameters in memory only.
 */
#include "platform/firebird/Fb.ConnectionDefs.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.TextFiles.h"

#include <string_view>
#include <utility>

namespace fb {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Splits "key=value" at its first '='; false when there is none or the key is empty.
bool SplitParam(std::string_view line, std::string& key, std::string& value) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = TrimBlanks(line.substr(0, equals));
    value = TrimBlanks(line.substr(equals + 1));
    return !key.empty();
}

}  // namespace

ConnectionDefs::ConnectionDefs()
    : ConnectionDefs({TPath::Combine(win::GetModuleFolder(), kConnectionDefsFileName), kSystemConnectionDefsFile}) {}

ConnectionDefs::ConnectionDefs(std::vector<std::string> candidates) : FCandidates(std::move(candidates)) {}

void ConnectionDefs::Open() {
    // With no candidate present, Open still succeeds with no definitions. A file that cannot be
    // read raises before FFileName is set, and a parse failure clears everything; both leave the
    // definitions inactive.
    Close();
    for (const std::string& candidate : FCandidates) {
        if (!win::FileExists(candidate)) continue;
        const std::string content = win::ReadAllBytes(candidate);
        FFileName = candidate;
        try {
            Parse(content);
        } catch (...) {
            Close();
            throw;
        }
        break;
    }
    FActive = true;
}

void ConnectionDefs::Close() {
    FDefinitions.clear();
    FNames.Clear();
    FFileName.clear();
    FActive = false;
}

void ConnectionDefs::Parse(const std::string& content) {
    const std::string file = "Error in the connection definitions file \"" + FFileName + "\"";
    if (const std::string fault = win::EncodingFault(content); !fault.empty()) throw Exception(file + ": " + fault);
    std::string_view rest = content;
    // A leading UTF-8 BOM is skipped, so the first line is read without it.
    if (rest.substr(0, Utf8Bom.size()) == Utf8Bom) rest.remove_prefix(Utf8Bom.size());
    // keys groups each definition's parameters under FDefinitions.size() after that definition is
    // pushed (1 for the first), while FNames uses group 0 for the names.
    win::NameIndex keys;  // of each definition's parameters, the definition's number the owner
    int lineNumber = 0;
    auto fail = [&](const std::string& fault) {
        throw Exception(file + ", line " + std::to_string(lineNumber) + ": " + fault);
    };
    while (!rest.empty()) {
        ++lineNumber;
        // Lines end at LF, and a last line without one is still read; a trailing LF adds no empty
        // line.
        const std::size_t lf = rest.find('\n');
        std::string_view raw = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (const std::string fault = win::LineEndFault(raw); !fault.empty()) fail(fault);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = TrimBlanks(raw);
        // Blank lines and lines starting with ';' are skipped but still counted, so the line
        // numbers in fault messages match the file.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // A lone "[" fails here because its last character is '['; "[]" passes this check and
            // then fails as an empty name.
            if (line.back() != ']') fail("the definition name is not closed by ']'");
            const std::string name(TrimBlanks(line.substr(1, line.size() - 2)));
            if (name.empty()) fail("the definition name is empty");
            if (FindDefinition(name) != nullptr) fail("the definition \"" + win::Excerpt(name) + "\" is repeated");
            // The name is indexed at the position it is about to take in FDefinitions.
            FNames.Add(0, name, FDefinitions.size());
            FDefinitions.push_back({name, {}});
            continue;
        }
        if (FDefinitions.empty()) fail("a line outside of any definition: " + win::Excerpt(line));
        std::string key, value;
        if (!SplitParam(line, key, value)) fail("expected key=value, found: " + win::Excerpt(line));
        std::vector<Entry>& params = FDefinitions.back().params;
        const win::NameIndex::NameOf keyOf = [&params](std::size_t i) -> std::string_view { return params[i].key; };
        // Only the current definition's group is searched, so the same key may appear in different
        // definitions.
        if (keys.Find(FDefinitions.size(), key, keyOf)) fail("the key \"" + win::Excerpt(key) + "\" is repeated");
        keys.Add(FDefinitions.size(), key, params.size());
        params.push_back({std::move(key), std::move(value)});
    }
}

void ConnectionDefs::CheckActive() const {
    if (!FActive) throw Exception("The connection definitions are not open");
}

const ConnectionDefs::Definition* ConnectionDefs::FindDefinition(std::string_view name) const {
    const std::optional<std::size_t> found =
        FNames.Find(0, name, [this](std::size_t i) -> std::string_view { return FDefinitions[i].name; });
    return found ? &FDefinitions[*found] : nullptr;
}

const ConnectionDefs::Definition& ConnectionDefs::Find(const std::string& name) const {
    CheckActive();
    // The name is trimmed for the lookup, but the message quotes it as given.
    if (const Definition* definition = FindDefinition(TrimBlanks(name))) return *definition;
    throw Exception("The connection definition \"" + win::Excerpt(name) + "\" does not exist");
}

ConnectionDefs::Definition& ConnectionDefs::Find(const std::string& name) {
    // Returns the definition the const lookup finds, made writable because this object is not
    // const.
    return const_cast<Definition&>(std::as_const(*this).Find(name));
}

std::vector<std::string> ConnectionDefs::DefinitionNames() const {
    CheckActive();
    std::vector<std::string> names;
    for (const Definition& definition : FDefinitions) names.push_back(definition.name);
    return names;
}

std::vector<std::string> ConnectionDefs::DefinitionNames(const std::string& driverId) const {
    CheckActive();
    std::vector<std::string> names;
    for (const Definition& definition : FDefinitions) {
        // Definitions without a DriverID are skipped, and driverId is trimmed before the
        // comparison.
        const std::optional<std::string> driver = FindParam(definition, "DriverID");
        if (driver && win::SameNameIgnoringCase(*driver, TrimBlanks(driverId))) names.push_back(definition.name);
    }
    return names;
}

bool ConnectionDefs::Exists(const std::string& name) const {
    CheckActive();
    return FindDefinition(TrimBlanks(name)) != nullptr;
}

std::vector<std::string> ConnectionDefs::Params(const std::string& name) const {
    std::vector<std::string> lines;
    // The lines are rebuilt from the trimmed pairs, so blanks around keys and values in the file
    // are not kept.
    for (const Entry& entry : Find(name).params) lines.push_back(entry.key + "=" + entry.value);
    return lines;
}

std::optional<std::string> ConnectionDefs::Param(const std::string& name, const std::string& key) const {
    return FindParam(Find(name), key);
}

std::optional<std::string> ConnectionDefs::FindParam(const Definition& definition, std::string_view key) {
    // SetParams does not reject a repeated key; in that case the first entry wins.
    for (const Entry& entry : definition.params) {
        if (win::SameNameIgnoringCase(entry.key, TrimBlanks(key))) return entry.value;
    }
    return std::nullopt;
}

void ConnectionDefs::SetParams(const std::string& name, const std::vector<std::string>& params) {
    Definition& definition = Find(name);
    std::vector<Entry> entries;
    // Every line is checked before anything is stored, so one invalid line leaves the definition's
    // parameters unchanged.
    for (const std::string& line : params) {
        std::string key, value;
        if (!SplitParam(line, key, value)) {
            throw EArgumentException("Invalid parameter of the connection definition \"" + win::Excerpt(definition.name) +
                                     "\": expected key=value, found: " + win::Excerpt(line));
        }
        entries.push_back({std::move(key), std::move(value)});
    }
    definition.params = std::move(entries);
}

}  // namespace fb
