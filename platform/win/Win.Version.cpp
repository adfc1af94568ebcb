#include "platform/win/Win.Version.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.Unicode.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

// The block is little-endian and read in place; so is every host this layer targets.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t kHeaderBytes = 6;  // wLength, wValueLength, wType
constexpr std::size_t kMaxBlockBytes = 0xFFFF;  // wLength is a WORD
constexpr std::uint16_t kBinary = 0;
constexpr std::uint16_t kText = 1;

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

std::uint16_t Read16(const unsigned char* at) {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::u16string RequireUtf16(std::string_view text) {
    std::optional<std::u16string> converted = Utf8ToUtf16(text);
    if (!converted) throw Exception("Version information text is not valid UTF-8: \"" + std::string(text) + "\"");
    return *converted;
}

// ---- Building ------------------------------------------------------------------------------

// Appends elements in the Windows layout: header, null-terminated UTF-16 key, padding to 32
// bits, value, children each aligned on 32 bits. An element's wLength covers its children and
// the padding between them, not the padding after its last byte.
class BlockWriter {
public:
    std::size_t Begin(std::u16string_view key, std::uint16_t valueLength, std::uint16_t type) {
        Align();
        const std::size_t start = FBytes.size();
        Put16(0);  // wLength, set by End
        Put16(valueLength);
        Put16(type);
        for (const char16_t unit : key) Put16(static_cast<std::uint16_t>(unit));
        Put16(0);
        Align();
        return start;
    }

    void Value(const void* data, std::size_t size) { FBytes.append(static_cast<const char*>(data), size); }

    void Text(std::u16string_view text) {
        for (const char16_t unit : text) Put16(static_cast<std::uint16_t>(unit));
        Put16(0);
    }

    void End(std::size_t start) {
        const std::size_t length = FBytes.size() - start;
        if (length > kMaxBlockBytes) {
            throw Exception("Version information is too long: " + std::to_string(length) +
                            " bytes, at most 65535 fit in a VS_VERSIONINFO block");
        }
        const auto word = static_cast<std::uint16_t>(length);
        std::memcpy(FBytes.data() + start, &word, sizeof word);
    }

    std::string Take() { return std::move(FBytes); }

private:
    void Put16(std::uint16_t value) { Value(&value, sizeof value); }
    void Align() { FBytes.resize(Align4(FBytes.size()), '\0'); }

    std::string FBytes;
};

std::uint32_t Pack(std::uint16_t high, std::uint16_t low) { return (std::uint32_t{high} << 16) | low; }

VS_FIXEDFILEINFO FixedInfo(const VersionDefinition& definition) {
    const auto& file = definition.fileVersion;
    const auto& product = definition.productVersion;
    VS_FIXEDFILEINFO info{};
    info.dwSignature = VS_FFI_SIGNATURE;
    info.dwStrucVersion = VS_FFI_STRUCVERSION;
    info.dwFileVersionMS = Pack(file[0], file[1]);
    info.dwFileVersionLS = Pack(file[2], file[3]);
    info.dwProductVersionMS = Pack(product[0], product[1]);
    info.dwProductVersionLS = Pack(product[2], product[3]);
    info.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    info.dwFileOS = VOS_NT_WINDOWS32;
    info.dwFileType = VFT_APP;
    return info;
}

std::u16string TableKey(const VersionTranslation& translation) {
    char key[9];
    std::snprintf(key, sizeof key, "%04X%04X", unsigned{translation.language}, unsigned{translation.codePage});
    return RequireUtf16(key);
}

// ---- Parsing -------------------------------------------------------------------------------

// One element of a block, as offsets from the block's start; all of it lies before `end`.
struct Element {
    std::size_t end = 0;
    std::size_t key = 0;        // first UTF-16 unit of the key
    std::size_t keyUnits = 0;   // without the null
    std::size_t value = 0;      // at most `end`
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::size_t children = 0;   // first child, or `end`
};

// The element at `offset`, which must lie wholly before `limit`; nullopt when it does not.
std::optional<Element> ParseElement(const unsigned char* block, std::size_t offset, std::size_t limit) {
    if (offset > limit || limit - offset < kHeaderBytes) return std::nullopt;
    const std::uint16_t length = Read16(block + offset);
    if (length < kHeaderBytes || length > limit - offset) return std::nullopt;
    Element element;
    element.end = offset + length;
    element.valueLength = Read16(block + offset + 2);
    element.type = Read16(block + offset + 4);
    element.key = offset + kHeaderBytes;
    std::size_t at = element.key;
    for (;; at += 2) {
        if (element.end - at < 2) return std::nullopt;  // key without its null
        if (Read16(block + at) == 0) break;
    }
    element.keyUnits = (at - element.key) / 2;
    // An empty value at the very end still points inside the element.
    element.value = std::min(Align4(at + 2), element.end);
    // Text values count UTF-16 characters, every other value counts bytes.
    const std::size_t valueBytes = element.type == kText ? std::size_t{element.valueLength} * 2 : element.valueLength;
    if (valueBytes > element.end - element.value) return std::nullopt;
    element.children = std::min(Align4(element.value + valueBytes), element.end);
    return element;
}

char16_t FoldCase(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; }

bool KeyEquals(const unsigned char* block, const Element& element, std::u16string_view key) {
    if (element.keyUnits != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (FoldCase(static_cast<char16_t>(Read16(block + element.key + 2 * i))) != FoldCase(key[i])) return false;
    }
    return true;
}

std::optional<Element> FindChild(const unsigned char* block, const Element& parent, std::u16string_view key) {
    for (std::size_t at = parent.children; at <= parent.end && parent.end - at >= kHeaderBytes;) {
        const std::optional<Element> child = ParseElement(block, at, parent.end);
        if (!child) return std::nullopt;
        if (KeyEquals(block, *child, key)) return child;
        at = Align4(child->end);
    }
    return std::nullopt;
}

// A block whose root header fits in `size` bytes and claims no more than that.
bool IsWellFormedRoot(std::string_view block) {
    if (block.size() < kHeaderBytes) return false;
    const std::uint16_t length = Read16(reinterpret_cast<const unsigned char*>(block.data()));
    return length >= kHeaderBytes && length <= block.size();
}

// ---- ELF -----------------------------------------------------------------------------------

bool Fits(std::uint64_t offset, std::uint64_t length, std::uint64_t fileSize) {
    return offset <= fileSize && length <= fileSize - offset;
}

// Exactly `size` bytes at `offset`.
bool ReadAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* to = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, to, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The content of section VersionSectionName of an ELF64 little-endian file. Every offset and
// count is checked against the file size; anything malformed reads as "no such section".
std::optional<std::string> ReadVersionSection(const std::string& fileName) {
    std::filesystem::path host;
    try {
        host = ToHostPath(fileName);
    } catch (const Exception&) {
        return std::nullopt;  // not a usable Windows path: no file, no information
    }
    const FileHandle file(::open(host.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);

    Elf64_Ehdr header{};
    if (!ReadAt(file.Get(), &header, sizeof header, 0)) return std::nullopt;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0 ||
        !Fits(header.e_shoff, sizeof(Elf64_Shdr), fileSize)) {
        return std::nullopt;
    }
    // With many sections the count and the names' index live in section 0.
    Elf64_Shdr first{};
    if (!ReadAt(file.Get(), &first, sizeof first, header.e_shoff)) return std::nullopt;
    const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    const std::uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
    if (count == 0 || count > (fileSize - header.e_shoff) / sizeof(Elf64_Shdr) || namesIndex >= count) {
        return std::nullopt;
    }
    std::vector<Elf64_Shdr> sections(static_cast<std::size_t>(count));
    if (!ReadAt(file.Get(), sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff)) return std::nullopt;

    const Elf64_Shdr& namesSection = sections[static_cast<std::size_t>(namesIndex)];
    if (namesSection.sh_type == SHT_NOBITS || !Fits(namesSection.sh_offset, namesSection.sh_size, fileSize)) {
        return std::nullopt;
    }
    std::string names(static_cast<std::size_t>(namesSection.sh_size), '\0');
    if (!ReadAt(file.Get(), names.data(), names.size(), namesSection.sh_offset)) return std::nullopt;

    // A name that runs off the end of the names section matches nothing.
    const auto nameOf = [&names](const Elf64_Shdr& section) -> std::string_view {
        const std::size_t end = section.sh_name < names.size() ? names.find('\0', section.sh_name) : std::string::npos;
        if (end == std::string::npos) return {};
        return std::string_view(names).substr(section.sh_name, end - section.sh_name);
    };
    for (const Elf64_Shdr& section : sections) {
        if (nameOf(section) != VersionSectionName) continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxBlockBytes ||
            !Fits(section.sh_offset, section.sh_size, fileSize)) {
            return std::nullopt;
        }
        std::string content(static_cast<std::size_t>(section.sh_size), '\0');
        if (!ReadAt(file.Get(), content.data(), content.size(), section.sh_offset)) return std::nullopt;
        return content;
    }
    return std::nullopt;
}

