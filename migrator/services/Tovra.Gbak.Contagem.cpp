/*
 * Turns gbak's verbose backup output into a row count per table and keeps it, with a
 * size-and-SHA-256 proof, in a text file beside the backup. TLeitorContagem holds pieces until a
 * line break, then Ler adds a table for each "writing data for table" line and sets the last
 * table's count from each "records written" line. SalvarContagem writes the file once a backup
 * completes. LerArquivo reads it back, skipping blank and ";" lines and raising on any other bad
 * line. CarregarContagem needs only the file; CarregarContagemProvada also needs the proof and
 * checks the backup's current size and hash against it.
 */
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
constexpr std::string_view kProva = "arquivo\t";

// A whole decimal number of at least one digit, not negative.
template <typename T = std::int64_t>
std::optional<T> Numero(std::string_view ATexto) {
    T numero = 0;
    const auto [fim, erro] = std::from_chars(ATexto.data(), ATexto.data() + ATexto.size(), numero);
    // Trailing characters fail ("12x"), and "+5" fails in from_chars; "-5" parses for signed types
    // but is then refused by the sign test, while unsigned types fail on it in from_chars.
    if (ATexto.empty() || erro != std::errc() || fim != ATexto.data() + ATexto.size() || numero < 0) return std::nullopt;
    return numero;
}

}  // namespace

void TLeitorContagem::Acrescentar(std::string_view ATexto) {
    // Each complete line is first joined to the partial line kept from earlier pieces, so the
    // pieces "gbak:wri" and "ting data for table X\n" give one line; the text after the last break
    // waits in FLinha.
    for (std::size_t fim = ATexto.find('\n'); fim != std::string_view::npos; fim = ATexto.find('\n')) {
        FLinha.append(ATexto.substr(0, fim));
        Ler(FLinha, FContagem);
        FLinha.clear();
        ATexto.remove_prefix(fim + 1);
    }
    FLinha.append(ATexto);
}

// Parses the pending unbroken line into a copy, so that line is not added to FContagem twice when
// a later Acrescentar completes it.
TContagemRegistros TLeitorContagem::Contagem() const {
    TContagemRegistros contagem = FContagem;
    Ler(FLinha, contagem);
    return contagem;
}

void TLeitorContagem::Ler(std::string_view ALinha, TContagemRegistros& AContagem) {
    const std::string inteira = Trim(ALinha);
    // Text after "gbak:" is trimmed again, so "gbak: writing data for table T" still yields the
    // table "T".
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

namespace {

// The backup file's size and SHA-256, as the proof line records them.
struct TProva {
    std::uintmax_t Bytes = 0;
    std::string Sha256;
};

struct TArquivoContagem {
    TContagemRegistros Contagem;
    std::optional<TProva> Prova;
};

std::optional<TProva> LerProva(std::string_view ALinha) {
    const std::size_t tab = ALinha.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    const std::optional<std::uintmax_t> bytes = Numero<std::uintmax_t>(ALinha.substr(0, tab));
    const std::string_view sha256 = ALinha.substr(tab + 1);
    if (!bytes || sha256.size() != 64 || sha256.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return std::nullopt;
    return TProva{*bytes, std::string(sha256)};
}

std::optional<TArquivoContagem> LerArquivo(const std::string& AArquivoFBK) {
    const std::string arquivo = ArquivoContagem(AArquivoFBK);
    if (!win::FileExists(arquivo)) return std::nullopt;
    const std::string texto = win::ReadAllBytes(arquivo);
    TArquivoContagem lido;
    std::size_t numeroLinha = 0;
    for (std::size_t inicio = 0; inicio < texto.size();) {
        // The last line may lack a break: find returns npos, which is clamped to the text's size.
        const std::size_t quebra = std::min(texto.find('\n', inicio), texto.size());
        std::string_view linha(texto.data() + inicio, quebra - inicio);
        if (linha.ends_with('\r')) linha.remove_suffix(1);
        inicio = quebra + 1;
        ++numeroLinha;
        // Skipped lines are still counted, so an error names the file's real line number.
        if (linha.empty() || linha.starts_with(';')) continue;
        const auto invalido = [&](const char* AEsperado) {
            return Exception("Arquivo de contagem de registros inválido: " + arquivo + ", linha " + std::to_string(numeroLinha) +
                             " (esperado: " + AEsperado + ")");
        };
        if (linha.starts_with(kProva)) {
            // A later proof line replaces an earlier one.
            lido.Prova = LerProva(linha.substr(kProva.size()));
            if (!lido.Prova) throw invalido("arquivo, tabulação, bytes, tabulação, SHA-256");
            continue;
        }
        const std::size_t tab = linha.find('\t');
        const auto registros = tab == std::string_view::npos ? std::nullopt : Numero(linha.substr(0, tab));
        // Only the first tab splits the line, so a table name may contain blanks ("Mixed Case");
        // an empty name is refused, while a count of 0 is accepted.
        if (!registros || tab + 1 == linha.size()) throw invalido("registros, tabulação, tabela");
        lido.Contagem.push_back({std::string(linha.substr(tab + 1)), *registros});
    }
    return lido;
}

}  // namespace

void SalvarContagem(const std::string& AArquivoFBK, const TContagemRegistros& AContagem, const std::string& ASha256) {
    std::string texto = "; Registros por tabela de " + TPath::GetFileName(AArquivoFBK) + ", contados pelo gbak no backup\n";
    // The size is read when the file is written, so the backup must already be complete; the hash
    // comes from the caller.
    texto += std::string(kProva) + std::to_string(win::FileSize(AArquivoFBK)) + "\t" + ASha256 + "\n";
    for (const TRegistrosTabela& tabela : AContagem) texto += std::to_string(tabela.Registros) + "\t" + tabela.Tabela + "\n";
    win::WriteAllBytes(ArquivoContagem(AArquivoFBK), texto);
}

std::optional<TContagemRegistros> CarregarContagem(const std::string& AArquivoFBK) {
    std::optional<TArquivoContagem> lido = LerArquivo(AArquivoFBK);
    if (!lido) return std::nullopt;
    return std::move(lido->Contagem);
}

TContagemRegistros CarregarContagemProvada(const std::string& AArquivoFBK) {
    const std::string refaca = "\r\nFaça o backup novamente.";
    std::optional<TArquivoContagem> lido = LerArquivo(AArquivoFBK);
    if (!lido)
        throw Exception("O backup " + AArquivoFBK + " não tem o arquivo de contagem de registros " +
                        ArquivoContagem(AArquivoFBK) + ": sem ele o backup não pode ser verificado." + refaca);
    if (!lido->Prova)
        throw Exception("O arquivo de contagem " + ArquivoContagem(AArquivoFBK) +
                        " não registra o tamanho e o SHA-256 do backup: o backup não pode ser verificado." + refaca);
    const std::uintmax_t bytes = win::FileSize(AArquivoFBK);
    // The hash is computed only when the sizes match; otherwise the empty hash makes the
    // comparison below fail, and the message leaves the hash out.
    const std::string sha256 = bytes == lido->Prova->Bytes ? win::FileSha256(AArquivoFBK) : "";
    if (bytes != lido->Prova->Bytes || sha256 != lido->Prova->Sha256)
        throw Exception("O backup " + AArquivoFBK + " foi alterado depois de feito: tem " + std::to_string(bytes) +
                        " bytes" + (sha256.empty() ? "" : " e SHA-256 " + sha256) + ", e foram registrados " +
                        std::to_string(lido->Prova->Bytes) + " bytes e SHA-256 " + lido->Prova->Sha256 + "." + refaca);
    return std::move(lido->Contagem);
}
