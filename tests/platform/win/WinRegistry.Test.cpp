// HKEY_LOCAL_MACHINE in <prefix>/system.reg: reading through TRegistry, views, writing.

#include "platform/win/Win.Registry.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.RegistryFile.h"
#include "platform/win/Win.TextFiles.h"
#include "support/HostFiles.h"
#include "support/ScopedEnv.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using testing_support::ReadText;
using testing_support::ScratchPrefix;
using testing_support::WriteText;
using namespace std::string_literals;

// A header line and a blank line with LF endings, the shortest text the parser accepts before a
// section and the start of every file the writer creates.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";

// A machine written by hand: byte order mark, CR LF and LF, comments, blank lines, escapes,
// other value types, a key in two sections, and keys of both views.
const std::string kMachine =
    "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; a test machine\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances]\r\n"
    "\"DefaultInstance\"=\"C:\\\\Program Files\\\\Firebird\\\\Firebird_3_0\\\\\"\r\n"
    "\n"
    "[hkey_local_machine\\SOFTWARE\\Tovra]\n"
    "@=\"default text\"\n"
    "\"Quote\"=\"say \\\"hi\\\"\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Blob\"=hex:01,02,\\\n"
    "  03,04\n"
    "   \"Spaced\" = \"yes\"  \n"
    "\"Empty\"=\"\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra\\Configuração]\n"
    "\"Ação\"=\"ligada\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\TOVRA]\n"
    "\"Later\"=\"merged\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Tovra]\n"
    "\"Bits\"=\"32\"\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet]\n"
    "\"Shared\"=\"both views\"\n";

// The HKEY_LOCAL_MACHINE file is system.reg at the prefix root; each test gets a new fixture and
// so its own FPrefix.
class WinRegistry : public testing::Test {
protected:
    std::filesystem::path File() const { return FPrefix.Root() / "system.reg"; }
    ScratchPrefix FPrefix;
};

TEST_F(WinRegistry, ReadsStringsByKeyValueAndView) {
    WriteText(File(), kMachine);
    struct Case {
        const char* key;
        win::REGSAM view;
        const char* name;
        bool keyExists;
        bool valueExists;
        const char* value;
    };
    // Key names given with a leading or trailing backslash resolve like the plain path; "Later"
    // comes from a second section whose header spells the same key in another case; an ancestor
    // with no section of its own still exists; with KEY_WOW64_32KEY a path under SOFTWARE is read
    // from SOFTWARE\\WOW6432Node, while SYSTEM is shared by both views.
    const Case cases[] = {
        // escapes, case-insensitive key and value names
        {"SOFTWARE\\Firebird Project\\Firebird Server\\Instances", 0, "DefaultInstance", true, true,
         "C:\\Program Files\\Firebird\\Firebird_3_0\\"},
        {"software\\FIREBIRD PROJECT\\firebird server\\INSTANCES", 0, "defaultinstance", true, true,
         "C:\\Program Files\\Firebird\\Firebird_3_0\\"},
        {"SOFTWARE\\Tovra", 0, "Quote", true, true, "say \"hi\""},
        {"SOFTWARE\\Tovra", 0, "", true, true, "default text"},
        {"SOFTWARE\\Tovra", 0, "Spaced", true, true, "yes"},
        {"SOFTWARE\\Tovra", 0, "Empty", true, true, ""},
        {"SOFTWARE\\Tovra", 0, "Later", true, true, "merged"},  // from the key's second section
        {"\\SOFTWARE\\Tovra\\", 0, "Quote", true, true, "say \"hi\""},
        {"SOFTWARE\\TOVRA\\CONFIGURAÇÃO", 0, "AÇÃO", true, true, "ligada"},
        // missing value, missing key; an ancestor without a section of its own exists
        {"SOFTWARE\\Tovra", 0, "Missing", true, false, ""},
        {"SOFTWARE\\Nothing", 0, "Quote", false, false, ""},
        {"SOFTWARE\\Firebird Project", 0, "DefaultInstance", true, false, ""},
        // views: 64-bit and default see SOFTWARE as written, 32-bit sees WOW6432Node
        {"SOFTWARE\\Tovra", win::KEY_WOW64_64KEY, "Quote", true, true, "say \"hi\""},
        {"SOFTWARE\\Tovra", win::KEY_WOW64_64KEY, "Bits", true, false, ""},
        {"SOFTWARE\\Tovra", win::KEY_WOW64_32KEY, "Bits", true, true, "32"},
        {"SOFTWARE\\Tovra", win::KEY_WOW64_32KEY, "Quote", true, false, ""},
        {"SOFTWARE\\Firebird Project\\Firebird Server\\Instances", win::KEY_WOW64_32KEY, "DefaultInstance", false, false, ""},
        {"SOFTWARE\\WOW6432Node\\Tovra", win::KEY_WOW64_32KEY, "Bits", true, true, "32"},  // not redirected twice
        {"SOFTWARE\\WOW6432Node\\Tovra", 0, "Bits", true, true, "32"},
        {"SYSTEM\\CurrentControlSet", win::KEY_WOW64_32KEY, "Shared", true, true, "both views"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + c.name + " / view " + std::to_string(c.view));
        // A view of 0 reads like KEY_WOW64_64KEY, as the cases show.
        win::TRegistry registry(win::KEY_READ | c.view);
        registry.SetRootKey(win::HKEY_LOCAL_MACHINE);
        EXPECT_EQ(registry.KeyExists(c.key), c.keyExists);
        // ASSERT ends a case whose open result is wrong, since the value checks would then run
        // against another key; after a failed open, ValueExists is false and ReadString gives ""
        // rather than throwing.
        ASSERT_EQ(registry.OpenKeyReadOnly(c.key), c.keyExists);
        EXPECT_EQ(registry.ValueExists(c.name), c.valueExists);
        EXPECT_EQ(registry.ReadString(c.name), c.value);
    }
}

