/*
 * Checks the emulated Windows profile functions against INI files in a scratch prefix: reading
 * values and a section's keys, writing one key or several, creating a missing file, and failing
 * without changing anything. Each test writes the host file directly with WriteText, calls the
 * win:: functions with a Windows path, then compares the host bytes from ReadText with exact
 * expected text. A file is found regardless of its case, so "C:\\config.ini" reaches the host file
 * "Config.ini". After each write, listing drive C shows whether the write left any extra file
 * beside its target.
 */
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.IniFiles.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Profile.h"
#include "support/HostFiles.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using testing_support::ReadText;
using testing_support::WriteText;

// Sorts the names because directory_iterator gives no fixed order, which lets the result be
// compared with an expected vector; the tests use it to prove a write added or left no file.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file with a byte-order mark, CR LF and LF lines, comments, quotes and a Latin-1 key.
const std::string ReadSample =
    "\xEF\xBB\xBF[Conexao]\r\n"
    "Servidor = localhost \r\n"
    "Caminho=\"C:\\Dados\\BASE.FDB\"\r\n"
    "Aspas=' x '\r\n"
    "Vazio=\r\n"
    "; Comentario=1\r\n"
    "SemIgual\r\n"
    "  Porta  =3050\n"
    "Usu\xC3\xA1rio=Jo\xC3\xA3o\r\n"
    "\r\n"
    "[ Outro ]\r\n"
    "Servidor=remoto";

// gtest builds a new fixture for each test, so every test gets its own ScratchPrefix and starts
// from an empty drive C.
class WinProfile : public ::testing::Test {
protected:
    testing_support::ScratchPrefix prefix;
    // The host name differs in case from `file`, so a lookup that matched only the exact spelling
    // would create a second file, and the listing check in the write tests would then show two
    // entries.
    const fs::path host = prefix.DriveC() / "Config.ini";
    const std::string file = "C:\\config.ini";  // found whatever its case
};

TEST_F(WinProfile, ReadsValuesAsWindowsDoes) {
    WriteText(host, ReadSample);
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        const char* expected;
    };
    // Worked cases: "  Porta  =3050" is an LF line inside a CR LF file and still gives "3050";
    // "Servidor = localhost " loses its blanks; the byte-order mark before "[Conexao]" must not
    // become part of the first section's name, or every lookup in that section would fall back to
    // the default.
    const Case cases[] = {
        // blanks around names and values are dropped; names ignore case
        {"Conexao", "Servidor", "-", "localhost"},
        {"CONEXAO", "servidor", "-", "localhost"},
        {"Conexao", "Porta", "-", "3050"},
        {"outro", "SERVIDOR", "-", "remoto"},
        {"Conexao", "USU\xC3\x81RIO", "-", "Jo\xC3\xA3o"},
        // one pair of enclosing quotes is dropped
        {"Conexao", "Caminho", "-", "C:\\Dados\\BASE.FDB"},
        {"Conexao", "Aspas", "-", " x "},
        // present but empty is not missing
        {"Conexao", "Vazio", "-", ""},
        {"Conexao", "SemIgual", "-", ""},
        // comments, missing keys and sections give the default without its trailing blanks
        {"Conexao", "; Comentario", "padr\xC3\xA3o", "padr\xC3\xA3o"},
        {"Conexao", "Nenhuma", "padr\xC3\xA3o  ", "padr\xC3\xA3o"},
        {"Nenhuma", "Servidor", "", ""},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT, so the trace names the section and key of a failing case.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, c.defaultValue, file), c.expected);
    }
}

// Keys come in the order the file lists them, not sorted; the comment line and the blank line give
// no key, while "SemIgual", which has no "=", is listed; "[ Outro ]" is found as "Outro" because
// blanks around the name are dropped.
TEST_F(WinProfile, ListsTheKeysOfASectionInFileOrder) {
    WriteText(host, ReadSample);
    const std::vector<std::string> expected{"Servidor", "Caminho", "Aspas", "Vazio", "SemIgual", "Porta",
                                            "Usu\xC3\xA1rio"};
    EXPECT_EQ(win::GetPrivateProfileSectionKeys("conexao", file), expected);
    EXPECT_EQ(win::GetPrivateProfileSectionKeys("Outro", file), std::vector<std::string>{"Servidor"});
    EXPECT_TRUE(win::GetPrivateProfileSectionKeys("Nenhuma", file).empty());
}

