/*
 * Tests GetTempFileName and GetLongPathName on a scratch Windows prefix. Each test gets a fresh
 * prefix and its temp path, and checks the generated names against a pattern built from escaped
 * literal text. The tests also check that every call leaves an empty file, that names stay unique
 * under concurrent callers, and that bad folders raise EOSError with a code and a message naming
 * the path and creating nothing.
 */
#include "platform/win/Win.TempFile.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Prefix.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

class TempFileTest : public ::testing::Test {
protected:
    // Runs after FPrefix is constructed, since members are built before SetUp, so the path belongs
    // to the scratch prefix.
    void SetUp() override { FTemp = win::GetTempPath(); }

    testing_support::ScratchPrefix FPrefix;
    std::string FTemp;  // C:\users\<user>\Temp\ of the scratch machine
};

std::string RegexEscaped(const std::string& text) {
    // Puts a backslash before every regex metacharacter, with $& standing for the matched
    // character; without this the backslashes of Windows paths would be read as escapes.
    return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

TEST_F(TempFileTest, NamesArePrefixHexDotTmpWithAnEmptyPlaceholder) {
    struct Case {
        std::string folder;
        std::string prefix;
        std::string expectedStart;  // the returned name up to the hexadecimal part
    };
    // The temp path without its trailing backslash, to show that one is inserted.
    const std::string bare = FTemp.substr(0, FTemp.size() - 1);
    const Case cases[] = {
        {FTemp, "tmp", FTemp + "tmp"},
        {bare, "tmp", bare + "\\tmp"},           // one backslash inserted
        {FTemp, "abcdef", FTemp + "abc"},        // three characters at most
        {FTemp, "ção", FTemp + "ção"},           // characters, not bytes
        {FTemp, "", FTemp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " / " + c.prefix);
        const std::string name = win::GetTempFileName(c.folder, c.prefix);
        // The hexadecimal part is one to four uppercase digits with no leading zero, that is a
        // value from 1 to FFFF.
        EXPECT_TRUE(std::regex_match(name, std::regex(RegexEscaped(c.expectedStart) + "[1-9A-F][0-9A-F]{0,3}\\.tmp")))
            << name;
        EXPECT_TRUE(win::FileExists(name)) << name;
        // The name is reserved by an empty file left in place.
        EXPECT_EQ(win::FileSize(name), 0u);
    }
}

// Four threads take 150 names each; all 600 must differ, and the file count must match, so no call
// reused or overwrote a file.
TEST_F(TempFileTest, ConcurrentCallersNeverGetTheSameName) {
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) names[static_cast<std::size_t>(t)].push_back(win::GetTempFileName(FTemp, "tmp"));
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> unique;
    for (const auto& list : names) unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kThreads * kEach));
    std::size_t files = 0;
    // Relies on the temp folder being empty at the start, which a fresh prefix per test gives.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(win::ToHostPath(FTemp))) ++files;
    EXPECT_EQ(files, unique.size());
}

TEST_F(TempFileTest, AMissingFolderRaisesWithThePathAndCreatesNothing) {
    // A plain file, so using it as the folder gives ERROR_DIRECTORY rather than path not found.
    win::WriteAllBytes(FTemp + "plain.txt", "x");
    struct Case {
        std::string folder;
        unsigned code;
        std::string message;
    };
    const Case cases[] = {
        {"C:\\nowhere\\", win::ERROR_PATH_NOT_FOUND,
         "Cannot create a temporary file in \"C:\\nowhere\\\". The system cannot find the path specified"},
        {FTemp + "plain.txt", win::ERROR_DIRECTORY,
         "Cannot create a temporary file in \"" + FTemp + "plain.txt\". The directory name is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        try {
            win::GetTempFileName(c.folder, "tmp");
            ADD_FAILURE() << "no exception";
        } catch (const EOSError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code);
            EXPECT_EQ(error.Message(), c.message);
        }
    }
    // The failed calls made neither the missing folder nor anything in the temp folder; only
    // plain.txt remains.
    EXPECT_FALSE(fs::exists(FPrefix.DriveC() / "nowhere"));
    EXPECT_EQ(std::distance(fs::directory_iterator(win::ToHostPath(FTemp)), fs::directory_iterator()), 1);
}

TEST_F(TempFileTest, LongPathNameOfAnExistingPathIsThePathItself) {
    const std::string file = win::GetTempFileName(FTemp, "tmp");
    // Paths that exist, a folder and a file, come back unchanged; a missing one raises with its
    // path in the message.
    EXPECT_EQ(win::GetLongPathName(FTemp), FTemp);
    EXPECT_EQ(win::GetLongPathName(file), file);
    try {
        win::GetLongPathName(FTemp + "missing.txt");
        ADD_FAILURE() << "no exception";
    } catch (const EOSError& error) {
        EXPECT_EQ(error.ErrorCode(), win::ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(error.Message(), "Cannot find the long name of \"" + FTemp + "missing.txt\". "
                                   "The system cannot find the file specified");
    }
}

}  // namespace