// The dword and the hex blob, which continues on an indented line, both count as existing values,
// but ReadString on either raises ERegistryException naming the value.
TEST_F(WinRegistry, ValueOfAnotherTypeExistsButIsNotAString) {
    WriteText(File(), kMachine);
    win::TRegistry registry(win::KEY_READ);
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Tovra"));
    for (const char* name : {"Count", "Blob"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(registry.ValueExists(name));
        try {
            registry.ReadString(name);
            ADD_FAILURE() << "no exception";
        } catch (const win::ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + name + "'");
        }
    }
}

TEST_F(WinRegistry, SubkeysEnumerateInCaseInsensitiveOrder) {
    WriteText(File(), std::string(kHeader) +
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\beta]\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\_tail]\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\Ábaco]\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\gamma\\deep]\n\n"  // gamma only as an ancestor
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\Zeta]\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORDER\\BETA\\child]\n\n"  // the same beta
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Order\\Alpha]\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Only32]\n\n");
    struct Case {
        const char* key;
        win::REGSAM view;
        std::vector<std::string> names;
    };
    // The names are compared upper-cased, so "_" (0x5F) falls after every upper-case ASCII letter
    // and the Latin-1 letter after all ASCII; "gamma" is listed though it has only a descendant
    // section; the second "beta" header merges into the first, whose spelling wins; the 32-bit
    // view of SOFTWARE lists the children of WOW6432Node, and the root "" lists SOFTWARE.
    const Case cases[] = {
        // upper-case folding puts "_" after letters, and Latin-1 letters after ASCII
        {"SOFTWARE\\Order", 0, {"Alpha", "beta", "gamma", "Zeta", "_tail", "Ábaco"}},
        {"SOFTWARE\\Order\\Beta", 0, {"child"}},
        {"SOFTWARE\\Order\\Alpha", 0, {}},
        {"SOFTWARE", 0, {"Order", "WOW6432Node"}},
        {"SOFTWARE", win::KEY_WOW64_64KEY, {"Order", "WOW6432Node"}},
        {"SOFTWARE", win::KEY_WOW64_32KEY, {"Only32"}},
        {"", 0, {"SOFTWARE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / view " + std::to_string(c.view));
        win::TRegistry registry(win::KEY_READ | c.view);
        ASSERT_TRUE(registry.OpenKeyReadOnly(c.key));
        EXPECT_EQ(registry.GetKeyNames(), c.names);
    }
}