std::optional<std::string> ReadWellFormedBlock(const std::string& fileName) {
    std::optional<std::string> block = ReadVersionSection(fileName);
    if (block && !IsWellFormedRoot(*block)) block.reset();
    return block;
}

}  // namespace

std::string BuildVersionInfo(const VersionDefinition& definition) {
    BlockWriter writer;
    const VS_FIXEDFILEINFO fixed = FixedInfo(definition);
    const std::uint16_t fixedLength = definition.withFixedInfo ? std::uint16_t{sizeof fixed} : std::uint16_t{0};
    const std::size_t root = writer.Begin(u"VS_VERSION_INFO", fixedLength, kBinary);
    if (definition.withFixedInfo) writer.Value(&fixed, sizeof fixed);

    if (!definition.translations.empty()) {
        const std::size_t stringFileInfo = writer.Begin(u"StringFileInfo", 0, kText);
        for (const VersionTranslation& translation : definition.translations) {
            const std::size_t table = writer.Begin(TableKey(translation), 0, kText);
            for (const auto& [name, value] : translation.strings) {
                const std::u16string text = RequireUtf16(value);
                // A value too long for its WORD count makes End raise, so the cast never matters.
                const std::size_t entry =
                    writer.Begin(RequireUtf16(name), static_cast<std::uint16_t>(text.size() + 1), kText);
                writer.Text(text);
                writer.End(entry);
            }
            writer.End(table);
        }
        writer.End(stringFileInfo);

        const std::size_t varFileInfo = writer.Begin(u"VarFileInfo", 0, kText);
        const std::size_t count = definition.translations.size();
        const std::size_t var = writer.Begin(u"Translation", static_cast<std::uint16_t>(count * 4), kBinary);
        for (const VersionTranslation& translation : definition.translations) {
            // Language in the low word, code page in the high word.
            const std::uint32_t entry = Pack(translation.codePage, translation.language);
            writer.Value(&entry, sizeof entry);
        }
        writer.End(var);
        writer.End(varFileInfo);
    }
    writer.End(root);
    return writer.Take();
}

