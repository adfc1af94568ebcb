/*
 * Turns the Firebird connection definitions into the list of databases to migrate. Each definition
 * that passes the point-of-sale filter may first be moved onto PortaFirebird. It is then tested by
 * opening the shared connection with the administrator credentials, and only after that test
 * succeeds is it added with its Server, Port and Database parameters. A definition named TOVRA, in
 * any case, also adds the auxiliary database that sits in the same folder.
 */
#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"

#include "migrator/services/Tovra.Constantes.h"

#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <exception>

namespace {

const char* const NomeTovra = "TOVRA";
const char* const ArquivoAuxiliar = "TovraAuxiliar.fdb";

// Case is ignored by comparing the upper-cased texts.
bool MesmoTexto(const std::string& A, const std::string& B) { return UpperCase(A) == UpperCase(B); }

std::string Parametro(const fb::ConnectionDefs& ADefinicoes, const std::string& ANome, const char* AChave) {
    // A parameter that the definition lacks reads as an empty text.
    return ADefinicoes.Param(ANome, AChave).value_or("");
}

}  // namespace

bool DefinicaoNoFiltro(const std::string& ANome, bool APDV) { return MesmoTexto(ANome, "PDV") == APDV; }

std::string CaminhoAuxiliar(const std::string& ACaminhoTovra) {
    return TPath::Combine(TPath::GetDirectoryName(ACaminhoTovra), ArquivoAuxiliar);
}

std::vector<std::string> ParametrosComPorta3050(std::vector<std::string> AParametros) {
    const std::string porta = std::string("Port=") + PortaFirebird;
    for (std::string& linha : AParametros) {
        const std::size_t igual = linha.find('=');
        // Only the first line whose key, trimmed and in any case, is Port gets replaced: " port =
        // 3051" becomes "Port=" plus PortaFirebird, and the other lines are kept as they are.
        if (igual != std::string::npos && MesmoTexto(Trim(linha.substr(0, igual)), "Port")) {
            linha = porta;
            return AParametros;
        }
    }
    AParametros.push_back(porta);
    return AParametros;
}

TListaConexoes CarregarConexoes(fb::ConnectionDefs& ADefinicoes, fb::Connection& AConexao, const TOpcoesCarga& AOpcoes,
                                const TRegistrarLinha& AFalha) {
    TListaConexoes lista;
    std::vector<std::string> nomes;
    try {
        if (!ADefinicoes.Active()) ADefinicoes.Open();  // a file that failed to load may have been mended
        nomes = ADefinicoes.DefinitionNames(fb::kFirebirdDriverId);
    } catch (const std::exception& E) {
        AFalha(std::string("Falha ao carregar as definições de conexão: ") + E.what());
        return lista;
    }
    for (const std::string& nome : nomes) {
        if (!DefinicaoNoFiltro(nome, AOpcoes.ApenasPDV)) continue;
        // Closing first makes each test start from a closed connection, whatever the previous
        // iteration left behind.
        AConexao.Close();
        try {
            // The new parameters are stored in the definition before the test, so they stay even
            // when the test then fails.
            if (AOpcoes.ForcarPorta3050) ADefinicoes.SetParams(nome, ParametrosComPorta3050(ADefinicoes.Params(nome)));
            AConexao.Open(nome, UsuarioAdministrador, SenhaAdministrador);
            AConexao.Close();
            auto conexao = std::make_shared<TConexao>(nome, Parametro(ADefinicoes, nome, "Server"),
                                                      Parametro(ADefinicoes, nome, "Port"),
                                                      Parametro(ADefinicoes, nome, "Database"));
            lista.push_back(conexao);
            // The auxiliary entry is added only after TOVRA's own test succeeds and reuses its
            // host and port; its file is not tested itself.
            if (!AOpcoes.ApenasPDV && MesmoTexto(nome, NomeTovra)) {
                lista.push_back(std::make_shared<TConexao>(NomeBancoAuxiliar, conexao->Host(), conexao->Porta(),
                                                           CaminhoAuxiliar(conexao->Caminho())));
            }
        } catch (const std::exception& E) {
            AFalha("Falha ao testar conexão \"" + nome + "\": " + E.what());
        }
    }
    AConexao.Close();
    return lista;
}
