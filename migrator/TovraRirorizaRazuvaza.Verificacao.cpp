#include "migrator/TovraRirorizaRazuvaza.Verificacao.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The table's name as a quoted identifier, which keeps its case and blanks.
std::string Identificador(const std::string& ATabela) {
    std::string texto = "\"";
    for (const char c : ATabela) texto += c == '"' ? std::string("\"\"") : std::string(1, c);
    return texto + "\"";
}

}  // namespace

TResultadoVerificacao VerificarRegistros(fb::Connection& AConexao, const TContagemRegistros& AContagem) {
    const std::vector<std::string> nomes = AConexao.SelectColumn(
        "select rdb$relation_name from rdb$relations where rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0");
    const std::set<std::string> tabelas(nomes.begin(), nomes.end());
    TResultadoVerificacao resultado;
    for (const TRegistrosTabela& tabela : AContagem) {
        if (!tabelas.contains(tabela.Tabela))
            throw Exception(Format("Verificação do restore falhou: a tabela %s não existe no banco restaurado "
                                   "(%d registros no backup).",
                                   tabela.Tabela, tabela.Registros));
        const std::vector<std::string> contagem = AConexao.SelectColumn("select count(*) from " + Identificador(tabela.Tabela));
        const std::string esperado = std::to_string(tabela.Registros);
        if (contagem.size() != 1 || contagem[0] != esperado)
            throw Exception(Format("Verificação do restore falhou: a tabela %s tem %s registros no banco restaurado e %d "
                                   "no backup.",
                                   tabela.Tabela, contagem.empty() ? std::string("?") : contagem[0], tabela.Registros));
        ++resultado.Tabelas;
        resultado.Registros += tabela.Registros;
    }
    return resultado;
}
