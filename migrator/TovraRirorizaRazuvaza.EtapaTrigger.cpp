/*
 * Makes sure of the Firebird service, checks the server version, then runs the trigger statement
 * on each loaded database. TFechaConexao closes the shared connection on every way out, and every
 * report goes through TDestinoTrigger.
 */
#include "migrator/TovraRirorizaRazuvaza.EtapaTrigger.h"

#include "migrator/Tovra.Constantes.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Messages.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {

// How long a service that net started is given before it is checked again.
constexpr std::chrono::milliseconds EsperaServicoIniciado{3000};

// Closes the window's connection when the run ends, however it ends.
class TFechaConexao {
public:
    // Holds the connection by reference; copying is deleted so that only one guard closes it.
    explicit TFechaConexao(fb::Connection& AConexao) : FConexao(AConexao) {}
    ~TFechaConexao() { FConexao.Close(); }
    TFechaConexao(const TFechaConexao&) = delete;
    TFechaConexao& operator=(const TFechaConexao&) = delete;

private:
    fb::Connection& FConexao;
};

}  // namespace

void TEtapaTrigger::GarantirServicoFirebird(const AMigrationCallBack& ACallBack) const {
    ACallBack("Verificando status do serviço Firebird...", false);
    try {
        // A running service ends the check at once; the service's own details also reach
        // ACallBack.
        if (FServico.VerificarServicoFirebird(ACallBack)) {
            ACallBack("Serviço Firebird está rodando corretamente.", false);
            return;
        }
        ACallBack("Tentando iniciar o serviço Firebird...", false);
        // A failed start is reported, not raised: Executar goes on to the version check.
        if (!FServico.IniciarServicoFirebird(ACallBack)) {
            ACallBack("ERRO: Não foi possível iniciar o serviço Firebird automaticamente.", true);
            ACallBack("Tente iniciar manualmente: services.msc > FirebirdServerDefaultInstance", true);
            return;
        }
        ACallBack("Serviço Firebird iniciado com sucesso!", false);
        ACallBack("Aguardando serviço ficar disponível...", false);
        // The user-interface thread sleeps here; pending window messages are handled right after,
        // before the second check.
        std::this_thread::sleep_for(EsperaServicoIniciado);
        win::ProcessMessages();
        if (FServico.VerificarServicoFirebird(ACallBack))
            ACallBack("Serviço Firebird confirmado como ativo.", false);
        else
            ACallBack("AVISO: Serviço pode não estar totalmente disponível ainda.", true);
    } catch (const EAbort&) {
        throw;  // a report that ended the run silently has been shown already
    } catch (const std::exception& E) {
        // Any other failure of the check is reported flagged and swallowed.
        ACallBack(std::string("ERRO ao verificar serviço Firebird: ") + E.what(), true);
    }
}

void TEtapaTrigger::Executar(TDestinoTrigger& ADestino) const {
    // Built first so the connection is closed also when the version check or a statement raises.
    const TFechaConexao fechaConexao(FConexaoBanco);
    GarantirServicoFirebird([&ADestino](const std::string& ATexto, bool AErro) { ADestino.Reportar(ATexto, AErro); });
    // Only a version of exactly 5 goes on; no database list has been loaded yet.
    if (TMigratorService::GetVersaoFirebird() != 5)
        throw Exception("A versão atual do Firebird é incompatível.\r\nEsta Trigger só pode ser criada na versão 5+ do Firebird");
    ExecutarNasConexoes(ADestino);
}

void TEtapaTrigger::ExecutarNasConexoes(TDestinoTrigger& ADestino) const {
    std::string falhas;
    // Closed so that loading reads the store of definitions anew.
    FDefinicoes.Close();
    const TListaConexoes conexoes =
        CarregarConexoes(FDefinicoes, FConexaoBanco, ADestino.OpcoesCarga(), [&ADestino, &falhas](const std::string& ALinha) {
            // Each failure adds CR LF and its line, so the empty-list error lists every reason on
            // its own line.
            falhas += "\r\n" + ALinha;
            ADestino.RegistrarLinha(ALinha);
            ADestino.FinalizarComErro();
        });
    ADestino.ConexoesCarregadas(conexoes);
    if (conexoes.empty()) {
        ADestino.RegistrarLinha("ERRO: Nenhuma conexão com o banco de dados encontrada.");
        ADestino.FinalizarComErro();
        throw Exception("Nenhuma conexão com o banco de dados encontrada." + falhas);
    }
    // In list order; a database before a failing one keeps its trigger.
    for (const std::shared_ptr<TConexao>& conexao : conexoes) {
        if (conexao->Nome() == NomeBancoAuxiliar) continue;
        try {
            // Closed before each open, so the previous database's attachment is released.
            FConexaoBanco.Close();
            FConexaoBanco.Open(conexao->Nome(), UsuarioAdministrador, SenhaAdministrador);
            FConexaoBanco.ExecuteSql(ScriptTrigger);
        } catch (const std::exception& E) {
            ADestino.FalhaScript(E.what());
            // FalhaScript first, then the same error ends the run; the databases after it are not
            // reached.
            throw;
        }
        ADestino.ScriptExecutado(conexao->Nome());
    }
}
