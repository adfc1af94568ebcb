/*
 * Checks the Padrao.Utils helpers against values the test works out for itself from the host's
 * Linux interfaces: the program folder from /proc/self/exe and the network interfaces from
 * getifaddrs. Most tests steer the helpers through environment variables set with ScopedEnv.
 * RR_INTERNET_CHECK_RESOLVERS drives the local address and the ping check, RR_INTERNET_CHECK_URLS
 * drives the URL check, and RR_WINDOWS_VERSION drives the version test. Table-driven tests run
 * each row under SCOPED_TRACE, so a failure names its input. The last test ties three helpers
 * together, since TemConexaoInternet picks the URL or the ping check by version.
 */
#include "framework/Padrao.Utils.h"

#include "platform/win/Win.Environment.h"
#include "support/LocalNetwork.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using namespace testing_support;

}  // namespace

// The text is a list split at semicolons with no blanks around them. Every item must be a whole
// address, so one empty or malformed item fails the whole list, and a comma does not separate
// items.
TEST(PadraoUtils, ListaEmailsValida) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        // Blank texts.
        {"", false},
        {" \t\r\n", false},
        // One address.
        {"ana@example.com", true},
        {"Ana.Silva+x%y_z-w@Mail.Example.COM.BR", true},
        {"ana@example.c", false},   // last label of one letter
        {"ana@example", false},     // no dot in the domain
        {"ana.example.com", false}, // no @
        {"ana@@example.com", false},
        {"ana@exam_ple.com", false},
        {"josé@example.com", false},
        {" ana@example.com", false}, // blanks are matched, not trimmed
        {"ana@example.com\n", true}, // "$" matches before a final line break
        // Lists.
        {"ana@example.com;bob@example.org", true},
        {"ana@example.com;", false},          // empty last item
        {";ana@example.com", false},
        {"ana@example.com;;bob@example.org", false},
        {"ana@example.com; bob@example.org", false},
        {"ana@example.com;  ", false},
        {"ana@example.com;bob@example", false},
        {"ana@example.com,bob@example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListaEmailsValida(c.text), c.valid);
    }
}

// Params that are empty or only blanks give the path alone, unquoted. Otherwise the path is
// wrapped in double quotes, then one space and the params unchanged follow, so " /x" yields two
// spaces. An already quoted path with no params stays as it is.
TEST(PadraoUtils, MontarLinhaComando) {
    const struct {
        const char* path;
        const char* params;
        const char* line;
    } cases[] = {
        {"C:\\Program Files\\App\\app.exe", "", "C:\\Program Files\\App\\app.exe"},
        {"C:\\Program Files\\App\\app.exe", " \t\r\n", "C:\\Program Files\\App\\app.exe"},
        {"app.exe", "-a  \"b c\" ", "\"app.exe\" -a  \"b c\" "},
        {"C:\\Program Files\\App\\app.exe", " /x", "\"C:\\Program Files\\App\\app.exe\"  /x"},
        {"\"C:\\a.exe\"", "", "\"C:\\a.exe\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " | " + c.params);
        EXPECT_EQ(MontarLinhaComando(c.path, c.params), c.line);
    }
}

TEST(PadraoUtils, GetDiretorioAplicacaoIsTheProgramFolderWithSeparator) {
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string expected = "Z:" + folder.string();
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(GetDiretorioAplicacao(), expected + "\\");
}

TEST(PadraoUtils, EhProgramadorWantsAFileNotAFolder) {
    const std::filesystem::path marker =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Eh.Programador";
    // remove_all clears a marker left by an earlier run, whether it is a file or a folder, so the
    // first check starts with none.
    std::filesystem::remove_all(marker);
    EXPECT_FALSE(EhProgramador());

    // Only the existence of a regular file named Eh.Programador next to the program counts; its
    // contents do not.
    std::ofstream(marker).close();  // empty
    EXPECT_TRUE(EhProgramador());
    std::filesystem::remove(marker);

    // A folder with the marker's name must not count; it is removed again so later runs find no
    // marker.
    std::filesystem::create_directory(marker);
    EXPECT_FALSE(EhProgramador());
    std::filesystem::remove(marker);
}

TEST(PadraoUtils, GetNomeComputadorIsTheComputerName) {
    const std::string name = GetNomeComputador();
    EXPECT_EQ(name, win::ComputerName());
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u);
}

TEST(PadraoUtils, GetIPLocal) {
    // inet_pton returns 1 only for a well-formed dotted IPv4 address, which is all the last check
    // can ask of an answer that depends on the machine.
    const auto dotted = [](const std::string& text) {
        in_addr address{};
        return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
    };
    // The route to a resolver on this machine starts at the loopback address.
    {
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", "127.0.0.1");
        EXPECT_EQ(GetIPLocal(), "127.0.0.1");
    }
    // Without a route (the resolver is no address) the interfaces answer: the first up one that
    // is not loopback, else loopback.
    {
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", "not-an-address");
        // The expected answer is rebuilt here from getifaddrs. Only IPv4 entries that are up
        // count, and loopback is merely noted. The others keep the list's order, so its first
        // entry is what GetIPLocal should pick.
        std::vector<std::string> others;
        bool loopback = false;
        ifaddrs* list = nullptr;
        ASSERT_EQ(::getifaddrs(&list), 0);
        for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
                continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
            if (entry->ifa_flags & IFF_LOOPBACK) loopback = true;
            else others.emplace_back(text);
        }
        ::freeifaddrs(list);
        const std::string address = GetIPLocal();
        if (!others.empty()) EXPECT_EQ(address, others.front());
        else EXPECT_EQ(address, loopback ? "127.0.0.1" : "");
    }
    // The default resolver: a dotted address, or empty.
    const std::string address = GetIPLocal();
    EXPECT_TRUE(address.empty() || dotted(address)) << address;
}

