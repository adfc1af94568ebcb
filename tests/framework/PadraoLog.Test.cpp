/*
 * Tests TLogArquivo, which appends lines of time, kind and text to a named file in the program's
 * folder. The fixture fixes the format settings so that each line starts with a hh:nn:ss time,
 * picks a file name that holds the process id, and deletes that file before and after each test.
 * The tests cover the full path, the line layout, appending after existing bytes without changing
 * them, and the error raised when the file cannot be opened, including a retry on the next call.
 */
#include "framework/Padrao.Log.h"

#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Module.h"

#include <gtest/gtest.h>

#include <regex>
#include <unistd.h>

namespace {

// A log file beside the test program, unique to this process, removed afterwards.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The "hh:nn:ss" pattern with ':' as separator produces the two-digit groups that the
        // regex in LinesAreAppendedWithTimeKindAndText expects.
        SetFormatSettings({"dd/mm/yyyy", "hh:nn:ss", '/', ':', ','});
        // Adding the process id keeps test runs that happen at the same time from sharing one
        // file.
        FName = "PadraoLog-" + std::to_string(::getpid()) + ".log";
        FPath = win::GetModuleFolder() + "\\" + FName;
        // Removes a leftover file so that each test starts without one.
        if (win::FileExists(FPath)) win::DeleteFile(FPath);
    }
    void TearDown() override {
        if (win::FileExists(FPath)) win::DeleteFile(FPath);
    }

    std::string FName;
    std::string FPath;
};

TEST_F(LogFileTest, FullFileNameIsBesideTheProgram) {
    EXPECT_EQ(TLogArquivo(FName).GetFullFileName(), FPath);
    EXPECT_FALSE(win::FileExists(FPath));  // creating the writer touches no file
}

TEST_F(LogFileTest, LinesAreAppendedWithTimeKindAndText) {
    TLogArquivo log(FName);
    log.Info("primeira");
    log.Error("ação falhou");
    // Empty text still writes the time, the kind label and the line end.
    log.Warn("");
    // The embedded CRLF is written unchanged, so this entry spans two lines in the file.
    log.Info("duas\r\nlinhas");
    const std::regex expected(
        "\\d\\d:\\d\\d:\\d\\d - INFO: primeira\r\n"
        "\\d\\d:\\d\\d:\\d\\d - ERRO: ação falhou\r\n"
        "\\d\\d:\\d\\d:\\d\\d - ATENCAO: \r\n"
        "\\d\\d:\\d\\d:\\d\\d - INFO: duas\r\nlinhas\r\n");
    const std::string content = win::ReadAllBytes(FPath);
    EXPECT_TRUE(std::regex_match(content, expected)) << content;
}

TEST_F(LogFileTest, ExistingContentIsKeptAsItIs) {
    const std::string latin1 = "ol\xe1 mundo\r\n";  // not UTF-8
    win::WriteAllBytes(FPath, latin1);
    TLogArquivo(FName).Info("ação");
    const std::string content = win::ReadAllBytes(FPath);
    EXPECT_EQ(content.substr(0, latin1.size()), latin1);
    // The search starts after the old bytes, so the new line must come after them.
    EXPECT_NE(content.find(" - INFO: ação\r\n", latin1.size()), std::string::npos) << content;
}

TEST_F(LogFileTest, AHeldFileFailsWithPathAndReasonAndTheNextCallTriesAgain) {
    TLogArquivo log(FName);
    log.Info("antes");
    {
        // Holding the file open here makes the log's open fail with the "being used by another
        // process" reason.
        win::ExclusiveFile holder(FPath, win::ExclusiveFile::Mode::Read);
        try {
            log.Info("perdida");
            FAIL() << "no exception";
        } catch (const EOSError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + FPath +
                          "\". The process cannot access the file because it is being used by another process");
        }
    }
    // Once the holder is closed, the next call opens the file again and succeeds.
    log.Info("depois");
    const std::string content = win::ReadAllBytes(FPath);
    // The line that failed is lost and is not written on the later call.
    EXPECT_EQ(content.find("perdida"), std::string::npos);
    EXPECT_NE(content.find("INFO: depois\r\n"), std::string::npos);
}

TEST_F(LogFileTest, AMissingFolderFailsWithPathAndReason) {
    // A relative folder that does not exist beside the program, so opening the file fails with the
    // path-not-found reason.
    TLogArquivo log("nao-existe\\" + FName);
    try {
        log.Error("x");
        FAIL() << "no exception";
    } catch (const EOSError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + log.GetFullFileName() +
                                             "\". The system cannot find the path specified");
    }
}

}  // namespace
