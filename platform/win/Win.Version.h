#pragma once
// File version information with the Windows semantics: the VS_VERSIONINFO block of an executable
// and the functions GetFileVersionInfoSize, GetFileVersionInfo and VerQueryValue that read it.
//
// On this machine the block of a file is the content of its ELF section `.rr_version`
// (VersionSectionName), written in the Windows binary layout: little-endian, keys and string
// values in UTF-16, every element aligned on 32 bits. The build generates the program's block
// from the project version and links it into the executable (resources/CMakeLists.txt).
// A file that is not ELF64 little-endian, is malformed, or has no such section has no version
// information.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// The ELF section that holds the version block of a file.
inline constexpr std::string_view VersionSectionName = ".rr_version";

inline constexpr std::uint32_t VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr std::uint32_t VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr std::uint32_t VS_FFI_FILEFLAGSMASK = 0x0000003F;
inline constexpr std::uint32_t VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr std::uint32_t VFT_APP = 0x00000001;

// The fixed file information record, as the root of the block holds it (52 bytes).
struct VS_FIXEDFILEINFO {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// ---- Building a block ----------------------------------------------------------------------

// One translation: its entry in \VarFileInfo\Translation and its string table
// \StringFileInfo\LLLLCCCC (language and code page as hexadecimal digits).
struct VersionTranslation {
    std::uint16_t language = 0;  // e.g. 0x0416, Brazilian Portuguese
    std::uint16_t codePage = 0;  // e.g. 0x04B0, Unicode
    std::vector<std::pair<std::string, std::string>> strings;  // name -> value (UTF-8), in order
};

struct VersionDefinition {
    std::array<std::uint16_t, 4> fileVersion{};     // major, minor, release, build
    std::array<std::uint16_t, 4> productVersion{};
    std::vector<VersionTranslation> translations;   // none: no StringFileInfo and no VarFileInfo
    bool withFixedInfo = true;                      // false: a root without VS_FIXEDFILEINFO
};

// The VS_VERSIONINFO block of `definition`, byte for byte as Windows lays it out. String
// tables are keyed in upper-case hexadecimal ("041604B0"), as resource compilers write them.
// Raises Exception for text that is not UTF-8 and for a block longer than 65535 bytes.
std::string BuildVersionInfo(const VersionDefinition& definition);

// ---- Reading -------------------------------------------------------------------------------

// Size in bytes of the version block of the file named by a Windows path; 0 when the file is
// missing, unreadable or has no (well-formed) block. `handle` is set to 0, as Windows does.
std::uint32_t GetFileVersionInfoSize(const std::string& fileName, std::uint32_t& handle);

// Copies the version block of the file into `data`, at most `size` bytes. `handle` is ignored.
// A copy cut short has its root length set to the bytes copied, so that it stays a valid block.
// False (and `data` untouched) when the file has no block or `size` is below 6 bytes.
bool GetFileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data);

// Looks a value up in a block written by GetFileVersionInfo (its root length bounds every read).
// `subBlock` is a path of keys separated by '\', compared case-insensitively; "" and "\" are the
// root. On success `buffer` points at the value inside `block` and `length` is:
//   root                              the VS_FIXEDFILEINFO, 52 (bytes; 0 when the root has none)
//   \VarFileInfo\Translation          the language/code-page DWORDs, length in bytes
//   \StringFileInfo\041604b0\Name     UTF-16LE text, length in characters with the final null
// Any other element gives its value and wValueLength. Every value returned lies inside its
// element; a String whose type is not text (wType 1) is malformed, since only that type makes its
// length a count of characters. False, with `length` 0 and `buffer` untouched, when the path is
// not found or the block is malformed along it.
bool VerQueryValue(const void* block, const std::string& subBlock, const void*& buffer, std::uint32_t& length);

// The UTF-8 text of a string value that VerQueryValue returned: `length` UTF-16 characters,
// ending early at the first null (the terminator is not part of the text). Unpaired surrogates
// become U+FFFD.
std::string VersionTextToUtf8(const void* buffer, std::uint32_t length);

}  // namespace win
