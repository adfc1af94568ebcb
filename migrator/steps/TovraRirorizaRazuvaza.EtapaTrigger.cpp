/*
 * Runs the compatibility trigger. A guard closes the run's connection on every exit, then the
 * Firebird service is made sure of and the version is checked. The store is then reread and the
 * statement executed on each database through the single connection. The journal's trigger mark is
 * written only when every database of the list loaded.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaTrigger.h"

#include "migrator/services/Tovra.Constantes.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.ServicoFirebird.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <exception>

namespace {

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

void TEtapaTrigger::Executar(TMigracao& AMigracao, TPaginaEtapa& APagina) const {
    // Built first, so its destructor runs after any later exit, including the throws of the
    // service check, the version check and the loop.
    const TFechaConexao fechaConexao(AMigracao.ConexaoBanco());
    GarantirServicoFirebird(FServico, [&APagina](const std::string& ATexto, bool AErro) { APagina.AdicionarLog(ATexto, AErro); });
    if (TMigratorService::GetVersaoFirebird() != 5)
        throw Exception("A versão atual do Firebird é incompatível.\r\nEsta Trigger só pode ser criada na versão 5+ do Firebird");
    // A database that failed to load makes ExecutarNasConexoes return false: the others still get
    // the trigger, but the journal is not marked done.
    if (ExecutarNasConexoes(AMigracao, APagina)) TDiarioMigracao(FArquivoIni).Concluir(TPasso::Trigger, Now());
}

bool TEtapaTrigger::ExecutarNasConexoes(TMigracao& AMigracao, TPaginaEtapa& APagina) const {
    std::string falhas;
    // Closing the store makes the reload read the file as it is now, not what an earlier load left
    // in memory.
    AMigracao.FecharDefinicoes();
    // Each failed database is kept for the exception text and the return value, and is reported at
    // once; RegistrarFalha also ends the busy state with the error flag.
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
        // The auxiliary database gets neither the trigger nor a result line.
        if (conexao->Nome() == NomeBancoAuxiliar) continue;
        try {
            // The one connection is reused, so it is closed before it opens the next database.
            conexaoBanco.Close();
            conexaoBanco.Open(conexao->Nome(), UsuarioAdministrador, SenhaAdministrador);
            conexaoBanco.ExecuteSql(ScriptTrigger);
        } catch (const std::exception& E) {
            APagina.RegistrarResultado("Erro ao executar script: " + std::string(E.what()), "");
            // Rethrown after its line, so the databases after it are not touched.
            throw;
        }
        APagina.RegistrarResultado(conexao->Nome() + " Script de trigger executado com sucesso.",
                                   "Script de trigger executado com sucesso.");
    }
    return falhas.empty();
}