// A key with many subkeys and a section with many values, so that keys and values are found
// through the file's index, and changes in memory that rebuild it: the answers of a small file.
TEST(WinRegistryFile, ManyKeysAndValuesKeepCaseOrderAndTheWritersRules) {
    std::string text = kHeader;
    // Written from 299 down to 0, so the sorted list cannot come from file order; i % 3 == 0 gives
    // "KEY", so i = 0 yields "KEY1000" first and i = 1 yields "key1001" second.
    for (int i = 299; i >= 0; --i)  // in reverse order, every third in upper case
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\" + std::string(i % 3 == 0 ? "KEY" : "key") +
                std::to_string(1000 + i) + "]\n\"N\"=\"" + std::to_string(i) + "\"\n\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Long]\n";
    // Forty values "Value0" to "Value39"; the later section, its header in another case, overrides
    // VALUE7 and adds Extra.
    for (int i = 0; i < 40; ++i) text += "\"Value" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    text += "\n[HKEY_LOCAL_MACHINE\\software\\LONG]\n\"VALUE7\"=\"seven\"\n\"Extra\"=\"x\"\n";
    // Parse works on the text alone, with no file on disk, so the index can be tested in memory.
    win::RegistryFile registry = win::RegistryFile::Parse(text, "many.reg");

    // Turns a null result into "(missing)" and a value without a string into "(not a string)" so
    // each check is one string comparison.
    const auto value = [&](std::string_view key, std::string_view name) -> std::string {
        const win::RegistryFile::Value* found = registry.FindValue(key, name);
        return found == nullptr ? "(missing)" : found->string.value_or("(not a string)");
    };
    const std::vector<std::string> names = registry.SubKeyNames("software\\MANY");
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names.front(), "KEY1000");
    EXPECT_EQ(names[1], "key1001");
    EXPECT_EQ(names.back(), "key1299");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return win::CompareNamesIgnoringCase(a, b) < 0;
    }));
    EXPECT_EQ(value("SOFTWARE\\Many\\key1150", "n"), "150");
    EXPECT_EQ(value("SOFTWARE\\Many\\Key1151", "N"), "151");
    EXPECT_EQ(value("SOFTWARE\\Long", "value7"), "seven");  // the second section's value wins
    EXPECT_EQ(value("SOFTWARE\\Long", "VALUE39"), "39");
    EXPECT_EQ(value("SOFTWARE\\Long", "extra"), "x");
    EXPECT_EQ(value("SOFTWARE\\Long", "Value40"), "(missing)");

    // Each change below is followed by lookups that must still find the neighbouring entries, the
    // cases where an index built before the change would now be out of date.
    registry.SetString("software\\long", "value3", "three");  // in place
    EXPECT_TRUE(registry.DeleteValue("SOFTWARE\\LONG", "value0"));
    EXPECT_FALSE(registry.DeleteValue("SOFTWARE\\LONG", "value0"));
    EXPECT_EQ(value("SOFTWARE\\Long", "Value0"), "(missing)");
    EXPECT_EQ(value("SOFTWARE\\Long", "Value1"), "1");  // the values after a deleted one are still found
    EXPECT_EQ(value("SOFTWARE\\Long", "value39"), "39");
    EXPECT_EQ(value("SOFTWARE\\Long", "Extra"), "x");
    registry.SetString("SOFTWARE\\Long", "VALUE1", "one");
    EXPECT_TRUE(registry.DeleteKey("software\\many\\KEY1150"));
    EXPECT_FALSE(registry.KeyExists("SOFTWARE\\Many\\key1150"));
    EXPECT_EQ(value("SOFTWARE\\Many\\key1299", "N"), "299");  // keys after a deleted one are still found
    registry.SetString("software\\many\\Nova", "", "new");        // the ancestors' case
    // One key was deleted and one added, so the count stays 300.
    EXPECT_EQ(registry.SubKeyNames("SOFTWARE\\Many").size(), 300u);

    const std::string saved = registry.Text();
    // The first section keeps its spelling, loses Value0 and holds the replaced Value1 and Value3
    // on their old lines.
    const std::string longSection = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Long]\n\"Value1\"=\"one\"\n\"Value2\"=\"2\"\n"
                                    "\"Value3\"=\"three\"\n\"Value4\"=\"4\"\n";
    EXPECT_NE(saved.find(longSection), std::string::npos);
    EXPECT_EQ(saved.find("KEY1150"), std::string::npos);
    // The new key lands in a section appended after the file's last section, with "@" for its
    // default value and a blank line after it.
    EXPECT_TRUE(saved.ends_with("\"Extra\"=\"x\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Many\\Nova]\n@=\"new\"\n\n"));
}

