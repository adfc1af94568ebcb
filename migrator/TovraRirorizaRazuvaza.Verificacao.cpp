#include "migrator/TovraRirorizaRazuvaza.Verificacao.h"

#include "migrator/Tovra.Constantes.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kPausa{20};

// The table's name as a quoted identifier, which keeps its case and blanks.
std::string Identificador(const std::string& ATabela) {
    std::string texto = "\"";
    for (const char c : ATabela) texto += c == '"' ? std::string("\"\"") : std::string(1, c);
    return texto + "\"";
}

void Anexar(fb::Connection& AConexao, const TBancoRestaurado& ABanco) {
    AConexao.OpenDatabase(ABanco.Servidor, ABanco.Porta, ABanco.Caminho, UsuarioAdministrador, SenhaAdministrador);
}

// The counts found, one per table of the backup's list (none: the table does not exist), shared
// by the workers: each, with an attachment of its own, takes the next table not yet taken.
class TContagemParalela {
public:
    TContagemParalela(const TContagemRegistros& AContagem, std::set<std::string> ATabelas)
        : FContagem(AContagem), FTabelas(std::move(ATabelas)), FEncontrados(AContagem.size()) {}

    void Trabalhar(fb::Connection& conexao) {
        for (std::size_t i = FProxima++; i < FContagem.size(); i = FProxima++) {
            const std::string& tabela = FContagem[i].Tabela;
            if (!FTabelas.contains(tabela)) continue;
            const std::vector<std::string> valores = conexao.SelectColumn("select count(*) from " + Identificador(tabela));
            FEncontrados[i] = valores.empty() ? std::string("?") : valores.front();
        }
    }
    // Stops the others after a failure: they take no further table.
    void Parar() { FProxima = FContagem.size(); }

    const std::optional<std::string>& Encontrado(std::size_t AIndice) const { return FEncontrados[AIndice]; }

private:
    const TContagemRegistros& FContagem;
    const std::set<std::string> FTabelas;
    std::vector<std::optional<std::string>> FEncontrados;  // each written by one worker only
    std::atomic<std::size_t> FProxima{0};
};

}  // namespace

unsigned AnexosDaVerificacao() { return std::clamp(std::thread::hardware_concurrency(), 1u, 4u); }

TResultadoVerificacao VerificarRegistros(const TBancoRestaurado& ABanco, const TContagemRegistros& AContagem,
                                         unsigned AAnexos) {
    // Attached one after the other: attachments made at the same moment were observed to wait
    // a second each on the server.
    std::vector<fb::Connection> conexoes(std::clamp<std::size_t>(AAnexos, 1, std::max<std::size_t>(AContagem.size(), 1)));
    for (fb::Connection& conexao : conexoes) Anexar(conexao, ABanco);
    const std::vector<std::string> nomes = conexoes.front().SelectColumn(
        "select rdb$relation_name from rdb$relations where rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0");
    TContagemParalela contagem(AContagem, std::set<std::string>(nomes.begin(), nomes.end()));
    std::vector<std::future<void>> trabalhos;
    for (fb::Connection& conexao : conexoes)
        trabalhos.push_back(std::async(std::launch::async, [&contagem, &conexao] {
            try {
                contagem.Trabalhar(conexao);
            } catch (...) {
                contagem.Parar();
                throw;
            }
        }));
    for (std::future<void>& trabalho : trabalhos)
        while (trabalho.wait_for(kPausa) != std::future_status::ready) win::ProcessMessages();
    for (std::future<void>& trabalho : trabalhos) trabalho.get();  // the first failure, raised here

    TResultadoVerificacao resultado;
    for (std::size_t i = 0; i < AContagem.size(); ++i) {
        const TRegistrosTabela& tabela = AContagem[i];
        const std::optional<std::string>& encontrado = contagem.Encontrado(i);
        if (!encontrado)
            throw Exception(Format("Verificação do restore falhou: a tabela %s não existe no banco restaurado "
                                   "(%d registros no backup).",
                                   tabela.Tabela, tabela.Registros));
        if (*encontrado != std::to_string(tabela.Registros))
            throw Exception(Format("Verificação do restore falhou: a tabela %s tem %s registros no banco restaurado e %d "
                                   "no backup.",
                                   tabela.Tabela, *encontrado, tabela.Registros));
        ++resultado.Tabelas;
        resultado.Registros += tabela.Registros;
    }
    return resultado;
}
