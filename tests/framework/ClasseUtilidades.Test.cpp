/*
 * Tests TVersaoAplicativo, which reads a Windows version resource from the running module or from
 * a named program file. Each fixture test uses win::BuildVersionInfo to write a program with a
 * chosen version definition into a scratch drive C, then checks the fixed version numbers, the
 * translation list, string lookups by language key, and the exceptions raised when information is
 * missing or a language index is out of range. A table of member-function pointers lets a single
 * loop read all twelve string properties. A separate test checks that the built program carries
 * the project version and its expected strings.
 */
#include "framework/ClasseUtilidades.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Paths.h"
#include "support/ScratchPrefix.h"
#include "support/VersionedProgram.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#ifndef RR_PROGRAM_FILE
#error "RR_PROGRAM_FILE must name the built program"
#endif

namespace {

// Compared exactly against Exception::Message() by every number and text check on a file without
// usable information, so any change to the wording in the class must be made here too.
const std::string kSemVersao = "Não foi possível obter a versão do aplicativo";

using Texto = std::string (TVersaoAplicativo::*)() const;

// nome only labels failures in traces; ler is called as (versao.*ler)(), so loops can read every
// property the same way.
struct Propriedade {
    const char* nome;
    Texto ler;
};

// Order matters: TheBuiltProgramCarriesTheProjectVersion compares entry i with its expected[i], so
// adding or moving an entry here needs the same change there.
const Propriedade kPropriedades[] = {
    {"Comentarios", &TVersaoAplicativo::Comentarios},
    {"NomeEmpresa", &TVersaoAplicativo::NomeEmpresa},
    {"DescricaoArquivo", &TVersaoAplicativo::DescricaoArquivo},
    {"VersaoArquivo", &TVersaoAplicativo::VersaoArquivo},
    {"NomeInterno", &TVersaoAplicativo::NomeInterno},
    {"RegistradoPara", &TVersaoAplicativo::RegistradoPara},
    {"Marcas", &TVersaoAplicativo::Marcas},
    {"NomeOriginalArquivo", &TVersaoAplicativo::NomeOriginalArquivo},
    {"CompilacaoPrivada", &TVersaoAplicativo::CompilacaoPrivada},
    {"NomeProduto", &TVersaoAplicativo::NomeProduto},
    {"VersaoProduto", &TVersaoAplicativo::VersaoProduto},
    {"CompilacaoEspecial", &TVersaoAplicativo::CompilacaoEspecial},
};

// Passes only when action throws E with exactly this message. If nothing is thrown, a failure is
// recorded and the test goes on. An exception of another type is not caught here and escapes to
// gtest.
template <class E>
void ExpectRaises(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "nothing raised; expected: " << message;
    } catch (const E& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

std::vector<std::uint16_t> Numbers(const std::string& version) {
    std::vector<std::uint16_t> numbers;
    std::istringstream parts(version);
    for (std::string part; std::getline(parts, part, '.');) {
        numbers.push_back(static_cast<std::uint16_t>(std::stoul(part)));
    }
    return numbers;
}

class VersaoAplicativoArquivo : public ::testing::Test {
protected:
    // Holds the prefix whose DriveC receives the programs that each test writes.
    testing_support::ScratchPrefix prefix;

    // A program in C:\Programas with the block of `definition`, by its Windows name.
    std::string Programa(const std::string& name, const win::VersionDefinition& definition) {
        // create_directories does not fail if the folder already exists, so a test may call
        // Programa more than once.
        std::filesystem::create_directories(prefix.DriveC() / "Programas");
        const std::filesystem::path file = prefix.DriveC() / "Programas" / name;
        testing_support::WriteProgramWithVersion(file, win::BuildVersionInfo(definition));
        // Returns the Windows form of the path, which is what TVersaoAplicativo takes, not the
        // host path written above.
        return "C:\\Programas\\" + name;
    }
};

// Gives two translations and different file and product versions, so a test can tell which one a
// getter reads. The second translation has no FileDescription entry, which lets a test check how
// an absent entry reads. The first key is 0x0416 and 0x04B0 written as eight lowercase hex digits:
// "041604b0".
win::VersionDefinition DuasLinguagens() {
    win::VersionDefinition definition;
    definition.fileVersion = {1, 2, 3, 4};
    definition.productVersion = {5, 6, 7, 8};
    definition.translations = {
        {0x0416, 0x04B0, {{"ProductName", "RirorizaRazuvaza"}, {"FileDescription", "Descrição"}}},
        {0x0409, 0x04E4, {{"ProductName", "Migrator"}}},
    };
    return definition;
}

// ---- The running program and the built program ----------------------------------------------

TEST(VersaoAplicativo, ExecuteReadsTheRunningProgram) {
    // This test executable links the program's version resource.
    EXPECT_EQ(TVersaoAplicativo::Execute(), RR_PROJECT_VERSION);
    // FileWithoutVersionInformation shows that the true flag makes construction itself raise when
    // there is no version information. The running program has that information, so this succeeds.
    const TVersaoAplicativo versao(true);
    EXPECT_EQ(versao.NomeArquivo(), win::GetModuleFileName());
    EXPECT_EQ(TVersaoAplicativo().VersaoEmTexto(), RR_PROJECT_VERSION);
}

TEST(VersaoAplicativo, TheBuiltProgramCarriesTheProjectVersion) {
    // RR_PROGRAM_FILE is a host path, so it is converted before being passed to the class.
    const TVersaoAplicativo versao(win::ToWindowsPath(RR_PROGRAM_FILE), true);
    EXPECT_EQ(versao.VersaoEmTexto(), RR_PROJECT_VERSION);
    const std::vector<std::uint16_t> numbers = Numbers(RR_PROJECT_VERSION);
    // ASSERT stops the test here, so numbers[3] below is never read when the project version has
    // fewer than four parts.
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(versao.MajorVersion(), numbers[0]);
    EXPECT_EQ(versao.MinorVersion(), numbers[1]);
    EXPECT_EQ(versao.ReleaseVersion(), numbers[2]);
    EXPECT_EQ(versao.DebugVersion(), numbers[3]);
    ASSERT_EQ(versao.QtdeLinguagens(), 1);
    EXPECT_EQ(versao.GetLinguagem(0), "041604b0");

    const std::string expected[] = {
        "", "Tovra Sistemas", "Assistente de migração Firebird 3.0 → 5.0.3", RR_PROJECT_VERSION,
        "RirorizaRazuvaza", "Copyright © Tovra Sistemas", "", "RirorizaRazuvaza", "", "RirorizaRazuvaza",
        RR_PROJECT_VERSION, "",
    };
    for (std::size_t i = 0; i < std::size(kPropriedades); ++i) {
        EXPECT_EQ((versao.*kPropriedades[i].ler)(), expected[i]) << kPropriedades[i].nome;
    }
}

// ---- Files with chosen version information --------------------------------------------------

TEST_F(VersaoAplicativoArquivo, FileVersionAndProductVersionAreKeptApart) {
    const TVersaoAplicativo versao(Programa("versoes.exe", DuasLinguagens()));
    EXPECT_FALSE(versao.EstaSemInformacaoNenhuma());
    EXPECT_EQ(versao.VersaoEmTexto(), "1.2.3.4");
    EXPECT_EQ(versao.MajorVersion(), 5);
    EXPECT_EQ(versao.MinorVersion(), 6);
    EXPECT_EQ(versao.ReleaseVersion(), 7);
    EXPECT_EQ(versao.DebugVersion(), 8);
}

TEST_F(VersaoAplicativoArquivo, LanguagesAreSelectedWithinRange) {
    // Not const, because SelecionarLinguagem changes which translation the string getters read.
    TVersaoAplicativo versao(Programa("linguagens.exe", DuasLinguagens()));
    ASSERT_EQ(versao.QtdeLinguagens(), 2);
    EXPECT_EQ(versao.GetLinguagem(0), "041604b0");
    EXPECT_EQ(versao.GetLinguagem(1), "040904e4");
    EXPECT_EQ(versao.NomeProduto(), "RirorizaRazuvaza");  // the first after construction
    EXPECT_EQ(versao.DescricaoArquivo(), "Descrição");

    versao.SelecionarLinguagem(1);
    EXPECT_EQ(versao.NomeProduto(), "Migrator");
    EXPECT_EQ(versao.DescricaoArquivo(), "");  // absent in this translation

    // Both one past the end (2) and -1 must raise from both calls, with the index in the message.
    for (const std::int32_t indice : {versao.QtdeLinguagens(), -1}) {
        const std::string message = "List index out of bounds (" + std::to_string(indice) + ")";
        ExpectRaises<EListError>([&] { versao.SelecionarLinguagem(indice); }, message);
        ExpectRaises<EListError>([&] { versao.GetLinguagem(indice); }, message);
        EXPECT_EQ(versao.NomeProduto(), "Migrator");  // selection unchanged
    }
}

TEST_F(VersaoAplicativoArquivo, TextEntriesByLanguageKey) {
    const TVersaoAplicativo versao(Programa("textos.exe", DuasLinguagens()));
    EXPECT_EQ(versao.GetValorTexto("041604b0", "ProductName"), "RirorizaRazuvaza");
    // Both the language key and the entry name match regardless of letter case.
    EXPECT_EQ(versao.GetValorTexto("041604B0", "productname"), "RirorizaRazuvaza");
    EXPECT_EQ(versao.GetValorTexto("040904e4", "ProductName"), "Migrator");
    EXPECT_EQ(versao.GetValorTexto("041604b0", "Comments"), "");
    // A language key that is not in the table gives "", not an exception.
    EXPECT_EQ(versao.GetValorTexto("04160000", "ProductName"), "");
    EXPECT_EQ(versao.Comentarios(), "");
}

TEST_F(VersaoAplicativoArquivo, FileWithoutVersionInformation) {
    std::filesystem::create_directories(prefix.DriveC() / "Programas");
    testing_support::WriteProgram(prefix.DriveC() / "Programas" / "sem.exe");
    // sem.exe exists but has no resource, and inexistente.exe is never written. Both must behave
    // the same.
    for (const char* name : {"C:\\Programas\\sem.exe", "C:\\Programas\\inexistente.exe"}) {
        SCOPED_TRACE(name);
        const TVersaoAplicativo versao(name);  // a literal names a file, it is not a flag
        EXPECT_EQ(versao.NomeArquivo(), name);
        EXPECT_TRUE(versao.EstaSemInformacaoNenhuma());
        EXPECT_EQ(versao.QtdeLinguagens(), 0);
        ExpectRaises<Exception>([&] { versao.VersaoEmTexto(); }, kSemVersao);
        ExpectRaises<Exception>([&] { versao.MajorVersion(); }, kSemVersao);
        ExpectRaises<Exception>([&] { versao.MinorVersion(); }, kSemVersao);
        ExpectRaises<Exception>([&] { versao.ReleaseVersion(); }, kSemVersao);
        ExpectRaises<Exception>([&] { versao.DebugVersion(); }, kSemVersao);
        ExpectRaises<Exception>([&] { versao.GetValorTexto("041604b0", "ProductName"); }, kSemVersao);
        // The range test comes before the information check.
        for (const Propriedade& propriedade : kPropriedades) {
            SCOPED_TRACE(propriedade.nome);
            // With no translations, index 0 is out of range, so every property raises EListError
            // rather than kSemVersao.
            ExpectRaises<EListError>([&] { (versao.*propriedade.ler)(); }, "List index out of bounds (0)");
        }
        // With the flag, construction itself raises, through both the char* overload and the
        // std::string overload.
        ExpectRaises<Exception>([&] { TVersaoAplicativo(name, true); }, kSemVersao);
        ExpectRaises<Exception>([&] { TVersaoAplicativo(std::string(name), true); }, kSemVersao);
    }
}

TEST_F(VersaoAplicativoArquivo, PartialInformation) {
    // A root without the 52-byte fixed record: the numbers fail like missing information.
    win::VersionDefinition semFixa = DuasLinguagens();
    semFixa.withFixedInfo = false;
    const TVersaoAplicativo versao(Programa("sem-fixa.exe", semFixa), true);
    // The resource still exists, so the file does not count as having no information.
    EXPECT_FALSE(versao.EstaSemInformacaoNenhuma());
    ExpectRaises<Exception>([&] { versao.VersaoEmTexto(); }, kSemVersao);
    ExpectRaises<Exception>([&] { versao.MajorVersion(); }, kSemVersao);
    EXPECT_EQ(versao.NomeProduto(), "RirorizaRazuvaza");

    // No translation table: numbers work, string properties are out of range.
    win::VersionDefinition semTraducao = DuasLinguagens();
    semTraducao.translations.clear();
    const TVersaoAplicativo numeros(Programa("sem-traducao.exe", semTraducao), true);
    EXPECT_EQ(numeros.VersaoEmTexto(), "1.2.3.4");
    EXPECT_EQ(numeros.QtdeLinguagens(), 0);
    // Only the string properties fail. The numbers above come from the fixed record.
    ExpectRaises<EListError>([&] { numeros.NomeProduto(); }, "List index out of bounds (0)");
}

}  // namespace
