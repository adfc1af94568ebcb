#include "platform/firebird/Fb.ConnectionDefs.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"

#include <string_view>
#include <utility>

namespace fb {
namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Splits "key=value" at its first '='; false when there is none or the key is empty.
bool SplitParam(std::string_view line, std::string& key, std::string& value) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return !key.empty();
}

}  // namespace

ConnectionDefs::ConnectionDefs()
    : ConnectionDefs({TPath::Combine(win::GetModuleFolder(), kConnectionDefsFileName), kSystemConnectionDefsFile}) {}

ConnectionDefs::ConnectionDefs(std::vector<std::string> candidates) : FCandidates(std::move(candidates)) {}

void ConnectionDefs::Open() {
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
    FFileName.clear();
    FActive = false;
}

void ConnectionDefs::Parse(const std::string& content) {
    std::string_view rest = content;
    if (rest.substr(0, Utf8Bom.size()) == Utf8Bom) rest.remove_prefix(Utf8Bom.size());
    int lineNumber = 0;
    auto fail = [&](const std::string& fault) {
        throw Exception("Error in the connection definitions file \"" + FFileName + "\", line " +
                        std::to_string(lineNumber) + ": " + fault);
    };
    while (!rest.empty()) {
        ++lineNumber;
        const std::size_t lf = rest.find('\n');
        std::string_view raw = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') fail("the definition name is not closed by ']'");
            const std::string name(Trim(line.substr(1, line.size() - 2)));
            if (name.empty()) fail("the definition name is empty");
            for (const Definition& known : FDefinitions) {
                if (win::SameNameIgnoringCase(known.name, name)) fail("the definition \"" + name + "\" is repeated");
            }
            FDefinitions.push_back({name, {}});
            continue;
        }
        if (FDefinitions.empty()) fail("a line outside of any definition: " + std::string(line));
        std::string key, value;
        if (!SplitParam(line, key, value)) fail("expected key=value, found: " + std::string(line));
        std::vector<Entry>& params = FDefinitions.back().params;
        for (const Entry& known : params) {
            if (win::SameNameIgnoringCase(known.key, key)) fail("the key \"" + key + "\" is repeated");
        }
        params.push_back({std::move(key), std::move(value)});
    }
}

void ConnectionDefs::CheckActive() const {
    if (!FActive) throw Exception("The connection definitions are not open");
}

const ConnectionDefs::Definition& ConnectionDefs::Find(const std::string& name) const {
    CheckActive();
    for (const Definition& definition : FDefinitions) {
        if (win::SameNameIgnoringCase(definition.name, Trim(name))) return definition;
    }
    throw Exception("The connection definition \"" + name + "\" does not exist");
}

ConnectionDefs::Definition& ConnectionDefs::Find(const std::string& name) {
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
        const std::optional<std::string> driver = Param(definition.name, "DriverID");
        if (driver && win::SameNameIgnoringCase(*driver, Trim(driverId))) names.push_back(definition.name);
    }
    return names;
}

bool ConnectionDefs::Exists(const std::string& name) const {
    CheckActive();
    for (const Definition& definition : FDefinitions) {
        if (win::SameNameIgnoringCase(definition.name, Trim(name))) return true;
    }
    return false;
}

std::vector<std::string> ConnectionDefs::Params(const std::string& name) const {
    std::vector<std::string> lines;
    for (const Entry& entry : Find(name).params) lines.push_back(entry.key + "=" + entry.value);
    return lines;
}

std::optional<std::string> ConnectionDefs::Param(const std::string& name, const std::string& key) const {
    for (const Entry& entry : Find(name).params) {
        if (win::SameNameIgnoringCase(entry.key, Trim(key))) return entry.value;
    }
    return std::nullopt;
}

void ConnectionDefs::SetParams(const std::string& name, const std::vector<std::string>& params) {
    Definition& definition = Find(name);
    std::vector<Entry> entries;
    for (const std::string& line : params) {
        std::string key, value;
        if (!SplitParam(line, key, value)) {
            throw EArgumentException("Invalid parameter of the connection definition \"" + definition.name +
                                     "\": expected key=value, found: " + line);
        }
        entries.push_back({std::move(key), std::move(value)});
    }
    definition.params = std::move(entries);
}

}  // namespace fb
