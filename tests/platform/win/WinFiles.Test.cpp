// Files and folders by Windows path, in a scratch prefix.
// Tests may run as root, where permission bits stop nothing: failures are provoked with a path
// below a regular file (ENOTDIR), missing folders, existing targets and held files.

#include "platform/win/Win.Files.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Errors.h"
#include "platform/win/Win.Paths.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchPrefix;

// The sharing-violation text that ends each message raised when a held file is opened, copied,
// moved or deleted.
const std::string kSharing = "The process cannot access the file because it is being used by another process";

// Runs `call`, which must raise EOSError with exactly `message` and `code`.
void ExpectError(const std::function<void()>& call, const std::string& message, unsigned code) {
    // Only EOSError is caught; any other exception reaches gtest and fails the test.
    try {
        call();
        // ADD_FAILURE, rather than FAIL, lets a table of cases report each one that raised
        // nothing.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), message);
        EXPECT_EQ(e.ErrorCode(), code);
    }
}

class WinFiles : public testing::Test {
protected:
    // Members are built before the constructor body runs, so this file lands in the test's own
    // scratch prefix. The failure cases put paths below it.
    WinFiles() { win::WriteAllBytes("C:\\file.txt", "a regular file"); }
    ScratchPrefix FPrefix;
};

TEST_F(WinFiles, CreatesReadsAndDescribesFilesAndFolders) {
    win::ForceDirectories("C:\\Tovra Sistemas\\Dados\\Backup");
    // Existing folders match whatever their case, so this call creates nothing and the first
    // spelling stays on disk.
    win::ForceDirectories("C:\\TOVRA SISTEMAS\\dados");  // exists, in another case
    EXPECT_FALSE(fs::exists(FPrefix.DriveC() / "TOVRA SISTEMAS"));
    // Written through a third spelling of the same folders. The length 7 keeps the embedded NUL
    // byte in the content.
    win::WriteAllBytes("C:\\tovra sistemas\\DADOS\\base.fdb", std::string("bin\0ary", 7));

    EXPECT_EQ(win::ReadAllBytes("C:\\Tovra Sistemas\\Dados\\BASE.FDB"), std::string("bin\0ary", 7));
    EXPECT_EQ(win::FileSize("C:\\Tovra Sistemas\\Dados\\base.fdb"), 7u);
    EXPECT_TRUE(win::FileExists("C:\\Tovra Sistemas\\Dados\\base.fdb"));
    // FileExists is false for a folder, and DirectoryExists is false for a file.
    EXPECT_FALSE(win::FileExists("C:\\Tovra Sistemas\\Dados"));
    EXPECT_TRUE(win::DirectoryExists("C:\\Tovra Sistemas\\Dados\\Backup"));
    EXPECT_FALSE(win::DirectoryExists("C:\\Tovra Sistemas\\Dados\\base.fdb"));
    EXPECT_FALSE(win::FileExists("C:\\missing.fdb"));

    win::WriteAllBytes("C:\\Tovra Sistemas\\Dados\\base.fdb", "new");  // truncates
    EXPECT_EQ(win::ReadAllBytes("C:\\Tovra Sistemas\\Dados\\base.fdb"), "new");
    {
        // Append mode writes after the existing bytes. Close comes before the read below, and the
        // block then destroys the handle.
        win::ExclusiveFile log("C:\\Tovra Sistemas\\Dados\\base.fdb", win::ExclusiveFile::Mode::Append);
        log.Write(" appended");
        log.Close();
    }
    EXPECT_EQ(win::ReadAllBytes("C:\\Tovra Sistemas\\Dados\\base.fdb"), "new appended");

    win::DeleteFile("C:\\Tovra Sistemas\\Dados\\base.fdb");
    EXPECT_FALSE(win::FileExists("C:\\Tovra Sistemas\\Dados\\base.fdb"));
    // The tree is named in another case than on disk, and it still goes.
    win::DeleteTree("C:\\tovra sistemas");
    EXPECT_FALSE(fs::exists(FPrefix.DriveC() / "Tovra Sistemas"));
    win::DeleteTree("C:\\tovra sistemas");  // missing is fine
}

// The SHA-256 of known texts (FIPS 180-2's "abc", the empty file) and of a file larger than one
// piece of the read; a missing file raises.
TEST_F(WinFiles, Sha256OfAFile) {
    struct Caso {
        std::string bytes;
        const char* sha256;
    };
    const Caso casos[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {std::string(3 << 20, 'a'), "6f850bc94ae6f7de14297c01616c36d712d22864497b28a63b81d776b035e656"},
    };
    for (const Caso& caso : casos) {
        // The trace shows the size, not the bytes, which run to 3 MiB in the last case.
        SCOPED_TRACE(caso.bytes.size());
        // Each case writes over the same file, so the digest covers only this case's bytes.
        win::WriteAllBytes("C:\\dados.fbk", caso.bytes);
        EXPECT_EQ(win::FileSha256("C:\\dados.fbk"), caso.sha256);
    }
    EXPECT_THROW(win::FileSha256("C:\\missing.fbk"), EOSError);
}

