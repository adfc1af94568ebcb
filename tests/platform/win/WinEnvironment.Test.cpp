/*
 * Checks win::GetEnvironmentVariable and win::ComputerName against the host, with each ScopedEnv
 * setting or unsetting a variable only for its scope. Names match whatever their case, a missing
 * or empty variable reads as "", and the computer name comes from the host name.
 */
#include "platform/win/Win.Environment.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unistd.h>

namespace {

using testing_support::ScopedEnv;

TEST(WinEnvironment, ReadsVariablesIgnoringCase) {
    const ScopedEnv variable("RR_TEST_PASTA", "C:\\Dados");
    const ScopedEnv empty("RR_TEST_VAZIA", "");
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_PASTA"), "C:\\Dados");
    EXPECT_EQ(win::GetEnvironmentVariable("rr_test_Pasta"), "C:\\Dados");
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_VAZIA"), "");
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_NENHUMA"), "");
    // A name containing '=' must match nothing, although "RR_TEST_PASTA=C" is the start of that
    // variable's entry in the environment.
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_PASTA=C"), "");
}

TEST(WinEnvironment, SuppliesTheProcessorArchitectureWhenUnset) {
    {
        // The inner block undoes the unset before PROCESSOR_ARCHITECTURE is set below.
        const ScopedEnv unset("PROCESSOR_ARCHITECTURE", nullptr);
#if defined(__x86_64__)
        EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "AMD64");
        EXPECT_EQ(win::GetEnvironmentVariable("Processor_Architecture"), "AMD64");
#else
        EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "");
#endif
    }
    const ScopedEnv set("PROCESSOR_ARCHITECTURE", "x86");
    EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "x86");
}

TEST(WinEnvironment, ComputerNameIsTheUpperCaseNetBiosName) {
    char host[256] = {};
    // Passing one byte less than the buffer keeps the last byte zero, so the name is terminated
    // even if it is cut short.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Takes the name up to its first dot, at most 15 characters: db-server.local becomes
    // db-server. With no dot, find gives npos and min keeps the 15.
    expected = expected.substr(0, std::min<std::size_t>(expected.find('.'), 15));
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::string name = win::ComputerName();
    EXPECT_EQ(name, expected);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    for (const char c : name) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << name;
}

}  // namespace
