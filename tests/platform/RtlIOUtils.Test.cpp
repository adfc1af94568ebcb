/*
 * Checks TPath::Combine, which joins two path parts with exactly one backslash, lets a rooted
 * second part replace the first, and returns the other part when one is empty. A character not
 * allowed in paths, in either part, raises EArgumentException.
 */
#include "platform/Rtl.IOUtils.h"

#include "platform/Rtl.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PathCombine, JoinsWithOneBackslash) {
    struct Caso {
        const char* a;
        const char* b;
        const char* juntos;
    };
    // A bare drive such as "C:" gets no backslash, so the result stays relative to that drive.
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
    // The control characters are built with std::string(1, ...) because a NUL in a literal would
    // end the string.
    const std::string invalidos[] = {"\"", "<", ">", "|", "*", "?", std::string(1, '\x01'), std::string(1, '\0')};
    for (const std::string& invalido : invalidos) {
        // The trace shows the character code, since several of these characters do not print.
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

}  // namespace
