// Named mutexes of the machine: lock files of the prefix held with flock(2).
#include "platform/win/Win.Mutex.h"

#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using testing_support::ScratchPrefix;

TEST(NamedMutex, TheFirstHolderOwnsItUntilItEnds) {
    const ScratchPrefix prefix;
    std::optional<win::NamedMutex> first(std::in_place, "RirorizaRazuvaza.Migracao");
    EXPECT_TRUE(first->Owned());
    EXPECT_FALSE(win::NamedMutex("RirorizaRazuvaza.Migracao").Owned());
    EXPECT_TRUE(win::NamedMutex("Another").Owned()) << "names are separate mutexes";
    first.reset();
    EXPECT_TRUE(win::NamedMutex("RirorizaRazuvaza.Migracao").Owned());
}

TEST(NamedMutex, NamesBecomeFileNamesOfThePrefix) {
    const ScratchPrefix prefix;
    EXPECT_EQ(win::NamedMutex::FileOf("Global\\Tovra Migração"), prefix.Root() / "mutexes" / "Global%5CTovra%20Migra%C3%A7%C3%A3o");
    EXPECT_NE(win::NamedMutex::FileOf("a/b"), win::NamedMutex::FileOf("a_b"));
    EXPECT_TRUE(win::NamedMutex("Global\\Tovra Migração").Owned());
}

// A program started while the mutex is held (a Firebird service outlives the wizard) does not
// keep it: the mutex is free as soon as its holder lets it go.
TEST(NamedMutex, AChildProcessDoesNotInheritTheHold) {
    const ScratchPrefix prefix;
    std::optional<win::NamedMutex> holder(std::in_place, "Held");
    ASSERT_TRUE(holder->Owned());
    pid_t child = 0;
    char sleep[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    holder.reset();
    EXPECT_TRUE(win::NamedMutex("Held").Owned());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(NamedMutex, AMutexThatCannotBeCreatedRaises) {
    const ScratchPrefix prefix;
    std::filesystem::create_directories(prefix.Root());
    std::ofstream(prefix.Root() / "mutexes") << "a file where the folder goes";
    try {
        win::NamedMutex mutex("Blocked");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create the mutex \"Blocked\""), std::string::npos) << e.what();
    }
}

}  // namespace
