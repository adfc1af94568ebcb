// rr-versioninfo DEFINITION OUTPUT
//
// Build step: writes the VS_VERSIONINFO block described by DEFINITION into OUTPUT, which the
// build then links into the program's `.rr_version` section. DEFINITION is UTF-8 text:
//
//   [Fixed]
//   FileVersion=1.0.0.0        1 to 4 numbers (0-65535); missing ones are 0
//   ProductVersion=1.0.0.0
//   [041604B0]                 one section per translation: language and code page, hexadecimal
//   CompanyName=Tovra Sistemas string entries, in the order given
//
// Blank lines and lines starting with '#' or ';' are ignored. Exit status 1 on any error.

#include "platform/win/Win.Version.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// Splits the text on dots into at most four numbers, with unused ones left at 0: "1.2" gives {1,
// 2, 0, 0}. Each part must have 1 to 5 decimal digits and be at most 65535, so "1..2", "1.",
// "1.2.3.4.5" (count is already 4 at the fifth part) and "70000" all throw. The digit and length
// checks run before stoul, so stoul never sees a sign or a value too large for it.
std::array<std::uint16_t, 4> ParseVersion(const std::string& text) {
    std::array<std::uint16_t, 4> parts{};
    std::size_t count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = text.find('.', from);
        const std::string part = text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (count == parts.size() || part.empty() || part.size() > 5 ||
            part.find_first_not_of("0123456789") != std::string::npos || std::stoul(part) > 0xFFFF) {
            throw std::runtime_error("invalid version \"" + text + "\"");
        }
        parts[count++] = static_cast<std::uint16_t>(std::stoul(part));
        if (dot == std::string::npos) return parts;
        from = dot + 1;
    }
}

// The first four hex digits are the language and the last four the code page: "12345678" gives
// language 0x1234 and code page 0x5678.
win::VersionTranslation ParseTranslation(const std::string& key) {
    if (key.size() != 8 || key.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw std::runtime_error("a translation section is named by 8 hexadecimal digits, not \"" + key + "\"");
    }
    win::VersionTranslation translation;
    translation.language = static_cast<std::uint16_t>(std::stoul(key.substr(0, 4), nullptr, 16));
    translation.codePage = static_cast<std::uint16_t>(std::stoul(key.substr(4), nullptr, 16));
    return translation;
}

// Reads line by line, and a header switches the section; each Name=Value line goes to the section
// opened last. Every error, including those from ParseVersion and ParseTranslation, is rethrown as
// "NAME:LINE: reason".
win::VersionDefinition ReadDefinition(std::istream& input, const std::string& name) {
    win::VersionDefinition definition;
    enum class Section { None, Fixed, Translation } section = Section::None;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
        try {
            // Stripping a trailing carriage return lets files with CRLF line ends parse, and the
            // comment test then sees the real first character.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#' || line[0] == ';') continue;
            // Any bracketed name other than Fixed opens a new translation, so naming the same
            // translation twice yields two entries, and "[]" is rejected by ParseTranslation.
            if (line.front() == '[' && line.back() == ']') {
                const std::string key = line.substr(1, line.size() - 2);
                if (key == "Fixed") {
                    section = Section::Fixed;
                } else {
                    definition.translations.push_back(ParseTranslation(key));
                    section = Section::Translation;
                }
                continue;
            }
            // Only the first '=' splits, so a value may contain '='. No spaces are trimmed, so
            // "FileVersion = 1" has the key "FileVersion " and is rejected.
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos || equals == 0) throw std::runtime_error("expected Name=Value");
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            // Strings keep file order and duplicates are kept. back() is valid because
            // Section::Translation is set only after a header pushes its translation.
            if (section == Section::Translation) {
                definition.translations.back().strings.emplace_back(key, value);
            } else if (section == Section::Fixed && key == "FileVersion") {
                definition.fileVersion = ParseVersion(value);
            } else if (section == Section::Fixed && key == "ProductVersion") {
                definition.productVersion = ParseVersion(value);
            } else {
                throw std::runtime_error("unexpected entry \"" + key + "\"");
            }
        } catch (const std::exception& error) {
            throw std::runtime_error(name + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return definition;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: rr-versioninfo DEFINITION OUTPUT\n";
        return 1;
    }
    try {
        std::ifstream input(argv[1]);
        if (!input) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const std::string block = win::BuildVersionInfo(ReadDefinition(input, argv[1]));
        // The output is opened only after the definition has parsed. The state check after close
        // catches a failed open as well as a failed write.
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        output.write(block.data(), static_cast<std::streamsize>(block.size()));
        output.close();
        if (!output) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "rr-versioninfo: " << error.what() << '\n';
        // Every failure removes OUTPUT, even one found before OUTPUT was opened, so no stale or
        // partial block is left for the link step.
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