// A path without a leading backslash is taken from the current key, one with it from the root; a
// failed open leaves the current key as it was.
TEST_F(WinRegistry, OpensRelativeToTheCurrentKeyAndAFailedOpenKeepsIt) {
    WriteText(File(), kMachine);
    win::TRegistry registry(win::KEY_READ);
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE"));
    ASSERT_TRUE(registry.OpenKeyReadOnly("Tovra"));
    EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\Tovra");
    EXPECT_TRUE(registry.KeyExists("Configuração"));
    EXPECT_FALSE(registry.KeyExists("Tovra"));

    EXPECT_FALSE(registry.OpenKeyReadOnly("Missing"));
    EXPECT_FALSE(registry.OpenKeyReadOnly("\\SOFTWARE\\Missing"));
    EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\Tovra");
    EXPECT_EQ(registry.ReadString("Quote"), "say \"hi\"");

    ASSERT_TRUE(registry.OpenKeyReadOnly("\\SYSTEM\\CurrentControlSet"));
    EXPECT_EQ(registry.ReadString("Shared"), "both views");

    // After CloseKey there is no current key: values and subkey names come back empty, unlike
    // OpenKeyReadOnly(""), which opens the root, while KeyExists resolves from the root.
    registry.CloseKey();
    EXPECT_EQ(registry.CurrentPath(), "");
    EXPECT_FALSE(registry.ValueExists("Shared"));
    EXPECT_EQ(registry.ReadString("Shared"), "");
    EXPECT_TRUE(registry.GetKeyNames().empty());
    EXPECT_TRUE(registry.KeyExists("SOFTWARE\\Tovra"));  // from the root again
}

TEST_F(WinRegistry, MissingOrEmptyFileIsAnEmptyRegistryAndReadingCreatesNothing) {
    // A missing file, an empty one, a header without a line end, and blank lines alone must all
    // read as an empty registry; only the existing ones may exist afterwards, so reading creates
    // nothing.
    for (const char* text : {static_cast<const char*>(nullptr), "", "Windows Registry Editor Version 5.00", "\r\n\r\n"}) {
        SCOPED_TRACE(text == nullptr ? "missing" : '"' + std::string(text) + '"');
        std::filesystem::remove(File());
        if (text != nullptr) WriteText(File(), text);
        win::TRegistry registry(win::KEY_READ);
        EXPECT_FALSE(registry.OpenKeyReadOnly("SOFTWARE"));
        ASSERT_TRUE(registry.OpenKeyReadOnly(""));
        EXPECT_TRUE(registry.GetKeyNames().empty());
        EXPECT_EQ(std::filesystem::exists(File()), text != nullptr);
    }
}