std::uint32_t GetFileVersionInfoSize(const std::string& fileName, std::uint32_t& handle) {
    handle = 0;
    const std::optional<std::string> block = ReadWellFormedBlock(fileName);
    return block ? static_cast<std::uint32_t>(block->size()) : 0;
}

bool GetFileVersionInfo(const std::string& fileName, std::uint32_t /*handle*/, std::uint32_t size, void* data) {
    if (data == nullptr || size < kHeaderBytes) return false;
    const std::optional<std::string> block = ReadWellFormedBlock(fileName);
    if (!block) return false;
    const std::size_t copied = std::min<std::size_t>(size, block->size());
    std::memcpy(data, block->data(), copied);
    auto* bytes = static_cast<unsigned char*>(data);
    if (Read16(bytes) > copied) {
        const auto length = static_cast<std::uint16_t>(copied);
        std::memcpy(bytes, &length, sizeof length);
    }
    return true;
}

bool VerQueryValue(const void* block, const std::string& subBlock, const void*& buffer, std::uint32_t& length) {
    length = 0;
    if (block == nullptr) return false;
    const auto* bytes = static_cast<const unsigned char*>(block);
    std::optional<Element> element = ParseElement(bytes, 0, Read16(bytes));
    std::size_t depth = 0;
    bool underStringFileInfo = false;
    for (std::size_t from = 0; element && from <= subBlock.size();) {
        const std::size_t separator = std::min(subBlock.find('\\', from), subBlock.size());
        const std::string_view name = std::string_view(subBlock).substr(from, separator - from);
        from = separator + 1;
        if (name.empty()) continue;  // leading, doubled or trailing separators
        const std::optional<std::u16string> key = Utf8ToUtf16(name);
        element = key ? FindChild(bytes, *element, *key) : std::nullopt;
        if (element && ++depth == 1) underStringFileInfo = KeyEquals(bytes, *element, u"StringFileInfo");
    }
    if (!element) return false;
    // A String's length counts characters, which only its text type vouches for: a String of
    // another type counts bytes, and read as characters it would run past its element.
    if (underStringFileInfo && depth == 3 && element->type != kText) return false;
    buffer = bytes + element->value;
    length = element->valueLength;
    return true;
}

std::string VersionTextToUtf8(const void* buffer, std::uint32_t length) {
    const auto* units = static_cast<const unsigned char*>(buffer);
    std::u16string text;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char16_t unit = Read16(units + 2 * std::size_t{i});
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf16ToUtf8(text);
}

}  // namespace win
