/*
 * Tests the store that reads named connection definitions from an INI-style file found among a
 * list of Windows paths. Each test writes the file below the scratch prefix's DriveC() folder,
 * calls Open, and then queries names, parameters and single values, or checks the message of the
 * Exception that a bad file raises. Open must come before any query: a closed store, or one whose
 * last Open failed, throws on DefinitionNames and Exists. SetParams changes only memory, and the
 * next Open, even on an already open store, rereads the file and drops those changes.
 */
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Module.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The path the store is given; hostFile is where that same path lands below the scratch prefix, so
// writing hostFile is what Open finds.
const std::string kFile = "C:\\Tovra Sistemas\\FDConnectionDefs.ini";

// A byte-order mark, CR LF and LF lines, comments, blanks, drivers in several spellings.
const std::string kSample =
    "\xEF\xBB\xBF; definitions of the retail system\r\n"
    "[Tovra]\r\n"
    "DriverID=FB\r\n"
    "Server=localhost\r\n"
    "Port=3050\r\n"
    "Database=C:\\Tovra Sistemas\\TOVRA.FDB\r\n"
    "User_Name=SYSDBA\r\n"
    "\r\n"
    "[Retaguarda]\n"
    "DriverID=MSSQL\n"
    "Server=SRV01\n"
    "[ pdv ]\n"
    "  DriverID = fb  \n"
    "Database = \"C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB\"\n"
    "[SemDriver]\n"
    "Server=127.0.0.1\n"
    "[SemBanco]\n"
    "driverid=Fb\n"
    "Server=SRV02\n"
    "Port=\n";

