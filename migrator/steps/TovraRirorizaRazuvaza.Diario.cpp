/*
 * Reads and writes the migration journal through the shared TIniFile. Each step's key holds
 * "Iniciada" or "Concluida", a space and the instant, and each "Restaurado_" key holds a backup
 * file. Marco and Instante parse one value, and Iniciar and Concluir write one through Marcar.
 * NovaMigracao and NovoRestore blank keys in a single profile write, since blanked keys stay in
 * the file. Interrupcao walks Passos in order to find where a stopped migration resumes.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"

#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Profile.h"

#include <array>

namespace {

const char* const Secao = "Migracao";
const std::string PrefixoRestaurado = "Restaurado_";
const char* const TextoIniciada = "Iniciada";
const char* const TextoConcluida = "Concluida";

// This is the journal's order: Interrupcao's indices into this array decide the resume step.
constexpr std::array Passos = {TPasso::Backup, TPasso::DesinstalarFirebird3, TPasso::InstalarFirebird5, TPasso::Restore,
                               TPasso::Trigger};

const char* Chave(TPasso APasso) {
    switch (APasso) {
        case TPasso::Backup: return "Backup";
        case TPasso::DesinstalarFirebird3: return "DesinstalarFirebird3";
        case TPasso::InstalarFirebird5: return "InstalarFirebird5";
        case TPasso::Restore: return "Restore";
        case TPasso::Trigger: return "Trigger";
    }
    return "";
}

}  // namespace

const TEtapaEnum* EtapaDoPasso(TPasso APasso) {
    switch (APasso) {
        case TPasso::Backup: return TEtapaEnum::Backup;
        case TPasso::DesinstalarFirebird3: return TEtapaEnum::DesinstalarFirebird3;
        case TPasso::InstalarFirebird5: return TEtapaEnum::InstalarFirebird5;
        case TPasso::Restore:
        case TPasso::Trigger: return TEtapaEnum::Restore;
    }
    return TEtapaEnum::Restore;
}

// Trigger shares the restore page, so its caption would read "Restore"; it is named apart.
std::string NomeDoPasso(TPasso APasso) { return APasso == TPasso::Trigger ? "Trigger" : EtapaDoPasso(APasso)->Descricao(); }

TMarco TDiarioMigracao::Marco(TPasso APasso) const {
    const std::string valor = FArquivo.ReadString(Secao, Chave(APasso), "");
    // Only the prefix counts: an empty or unknown value is Nenhum.
    if (valor.starts_with(TextoConcluida)) return TMarco::Concluida;
    if (valor.starts_with(TextoIniciada)) return TMarco::Iniciada;
    return TMarco::Nenhum;
}

std::string TDiarioMigracao::Instante(TPasso APasso) const {
    const std::string valor = FArquivo.ReadString(Secao, Chave(APasso), "");
    // The instant is the text after the first space; a value without a space gives an empty
    // string.
    const std::size_t espaco = valor.find(' ');
    return espaco == std::string::npos ? "" : valor.substr(espaco + 1);
}

void TDiarioMigracao::Marcar(TPasso APasso, const char* AMarco, TDateTime AInstante) {
    FArquivo.WriteString(Secao, Chave(APasso), std::string(AMarco) + " " + DateTimeToStr(AInstante));
}

void TDiarioMigracao::Iniciar(TPasso APasso, TDateTime AInstante) { Marcar(APasso, TextoIniciada, AInstante); }

void TDiarioMigracao::Concluir(TPasso APasso, TDateTime AInstante) { Marcar(APasso, TextoConcluida, AInstante); }

std::vector<std::string> TDiarioMigracao::ChavesRestaurados() const {
    std::vector<std::string> chaves = FArquivo.ReadSection(Secao);
    std::erase_if(chaves, [this](const std::string& AChave) {
        // Blanked keys stay in the file, so only non-empty "Restaurado_" keys count.
        return !AChave.starts_with(PrefixoRestaurado) || FArquivo.ReadString(Secao, AChave, "").empty();
    });
    return chaves;
}

void TDiarioMigracao::NovaMigracao() {
    win::ProfileValues vazios;
    for (const TPasso passo : Passos) vazios.emplace_back(Chave(passo), "");
    for (const std::string& chave : ChavesRestaurados()) vazios.emplace_back(chave, "");
    win::WritePrivateProfileStrings(Secao, vazios, FArquivo.FileName());
}

void TDiarioMigracao::NovoRestore() {
    // Backup and the Firebird steps keep their marks; only the restore's part is cleared.
    win::ProfileValues vazios = {{Chave(TPasso::Restore), ""}, {Chave(TPasso::Trigger), ""}};
    for (const std::string& chave : ChavesRestaurados()) vazios.emplace_back(chave, "");
    win::WritePrivateProfileStrings(Secao, vazios, FArquivo.FileName());
}

void TDiarioMigracao::RegistrarRestaurado(const std::string& ANome, const std::string& AArquivoFBK) {
    FArquivo.WriteString(Secao, PrefixoRestaurado + ANome, AArquivoFBK);
}

std::string TDiarioMigracao::Restaurado(const std::string& ANome) const {
    return FArquivo.ReadString(Secao, PrefixoRestaurado + ANome, "");
}

bool TDiarioMigracao::Encerrada() const { return !Interrupcao().has_value(); }

std::optional<TMigracaoInterrompida> TDiarioMigracao::Interrupcao() const {
    // A done trigger ends the migration whatever the other marks say; this also keeps retomar
    // below Passos.size() further down.
    if (Marco(TPasso::Trigger) == TMarco::Concluida) return std::nullopt;
    std::array<TMarco, Passos.size()> marcos{};
    std::optional<std::size_t> ultimoConcluido;
    TMigracaoInterrompida interrupcao{TPasso::Backup, {}, {}};
    for (std::size_t i = 0; i < Passos.size(); ++i) {
        marcos[i] = Marco(Passos[i]);
        if (marcos[i] == TMarco::Concluida) ultimoConcluido = i;
        if (marcos[i] == TMarco::Iniciada) interrupcao.Interrompidos.push_back(Passos[i]);
    }
    // No mark at all means nothing was recorded, so there is nothing to resume.
    if (!ultimoConcluido && interrupcao.Interrompidos.empty()) return std::nullopt;
    // Example: Backup, DesinstalarFirebird3 and InstalarFirebird5 are Concluida and Restore is
    // Iniciada. Then ultimoConcluido is 2, Retomar is Restore, Concluidos holds the first three,
    // and Interrompidos holds {Restore}.
    const std::size_t retomar = ultimoConcluido ? *ultimoConcluido + 1 : 0;
    interrupcao.Retomar = Passos[retomar];
    for (std::size_t i = 0; i < retomar; ++i)
        if (marcos[i] == TMarco::Concluida) interrupcao.Concluidos.push_back(Passos[i]);
    return interrupcao;
}