// A default TRegistry starts on HKEY_LOCAL_MACHINE with KEY_ALL_ACCESS; asking for another root
// raises an error naming it and keeps the old root.
TEST_F(WinRegistry, OtherRootKeysDoNotExist) {
    win::TRegistry registry;
    EXPECT_EQ(registry.RootKey(), win::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(registry.Access(), win::KEY_ALL_ACCESS);
    try {
        registry.SetRootKey(win::HKEY_CURRENT_USER);
        ADD_FAILURE() << "no exception";
    } catch (const win::ERegistryException& e) {
        EXPECT_NE(e.Message().find("HKEY_CURRENT_USER"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(registry.RootKey(), win::HKEY_LOCAL_MACHINE);
}

TEST_F(WinRegistry, WriterReplacesInPlaceAppendsAndKeepsEverythingElse) {
    WriteText(File(), "Windows Registry Editor Version 5.00\r\n"
                      "\r\n"
                      "; kept\r\n"
                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]\r\n"
                      "\"First\"=\"1\"\r\n"
                      "; also kept\r\n"
                      "\"Count\"=dword:0000002a\r\n"
                      "\"Blob\"=hex:01,02,\\\r\n"
                      "  03\r\n"
                      "\"Last\"=\"3\"\r\n"
                      "\r\n"
                      "[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\r\n"
                      "@=\"untouched\"\r\n");
    win::RegSetString("software\\TOVRA", "first", "one");                 // in place, first spelling kept
    win::RegSetString("SOFTWARE\\Tovra", "Count", "now a string");        // another type becomes a string
    win::RegSetString("SOFTWARE\\Tovra", "Path", "C:\\a \"b\"\\");        // appended to its section
    win::RegSetString("software\\tovra\\Nova", "", "default");            // new key, ancestors' case
    win::RegSetString("SOFTWARE\\Tovra", "Path", "C:\\Tovra\\");          // replaced again
    // The writer rewrites every line end as LF, puts a blank line between the comment and the
    // first section, keeps the first spelling of "First", turns the dword into a string on its own
    // line, appends Path at its section's end and later replaces it there, and adds the new key's
    // section at the end.
    EXPECT_EQ(ReadText(File()),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "; kept\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]\n"
              "\"First\"=\"one\"\n"
              "; also kept\n"
              "\"Count\"=\"now a string\"\n"
              "\"Blob\"=hex:01,02,\\\n"
              "  03\n"
              "\"Last\"=\"3\"\n"
              "\"Path\"=\"C:\\\\Tovra\\\\\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\n"
              "@=\"untouched\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra\\Nova]\n"
              "@=\"default\"\n"
              "\n");

    // What is written reads back byte for byte.
    const std::string tricky = "C:\\a \"b\"\\ ação ; [x] = @";
    // Quotes and backslashes in both the name and the value are escaped on writing and unescaped
    // on reading, so the text comes back unchanged.
    win::RegSetString("SOFTWARE\\Tovra", "we\"ird\\name", tricky);
    win::TRegistry registry(win::KEY_READ);
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Tovra"));
    EXPECT_EQ(registry.ReadString("we\"ird\\name"), tricky);
}

TEST_F(WinRegistry, WriterViewsLandWhereReadersOfThatViewLook) {
    // A write with the 64-bit view goes under SOFTWARE as named; the 32-bit reader cannot open the
    // key, while the 64-bit and default readers can.
    win::RegSetString("SOFTWARE\\Firebird Project", "Where", "64 only", win::KEY_WOW64_64KEY);
    win::TRegistry reader32(win::KEY_READ | win::KEY_WOW64_32KEY);
    win::TRegistry reader64(win::KEY_READ | win::KEY_WOW64_64KEY);
    win::TRegistry readerOwn(win::KEY_READ);
    EXPECT_FALSE(reader32.OpenKeyReadOnly("SOFTWARE\\Firebird Project"));
    ASSERT_TRUE(reader64.OpenKeyReadOnly("SOFTWARE\\Firebird Project"));
    EXPECT_EQ(reader64.ReadString("Where"), "64 only");
    ASSERT_TRUE(readerOwn.OpenKeyReadOnly("SOFTWARE\\Firebird Project"));
    EXPECT_EQ(readerOwn.ReadString("Where"), "64 only");

    win::RegSetString("SOFTWARE\\Firebird Project", "Where", "32 only", win::KEY_WOW64_32KEY);
    // Opening again after the write makes reader32 see the key it failed to find before; the
    // 64-bit value is unaffected because the 32-bit write goes under WOW6432Node.
    ASSERT_TRUE(reader32.OpenKeyReadOnly("SOFTWARE\\Firebird Project"));
    EXPECT_EQ(reader32.ReadString("Where"), "32 only");
    EXPECT_EQ(reader64.ReadString("Where"), "64 only");
    EXPECT_NE(ReadText(File()).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Firebird Project]\n\"Where\"=\"32 only\"\n"),
              std::string::npos);
}

TEST_F(WinRegistry, OpenKeyCanCreate) {
    win::TRegistry registry(win::KEY_ALL_ACCESS | win::KEY_WOW64_32KEY);
    // Opening without create neither succeeds nor creates the file.
    EXPECT_FALSE(registry.OpenKey("SOFTWARE\\Made", false));
    EXPECT_FALSE(std::filesystem::exists(File()));
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Made", true));
    // CurrentPath reports the path as asked, while the file holds the key under WOW6432Node
    // because of the 32-bit view.
    EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\Made");
    EXPECT_EQ(ReadText(File()), std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Made]\n\n");
    ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Made", true));  // an existing key is not written again
    EXPECT_EQ(ReadText(File()), std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Made]\n\n");
}

TEST_F(WinRegistry, DeletesValuesAndKeysWithSubkeysOnly) {
    const std::string machine = std::string(kHeader) +
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]\n\"A\"=\"1\"\n\"B\"=\"2\"\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra\\Sub\\Deeper]\n\"C\"=\"3\"\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TovraOld]\n\"D\"=\"4\"\n\n";
    WriteText(File(), machine);

    // Nothing to delete: false, and the file is left byte for byte.
    EXPECT_FALSE(win::RegDeleteValue("SOFTWARE\\Tovra", "Missing"));
    EXPECT_FALSE(win::RegDeleteValue("SOFTWARE\\Missing", "A"));
    // "SOFTWARE\\Tovr" is only the start of a key name and matches nothing; in the 32-bit view the
    // key resolves under WOW6432Node, where it does not exist; the root cannot be deleted and
    // raises.
    EXPECT_FALSE(win::RegDeleteKey("SOFTWARE\\Tovr"));
    EXPECT_FALSE(win::RegDeleteKey("SOFTWARE\\Tovra", win::KEY_WOW64_32KEY));
    EXPECT_EQ(ReadText(File()), machine);
    EXPECT_THROW(win::RegDeleteKey(""), EOSError);
    EXPECT_EQ(ReadText(File()), machine);

    EXPECT_TRUE(win::RegDeleteValue("software\\tovra", "a"));
    EXPECT_EQ(ReadText(File()), std::string(kHeader) +
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra]\n\"B\"=\"2\"\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovra\\Sub\\Deeper]\n\"C\"=\"3\"\n\n"
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TovraOld]\n\"D\"=\"4\"\n\n");
    // Deleting the key removes its descendants too but not "TovraOld", whose name only starts the
    // same.
    EXPECT_TRUE(win::RegDeleteKey("SOFTWARE\\TOVRA"));
    EXPECT_EQ(ReadText(File()), std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TovraOld]\n\"D\"=\"4\"\n\n");
}