// Each test gets a fresh scratch prefix and a store that searches only kFile; the members must
// stay in this order, because hostFile is built from prefix during construction.
class FbConnectionDefs : public ::testing::Test {
protected:
    // Creates the parent folders first, since the scratch drive starts empty, and writes in binary
    // so CR LF, NUL and byte-order-mark bytes reach the file unchanged.
    void Write(const std::string& bytes, const fs::path& host) const {
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    void Write(const std::string& bytes) const { Write(bytes, hostFile); }
    // Reads the file back byte for byte, which lets a test prove that SetParams never writes it.
    std::string Read() const {
        std::ifstream in(hostFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    testing_support::ScratchPrefix prefix;
    const fs::path hostFile = prefix.DriveC() / "Tovra Sistemas" / "FDConnectionDefs.ini";
    fb::ConnectionDefs store{{kFile}};
};

// Names keep the order of their sections in the file, and bracketed names lose surrounding blanks,
// so "[ pdv ]" is listed as "pdv".
TEST_F(FbConnectionDefs, NamesInFileOrderFilteredByDriver) {
    Write(kSample);
    store.Open();
    EXPECT_TRUE(store.Active());
    EXPECT_EQ(store.FileName(), kFile);
    EXPECT_EQ(store.DefinitionNames(), (Lines{"Tovra", "Retaguarda", "pdv", "SemDriver", "SemBanco"}));
    // the driver compares ignoring case and blanks; no DriverID is no driver
    EXPECT_EQ(store.DefinitionNames("FB"), (Lines{"Tovra", "pdv", "SemBanco"}));
    EXPECT_EQ(store.DefinitionNames("fb"), (Lines{"Tovra", "pdv", "SemBanco"}));
    EXPECT_EQ(store.DefinitionNames("MSSQL"), (Lines{"Retaguarda"}));
    // A driver that no section uses yields an empty list rather than an exception.
    EXPECT_EQ(store.DefinitionNames("IB"), Lines{});
}

TEST_F(FbConnectionDefs, ParamsAsKeyValueLines) {
    Write(kSample);
    store.Open();
    EXPECT_EQ(store.Params("Tovra"), (Lines{"DriverID=FB", "Server=localhost", "Port=3050",
                                             "Database=C:\\Tovra Sistemas\\TOVRA.FDB", "User_Name=SYSDBA"}));
    // blanks around keys and values dropped, quotes kept; names ignore case
    EXPECT_EQ(store.Params("PDV"), (Lines{"DriverID=fb", "Database=\"C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB\""}));
    struct Case {
        const char* name;
        const char* key;
        std::optional<std::string> expected;
    };
    // Section and key lookups ignore case; nullopt means the key is absent, while an empty string
    // means a line such as "Port=" was present with nothing after the '='.
    const Case cases[] = {
        {"TOVRA", "server", "localhost"},
        {"tovra", "PORT", "3050"},
        {"SemBanco", "Port", ""},  // present but empty
        // a definition without Database is valid; its Database reads empty
        {"SemBanco", "Database", std::nullopt},
        {"SemDriver", "DriverID", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.key);
        EXPECT_EQ(store.Param(c.name, c.key), c.expected);
    }
    EXPECT_TRUE(store.Exists("semdriver"));
    EXPECT_FALSE(store.Exists("Outro"));
    // Params on an unknown name throws an Exception whose what() quotes the name exactly as the
    // caller gave it.
    try {
        store.Params("Outro");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "The connection definition \"Outro\" does not exist");
    }
}

// SetParams replaces a whole section's lines in memory; the given lines are trimmed like file
// lines, so " Extra = x " is stored as "Extra=x".
TEST_F(FbConnectionDefs, ReplacedParamsLiveInMemoryUntilReopened) {
    Write(kSample);
    const std::string before = Read();
    store.Open();
    Lines params = store.Params("Tovra");
    params[2] = "Port=3051";
    params.push_back(" Extra = x ");
    store.SetParams("tovra", params);
    EXPECT_EQ(store.Params("Tovra"), (Lines{"DriverID=FB", "Server=localhost", "Port=3051",
                                             "Database=C:\\Tovra Sistemas\\TOVRA.FDB", "User_Name=SYSDBA", "Extra=x"}));
    EXPECT_EQ(store.Param("Tovra", "Port"), "3051");
    EXPECT_EQ(store.Param("PDV", "Port"), std::nullopt);  // other definitions untouched
    EXPECT_EQ(Read(), before);                            // never written

    // a bad line changes nothing
    EXPECT_THROW(store.SetParams("Tovra", {"Port=1", "Sem igual"}), EArgumentException);
    // A line with an empty key is refused just like a line without '='.
    EXPECT_THROW(store.SetParams("Tovra", {"=1"}), EArgumentException);
    // The valid "Port=1" came before the bad line, yet Port still reads 3051, so every line is
    // checked before the section is replaced.
    EXPECT_EQ(store.Param("Tovra", "Port"), "3051");
    // Only an existing definition can be replaced; SetParams does not create a new one.
    EXPECT_THROW(store.SetParams("Outro", {"Port=1"}), Exception);

    // Close drops the definitions, and DefinitionNames throws until the next Open.
    store.Close();
    EXPECT_FALSE(store.Active());
    EXPECT_THROW(store.DefinitionNames(), Exception);
    store.Open();
    // Reopening rereads the unchanged file, so Port is back to 3050 and the in-memory Extra key is
    // gone.
    EXPECT_EQ(store.Param("Tovra", "Port"), "3050");
    EXPECT_EQ(store.Param("Tovra", "Extra"), std::nullopt);
    // Open on an open store rereads too
    store.SetParams("Tovra", {"DriverID=FB"});
    store.Open();
    EXPECT_EQ(store.Param("Tovra", "Port"), "3050");
}

// A search that finds no file still makes the store active, with an empty FileName; SearchedFiles
// lists the places that were tried.
TEST_F(FbConnectionDefs, MissingOrEmptyFileIsAnEmptyStore) {
    store.Open();  // no file at all
    EXPECT_TRUE(store.Active());
    EXPECT_EQ(store.FileName(), "");
    EXPECT_EQ(store.SearchedFiles(), Lines{kFile});
    EXPECT_EQ(store.DefinitionNames("FB"), Lines{});

    // Empty content, a lone byte-order mark, and only blanks and ';' comments each parse to zero
    // definitions, but FileName now names the file that was found.
    for (const std::string content : {"", "\xEF\xBB\xBF", "\r\n; nothing\r\n  \n"}) {
        Write(content);
        store.Open();
        EXPECT_EQ(store.FileName(), kFile);
        EXPECT_EQ(store.DefinitionNames(), Lines{});
    }
}

TEST_F(FbConnectionDefs, MalformedFileNamesFileAndLine) {
    struct Case {
        const char* content;
        const char* fault;
    };
    // Names and keys count as repeated when they are equal ignoring case, as with [Tovra] and
    // [TOVRA] or Port and port.
    const Case cases[] = {
        {"Server=x\r\n[A]\r\n", "line 1: a line outside of any definition: Server=x"},
        {"[A]\nDriverID=FB\nServer\n", "line 3: expected key=value, found: Server"},
        {"[A]\n=FB\n", "line 2: expected key=value, found: =FB"},
        {"[A]\n\n[A\n", "line 3: the definition name is not closed by ']'"},
        {"[A]\n[ ]\n", "line 2: the definition name is empty"},
        {"[Tovra]\nPort=1\n[TOVRA]\n", "line 3: the definition \"TOVRA\" is repeated"},
        {"[A]\r\nPort=1\r\nport=2\r\n", "line 3: the key \"port\" is repeated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Write(kSample);
        store.Open();  // an open store with definitions, to see that a failed open drops them
        Write(c.content);
        try {
            store.Open();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Error in the connection definitions file \"" + kFile + "\", " + c.fault);
        }
        // A failed Open leaves the store closed, with no file name and none of the definitions
        // from the earlier successful Open.
        EXPECT_FALSE(store.Active());
        EXPECT_EQ(store.FileName(), "");
        EXPECT_THROW(store.Exists("Tovra"), Exception);
    }
}

// Each definition takes three lines, so 1000 of them fill 3000 lines; even indexes use FB, which
// gives 500 names running from Def0 to Def998.
TEST_F(FbConnectionDefs, ManyDefinitionsAreFoundByNameIgnoringCase) {
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += "[Def" + std::to_string(i) + "]\nDriverID=" + (i % 2 == 0 ? "FB" : "MSSQL") + "\nPort=" +
                   std::to_string(i) + "\n";
    Write(content);
    store.Open();
    const Lines firebird = store.DefinitionNames("fb");
    ASSERT_EQ(firebird.size(), 500u);
    EXPECT_EQ(firebird.front(), "Def0");
    EXPECT_EQ(firebird.back(), "Def998");
    EXPECT_TRUE(store.Exists("DEF999"));
    EXPECT_FALSE(store.Exists("Def1000"));
    EXPECT_EQ(store.Param("def777", "PORT"), "777");

    Write(content + "[DEF500]\n");
    try {
        store.Open();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error in the connection definitions file \"" + kFile + "\", line 3001: the definition "
                               "\"DEF500\" is repeated");
    }
}

// The bytes of `ascii` as UTF-16, little- or big-endian.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    // Pairs each ASCII byte with a NUL, with the NUL first for big-endian: '[' becomes 00 5B in BE
    // and 5B 00 in LE, which is the NUL position the messages name.
    std::string bytes;
    for (const char c : ascii) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// Files that are not UTF-8 lines ending in LF or CR LF are named as such, and a long line is
// quoted by its start and its length, not copied whole into the message.
TEST_F(FbConnectionDefs, OtherEncodingsAndLineEndsAreNamedAndLongLinesCut) {
    const std::string file = "Error in the connection definitions file \"" + kFile + "\"";
    const std::string definition = "[Tovra]\r\nDriverID=FB\r\n";
    // 1 << 20 is 1048576 bytes, the length that each excerpt quotes after its first 80 characters.
    const std::string megabyte(1 << 20, 'x');
    const std::string excerpt = std::string(80, 'x') + "… (1048576 bytes)";
    const std::string utf16 = ": the file is UTF-16 ";
    const std::string readAsUtf8 = ", but it is read as UTF-8: save it as UTF-8";
    const std::string crAlone = "a CR alone ends a line here (CR-only line ends, as classic Mac OS wrote them); lines "
                                "must end with CR LF or LF";
    struct Case {
        const char* name;
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"a 1 MB line", definition + megabyte + "\r\n", file + ", line 3: expected key=value, found: " + excerpt},
        {"a 1 MB line first", megabyte, file + ", line 1: a line outside of any definition: " + excerpt},
        {"a 1 MB name twice", "[" + megabyte + "]\n[" + megabyte + "]\n",
         file + ", line 2: the definition \"" + excerpt + "\" is repeated"},
        {"UTF-16 LE with a byte-order mark", "\xFF\xFE" + Utf16(definition, false),
         file + utf16 + "LE text (it starts with the byte-order mark FF FE)" + readAsUtf8},
        {"UTF-16 BE with a byte-order mark", "\xFE\xFF" + Utf16(definition, true),
         file + utf16 + "BE text (it starts with the byte-order mark FE FF)" + readAsUtf8},
        {"UTF-16 LE without a byte-order mark", Utf16(definition, false),
         file + utf16 + "LE text (without a byte-order mark: its second byte is NUL)" + readAsUtf8},
        {"UTF-16 BE without a byte-order mark", Utf16(definition, true),
         file + utf16 + "BE text (without a byte-order mark: its first byte is NUL)" + readAsUtf8},
        {"CR-only line ends", "[Tovra]\rDriverID=FB\rServer=127.0.0.1\r", file + ", line 1: " + crAlone},
        {"one CR-only line end", "[Tovra]\nDriverID=FB\nServer=127.0.0.1\rPort=3050\n", file + ", line 3: " + crAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.content);
        try {
            store.Open();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // Every encoding or line-end fault also leaves the store closed.
        EXPECT_FALSE(store.Active());
    }

    // A name given by the caller is cut too.
    Write(kSample);
    store.Open();
    try {
        // The unknown name is cut to the same 80-character excerpt used for lines of the file.
        store.Params(megabyte);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The connection definition \"" + excerpt + "\" does not exist");
    }
}

