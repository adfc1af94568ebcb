// The removal and installation steps without a window: the busy state around the service's
// operation, its progress lines, a failure's line and box, and the step's outcome in the run and
// in the migration's journal.
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaServidor.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Paths.h"
#include "support/PaginaMemoria.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ErroLog;
using testing_support::PaginaMemoria;

TEST(EtapaServidor, TheOperationRunsInTheBusyStateAndItsFailureIsReported) {
    struct Caso {
        const char* nome;
        TEtapaServidor etapa;
        const char* falha;        // the operation raises this after its lines ("": it returns)
        const char* quebrarLogEm;  // "": the log never breaks
        std::vector<std::string> eventos;
        std::string saida;
        TSituacaoEtapa situacao;
        TMarco marco;  // in the journal
    };
    const Caso casos[] = {
        {"success after an error line", EtapaDesinstalacao(), "", "", {"[Iniciar]", "[Finalizar]"}, "Parando\nAviso: parado\n",
         TSituacaoEtapa::Concluida, TMarco::Concluida},
        {"removal fails", EtapaDesinstalacao(), "Desinstalador ausente", "",
         {"[Iniciar]", "[Finalizar com erro]", "Erro ao desinstalar Firebird 3.0: Desinstalador ausente",
          "[Abortar] Erro ao desinstalar Firebird 3.0:: \r\n\r\nDesinstalador ausente"},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou, TMarco::Iniciada},
        {"installation fails", EtapaInstalacao(), "Erro no download. Código: 404 - Not Found", "",
         {"[Iniciar]", "[Finalizar com erro]",
          "Erro ao baixar ou instalar Firebird 5.0: Erro no download. Código: 404 - Not Found",
          "[Abortar] Erro ao baixar ou instalar Firebird 5.0: \r\n\r\nErro no download. Código: 404 - Not Found"},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou, TMarco::Iniciada},
        // the log file breaks at the end of the busy state: the box still tells why
        {"the log breaks", EtapaInstalacao(), "", "[painel]",
         {"[Iniciar]", "[Finalizar]", "[Finalizar com erro]", "Erro ao baixar ou instalar Firebird 5.0: " + ErroLog,
          "[Abortar] Erro ao baixar ou instalar Firebird 5.0: \r\n\r\n" + ErroLog},
         "Parando\nAviso: parado\n", TSituacaoEtapa::Falhou, TMarco::Concluida},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PaginaMemoria pagina;
        pagina.QuebrarLogEm = caso.quebrarLogEm;
        TMigracao migracao;
        const testing_support::ScratchDir pasta("rr-etapa-servidor");
        TIniFile ini(win::ToWindowsPath(pasta.Path() / "RirorizaRazuvaza.ini"));
        TDiarioMigracao diario(ini);
        const std::string falha = caso.falha;
        EfetuarEtapaServidor(
            migracao, diario, caso.etapa, pagina,
            [&](const AMigrationCallBack& ACallBack) {
                ACallBack("Parando\n", false);
                ACallBack("Aviso: parado\n", true);
                if (!falha.empty()) throw Exception(falha);
            });
        EXPECT_EQ(pagina.Eventos, caso.eventos);
        EXPECT_EQ(pagina.Saida, caso.saida);
        EXPECT_EQ(migracao.Estado().Situacao(caso.etapa.Etapa), caso.situacao);
        EXPECT_EQ(diario.Marco(caso.etapa.Passo), caso.marco);
    }
}

}  // namespace
