// The row counts of a backup: read from gbak's verbose output, kept in the file beside the backup.
#include "migrator/services/Tovra.Gbak.Contagem.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Files.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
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

const TContagemRegistros Esperada = {{"GTT", 0}, {"CLIENTE", 41234}, {"Caixa Diário", 1}};

TEST(LeitorContagem, ReadsTheTablesAndTheirLastCountsFromPiecesCutAnywhere) {
    for (const std::size_t tamanho : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(tamanho);
        TLeitorContagem leitor;
        for (std::size_t i = 0; i < Saida.size(); i += tamanho) leitor.Acrescentar(std::string_view(Saida).substr(i, tamanho));
        EXPECT_EQ(leitor.Contagem(), Esperada);
    }
    TLeitorContagem ultimaSemQuebra;
    ultimaSemQuebra.Acrescentar("gbak:    writing data for table T\ngbak:5 records written");
    EXPECT_EQ(ultimaSemQuebra.Contagem(), (TContagemRegistros{{"T", 5}}));
}

TEST(ArquivoContagem, KeepsTheCountsBesideTheBackup) {
    const testing_support::ScratchPrefix prefixo;
    const std::string fbk = "C:\\TOVRA_20251006_235900.fbk";
    EXPECT_EQ(ArquivoContagem(fbk), "C:\\TOVRA_20251006_235900.fbk.registros");
    EXPECT_EQ(CarregarContagem(fbk), std::nullopt);  // a backup made without them
    SalvarContagem(fbk, Esperada);
    EXPECT_EQ(CarregarContagem(fbk), Esperada);

    struct Caso {
        const char* texto;
        int linha;
    };
    const Caso casos[] = {{"; x\n12 CLIENTE\n", 2}, {"12\t\n", 1}, {"\n\n-1\tT\n", 3}, {"12x\tT\r\n", 1}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        std::ofstream(prefixo.DriveC() / "TOVRA_20251006_235900.fbk.registros", std::ios::binary) << caso.texto;
        try {
            CarregarContagem(fbk);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Arquivo de contagem de registros inválido: C:\\TOVRA_20251006_235900.fbk.registros, linha " +
                                       std::to_string(caso.linha) + " (esperado: registros, tabulação, tabela)");
        }
    }
}

}  // namespace