// Reading a missing file gives the default or an empty list, and the check on `host` proves that
// reading never creates it.
TEST_F(WinProfile, MissingFileReadsAsEmpty) {
    EXPECT_EQ(win::GetPrivateProfileString("Conexao", "Servidor", "padrao", file), "padrao");
    EXPECT_TRUE(win::GetPrivateProfileSectionKeys("Conexao", file).empty());
    EXPECT_FALSE(fs::exists(host));
}

TEST_F(WinProfile, WritesInPlaceAndAppendsWhereWindowsDoes) {
    const std::string before =
        "; settings\r\n"
        "[Conexao]\r\n"
        "Servidor=localhost\r\n"
        "Porta = 3050\n"
        "; fim da conexao\r\n"
        "\r\n"
        "[Vazia]\r\n"
        "\r\n"
        "[Log]\r\n"
        "Nivel=1";
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        const char* replaced;  // the text `inserted` replaces in `before`
        const char* inserted;
    };
    // A replaced line is written as "key=value" with no blanks but keeps the file's spelling of
    // the key and its own LF or CR LF ending; a new key goes right after the section's last key
    // line, before the trailing comment and blank line, and always ends in CR LF.
    const Case cases[] = {
        {"replace keeps the key's spelling and line ending", "CONEXAO", "porta", "3051", "Porta = 3050\n",
         "Porta=3051\n"},
        {"replace a CR LF line", "conexao", "SERVIDOR", "127.0.0.1", "Servidor=localhost\r\n",
         "Servidor=127.0.0.1\r\n"},
        {"new key after the section's last key", "Conexao", "Usuario", "SYSDBA", "Porta = 3050\n",
         "Porta = 3050\nUsuario=SYSDBA\r\n"},
        {"new key in a section without keys", "vazia", "Chave", "1", "[Vazia]\r\n", "[Vazia]\r\nChave=1\r\n"},
        {"new key after an unterminated last line", "Log", "Arquivo", "x.log", "Nivel=1",
         "Nivel=1\r\nArquivo=x.log\r\n"},
        {"new section at the end", "Backup", "Pasta", "C:\\Backup", "Nivel=1",
         "Nivel=1\r\n[Backup]\r\nPasta=C:\\Backup\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(host, before);
        win::WritePrivateProfileString(c.section, c.key, c.value, file);
        std::string expected = before;
        // The expected text is `before` with the first occurrence of `replaced` swapped out, so
        // each `replaced` must occur where the write should land; ASSERT stops a case whose text
        // is not found rather than comparing against a wrong expectation.
        const std::size_t at = expected.find(c.replaced);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, std::string(c.replaced).size(), c.inserted);
        EXPECT_EQ(ReadText(host), expected);
        // Reading back through the same API proves the written line parses to the value just
        // written, not only that the bytes match.
        EXPECT_EQ(win::GetPrivateProfileString(c.section, c.key, "-", file), c.value);
        // Only "Config.ini" may remain on drive C, so a write that leaves a second file behind
        // fails here.
        EXPECT_EQ(FolderEntries(prefix.DriveC()), std::vector<std::string>{"Config.ini"});
    }
}

// A new file gets no byte-order mark, CR LF lines, and sections in the order they were first
// written; a second section is appended after the first one's key.
TEST_F(WinProfile, CreatesAMissingFileAndKeepsAByteOrderMark) {
    const fs::path created = prefix.DriveC() / "novo.ini";
    win::WritePrivateProfileString("Conexao", "Servidor", "s\xC3\xA3o", "C:\\novo.ini");
    win::WritePrivateProfileString("Log", "Nivel", "2", "C:\\novo.ini");
    EXPECT_EQ(ReadText(created), "[Conexao]\r\nServidor=s\xC3\xA3o\r\n[Log]\r\nNivel=2\r\n");

    // Rewriting a file that starts with a byte-order mark must keep those three bytes ahead of the
    // first section.
    WriteText(host, "\xEF\xBB\xBF[Conexao]\r\nServidor=a\r\n");
    win::WritePrivateProfileString("Conexao", "Servidor", "b", file);
    EXPECT_EQ(ReadText(host), "\xEF\xBB\xBF[Conexao]\r\nServidor=b\r\n");
}

