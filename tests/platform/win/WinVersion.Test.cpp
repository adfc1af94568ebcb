/*
 * Tests building, querying and reading version-information blocks in the Windows resource layout.
 * TwoTranslations gives a definition with two string tables; Bytes and Element write expected or
 * deliberately malformed blocks by hand. Query tests feed BuildVersionInfo output to VerQueryValue
 * and VersionTextToUtf8. GuardedBytes places a block right before a PROT_NONE page, so any read
 * past its end faults; the corruption test depends on this. File tests write programs carrying a
 * block and read it back through GetFileVersionInfoSize and GetFileVersionInfo.
 */
#include "platform/win/Win.Version.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "support/ScratchPrefix.h"
#include "support/VersionedProgram.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <elf.h>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Non-ASCII text whose UTF-8 byte count differs from its UTF-16 length, which is 44 units with the
// null.
const std::string kDescricao = "Assistente de migração Firebird 3.0 → 5.0.3";

// Two string tables with different languages and code pages. Empty holds a zero-length value, and
// Astral holds a four-byte UTF-8 sequence that becomes a surrogate pair in UTF-16.
win::VersionDefinition TwoTranslations() {
    win::VersionDefinition definition;
    definition.fileVersion = {1, 2, 3, 4};
    definition.productVersion = {5, 6, 7, 8};
    definition.translations = {
        {0x0416, 0x04B0, {{"ProductName", "RirorizaRazuvaza"}, {"FileDescription", kDescricao}, {"Empty", ""}}},
        {0x0409, 0x04E4, {{"ProductName", "Migrator"}, {"Astral", "a\xF0\x9F\x98\x80" "b"}}},
    };
    return definition;
}

// Little-endian pieces of an expected block, written out by hand.
class Bytes {
public:
    // Both copy the value's memory as it lies, so the pieces come out little-endian on a
    // little-endian host.
    Bytes& W(std::uint16_t value) { return Raw(&value, 2); }
    Bytes& D(std::uint32_t value) { return Raw(&value, 4); }
    // Each byte becomes one 16-bit unit, followed by a zero unit.
    Bytes& Key(const char* ascii) {  // UTF-16 with its null
        for (; *ascii != '\0'; ++ascii) W(static_cast<std::uint16_t>(*ascii));
        return W(0);
    }
    Bytes& Pad(std::size_t count) { FBytes.append(count, '\0'); return *this; }
    const std::string& str() const { return FBytes; }

private:
    Bytes& Raw(const void* data, std::size_t size) {
        FBytes.append(static_cast<const char*>(data), size);
        return *this;
    }
    std::string FBytes;
};

// An element in the Windows layout around `content` (its value, then its children, already laid
// out); wLength is filled in.
std::string Element(const char* key, std::uint16_t valueLength, std::uint16_t type, const std::string& content) {
    // The header holds wLength as a placeholder, then wValueLength, wType and the key. For
    // "VS_VERSION_INFO" that is 6 + 32 = 38 bytes.
    std::string bytes = Bytes().W(0).W(valueLength).W(type).Key(key).str();
    // Rounds up to a multiple of 4, so content starts aligned: (38 + 3) & ~3 = 40, the fixed-info
    // offset in the layout test.
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, '\0');
    bytes += content;
    const auto length = static_cast<std::uint16_t>(bytes.size());
    // Written last, so wLength covers header, padding and all content; nothing is padded after the
    // content.
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

