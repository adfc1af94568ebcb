#include "migrator/steps/TovraRirorizaRazuvaza.EtapaTrigger.h"

#include "migrator/services/Tovra.Constantes.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Messages.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {

// How long a service that net started is given before it is checked again.
constexpr std::chrono::milliseconds EsperaServicoIniciado{3000};

// Closes the run's connection when the trigger ends, however it ends.
class TFechaConexao {
public:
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
        if (FServico.VerificarServicoFirebird(ACallBack)) {
            ACallBack("Serviço Firebird está rodando corretamente.", false);
            return;
        }
        ACallBack("Tentando iniciar o serviço Firebird...", false);
        if (!FServico.IniciarServicoFirebird(ACallBack)) {
            ACallBack("ERRO: Não foi possível iniciar o serviço Firebird automaticamente.", true);
            ACallBack("Tente iniciar manualmente: services.msc > FirebirdServerDefaultInstance", true);
            return;
        }
        ACallBack("Serviço Firebird iniciado com sucesso!", false);
        ACallBack("Aguardando serviço ficar disponível...", false);
        std::this_thread::sleep_for(EsperaServicoIniciado);
        win::ProcessMessages();
        if (FServico.VerificarServicoFirebird(ACallBack))
            ACallBack("Serviço Firebird confirmado como ativo.", false);
        else
            ACallBack("AVISO: Serviço pode não estar totalmente disponível ainda.", true);
    } catch (const EAbort&) {
        throw;  // a report that ended the run silently has been shown already
    } catch (const std::exception& E) {
        ACallBack(std::string("ERRO ao verificar serviço Firebird: ") + E.what(), true);
    }
}

void TEtapaTrigger::Executar(TMigracao& AMigracao, TPaginaEtapa& APagina) const {
    const TFechaConexao fechaConexao(AMigracao.ConexaoBanco());
    GarantirServicoFirebird([&APagina](const std::string& ATexto, bool AErro) { APagina.AdicionarLog(ATexto, AErro); });
    if (TMigratorService::GetVersaoFirebird() != 5)
        throw Exception("A versão atual do Firebird é incompatível.\r\nEsta Trigger só pode ser criada na versão 5+ do Firebird");
    ExecutarNasConexoes(AMigracao, APagina);
}

void TEtapaTrigger::ExecutarNasConexoes(TMigracao& AMigracao, TPaginaEtapa& APagina) const {
    std::string falhas;
    AMigracao.FecharDefinicoes();
    AMigracao.RecarregarConexoes([&APagina, &falhas](const std::string& ALinha) {
        falhas += "\r\n" + ALinha;
        RegistrarFalha(APagina, ALinha);
    });
    if (AMigracao.Conexoes().empty()) {
        RegistrarFalha(APagina, "ERRO: Nenhuma conexão com o banco de dados encontrada.");
        throw Exception("Nenhuma conexão com o banco de dados encontrada." + falhas);
    }
    fb::Connection& conexaoBanco = AMigracao.ConexaoBanco();
    for (const std::shared_ptr<TConexao>& conexao : AMigracao.Conexoes()) {
        if (conexao->Nome() == NomeBancoAuxiliar) continue;
        try {
            conexaoBanco.Close();
            conexaoBanco.Open(conexao->Nome(), UsuarioAdministrador, SenhaAdministrador);
            conexaoBanco.ExecuteSql(ScriptTrigger);
        } catch (const std::exception& E) {
            APagina.RegistrarResultado("Erro ao executar script: " + std::string(E.what()), "");
            throw;
        }
        APagina.RegistrarResultado(conexao->Nome() + " Script de trigger executado com sucesso.",
                                   "Script de trigger executado com sucesso.");
    }
}