// The digest of a file taken while it grows equals the whole file's: a file that appears later, is
// written in pieces with reads between them, or is replaced by a shorter one before the end.
TEST_F(WinFiles, Sha256OfAGrowingFile) {
    const std::string pedaco(700 << 10, 'x');  // not a multiple of the read's piece
    {
        win::GrowingFileSha256 sha256("C:\\crescendo.fbk");
        // Update on a file that is not there yet must not raise.
        sha256.Update();  // not there yet
        win::ExclusiveFile arquivo("C:\\crescendo.fbk", win::ExclusiveFile::Mode::Append);
        for (int i = 0; i < 4; ++i) {
            // Each piece ends in its own index, so the four pieces differ and a piece read twice
            // or skipped would change the digest.
            arquivo.Write(pedaco + std::to_string(i));
            sha256.Update();
        }
        arquivo.Write("fim");
        arquivo.Close();
        // Finish reads what is left after the last Update, here "fim", before closing the digest.
        EXPECT_EQ(sha256.Finish(), win::FileSha256("C:\\crescendo.fbk"));
    }
    win::GrowingFileSha256 substituido("C:\\crescendo.fbk");
    // Update reads part of the long file before it is replaced by five bytes. Finish must still
    // match the new file, so the bytes already read from the old file must not count.
    substituido.Update();
    win::WriteAllBytes("C:\\crescendo.fbk", "outro");
    EXPECT_EQ(substituido.Finish(), win::FileSha256("C:\\crescendo.fbk"));
}

