// Creating a machine prefix, and the machine's temporary folder.

#include "platform/win/Win.Prefix.h"

#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Registry.h"
#include "support/HostFiles.h"
#include "support/ScopedEnv.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <pwd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;
using testing_support::ScopedEnv;
using testing_support::ScratchPrefix;

// Starting from a prefix with no drive_c, CreatePrefix must build the standard Windows folders and
// a Temp folder named after USER. It must also write a system.reg that holds only the registry
// header line and a blank line.
TEST(WinPrefix, CreatesTheStandardFoldersAndAnEmptyRegistry) {
    const ScratchPrefix prefix;
    const ScopedEnv user("USER", "tester");
    fs::remove_all(prefix.DriveC());
    win::CreatePrefix();
    for (const char* folder : {"drive_c/windows/system32", "drive_c/Program Files", "drive_c/Program Files (x86)",
                               "drive_c/users/tester/Temp"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(fs::is_directory(prefix.Root() / folder));
    }
    EXPECT_EQ(ReadText(prefix.Root() / "system.reg"), "Windows Registry Editor Version 5.00\n\n");
}

TEST(WinPrefix, CompletingAPrefixKeepsWhatIsThere) {
    const ScratchPrefix prefix;
    const ScopedEnv user("USER", "tester");
    // An upper-case WINDOWS folder already exists, and the checks below require system32 to go
    // inside it rather than into a new lower-case windows folder, so existing names are matched
    // ignoring case.
    fs::create_directories(prefix.DriveC() / "WINDOWS");  // present in another case
    fs::create_directories(prefix.DriveC() / "users/tester/Temp");
    std::ofstream(prefix.DriveC() / "users/tester/Temp/keep.tmp") << "kept";
    win::RegSetString("SOFTWARE\\Tovra", "Kept", "yes");
    const std::string registry = ReadText(prefix.Root() / "system.reg");

    // Called twice to show that completing a prefix repeats harmlessly: the temp file and the
    // registry text read before must survive unchanged.
    win::CreatePrefix();
    win::CreatePrefix();
    EXPECT_TRUE(fs::is_directory(prefix.DriveC() / "WINDOWS/system32"));
    EXPECT_FALSE(fs::exists(prefix.DriveC() / "windows"));
    EXPECT_EQ(ReadText(prefix.DriveC() / "users/tester/Temp/keep.tmp"), "kept");
    EXPECT_EQ(ReadText(prefix.Root() / "system.reg"), registry);
}

TEST(WinPrefix, TempPathIsInTheUsersFolderWithATrailingBackslash) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    struct Case {
        const char* user;  // nullptr: unset
        std::string name;
    };
    // An empty USER and an unset USER both fall back to the account name of the effective user id,
    // as getpwuid reports it.
    const Case cases[] = {{"tester", "tester"}, {"", account->pw_name}, {nullptr, account->pw_name}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user == nullptr ? "USER unset" : std::string("USER=") + c.user);
        const ScratchPrefix prefix;
        const ScopedEnv user("USER", c.user);
        const std::string expected = "C:\\users\\" + c.name + "\\Temp\\";
        EXPECT_EQ(win::GetTempPath(), expected);
        EXPECT_TRUE(fs::is_directory(prefix.DriveC() / "users" / c.name / "Temp"));
        // The Windows path returned must map back to the same host folder that GetTempPath
        // created.
        EXPECT_EQ(win::ToHostPath(expected), prefix.DriveC() / "users" / c.name / "Temp");
    }
}

TEST(WinPrefix, FailuresNameTheFolderAndTheReason) {
    const ScratchPrefix scratch;
    const ScopedEnv user("USER", "tester");
    const fs::path file = scratch.Root() / "a-file";
    std::ofstream(file) << "not a folder";
    // RR_PREFIX points below a regular file, so no folder under it can be created. Both calls must
    // raise ERROR_PATH_NOT_FOUND and name the drive_c path.
    const ScopedEnv prefix("RR_PREFIX", (file / "prefix").c_str());
    for (const auto& call : {std::function<void()>(win::CreatePrefix), std::function<void()>([] { win::GetTempPath(); })}) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), win::ERROR_PATH_NOT_FOUND);
            EXPECT_NE(e.Message().find(file.string() + "/prefix/drive_c/"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find("The system cannot find the path specified"), std::string::npos) << e.Message();
        }
    }
    // The failed calls must leave the blocking file untouched.
    EXPECT_EQ(ReadText(file), "not a folder");
}

}  // namespace
