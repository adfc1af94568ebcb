/*
 * Tests win::GetEnvironmentVariable and win::ComputerName against the process environment and host
 * name on POSIX. ScopedVariable sets or removes a variable for one scope and puts back its earlier
 * state afterwards, so tests that change PROCESSOR_ARCHITECTURE or their own variables leave the
 * environment as they found it.
 */
#include "platform/Win.Environment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Sets (or unsets) a variable for the test's lifetime.
class ScopedVariable {
public:
    // Records any earlier value before changing anything; a null value removes the variable
    // instead of setting it.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Puts back the recorded value, or removes the variable if there was none before.
    ~ScopedVariable() {
        if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    // Copying is deleted so that only one object restores each variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

TEST(WinEnvironment, ReadsVariablesIgnoringCase) {
    const ScopedVariable variable("RR_TEST_PASTA", "C:\\Dados");
    const ScopedVariable empty("RR_TEST_VAZIA", "");
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_PASTA"), "C:\\Dados");
    EXPECT_EQ(win::GetEnvironmentVariable("rr_test_Pasta"), "C:\\Dados");
    // An empty variable and an absent one both give "", so callers cannot tell them apart.
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_VAZIA"), "");
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_NENHUMA"), "");
    // Names are compared whole: the entry for RR_TEST_PASTA begins with the text RR_TEST_PASTA=C,
    // yet this lookup finds nothing.
    EXPECT_EQ(win::GetEnvironmentVariable("RR_TEST_PASTA=C"), "");
}

TEST(WinEnvironment, SuppliesTheProcessorArchitectureWhenUnset) {
    {
        // With the variable removed, an x86-64 build supplies AMD64 under any case of the name;
        // other builds give "".
        const ScopedVariable unset("PROCESSOR_ARCHITECTURE", nullptr);
#if defined(__x86_64__)
        EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "AMD64");
        EXPECT_EQ(win::GetEnvironmentVariable("Processor_Architecture"), "AMD64");
#else
        EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "");
#endif
    }
    // A value that is set is returned as is, never replaced by the supplied one.
    const ScopedVariable set("PROCESSOR_ARCHITECTURE", "x86");
    EXPECT_EQ(win::GetEnvironmentVariable("PROCESSOR_ARCHITECTURE"), "x86");
}

TEST(WinEnvironment, ComputerNameIsTheUpperCaseNetBiosName) {
    char host[256] = {};
    // Passing one byte less than the zero-filled buffer keeps a terminating NUL even if the name
    // is cut.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Keeps the name up to its first dot, at most 15 characters, then upper-cases it:
    // "build-server-01.lan" gives "build-server-01" (15 characters), then "BUILD-SERVER-01". With
    // no dot, find gives npos and min picks 15.
    expected = expected.substr(0, std::min<std::size_t>(expected.find('.'), 15));
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::string name = win::ComputerName();
    EXPECT_EQ(name, expected);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
    for (const char c : name) EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << name;
}

}  // namespace