// The questions answer false, as a failed GetFileAttributes does, for paths that name nothing on
// this machine; the operations still raise for them.
TEST_F(WinFiles, PathsThatNameNothingHereAreNoFile) {
    // UNC forms with and without a share, a drive that is not a letter, and drive D, which the
    // prefix does not hold.
    for (const char* path : {"\\\\server\\share\\x.fdb", "//server/share", "\\\\server", "1:\\x.fdb", "D:\\x.fdb"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(win::FileExists(path));
        EXPECT_FALSE(win::DirectoryExists(path));
        EXPECT_FALSE(win::IsFileInUse(path));
    }
    // Reading raises where the questions above only answered false.
    ExpectError([] { win::ReadAllBytes("\\\\server\\share\\x.fdb"); },
                "\"\\\\server\\share\\x.fdb\": The network path was not found", win::ERROR_BAD_NETPATH);
}

TEST_F(WinFiles, MoveRenamesAndNeverReplaces) {
    win::WriteAllBytes("C:\\a.fdb", "A");
    win::WriteAllBytes("C:\\b.fdb", "B");
    // The target differs from b.fdb only in case, so it counts as existing, and both files keep
    // their content.
    ExpectError([] { win::MoveFile("C:\\a.fdb", "C:\\B.FDB"); },
                "Cannot move \"C:\\a.fdb\" to \"C:\\B.FDB\". Cannot create a file when that file already exists",
                win::ERROR_ALREADY_EXISTS);
    EXPECT_EQ(win::ReadAllBytes("C:\\a.fdb"), "A");
    EXPECT_EQ(win::ReadAllBytes("C:\\b.fdb"), "B");
    // A failed move leaves no target behind.
    ExpectError([] { win::MoveFile("C:\\missing.fdb", "C:\\c.fdb"); },
                "Cannot move \"C:\\missing.fdb\" to \"C:\\c.fdb\". The system cannot find the file specified",
                win::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(win::FileExists("C:\\c.fdb"));

    win::MoveFile("C:\\a.fdb", "C:\\c.fdb");
    EXPECT_FALSE(win::FileExists("C:\\a.fdb"));
    EXPECT_EQ(win::ReadAllBytes("C:\\c.fdb"), "A");
    win::ForceDirectories("C:\\folder\\sub");
    // A folder moves with everything below it.
    win::MoveFile("C:\\folder", "C:\\moved");
    EXPECT_TRUE(win::DirectoryExists("C:\\moved\\sub"));
}

TEST_F(WinFiles, MoveToAnotherVolumeCopiesTheFile) {
    struct stat here {};
    struct stat there {};
    ASSERT_EQ(::stat(FPrefix.Root().c_str(), &here), 0);
    // The test runs only when /dev/shm lies on another device than the prefix, judged by st_dev.
    if (::stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << "/dev/shm is not another volume on this machine";
    // ToWindowsPath gives a Windows name for a host path outside drive C. The pid keeps runs
    // apart.
    const std::string target = win::ToWindowsPath("/dev/shm/rr-move-" + std::to_string(::getpid()) + ".fdb");
    win::WriteAllBytes("C:\\a.fdb", "A");
    win::MoveFile("C:\\a.fdb", target);
    EXPECT_FALSE(win::FileExists("C:\\a.fdb"));
    EXPECT_EQ(win::ReadAllBytes(target), "A");
    win::DeleteFile(target);
}

TEST_F(WinFiles, CopyOverwritesUnlessFailIfExists) {
    struct Case {
        bool targetExists;
        bool failIfExists;
        const char* error;  // nullptr: copied
    };
    // Only an existing target with failIfExists set fails, with ERROR_FILE_EXISTS and the target
    // left untouched. The other three cases copy.
    const Case cases[] = {
        {false, false, nullptr},
        {false, true, nullptr},
        {true, false, nullptr},
        {true, true, "Cannot copy \"C:\\source.fdb\" to \"C:\\target.fdb\". The file exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("target exists: ") + (c.targetExists ? "yes" : "no") + ", failIfExists: " +
                     (c.failIfExists ? "yes" : "no"));
        win::WriteAllBytes("C:\\source.fdb", "new content");
        if (c.targetExists) win::WriteAllBytes("C:\\target.fdb", "old");
        else win::DeleteTree("C:\\target.fdb");
        if (c.error != nullptr) {
            ExpectError([&] { win::CopyFile("C:\\source.fdb", "C:\\target.fdb", c.failIfExists); }, c.error,
                        win::ERROR_FILE_EXISTS);
            EXPECT_EQ(win::ReadAllBytes("C:\\target.fdb"), "old");
        } else {
            win::CopyFile("C:\\source.fdb", "C:\\target.fdb", c.failIfExists);
            EXPECT_EQ(win::ReadAllBytes("C:\\target.fdb"), "new content");
        }
        // The source is the same in every case.
        EXPECT_EQ(win::ReadAllBytes("C:\\source.fdb"), "new content");
    }
}

TEST_F(WinFiles, FailuresNameThePathAndTheReason) {
    const std::string notFolder = "The system cannot find the path specified";
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string message;
        unsigned code;
    };
    // A path below the regular file and a path in a missing folder both report
    // ERROR_PATH_NOT_FOUND, while writing to the drive root reports ERROR_ACCESS_DENIED.
    const Case cases[] = {
        {"create below a file", [] { win::WriteAllBytes("C:\\file.txt\\x.log", "x"); },
         "Cannot create file \"C:\\file.txt\\x.log\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"open in a missing folder", [] { win::ReadAllBytes("C:\\missing\\x.log"); },
         "Cannot open file \"C:\\missing\\x.log\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"folder below a file", [] { win::ForceDirectories("C:\\file.txt\\sub"); },
         "Cannot create folder \"C:\\file.txt\\sub\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"size of a missing file", [] { win::FileSize("C:\\missing.fdb"); },
         "Cannot read the size of \"C:\\missing.fdb\". The system cannot find the file specified", win::ERROR_FILE_NOT_FOUND},
        {"delete a missing file", [] { win::DeleteFile("C:\\missing.fdb"); },
         "Cannot delete \"C:\\missing.fdb\". The system cannot find the file specified", win::ERROR_FILE_NOT_FOUND},
        {"copy below a file", [] { win::CopyFile("C:\\file.txt", "C:\\file.txt\\x.txt", false); },
         "Cannot copy \"C:\\file.txt\" to \"C:\\file.txt\\x.txt\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"copy into a missing folder", [] { win::CopyFile("C:\\file.txt", "C:\\missing\\x.txt", false); },
         "Cannot copy \"C:\\file.txt\" to \"C:\\missing\\x.txt\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"move below a file", [] { win::MoveFile("C:\\file.txt", "C:\\file.txt\\x.txt"); },
         "Cannot move \"C:\\file.txt\" to \"C:\\file.txt\\x.txt\". " + notFolder, win::ERROR_PATH_NOT_FOUND},
        {"write to a folder", [] { win::WriteAllBytes("C:\\", "x"); }, "Cannot create file \"C:\\\". Access is denied",
         win::ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectError(c.call, c.message, c.code);
        // No failed call may truncate, replace or move the regular file.
        EXPECT_EQ(win::ReadAllBytes("C:\\file.txt"), "a regular file");
    }
}

TEST_F(WinFiles, AHeldFileIsInUseAndRefusesOtherOpeners) {
    win::WriteAllBytes("C:\\base.fdb", "database");
    win::WriteAllBytes("C:\\other.fdb", "other");
    EXPECT_FALSE(win::IsFileInUse("C:\\base.fdb"));
    EXPECT_FALSE(win::IsFileInUse("C:\\missing.fdb"));
    {
        // Opened through the upper-case name, yet the lower-case calls below still find the file
        // held.
        win::ExclusiveFile holder("C:\\BASE.FDB", win::ExclusiveFile::Mode::Read);
        EXPECT_TRUE(win::IsFileInUse("C:\\base.fdb"));
        struct Case {
            const char* what;
            std::function<void()> call;
            std::string message;
        };
        // Every way of opening the held file fails with ERROR_SHARING_VIOLATION, including a copy
        // whose target is the held file.
        const Case cases[] = {
            {"open", [] { win::ExclusiveFile("C:\\base.fdb", win::ExclusiveFile::Mode::Append); },
             "Cannot open file \"C:\\base.fdb\". " + kSharing},
            {"read", [] { win::ReadAllBytes("C:\\base.fdb"); }, "Cannot open file \"C:\\base.fdb\". " + kSharing},
            {"truncate", [] { win::WriteAllBytes("C:\\base.fdb", ""); }, "Cannot create file \"C:\\base.fdb\". " + kSharing},
            {"copy from", [] { win::CopyFile("C:\\base.fdb", "C:\\copy.fdb", false); },
             "Cannot copy \"C:\\base.fdb\" to \"C:\\copy.fdb\". " + kSharing},
            {"copy over", [] { win::CopyFile("C:\\other.fdb", "C:\\base.fdb", false); },
             "Cannot copy \"C:\\other.fdb\" to \"C:\\base.fdb\". " + kSharing},
            {"move", [] { win::MoveFile("C:\\base.fdb", "C:\\moved.fdb"); },
             "Cannot move \"C:\\base.fdb\" to \"C:\\moved.fdb\". " + kSharing},
            {"delete", [] { win::DeleteFile("C:\\base.fdb"); }, "Cannot delete \"C:\\base.fdb\". " + kSharing},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ExpectError(c.call, c.message, win::ERROR_SHARING_VIOLATION);
        }
        EXPECT_EQ(holder.ReadAll(), "database");  // never emptied behind its holder
        EXPECT_FALSE(win::FileExists("C:\\copy.fdb"));
        EXPECT_FALSE(win::FileExists("C:\\moved.fdb"));
    }
    // Once the block has closed the holder, the file is free and unchanged.
    EXPECT_FALSE(win::IsFileInUse("C:\\base.fdb"));
    EXPECT_EQ(win::ReadAllBytes("C:\\base.fdb"), "database");
    // The same file, named in another case, counts as held by the copy's own source.
    ExpectError([] { win::CopyFile("C:\\base.fdb", "C:\\BASE.fdb", false); },
                "Cannot copy \"C:\\base.fdb\" to \"C:\\BASE.fdb\". " + kSharing, win::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(win::ReadAllBytes("C:\\base.fdb"), "database");  // a copy onto itself empties nothing
}

// Windows deletes a tree file by file: a held file stays with its folders, everything else goes,
// and the failure names the held file.
TEST_F(WinFiles, DeletingATreeLeavesAHeldFileAndNamesIt) {
    win::ForceDirectories("C:\\Firebird\\bin\\plugins");
    win::ForceDirectories("C:\\Firebird\\doc");
    for (const char* file : {"C:\\Firebird\\a.conf", "C:\\Firebird\\bin\\plugins\\engine.so",
                             "C:\\Firebird\\bin\\held.log", "C:\\Firebird\\doc\\readme.txt"})
        win::WriteAllBytes(file, "x");
    {
        win::ExclusiveFile holder("C:\\Firebird\\bin\\held.log", win::ExclusiveFile::Mode::Read);
        // The tree is named in lower case, but the message names the held file as it is spelled on
        // disk.
        ExpectError([] { win::DeleteTree("C:\\firebird"); }, "Cannot delete \"C:\\Firebird\\bin\\held.log\". " + kSharing,
                    win::ERROR_SHARING_VIOLATION);
    }
    EXPECT_TRUE(win::FileExists("C:\\Firebird\\bin\\held.log"));
    EXPECT_FALSE(win::DirectoryExists("C:\\Firebird\\bin\\plugins"));
    EXPECT_FALSE(win::DirectoryExists("C:\\Firebird\\doc"));
    EXPECT_FALSE(win::FileExists("C:\\Firebird\\a.conf"));
    // The holder is gone, so the rest of the tree goes now.
    win::DeleteTree("C:\\Firebird");  // free again
    EXPECT_FALSE(fs::exists(FPrefix.DriveC() / "Firebird"));
}

}  // namespace
