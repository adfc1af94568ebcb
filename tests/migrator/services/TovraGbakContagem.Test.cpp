// The row counts of a backup: read from gbak's verbose output, kept in the file beside the backup.
#include "migrator/services/Tovra.Gbak.Contagem.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

namespace {

// gbak 3's verbose backup output, as it reaches the runner (progress of a large table included).
const std::string Saida =
    "gbak:readied database /d/TOVRA.FDB for backup\n"
    "gbak:    writing table CLIENTE\n"
    "gbak:    writing data for table GTT\n"
    "gbak:0 records written\n"
    "gbak:    writing data for table CLIENTE\n"
    "gbak:   20000 records written\n"
    "gbak:   40000 records written\n"
    "gbak:41234 records written\r\n"
    "gbak:    writing data for table Caixa Diário\n"
    "gbak:1 records written\n"
    "gbak:writing index RDB$PRIMARY1\n"
    "gbak:closing file, committing, and finishing. 1048576 bytes written";

// The counts the reader must find in Saida. Only "writing data for table" lines open a count, so
// "writing table CLIENTE" adds nothing. CLIENTE keeps its last count, 41234, not 20000 or 40000,
// even though that line ends in \r\n. A name with a blank and accented letters is kept whole. The
// index and closing lines add no entry.
const TContagemRegistros Esperada = {{"GTT", 0}, {"CLIENTE", 41234}, {"Caixa Diário", 1}};

// Pieces of 1 and 7 bytes cut lines and multi-byte characters everywhere, and 4096 is larger than
// Saida, so that size sends it in one call. All must give the same counts, so the reader has to
// carry an unfinished line over to the next Acrescentar.
TEST(LeitorContagem, ReadsTheTablesAndTheirLastCountsFromPiecesCutAnywhere) {
    for (const std::size_t tamanho : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(tamanho);
        TLeitorContagem leitor;
        // substr stops at the end of the text, so the last piece may be shorter than tamanho.
        for (std::size_t i = 0; i < Saida.size(); i += tamanho) leitor.Acrescentar(std::string_view(Saida).substr(i, tamanho));
        EXPECT_EQ(leitor.Contagem(), Esperada);
    }
    // A last line with no line break is still counted once Contagem is asked for.
    TLeitorContagem ultimaSemQuebra;
    ultimaSemQuebra.Acrescentar("gbak:    writing data for table T\ngbak:5 records written");
    EXPECT_EQ(ultimaSemQuebra.Contagem(), (TContagemRegistros{{"T", 5}}));
}

// The counts file is the backup's path plus ".registros". Loading gives nullopt while that file
// does not exist and gives back what was saved. A malformed file raises an exception naming the
// file, the 1-based line and the layout expected there.
TEST(ArquivoContagem, KeepsTheCountsBesideTheBackup) {
    // The C: paths below resolve inside this scratch prefix. The cases are written through
    // prefixo.DriveC() to the same file CarregarContagem reads through fbk.
    const testing_support::ScratchPrefix prefixo;
    const std::string fbk = "C:\\TOVRA_20251006_235900.fbk";
    EXPECT_EQ(ArquivoContagem(fbk), "C:\\TOVRA_20251006_235900.fbk.registros");
    EXPECT_EQ(CarregarContagem(fbk), std::nullopt);  // a backup made without them
    win::WriteAllBytes(fbk, "bytes do backup");
    // SalvarContagem takes the hash of the backup's bytes, so the backup is written first.
    SalvarContagem(fbk, Esperada, win::FileSha256(fbk));
    EXPECT_EQ(CarregarContagem(fbk), Esperada);

    // A count line is the count, a tab and the table. The proof line is "arquivo", a tab, the byte
    // size, a tab and the SHA-256.
    const char* const contagem = "registros, tabulação, tabela";
    const char* const prova = "arquivo, tabulação, bytes, tabulação, SHA-256";
    struct Caso {
        std::string texto;
        int linha;
        const char* esperado;
    };
    const Caso casos[] = {{"; x\n12 CLIENTE\n", 2, contagem},
                          {"12\t\n", 1, contagem},
                          {"\n\n-1\tT\n", 3, contagem},
                          {"12x\tT\r\n", 1, contagem},
                          {"arquivo\t15\tabc\n", 1, prova},
                          {"arquivo\t\t" + std::string(64, '0') + "\n", 1, prova}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        // Binary mode keeps a case's \r\n as written. The temporary stream closes at the end of
        // this statement, before the load.
        std::ofstream(prefixo.DriveC() / "TOVRA_20251006_235900.fbk.registros", std::ios::binary) << caso.texto;
        try {
            CarregarContagem(fbk);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Arquivo de contagem de registros inválido: C:\\TOVRA_20251006_235900.fbk.registros, linha " +
                                       std::to_string(caso.linha) + " (esperado: " + caso.esperado + ")");
        }
    }
}

// A restore takes a backup's counts only with the proof of its bytes, and only while its bytes
// match it: a missing or empty counts file, one without the proof, a byte changed (same size)
// and a cut file are refused, naming the file.
TEST(ArquivoContagem, TheProofOfTheBackupsBytes) {
    const testing_support::ScratchPrefix prefixo;
    const std::string fbk = "C:\\TOVRA_20251006_235900.fbk";
    const std::string registros = fbk + ".registros";
    const std::string original = "backup com o nome de Ana Souza";
    const std::string refaca = "\r\nFaça o backup novamente.";
    struct Caso {
        const char* nome;
        std::function<void()> alterar;
        std::string mensagem;  // empty: proven
    };
    const Caso casos[] = {
        {"proven", [] {}, ""},
        {"no counts file", [&] { win::DeleteFile(registros); },
         "O backup " + fbk + " não tem o arquivo de contagem de registros " + registros +
             ": sem ele o backup não pode ser verificado." + refaca},
        {"an empty counts file", [&] { win::WriteAllBytes(registros, ""); },
         "O arquivo de contagem " + registros + " não registra o tamanho e o SHA-256 do backup: o backup não pode ser "
                                                "verificado." + refaca},
        {"a name changed inside", [&] { win::WriteAllBytes(fbk, "backup com o nome de Ana Sousa"); },
         "O backup " + fbk + " foi alterado depois de feito: tem 30 bytes e SHA-256 "},
        {"a cut file", [&] { win::WriteAllBytes(fbk, "backup com"); },
         "O backup " + fbk + " foi alterado depois de feito: tem 10 bytes, e foram registrados 30 bytes e SHA-256 "},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        win::WriteAllBytes(fbk, original);
        SalvarContagem(fbk, Esperada, win::FileSha256(fbk));
        caso.alterar();
        try {
            EXPECT_EQ(CarregarContagemProvada(fbk), Esperada);
            EXPECT_EQ(caso.mensagem, "") << "no exception";
        } catch (const Exception& E) {
            EXPECT_TRUE(E.Message().starts_with(caso.mensagem) && !caso.mensagem.empty()) << E.Message();
            EXPECT_TRUE(E.Message().ends_with(refaca)) << E.Message();
        }
    }
}

}  // namespace