TEST_F(WinRegistry, MalformedFileNamesFileLineAndFaultAndIsNeverRewritten) {
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    const std::string section = header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n";
    struct Case {
        std::string text;
        int line;
        std::string fault;
    };
    const Case cases[] = {
        {"REGEDIT5\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n", 1, "the first line must be"},
        // encodings and line ends other than UTF-8 lines ending in LF or CR LF, named as such
        {"\xFF\xFEW\0i\0n\0"s, 1, "the file is UTF-16 LE text (it starts with the byte-order mark FF FE)"},
        {"\xFE\xFF\0W\0i\0n"s, 1, "the file is UTF-16 BE text (it starts with the byte-order mark FE FF)"},
        {"W\0i\0n\0d\0o\0w\0s\0"s, 1, "the file is UTF-16 LE text (without a byte-order mark: its second byte is NUL)"},
        {"Windows Registry Editor Version 5.00\r\r[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\"X\"=\"1\"\r", 1,
         "a CR alone ends a line here (CR-only line ends"},
        {section + "\"X\"=\"1\"\r\"Y\"=\"2\"\r\n", 4, "a CR alone ends a line here"},
        // a long line is quoted by its start and its length
        {section + "X" + std::string(1 << 20, 'x') + "\n", 4,
         "unexpected text \"X" + std::string(win::kExcerptBytes - 1, 'x') + "… (1048577 bytes)\""},
        {section + "\"X\"=number:" + std::string(1 << 20, '5') + "\n", 4,
         "unknown value data \"number:" + std::string(win::kExcerptBytes - 7, '5') + "… (1048583 bytes)\""},
        {header + "\"X\"=\"1\"\n", 3, "outside of any [KEY] section"},
        {header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\n", 3, "missing \"]\""},
        {header + "[HKEY_CURRENT_USER\\SOFTWARE\\A]\n", 3, "not under HKEY_LOCAL_MACHINE"},
        {header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\A]\n", 3, "empty key name"},
        {header + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n", 3, "deletion entries"},
        {section + "\"X\"=-\n", 4, "deletion entries"},
        {section + "\"Path\"=\"C:\\Program Files\"\n", 4, "unknown escape \"\\P\""},
        {section + "\"X\"=\"open\n", 4, "missing closing quote"},
        {section + "\"X\"=\"1\" trailing\n", 4, "unexpected text after the closing quote"},
        {section + "\"X\" \"1\"\n", 4, "missing \"=\""},
        {section + "\"X\"=dword:1234567890\n", 4, "dword"},
        {section + "\"X\"=hex:01,zz\n", 4, "hex"},
        {section + "\"X\"=number:5\n", 4, "unknown value data"},
        {section + "\n\"X\"=hex:01,\\\n", 5, "ends inside continued data"},
        {section + "X=1\n", 4, "unexpected text"},
    };
    for (const Case& c : cases) {
        // Excerpt keeps the trace short even for the texts of over a megabyte.
        SCOPED_TRACE(win::Excerpt(c.text));
        WriteText(File(), c.text);
        try {
            win::TRegistry(win::KEY_READ).OpenKeyReadOnly("SOFTWARE\\A");
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            const std::string expected =
                "The registry file \"" + File().string() + "\" is malformed at line " + std::to_string(c.line) + ": ";
            EXPECT_EQ(e.Message().rfind(expected, 0), 0u) << e.Message();
            EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
        }
        // The writer must refuse a file it cannot parse instead of replacing it, so the text stays
        // byte for byte.
        EXPECT_THROW(win::RegSetString("SOFTWARE\\A", "X", "1"), EOSError);
        EXPECT_EQ(ReadText(File()), c.text);
    }
}

TEST_F(WinRegistry, WriterFailuresLeaveTheFileAsItWas) {
    const std::string machine = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"X\"=\"1\"\n\n";
    WriteText(File(), machine);
    // A line break in a value or a value name is refused with a message naming the full key path
    // and the line break; the file stays as it was.
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"X", "two\nlines"}, {"Line\rBreak", "1"}}) {
        SCOPED_TRACE(name);
        try {
            win::RegSetString("SOFTWARE\\A", name, value);
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_NE(e.Message().find("HKEY_LOCAL_MACHINE\\SOFTWARE\\A"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("line break"), std::string::npos) << e.Message();
        }
        EXPECT_EQ(ReadText(File()), machine);
    }
    EXPECT_THROW(win::RegSetString("SOFTWARE\\Bad\nKey", "X", "1"), EOSError);
    EXPECT_EQ(ReadText(File()), machine);
    // The prefix root must hold exactly two entries, system.reg among them, so a file left by a
    // refused write would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FPrefix.Root()), {}), 2);  // no temporary left

    // A prefix folder that does not exist is not made by a registry write.
    const std::string missing = (FPrefix.Root() / "no-such-prefix").string();
    // RR_PREFIX points the registry at a folder that does not exist, only for this scope; the
    // write fails with ERROR_PATH_NOT_FOUND and the folder is not created.
    const testing_support::ScopedEnv missingPrefix("RR_PREFIX", missing);
    try {
        win::RegSetString("SOFTWARE\\A", "X", "1");
        ADD_FAILURE() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), "Cannot write the registry file \"" + missing +
                                   "/system.reg\". The system cannot find the path specified");
        EXPECT_EQ(e.ErrorCode(), win::ERROR_PATH_NOT_FOUND);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