// Places are tried in the order given, and the first existing file wins, even when it appears
// after a later place has already been used.
TEST_F(FbConnectionDefs, FirstPlaceThatHoldsTheFileWins) {
    const std::string first = "C:\\Programa\\FDConnectionDefs.ini";
    fb::ConnectionDefs twoPlaces({first, kFile});
    Write("[Sistema]\nDriverID=FB\n");
    twoPlaces.Open();
    EXPECT_EQ(twoPlaces.FileName(), kFile);
    EXPECT_EQ(twoPlaces.DefinitionNames(), Lines{"Sistema"});

    // The path written differs in case from the searched path, so finding it shows that the search
    // ignores case.
    Write("[Programa]\nDriverID=FB\n", prefix.DriveC() / "programa" / "fdconnectiondefs.INI");  // any case
    twoPlaces.Open();
    EXPECT_EQ(twoPlaces.FileName(), first);
    EXPECT_EQ(twoPlaces.DefinitionNames(), Lines{"Programa"});
}

TEST_F(FbConnectionDefs, DefaultPlacesAreTheProgramFolderThenTheSystemFolder) {
    // A default store searches the program's folder first, then the fixed system path.
    fb::ConnectionDefs defaults;
    EXPECT_EQ(defaults.SearchedFiles(),
              (Lines{win::GetModuleFolder() + "\\FDConnectionDefs.ini", "C:\\Tovra Sistemas\\FDConnectionDefs.ini"}));
    // not read before Open (the order of the places is FirstPlaceThatHoldsTheFileWins'; other
    // tests may leave a file beside their programs, so this one does not read the defaults)
    EXPECT_FALSE(defaults.Active());
    EXPECT_EQ(defaults.FileName(), "");
    EXPECT_THROW(defaults.DefinitionNames(), Exception);
}

}  // namespace
