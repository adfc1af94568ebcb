/*
 * Checks TPath on Windows-style path strings. Combine joins two parts with exactly one backslash
 * and raises EArgumentException on characters that paths cannot hold. The split functions take a
 * path apart into folder, name and extension by one separator rule. ChangeExtension and
 * IncludeTrailingPathDelimiter are checked as well.
 */
#include "platform/rtl/Rtl.IOUtils.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PathCombine, JoinsWithOneBackslash) {
    struct Caso {
        const char* a;
        const char* b;
        const char* juntos;
    };
    // A drive alone ("C:") is drive-relative, so no backslash is added. An empty part yields the
    // other part, and a second part with a drive or a leading backslash replaces the first.
    const Caso casos[] = {
        {"Z:\\opt\\rr\\", "RirorizaRazuvaza.ini", "Z:\\opt\\rr\\RirorizaRazuvaza.ini"},
        {"Z:\\opt\\rr", "RirorizaRazuvaza.ini", "Z:\\opt\\rr\\RirorizaRazuvaza.ini"},
        {"C:", "x.ini", "C:x.ini"},
        {"", "x.ini", "x.ini"},
        {"C:\\a", "", "C:\\a"},
        {"C:\\a", "D:\\b.ini", "D:\\b.ini"},  // a rooted second part wins
        {"C:\\a", "\\b.ini", "\\b.ini"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.a) + " + " + caso.b);
        EXPECT_EQ(TPath::Combine(caso.a, caso.b), caso.juntos);
    }
}

TEST(PathCombine, FailsOnCharactersInvalidInPaths) {
    // Each invalid character is tried in the first part and then in the second, NUL and 0x01 among
    // them. The trace prints its code because some of these characters print as nothing.
    const std::string invalidos[] = {"\"", "<", ">", "|", "*", "?", std::string(1, '\x01'), std::string(1, '\0')};
    for (const std::string& invalido : invalidos) {
        SCOPED_TRACE(static_cast<int>(invalido[0]));
        for (const auto& [a, b] : {std::pair{"C:\\a" + invalido, std::string("x.ini")},
                                   std::pair{std::string("C:\\a"), "x" + invalido + ".ini"}}) {
            try {
                TPath::Combine(a, b);
                ADD_FAILURE() << "nothing raised";
            } catch (const EArgumentException& erro) {
                EXPECT_EQ(erro.Message(), "Invalid characters in path");
            }
        }
    }
}

// Every piece of a path by the one separator rule: "\\" and "/" separate, a drive colon ends a
// drive-relative folder, a "." in a folder name is no extension.
TEST(PathPieces, SplitByOneSeparatorRule) {
    struct Caso {
        const char* caminho;
        const char* pasta;
        const char* nome;
        const char* semExtensao;
        const char* extensao;
    };
    // A root keeps its separator and a trailing separator leaves an empty name. Only the last dot
    // of the name starts the extension: "b.tar.gz" gives "b.tar" and ".gz".
    const Caso casos[] = {
        {"C:\\Tovra Sistemas\\TOVRA.FDB", "C:\\Tovra Sistemas", "TOVRA.FDB", "TOVRA", ".FDB"},
        {"C:\\TOVRA.FDB", "C:\\", "TOVRA.FDB", "TOVRA", ".FDB"},  // a root keeps its separator
        {"C:TOVRA.FDB", "C:", "TOVRA.FDB", "TOVRA", ".FDB"},
        {"\\TOVRA.FDB", "\\", "TOVRA.FDB", "TOVRA", ".FDB"},
        {"C:/dados/x.fdb", "C:/dados", "x.fdb", "x", ".fdb"},
        {"\\\\servidor\\dados\\x.fdb", "\\\\servidor\\dados", "x.fdb", "x", ".fdb"},
        {"C:\\v1.2\\SEMEXT", "C:\\v1.2", "SEMEXT", "SEMEXT", ""},
        {"C:\\a\\b.tar.gz", "C:\\a", "b.tar.gz", "b.tar", ".gz"},
        {"x.fdb", "", "x.fdb", "x", ".fdb"},
        {"C:\\a\\", "C:\\a", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.caminho);
        EXPECT_EQ(TPath::GetDirectoryName(caso.caminho), caso.pasta);
        EXPECT_EQ(TPath::GetFileName(caso.caminho), caso.nome);
        EXPECT_EQ(TPath::GetFileNameWithoutExtension(caso.caminho), caso.semExtensao);
        EXPECT_EQ(TPath::GetExtension(caso.caminho), caso.extensao);
    }
}

TEST(PathPieces, ChangeExtensionAndTrailingDelimiter) {
    // The new extension works with or without its dot and may contain dots itself; an empty one
    // removes the dot too. A drive alone or an empty path gets no trailing delimiter.
    EXPECT_EQ(TPath::ChangeExtension("C:\\a\\b.fdb", "fbk"), "C:\\a\\b.fbk");
    EXPECT_EQ(TPath::ChangeExtension("C:\\a\\b.fdb", ".COPIA.fdb"), "C:\\a\\b.COPIA.fdb");
    EXPECT_EQ(TPath::ChangeExtension("C:\\v1.2\\b", "fbk"), "C:\\v1.2\\b.fbk");
    EXPECT_EQ(TPath::ChangeExtension("C:\\a\\b.fdb", ""), "C:\\a\\b");
    EXPECT_EQ(TPath::IncludeTrailingPathDelimiter("Z:\\opt"), "Z:\\opt\\");
    EXPECT_EQ(TPath::IncludeTrailingPathDelimiter("Z:\\"), "Z:\\");
    EXPECT_EQ(TPath::IncludeTrailingPathDelimiter("C:"), "C:");
    EXPECT_EQ(TPath::IncludeTrailingPathDelimiter(""), "");
}

}  // namespace
