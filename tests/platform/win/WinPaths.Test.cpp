// Mapping between Windows paths and host paths, and Windows name comparison.

#include "platform/win/Win.Paths.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchPrefix;

// Changes the current folder for the guard's lifetime.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : FPrevious(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() {
        std::error_code ec;
        fs::current_path(FPrevious, ec);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path FPrevious;
};

class WinPaths : public testing::Test {
protected:
    WinPaths() {
        fs::create_directories(FPrefix.DriveC() / "Tovra Sistemas" / "Dados");
        std::ofstream(FPrefix.DriveC() / "Tovra Sistemas" / "TOVRAAUXILIAR.FDB") << "db";
        fs::create_directories(FPrefix.DriveC() / "Configuração");
        std::ofstream(FPrefix.DriveC() / "Configuração" / "Ação.txt") << "x";
        fs::create_directories(FPrefix.DriveC() / "Program Files");
    }
    // "<C>" and "<P>" in an expected path stand for drive_c and the prefix folder.
    fs::path Expand(const std::string& pattern) const {
        if (pattern.rfind("<C>", 0) == 0) return FPrefix.DriveC().string() + pattern.substr(3);
        if (pattern.rfind("<P>", 0) == 0) return FPrefix.Root().string() + pattern.substr(3);
        return pattern;
    }
    ScratchPrefix FPrefix;
};

TEST_F(WinPaths, WindowsPathsMapToHostPaths) {
    struct Case {
        const char* windows;
        const char* host;
    };
    const Case cases[] = {
        // case-insensitive resolution of existing names, ASCII and accented
        {"C:\\Tovra Sistemas\\TovraAuxiliar.fdb", "<C>/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {"c:/TOVRA SISTEMAS/tovraauxiliar.FDB", "<C>/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {"C:\\CONFIGURAÇÃO\\ação.TXT", "<C>/Configuração/Ação.txt"},
        // names from the first missing one on are kept as given
        {"C:\\TOVRA SISTEMAS\\Novo\\Sub\\x.FDB", "<C>/Tovra Sistemas/Novo/Sub/x.FDB"},
        // "." and "..", which never climb above the drive's root
        {"C:\\Tovra Sistemas\\Dados\\..\\.\\TovraAuxiliar.fdb", "<C>/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {"C:\\..\\..\\Program Files", "<C>/Program Files"},
        // drive roots, trailing separators, other drives, Z: is the host's root
        {"C:", "<C>"},
        {"C:\\", "<C>"},
        {"C:\\Program Files\\", "<C>/Program Files"},
        {"D:\\dados\\x.fdb", "<P>/drive_d/dados/x.fdb"},
        {"Z:\\", "/"},
        {"z:\\etc\\..\\tmp", "/tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(win::ToHostPath(c.windows), Expand(c.host));
    }
}

TEST_F(WinPaths, RelativePathsStartAtTheCurrentFolder) {
    const CurrentFolder current(FPrefix.DriveC() / "Tovra Sistemas" / "Dados");
    struct Case {
        const char* windows;
        const char* host;
    };
    const Case cases[] = {
        {"x.fdb", "<C>/Tovra Sistemas/Dados/x.fdb"},
        {"..\\tovraauxiliar.fdb", "<C>/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {"..\\..\\program files", "<C>/Program Files"},
        {"..\\..\\..\\..\\Program Files", "<C>/Program Files"},
        {"\\Program Files", "<C>/Program Files"},  // rooted on the current drive
        {"C:x.fdb", "<C>/x.fdb"},                 // a drive's current folder is its root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(win::ToHostPath(c.windows), Expand(c.host));
    }
}

TEST_F(WinPaths, HostPathsMapToWindowsPathsAndBack) {
    const std::string root = FPrefix.Root().string();
    const std::string c = FPrefix.DriveC().string();
    const auto onZ = [](std::string host) {
        for (char& ch : host) ch = ch == '/' ? '\\' : ch;
        return "Z:" + host;
    };
    struct Case {
        std::string host;
        std::string windows;
        std::string back;  // ToHostPath of `windows`
    };
    const Case cases[] = {
        {c + "/Tovra Sistemas/TOVRAAUXILIAR.FDB", "C:\\Tovra Sistemas\\TOVRAAUXILIAR.FDB", c + "/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {c + "/Tovra Sistemas/Dados/../TOVRAAUXILIAR.FDB", "C:\\Tovra Sistemas\\TOVRAAUXILIAR.FDB",
         c + "/Tovra Sistemas/TOVRAAUXILIAR.FDB"},
        {c + "/Program Files/", "C:\\Program Files", c + "/Program Files"},
        {c, "C:\\", c},
        {root + "/drive_d/x", "D:\\x", root + "/drive_d/x"},
        {"/", "Z:\\", "/"},
        {"/opt/firebird/bin/gbak", "Z:\\opt\\firebird\\bin\\gbak", "/opt/firebird/bin/gbak"},
        {root, onZ(root), root},                                       // the prefix itself is no drive
        {root + "/drive_cc/x", onZ(root + "/drive_cc/x"), root + "/drive_cc/x"},  // nor a look-alike folder
        {root + "2/drive_c/x", onZ(root + "2/drive_c/x"), root + "2/drive_c/x"},  // nor a look-alike prefix
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.host);
        EXPECT_EQ(win::ToWindowsPath(item.host), item.windows);
        EXPECT_EQ(win::ToHostPath(item.windows).string(), item.back);
    }
}

TEST_F(WinPaths, MalformedAndNetworkPathsRaise) {
    struct Case {
        const char* windows;
        unsigned code;
        const char* reason;
    };
    const Case cases[] = {
        {"\\\\server\\share\\x.fdb", win::ERROR_BAD_NETPATH, "The network path was not found"},
        {"//server/share", win::ERROR_BAD_NETPATH, "The network path was not found"},
        {"1:\\x", win::ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        try {
            win::ToHostPath(c.windows);
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_EQ(e.Message(), "\"" + std::string(c.windows) + "\": " + c.reason);
        }
    }
}

TEST(WinPathsNames, CompareIgnoringCaseAsWindowsDoes) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of the comparison
    };
    const Case cases[] = {
        {"TovraAuxiliar.fdb", "TOVRAAUXILIAR.FDB", 0},
        {"AÇÃO", "ação", 0},
        {"Ÿ", "ÿ", 1},             // outside Latin-1 upper case: not folded
        {"straße", "STRASSE", 1},  // no expansion
        {"ab", "abc", -1},
        {"abc", "ABD", -1},
        {"Zeta", "_tail", -1},     // folded to upper case, so "_" sorts after letters
        {"zeta", "Ábaco", -1},
        {"", "", 0},
        {"\xE9t\xE9", "ÉTÉ", 0},  // a byte that is no UTF-8 is taken as that Latin-1 letter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = win::CompareNamesIgnoringCase(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        const int reverse = win::CompareNamesIgnoringCase(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
        EXPECT_EQ(win::SameNameIgnoringCase(c.a, c.b), c.order == 0);
        if (c.order == 0) {
            EXPECT_EQ(win::HashNameIgnoringCase(c.a), win::HashNameIgnoringCase(c.b));
        }
    }
}

}  // namespace
