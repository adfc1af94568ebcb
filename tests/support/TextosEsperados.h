#pragma once
// Texts of the program that several tests expect, written out here once, apart from the
// program's own constants, so that a changed text fails the tests.

#include <string>

namespace testing_support {

// The separator line of the panes and the run log: 73 hyphens.
inline const std::string Separador(73, '-');

// The message of a database that another attachment holds open.
inline const std::string EmUso =
    "Banco de dados está em uso, não é possível prosseguir.\r\n"
    "Finalize o Tovra em todos os terminais (Tovra.exe ou ibexpert.exe).";

}  // namespace testing_support
