/*
 * Checks a restored database by counting again, through the server, the rows of each table that
 * the backup counted, and reads a database's shutdown mode. VerificarRegistros runs Contar on a
 * worker thread and processes window messages every 20 ms until the count is ready. It then
 * compares the counts, in AContagem's order, and totals the tables and rows. Contar makes one
 * attachment, lists the user tables (not views or system tables) once and counts only the tables
 * that exist.
 */
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"

#include "migrator/services/Tovra.Constantes.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Messages.h"

#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// How long each wait lasts before pending window messages are processed again.
constexpr std::chrono::milliseconds kPausa{20};

// The table's name as a quoted identifier, which keeps its case and blanks.
std::string Identificador(const std::string& ATabela) {
    std::string texto = "\"";
    // Embedded quotes are doubled so the quoted name stays whole, e.g. A"B becomes "A""B".
    for (const char c : ATabela) texto += c == '"' ? std::string("\"\"") : std::string(1, c);
    return texto + "\"";
}

// The count found for each table of AContagem, in its order; none for a table the database does
// not have.
std::vector<std::optional<std::string>> Contar(const TEnderecoBanco& ABanco, const TContagemRegistros& AContagem) {
    fb::Connection conexao;
    conexao.OpenDatabase(ABanco.Servidor, ABanco.Porta, ABanco.Caminho, UsuarioAdministrador, SenhaAdministrador);
    const std::vector<std::string> nomes = conexao.SelectColumn(
        "select rdb$relation_name from rdb$relations where rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0");
    const std::set<std::string> tabelas(nomes.begin(), nomes.end());
    std::vector<std::optional<std::string>> encontrados;
    for (const TRegistrosTabela& tabela : AContagem) {
        if (!tabelas.contains(tabela.Tabela)) {
            // An empty entry marks a missing table and keeps exactly one entry per table of
            // AContagem, so indexes match later.
            encontrados.emplace_back();
            continue;
        }
        const std::vector<std::string> valores = conexao.SelectColumn("select count(*) from " + Identificador(tabela.Tabela));
        // "?" never equals a number's text, so a count returning no row fails as a differing
        // count.
        encontrados.emplace_back(valores.empty() ? std::string("?") : valores.front());
    }
    return encontrados;
}

}  // namespace

TResultadoVerificacao VerificarRegistros(const TEnderecoBanco& ABanco, const TContagemRegistros& AContagem) {
    std::future<std::vector<std::optional<std::string>>> contagem =
        std::async(std::launch::async, [&ABanco, &AContagem] { return Contar(ABanco, AContagem); });
    while (contagem.wait_for(kPausa) != std::future_status::ready) win::ProcessMessages();
    const std::vector<std::optional<std::string>> encontrados = contagem.get();

    TResultadoVerificacao resultado;
    for (std::size_t i = 0; i < AContagem.size(); ++i) {
        const TRegistrosTabela& tabela = AContagem[i];
        if (!encontrados[i])
            throw Exception(Format("Verificação do restore falhou: a tabela %s não existe no banco restaurado "
                                   "(%d registros no backup).",
                                   tabela.Tabela, tabela.Registros));
        // Compared as text, e.g. the server's "1200" against std::to_string(1200).
        if (*encontrados[i] != std::to_string(tabela.Registros))
            throw Exception(Format("Verificação do restore falhou: a tabela %s tem %s registros no banco restaurado e %d "
                                   "no backup.",
                                   tabela.Tabela, *encontrados[i], tabela.Registros));
        ++resultado.Tabelas;
        resultado.Registros += tabela.Registros;
    }
    return resultado;
}

int ModoDesligamento(const TEnderecoBanco& ABanco) {
    constexpr int Completo = 3;
    fb::Connection conexao;
    try {
        conexao.OpenDatabase(ABanco.Servidor, ABanco.Porta, ABanco.Caminho, UsuarioAdministrador, SenhaAdministrador);
    } catch (const fb::EFirebirdError& E) {
        // A shut-down database refuses the attachment, so this error is answered as full shutdown
        // without a query.
        if (E.ErrorCode() == fb::kErrorShutdown) return Completo;
        throw;
    }
    return std::stoi(conexao.SelectColumn("select mon$shutdown_mode from mon$database").front());
}
