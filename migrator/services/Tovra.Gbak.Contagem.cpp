#include "migrator/services/Tovra.Gbak.Contagem.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"

#include <charconv>

namespace {

constexpr std::string_view kInicioTabela = "writing data for table ";
constexpr std::string_view kFimRegistros = " records written";
constexpr std::string_view kPrefixoGbak = "gbak:";

// A whole decimal number of at least one digit.
std::optional<std::int64_t> Numero(std::string_view ATexto) {
    std::int64_t numero = 0;
    const auto [fim, erro] = std::from_chars(ATexto.data(), ATexto.data() + ATexto.size(), numero);
    if (ATexto.empty() || erro != std::errc() || fim != ATexto.data() + ATexto.size() || numero < 0) return std::nullopt;
    return numero;
}

}  // namespace

void TLeitorContagem::Acrescentar(std::string_view ATexto) {
    for (std::size_t fim = ATexto.find('\n'); fim != std::string_view::npos; fim = ATexto.find('\n')) {
        FLinha.append(ATexto.substr(0, fim));
        Ler(FLinha, FContagem);
        FLinha.clear();
        ATexto.remove_prefix(fim + 1);
    }
    FLinha.append(ATexto);
}

TContagemRegistros TLeitorContagem::Contagem() const {
    TContagemRegistros contagem = FContagem;
    Ler(FLinha, contagem);
    return contagem;
}

void TLeitorContagem::Ler(std::string_view ALinha, TContagemRegistros& AContagem) {
    const std::string inteira = Trim(ALinha);
    if (!inteira.starts_with(kPrefixoGbak)) return;
    const std::string linha = Trim(std::string_view(inteira).substr(kPrefixoGbak.size()));
    if (linha.starts_with(kInicioTabela)) {
        AContagem.push_back({linha.substr(kInicioTabela.size()), 0});
    } else if (linha.ends_with(kFimRegistros) && !AContagem.empty()) {
        if (const auto registros = Numero(linha.substr(0, linha.size() - kFimRegistros.size())))
            AContagem.back().Registros = *registros;
    }
}

std::string ArquivoContagem(const std::string& AArquivoFBK) { return AArquivoFBK + ".registros"; }

void SalvarContagem(const std::string& AArquivoFBK, const TContagemRegistros& AContagem) {
    std::string texto = "; Registros por tabela de " + TPath::GetFileName(AArquivoFBK) + ", contados pelo gbak no backup\n";
    for (const TRegistrosTabela& tabela : AContagem) texto += std::to_string(tabela.Registros) + "\t" + tabela.Tabela + "\n";
    win::WriteAllBytes(ArquivoContagem(AArquivoFBK), texto);
}

std::optional<TContagemRegistros> CarregarContagem(const std::string& AArquivoFBK) {
    const std::string arquivo = ArquivoContagem(AArquivoFBK);
    if (!win::FileExists(arquivo)) return std::nullopt;
    const std::string texto = win::ReadAllBytes(arquivo);
    TContagemRegistros contagem;
    std::size_t numeroLinha = 0;
    for (std::size_t inicio = 0; inicio < texto.size();) {
        const std::size_t quebra = std::min(texto.find('\n', inicio), texto.size());
        std::string_view linha(texto.data() + inicio, quebra - inicio);
        if (linha.ends_with('\r')) linha.remove_suffix(1);
        inicio = quebra + 1;
        ++numeroLinha;
        if (linha.empty() || linha.starts_with(';')) continue;
        const std::size_t tab = linha.find('\t');
        const auto registros = tab == std::string_view::npos ? std::nullopt : Numero(linha.substr(0, tab));
        if (!registros || tab + 1 == linha.size())
            throw Exception("Arquivo de contagem de registros inválido: " + arquivo + ", linha " +
                            std::to_string(numeroLinha) + " (esperado: registros, tabulação, tabela)");
        contagem.push_back({std::string(linha.substr(tab + 1)), *registros});
    }
    return contagem;
}