// A path without a folder is taken from C:\\windows, which the test has to create first; the read
// then finds the file and its key through an all upper-case name.
TEST_F(WinProfile, BareFileNameIsInTheWindowsFolder) {
    fs::create_directories(prefix.DriveC() / "windows");
    win::WritePrivateProfileString("A", "B", "C", "rr-test.ini");
    EXPECT_EQ(ReadText(prefix.DriveC() / "windows" / "rr-test.ini"), "[A]\r\nB=C\r\n");
    EXPECT_EQ(win::GetPrivateProfileString("a", "b", "-", "RR-TEST.INI"), "C");
}

// Each case raises EOSError with a code and a message of the form Cannot write file "<path>".
// followed by the system text for that code, and none may create, change or fill any entry on
// drive C.
TEST_F(WinProfile, FailedWriteRaisesAndLeavesEverythingAsItWas) {
    WriteText(prefix.DriveC() / "arquivo", "not a folder");
    fs::create_directories(prefix.DriveC() / "pasta.ini");
    struct Case {
        const char* path;
        unsigned code;
    };
    const Case cases[] = {
        {"C:\\arquivo\\config.ini", win::ERROR_PATH_NOT_FOUND},   // the folder is a file
        {"C:\\faltando\\config.ini", win::ERROR_PATH_NOT_FOUND},  // the folder is missing
        {"C:\\pasta.ini", win::ERROR_ACCESS_DENIED},              // the file is a folder
    };
    const auto entriesBefore = FolderEntries(prefix.DriveC());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            win::WritePrivateProfileString("Conexao", "Servidor", "x", c.path);
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(),
                      std::string("Cannot write file \"") + c.path + "\". " + win::SystemErrorMessage(c.code));
        }
        // The folder listing, the decoy file's text and the emptiness of the folder named like an
        // INI file are checked after every case, so a failing write can neither leave output nor
        // disturb what was there.
        EXPECT_EQ(FolderEntries(prefix.DriveC()), entriesBefore);
        EXPECT_EQ(ReadText(prefix.DriveC() / "arquivo"), "not a folder");
        EXPECT_TRUE(fs::is_empty(prefix.DriveC() / "pasta.ini"));
    }
}

// A write that fails half-way (the file-size limit applies even to root) keeps the old file.
TEST_F(WinProfile, WriteFailingMidwayKeepsTheOldFile) {
    const std::string before = "[Conexao]\r\nServidor=localhost\r\n";
    WriteText(host, before);
    // With SIGXFSZ ignored, writing past the file-size limit fails with an error instead of ending
    // the process, which turns the limit into a write that fails part-way.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    // Eight bytes is shorter than the new text "[Conexao]\r\nServidor=um valor longo\r\n", so the
    // write must fail after it has started, while the old 31-byte file is only read.
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        win::WritePrivateProfileString("Conexao", "Servidor", "um valor longo", file);
    } catch (const EOSError& e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);
    // rfind at position 0 returns 0 only when the message starts with this text; only the start is
    // compared because the system text after it depends on the error the limit produced.
    EXPECT_EQ(message.rfind("Cannot write file \"C:\\config.ini\". ", 0), 0u) << message;
    EXPECT_EQ(ReadText(host), before);
    EXPECT_EQ(FolderEntries(prefix.DriveC()), std::vector<std::string>{"Config.ini"});
}

// A line break in the section, key or value could add a line of its own, such as the "[X]" header
// in these cases; every case must raise EOSError and leave the file byte for byte.
TEST_F(WinProfile, LineBreaksAreRefused) {
    WriteText(host, "[A]\r\nB=1\r\n");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"A\r\n[X]", "B", "1"}, {"A", "B\nC", "1"}, {"A", "B", "1\n[X]"}};
    for (const auto& [section, key, value] : cases) {
        SCOPED_TRACE(std::string(section) + "/" + key + "=" + value);
        EXPECT_THROW(win::WritePrivateProfileString(section, key, value, file), EOSError);
        EXPECT_EQ(ReadText(host), "[A]\r\nB=1\r\n");
    }
}