// The version comes from RR_WINDOWS_VERSION, and the answer is true from 6.2 upward: 6.1.7601 is
// below, while 6.3.9600 and 7.0 are above. A null row unsets the variable. Text that is not
// major.minor, such as "6", falls back to the machine's own version.
TEST(PadraoUtils, EhWindows8OuSuperior) {
    const struct {
        const char* version;
        bool eight;
    } cases[] = {
        {nullptr, true},  // this machine presents Windows 10.0
        {"6.1", false}, {"6.1.7601", false}, {"5.2", false}, {"6.2", true},
        {"6.3.9600", true}, {"7.0", true}, {"10.0.22631", true},
        {"garbage", true}, {"6", true},  // malformed: the machine's own version
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(unset)");
        ScopedEnv version("RR_WINDOWS_VERSION", c.version);
        EXPECT_EQ(EhWindows8OuSuperior(), c.eight);
    }
}

// The URLs are tried in the order of RR_INTERNET_CHECK_URLS, and the check stops at the first that
// answers. As the last block shows, the closed port's URL gets no answer.
TEST(PadraoUtils, VerificarInternetPorURL) {
    NoProxy noProxy;
    LocalHttpServer first, second;
    LocalPort closed(false);
    {
        // True at the first answer: the second site is not asked.
        ScopedEnv urls("RR_INTERNET_CHECK_URLS", (first.Url() + ";" + second.Url()).c_str());
        EXPECT_TRUE(VerificarInternetPorURL());
        // The request counts prove the early stop: the first server was asked once and the second
        // not at all.
        EXPECT_EQ(first.Requests(), 1);
        EXPECT_EQ(second.Requests(), 0);
    }
    {
        ScopedEnv urls("RR_INTERNET_CHECK_URLS", (closed.Url() + ";" + second.Url()).c_str());
        EXPECT_TRUE(VerificarInternetPorURL());
        // A site that gives no answer does not end the check; the next one is asked, and its
        // answer decides.
        EXPECT_EQ(second.Requests(), 1);
    }
    {
        ScopedEnv urls("RR_INTERNET_CHECK_URLS", (closed.Url() + ";" + closed.Url()).c_str());
        EXPECT_FALSE(VerificarInternetPorURL());
    }
}

TEST(PadraoUtils, VerificarInternetPorPing) {
    // Whether this machine may ping at all varies, so the expectations follow it instead of
    // assuming true.
    const bool allowed = MachineAllowsPing();
    {
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", (std::string(kBlackhole) + ";127.0.0.1").c_str());
        // The unanswered first resolver is passed over, and loopback decides.
        EXPECT_EQ(VerificarInternetPorPing(), allowed);
    }
    {
        // 1200 ms for the first resolver, 1800 ms for the second.
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", (std::string(kBlackhole) + ";" + kBlackhole).c_str());
        const auto start = Clock::now();
        EXPECT_FALSE(VerificarInternetPorPing());
        // Two unanswered resolvers wait 1200 ms and 1800 ms, 3000 ms together; the bound adds 700
        // ms to that.
        EXPECT_LT(Clock::now() - start, 3000ms + 700ms);
    }
}

// TemConexaoInternet uses the URL check from version 6.2 on and the ping check below it. Each
// block lets only one method succeed, then flips the version.
TEST(PadraoUtils, TemConexaoInternetChoosesTheMethodByVersion) {
    NoProxy noProxy;
    LocalHttpServer server;
    LocalPort closed(false);
    // URLs answer, resolvers do not: only the URL method says true.
    {
        ScopedEnv urls("RR_INTERNET_CHECK_URLS", server.Url().c_str());
        // Names under .invalid never resolve, so the ping check cannot succeed here.
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", "no-such-host.invalid;no-such-host.invalid");
        ScopedEnv windows10("RR_WINDOWS_VERSION", "10.0");
        EXPECT_TRUE(TemConexaoInternet());
        // A second ScopedEnv on the same variable overrides the first for the rest of the block.
        ScopedEnv windows7("RR_WINDOWS_VERSION", "6.1");
        EXPECT_FALSE(TemConexaoInternet());
    }
    // Resolvers answer, URLs do not: only the ping method says true (when pinging is allowed).
    {
        ScopedEnv urls("RR_INTERNET_CHECK_URLS", closed.Url().c_str());
        ScopedEnv resolvers("RR_INTERNET_CHECK_RESOLVERS", "127.0.0.1");
        ScopedEnv windows8("RR_WINDOWS_VERSION", "6.2");
        // At 6.2 the URL check runs and the closed port fails it, even though loopback would
        // answer a ping.
        EXPECT_FALSE(TemConexaoInternet());
        ScopedEnv windows7("RR_WINDOWS_VERSION", "6.1");
        EXPECT_EQ(TemConexaoInternet(), MachineAllowsPing());
    }
}