// memcpy reads a possibly unaligned DWORD without breaking aliasing rules.
std::uint32_t Dword(const void* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Bytes that end where an inaccessible page begins: reading one byte past them faults.
class GuardedBytes {
public:
    explicit GuardedBytes(std::string_view bytes) {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Enough whole pages for the bytes, plus one guard page. With 4096-byte pages, 236 bytes
        // need 2 pages, 8192 bytes.
        FMapped = ((bytes.size() + page - 1) / page + 1) * page;
        void* base = ::mmap(nullptr, FMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        FBase = static_cast<char*>(base);
        // The last page becomes inaccessible, so touching it faults.
        if (::mprotect(FBase + FMapped - page, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
        // The data ends right where the guard page begins. For 236 bytes in 4096-byte pages it
        // starts at offset 3860.
        FData = FBase + FMapped - page - bytes.size();
        std::memcpy(FData, bytes.data(), bytes.size());
    }
    ~GuardedBytes() { ::munmap(FBase, FMapped); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const char* data() const { return FData; }

private:
    char* FBase = nullptr;
    char* FData = nullptr;
    std::size_t FMapped = 0;
};

// ---- Layout --------------------------------------------------------------------------------

TEST(WinVersionBuild, LaysOutTheBlockAsWindowsDoes) {
    win::VersionDefinition definition;
    definition.fileVersion = {1, 2, 3, 4};
    definition.productVersion = {5, 6, 7, 8};
    // Versions pack as high word and low word pairs, {1,2,3,4} giving 0x00010002 and 0x00030004.
    // The String's value length 2 counts "b" and its null in characters, while the Var's 4 counts
    // bytes. The translation DWORD holds the language in its low word and the code page in its
    // high word.
    definition.translations = {{0x0416, 0x04B0, {{"A", "b"}}}};
    // Offsets: root 0, fixed info 40, StringFileInfo 92, StringTable 128, String 152 (value at
    // 164), VarFileInfo 168, Var 200 (value at 232), end 236.
    const std::string expected =
        Bytes()
            .W(236).W(52).W(0).Key("VS_VERSION_INFO").Pad(2)
            .D(0xFEEF04BD).D(0x00010000).D(0x00010002).D(0x00030004).D(0x00050006).D(0x00070008)
            .D(0x3F).D(0).D(0x00040004).D(1).D(0).D(0).D(0)
            .W(76).W(0).W(1).Key("StringFileInfo")
            .W(40).W(0).W(1).Key("041604B0")
            .W(16).W(2).W(1).Key("A").Pad(2).Key("b")
            .W(68).W(0).W(1).Key("VarFileInfo").Pad(2)
            .W(36).W(4).W(0).Key("Translation").Pad(2).D(0x04B00416)
            .str();
    EXPECT_EQ(win::BuildVersionInfo(definition), expected);
}

TEST(WinVersionBuild, RejectsWhatCannotBeWritten) {
    win::VersionDefinition badText = TwoTranslations();
    // A lone UTF-8 lead byte cannot be converted to UTF-16.
    badText.translations[0].strings.emplace_back("Bad", "\xC3");
    win::VersionDefinition tooLong = TwoTranslations();
    // 40000 characters are 80000 bytes, more than a 16-bit length field can hold.
    tooLong.translations[0].strings.emplace_back("Long", std::string(40000, 'x'));
    for (const auto& definition : {badText, tooLong}) {
        EXPECT_THROW(win::BuildVersionInfo(definition), Exception);
    }
}

// ---- Queries -------------------------------------------------------------------------------

TEST(WinVersionQuery, RootIsTheFixedFileInfo) {
    const std::string block = win::BuildVersionInfo(TwoTranslations());
    // Both the empty path and a single backslash name the root.
    for (const char* root : {"", "\\"}) {
        SCOPED_TRACE(root);
        const void* buffer = nullptr;
        // Preset to a value other than 52, so the assertion shows the call wrote it.
        std::uint32_t length = 99;
        ASSERT_TRUE(win::VerQueryValue(block.data(), root, buffer, length));
        ASSERT_EQ(length, 52u);
        const auto offset = static_cast<const char*>(buffer) - block.data();
        // The pointer points into the block itself, at the 4-aligned fixed info.
        EXPECT_EQ(offset % 4, 0);
        win::VS_FIXEDFILEINFO info;
        std::memcpy(&info, buffer, sizeof info);
        EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
        EXPECT_EQ(info.dwFileVersionLS, 0x00030004u);
        EXPECT_EQ(info.dwProductVersionMS, 0x00050006u);
        EXPECT_EQ(info.dwProductVersionLS, 0x00070008u);
    }
}

TEST(WinVersionQuery, TranslationLengthIsInBytes) {
    const std::string block = win::BuildVersionInfo(TwoTranslations());
    // Names match ignoring case, and the leading backslash is optional and a trailing one allowed.
    for (const char* path :
         {"\\VarFileInfo\\Translation", "\\varfileinfo\\TRANSLATION", "VarFileInfo\\Translation\\"}) {
        SCOPED_TRACE(path);
        const void* buffer = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(win::VerQueryValue(block.data(), path, buffer, length));
        ASSERT_EQ(length, 8u);
        // One DWORD per translation, in the order defined: 2 × 4 = 8 bytes.
        EXPECT_EQ(Dword(buffer), 0x04B00416u);  // language in the low word
        EXPECT_EQ(Dword(static_cast<const char*>(buffer) + 4), 0x04E40409u);
    }
}

TEST(WinVersionQuery, StringsAreFoundIgnoringCaseAndCountCharacters) {
    const std::string block = win::BuildVersionInfo(TwoTranslations());
    struct Case {
        const char* path;
        std::string text;
        std::uint32_t length;  // UTF-16 characters with the null
    };
    // Lengths count UTF-16 units with the null: 16 letters + 1 = 17, and a, two surrogate units, b
    // and the null make 5. The language and code-page key matches in either case.
    const Case cases[] = {
        {"\\StringFileInfo\\041604b0\\ProductName", "RirorizaRazuvaza", 17},
        {"\\stringfileinfo\\041604B0\\PRODUCTNAME", "RirorizaRazuvaza", 17},
        {"\\StringFileInfo\\040904e4\\ProductName", "Migrator", 9},
        {"\\StringFileInfo\\041604b0\\FileDescription", kDescricao, 44},
        {"\\StringFileInfo\\040904E4\\Astral", "a\xF0\x9F\x98\x80" "b", 5},  // a surrogate pair
        {"\\StringFileInfo\\041604b0\\Empty", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const void* buffer = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(win::VerQueryValue(block.data(), c.path, buffer, length));
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(win::VersionTextToUtf8(buffer, length), c.text);
    }
}

TEST(WinVersionQuery, MissingPathsFailAndLeaveTheBuffer) {
    const std::string block = win::BuildVersionInfo(TwoTranslations());
    // Misses include a name prefix, a path continuing past a leaf, an unknown code page, a path
    // continuing past Translation, and a path that is not valid UTF-8.
    const char* const missing[] = {
        "\\StringFileInfo\\041604b0\\Comments",
        "\\StringFileInfo\\041604b0\\ProductNam",
        "\\StringFileInfo\\041604b0\\ProductName\\More",
        "\\StringFileInfo\\04160000\\ProductName",
        "\\VarFileInfo\\Translation\\x",
        "\\Nothing",
        "\\StringFileInfo\\041604b0\\Produ\xC3",  // not UTF-8
    };
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        // The address of the string object itself, never a pointer into its data, so any write to
        // buffer shows.
        const void* const untouched = &block;
        const void* buffer = untouched;
        // Nonzero before the call, so the expectation below shows that a failed query zeroes the
        // length while leaving buffer alone.
        std::uint32_t length = 7;
        EXPECT_FALSE(win::VerQueryValue(block.data(), path, buffer, length));
        EXPECT_EQ(buffer, untouched);
        EXPECT_EQ(length, 0u);
    }
}

TEST(WinVersionQuery, BlockWithoutFixedInfoOrTranslations) {
    win::VersionDefinition definition;
    // Without fixed info the root query still succeeds but with length 0, and with no translations
    // there is no Translation value.
    definition.withFixedInfo = false;
    const std::string block = win::BuildVersionInfo(definition);
    const void* buffer = nullptr;
    std::uint32_t length = 99;
    EXPECT_TRUE(win::VerQueryValue(block.data(), "\\", buffer, length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(win::VerQueryValue(block.data(), "\\VarFileInfo\\Translation", buffer, length));
}

TEST(WinVersionQuery, TextConversionStopsAtNullAndReplacesLoneSurrogates) {
    struct Case {
        std::u16string units;
        std::uint32_t length;
        std::string text;
    };
    // The given length caps how many units are read, and a null within it ends the text. A lone
    // high or low surrogate becomes U+FFFD (EF BF BD), and so does a pair the length cuts in half.
    // Two BMP characters become 2- and 3-byte UTF-8.
    const Case cases[] = {
        {u"AB", 1, "A"},
        {std::u16string(u"A\0B", 3), 3, "A"},
        {u"A\xD800" u"B", 3, "A\xEF\xBF\xBD" "B"},
        {u"A\xDC00", 2, "A\xEF\xBF\xBD"},
        {u"\xD83D\xDE00", 1, "\xEF\xBF\xBD"},  // the pair is cut by the length
        {u"\x00E7\x2192", 2, "\xC3\xA7\xE2\x86\x92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(win::VersionTextToUtf8(c.units.data(), c.length), c.text);
    }
}

// A String is text: one of another type counts bytes, which read as characters would run past
// its element. The String ends the block, and the bytes after the block read as text, so a
// value that reaches past the block shows.
TEST(WinVersionQuery, StringsMustBeTextAndLieInsideTheBlock) {
    // Two UTF-16 units, so a text length of 2 characters covers exactly these 4 bytes.
    const std::string value = Bytes().W('Z').W('z').str();  // 4 bytes, no null
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t valueLength;
        std::optional<std::string> text;
    };
    // Only type 1 with a length in characters that fits the element gives a value. Binary and
    // unknown types fail whatever their length, and 40 characters (80 bytes) run past the block.
    const Case cases[] = {
        {"text", 1, 2, "Zz"},
        {"binary, length in bytes", 0, 4, std::nullopt},
        {"binary, length in characters", 0, 2, std::nullopt},
        {"unknown type", 2, 2, std::nullopt},
        {"text past the block", 1, 40, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = Element(
            "VS_VERSION_INFO", 0, 0,
            Element("StringFileInfo", 0, 1, Element("041604B0", 0, 1, Element("Name", c.valueLength, c.type, value))));
        const std::size_t blockSize = buffer.size();
        // Text after the block, so a value allowed to run past its end would read LEAK.
        buffer += Bytes().W('L').W('E').W('A').W('K').str();
        const void* found = nullptr;
        std::uint32_t length = 99;
        const bool ok = win::VerQueryValue(buffer.data(), "\\StringFileInfo\\041604b0\\Name", found, length);
        // Converted before the assertion so the failure message can show what was read.
        const std::string text = ok ? win::VersionTextToUtf8(found, length) : "";
        ASSERT_EQ(ok, c.text.has_value()) << "read \"" << text << "\"";
        if (!ok) {
            EXPECT_EQ(length, 0u);
            continue;
        }
        const auto begin = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
        // A text length counts 2-byte units, so the value's last byte must lie within the block.
        EXPECT_LE(begin + 2 * std::size_t{length}, blockSize);
        EXPECT_EQ(text, *c.text);
    }
}

// Every single-byte corruption and every truncation of a block: no read leaves the block (the
// guard page would fault) and every value returned lies inside it.
TEST(WinVersionQuery, CorruptedBlocksNeverReadOutOfBounds) {
    const std::string block = win::BuildVersionInfo(TwoTranslations());
    struct Path {
        const char* path;
        std::size_t unit;  // bytes per unit of the reported length
    };
    const Path paths[] = {
        {"", 1},
        {"\\VarFileInfo\\Translation", 1},
        {"\\StringFileInfo\\041604b0\\ProductName", 2},
        {"\\StringFileInfo\\041604b0\\Empty", 2},
        {"\\StringFileInfo\\040904e4\\Astral", 2},
        {"\\StringFileInfo\\040904e4\\Nothing", 2},
    };
    // Each candidate is copied against a guard page, so a read past its end crashes the test.
    // Every successful query must return a value lying inside the bytes, and text values are
    // converted to make the reader walk their whole length.
    const auto check = [&](const std::string& bytes) {
        const GuardedBytes guarded(bytes);
        for (const Path& p : paths) {
            const void* buffer = nullptr;
            std::uint32_t length = 0;
            if (!win::VerQueryValue(guarded.data(), p.path, buffer, length)) continue;
            const auto begin = static_cast<const char*>(buffer) - guarded.data();
            ASSERT_GE(begin, 0) << p.path;
            ASSERT_LE(static_cast<std::size_t>(begin) + length * p.unit, bytes.size()) << p.path;
            // Reads length units of text, so a length larger than the remaining bytes would touch
            // the guard page.
            if (p.unit == 2) win::VersionTextToUtf8(buffer, length);
        }
    };
    // Bytes 0-1 are the root length, which the caller guarantees; truncations cover it.
    for (std::size_t at = 2; at < block.size(); ++at) {
        // Zero, one, 0x7F and all ones give zero, tiny, mid and maximal values in whichever
        // length, type or key byte is hit.
        for (const int value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::string corrupted = block;
            corrupted[at] = static_cast<char>(value);
            SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(value));
            check(corrupted);
        }
    }
    for (std::size_t size = 2; size < block.size(); ++size) {
        std::string truncated = block.substr(0, size);
        // The root length is rewritten to the truncated size, keeping the caller's guarantee that
        // it matches the buffer.
        const auto length = static_cast<std::uint16_t>(size);
        std::memcpy(truncated.data(), &length, sizeof length);
        SCOPED_TRACE("truncated to " + std::to_string(size));
        check(truncated);
    }
}

// ---- Files ---------------------------------------------------------------------------------

class WinVersionFile : public ::testing::Test {
protected:
    // Declared first so the folder below can be built from it.
    testing_support::ScratchPrefix prefix;
    std::filesystem::path folder = prefix.DriveC() / "Programas";
    std::string block = win::BuildVersionInfo(TwoTranslations());

    // The folder is created before each test writes programs into it.
    void SetUp() override { std::filesystem::create_directories(folder); }
};

TEST_F(WinVersionFile, ReadsTheSectionOfAnExecutable) {
    testing_support::WriteProgramWithVersion(folder / "rr.exe", block);
    // Preset to nonzero, to show the size query zeroes it.
    std::uint32_t handle = 77;
    // Windows paths resolve case-insensitively.
    ASSERT_EQ(win::GetFileVersionInfoSize("C:\\PROGRAMAS\\RR.EXE", handle), block.size());
    EXPECT_EQ(handle, 0u);

    // Filled with 0xAB so bytes the call did not write can be spotted.
    std::string data(block.size(), '\xAB');
    const auto size = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(win::GetFileVersionInfo("C:\\Programas\\rr.exe", 0, size, data.data()));
    EXPECT_EQ(data, block);
}

TEST_F(WinVersionFile, ShortCopyStaysAValidBlock) {
    testing_support::WriteProgramWithVersion(folder / "rr.exe", block);
    std::string data(block.size(), '\xAB');
    // Only 100 bytes are copied, and the copied root length becomes 100, so the copy is a valid
    // shorter block: the root still answers, but Translation, which lies past byte 100, is not
    // found.
    ASSERT_TRUE(win::GetFileVersionInfo("C:\\Programas\\rr.exe", 0, 100, data.data()));
    std::string expected = block.substr(0, 100) + std::string(block.size() - 100, '\xAB');
    // The root length 100 in little-endian order: low byte 100, high byte 0.
    expected[0] = 100;
    expected[1] = 0;
    EXPECT_EQ(data, expected);
    const void* buffer = nullptr;
    std::uint32_t length = 0;
    EXPECT_TRUE(win::VerQueryValue(data.data(), "", buffer, length));
    EXPECT_FALSE(win::VerQueryValue(data.data(), "\\VarFileInfo\\Translation", buffer, length));

    std::string tiny(5, '\xAB');
    // A 5-byte buffer fails and is left untouched.
    EXPECT_FALSE(win::GetFileVersionInfo("C:\\Programas\\rr.exe", 0, 5, tiny.data()));
    EXPECT_EQ(tiny, std::string(5, '\xAB'));
}

TEST_F(WinVersionFile, FilesWithoutAWellFormedSectionHaveNoInformation) {
    const std::filesystem::path good = folder / "good.exe";
    testing_support::WriteProgramWithVersion(good, block);
    const std::string elf = ReadBytes(good);
    Elf64_Ehdr header;
    std::memcpy(&header, elf.data(), sizeof header);
    const auto patched = [&](std::size_t offset, const void* value, std::size_t size) {
        std::string copy = elf;
        std::memcpy(copy.data() + offset, value, size);
        return copy;
    };
    // Points the section table 10 bytes before the end of the file, so the table runs past it.
    const std::uint64_t farAway = elf.size() - 10;
    // Differs from the 64-byte size of an Elf64_Shdr.
    const std::uint16_t badEntrySize = 40;
    // An index beyond the section count.
    const std::uint16_t badNamesIndex = static_cast<std::uint16_t>(header.e_shnum + 5);
    // Marks the file as 32-bit while its body stays 64-bit.
    const unsigned char elf32 = ELFCLASS32;

    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"text.exe", "MZ this is not an executable of this machine"},
        {"empty.exe", ""},
        {"header-only.exe", elf.substr(0, sizeof(Elf64_Ehdr))},
        {"cut-short.exe", elf.substr(0, elf.size() - 1)},
        {"cut-half.exe", elf.substr(0, elf.size() / 2)},
        {"table-past-end.exe", patched(offsetof(Elf64_Ehdr, e_shoff), &farAway, sizeof farAway)},
        {"bad-entry-size.exe", patched(offsetof(Elf64_Ehdr, e_shentsize), &badEntrySize, sizeof badEntrySize)},
        {"bad-names-index.exe", patched(offsetof(Elf64_Ehdr, e_shstrndx), &badNamesIndex, sizeof badNamesIndex)},
        {"elf32.exe", patched(EI_CLASS, &elf32, 1)},
    };
    for (const Case& c : cases) WriteBytes(folder / c.name, c.content);
    // A program with no version section, one whose section holds only 5 bytes, and one whose
    // section is one byte shorter than its root length claims.
    testing_support::WriteProgram(folder / "no-section.exe");
    testing_support::WriteProgramWithVersion(folder / "tiny-section.exe", block.substr(0, 5));
    testing_support::WriteProgramWithVersion(folder / "overlong-root.exe", block.substr(0, block.size() - 1));
    // A folder named like a program.
    std::filesystem::create_directories(folder / "folder.exe");

    // Also a missing file and a network path.
    const char* const names[] = {"C:\\Programas\\no-section.exe", "C:\\Programas\\tiny-section.exe",
                                 "C:\\Programas\\overlong-root.exe", "C:\\Programas\\folder.exe",
                                 "C:\\Programas\\missing.exe", "\\\\server\\share\\rr.exe"};
    std::vector<std::string> files(std::begin(names), std::end(names));
    for (const Case& c : cases) files.push_back(std::string("C:\\Programas\\") + c.name);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::uint32_t handle = 77;
        EXPECT_EQ(win::GetFileVersionInfoSize(file, handle), 0u);
        std::string data(16, '\xAB');
        EXPECT_FALSE(win::GetFileVersionInfo(file, 0, 16, data.data()));
        // Every failure leaves the caller's buffer as it was.
        EXPECT_EQ(data, std::string(16, '\xAB'));
    }
    std::uint32_t handle = 0;
    // The unpatched source still reads, so each failure above comes from its own change.
    EXPECT_EQ(win::GetFileVersionInfoSize("C:\\Programas\\good.exe", handle), block.size());  // the source was fine
}

}  // namespace