// Several keys of one section in one replacement of the file: all of them, or none.
TEST_F(WinProfile, SeveralKeysLandTogetherOrNotAtAll) {
    // The pairs are matched to whole key names: "BackupFile_Tovra" and "UltimoBackup" are replaced
    // in place, while "BackupFile_TovraAuxiliar", which only starts like an existing key, is
    // appended after the section's last key and before its blank line.
    const std::string before = "[Backups]\r\nBackupFile_PDV=p\r\nBackupFile_Tovra=t0\r\nUltimoBackup=d0\r\n\r\n[Outra]\r\nX=1\r\n";
    WriteText(host, before);
    win::WritePrivateProfileStrings("backups", {{"BackupFile_Tovra", "t1"}, {"BackupFile_TovraAuxiliar", "a1"}, {"UltimoBackup", "d1"}},
                                    file);
    EXPECT_EQ(ReadText(host), "[Backups]\r\nBackupFile_PDV=p\r\nBackupFile_Tovra=t1\r\nUltimoBackup=d1\r\n"
                              "BackupFile_TovraAuxiliar=a1\r\n\r\n[Outra]\r\nX=1\r\n");
    EXPECT_EQ(FolderEntries(prefix.DriveC()), std::vector<std::string>{"Config.ini"});

    // A later pair that cannot be written keeps the earlier ones out too.
    WriteText(host, before);
    // The second pair carries a line break, so the call raises and the first pair, though valid,
    // must not reach the file either.
    EXPECT_THROW(win::WritePrivateProfileStrings("Backups", {{"BackupFile_Tovra", "t2"}, {"UltimoBackup", "d2\r\n[X]"}}, file),
                 EOSError);
    EXPECT_EQ(ReadText(host), before);
    fs::remove(host);
    // With a folder where the file should be, the batch raises and the folder stays empty.
    fs::create_directories(host);  // the file is a folder
    EXPECT_THROW(win::WritePrivateProfileStrings("Backups", {{"BackupFile_Tovra", "t2"}}, file), EOSError);
    EXPECT_TRUE(fs::is_empty(host));

    // A missing file is created with the section; an empty list writes nothing.
    const fs::path novo = prefix.DriveC() / "novo.ini";
    // An empty list neither writes nor creates the missing file.
    win::WritePrivateProfileStrings("Backups", {}, "C:\\novo.ini");
    EXPECT_FALSE(fs::exists(novo));
    // "a" matches "A" ignoring case, so the later value 3 replaces the earlier one and the key
    // keeps its first spelling and place: "A=3" before "B=2".
    win::WritePrivateProfileStrings("Backups", {{"A", "1"}, {"B", "2"}, {"a", "3"}}, "C:\\novo.ini");
    EXPECT_EQ(ReadText(novo), "[Backups]\r\nA=3\r\nB=2\r\n");
}

// TIniFile opened with an upper-case path must reach the same host file; starting from an empty
// file, the first write adds the section, and ReadSection lists the keys in file order.
TEST_F(WinProfile, IniFileObjectUsesTheSameFile) {
    WriteText(host, "");
    TIniFile ini("C:\\CONFIG.INI");
    ini.WriteString("Conexao", "Servidor", "localhost");
    ini.WriteString("Conexao", "Porta", "3050");
    EXPECT_EQ(ReadText(host), "[Conexao]\r\nServidor=localhost\r\nPorta=3050\r\n");
    EXPECT_EQ(ini.ReadString("conexao", "PORTA", "-"), "3050");
    EXPECT_EQ(ini.ReadString("conexao", "Usuario", "SYSDBA"), "SYSDBA");
    EXPECT_EQ(ini.ReadSection("Conexao"), (std::vector<std::string>{"Servidor", "Porta"}));
}

}  // namespace
