#include "framework/ClasseUtilidades.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Module.h"

#include <array>
#include <cstdio>

namespace {

const char* const kSemVersao = "Não foi possível obter a versão do aplicativo";

// The standard entry names, by the index of the property that reads them.
constexpr std::array<const char*, 12> kNomesPadrao = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion",
    "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
    "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild",
};

std::uint16_t Alta(std::uint32_t valor) { return static_cast<std::uint16_t>(valor >> 16); }
std::uint16_t Baixa(std::uint32_t valor) { return static_cast<std::uint16_t>(valor & 0xFFFF); }

}  // namespace

TVersaoAplicativo::TVersaoAplicativo() : TVersaoAplicativo(win::GetModuleFileName(), false) {}

TVersaoAplicativo::TVersaoAplicativo(bool ADispararExcecaoSeVazio)
    : TVersaoAplicativo(win::GetModuleFileName(), ADispararExcecaoSeVazio) {}

TVersaoAplicativo::TVersaoAplicativo(const std::string& ANomeArquivo, bool ADispararExcecaoSeVazio)
    : FNomeArquivo(ANomeArquivo) {
    LerVersao();
    if (ADispararExcecaoSeVazio) VerificarInformacao();
}

void TVersaoAplicativo::LerVersao() {
    std::uint32_t handle = 0;
    const std::uint32_t tamanho = win::GetFileVersionInfoSize(FNomeArquivo, handle);
    if (tamanho == 0) return;
    FBuffer.assign(tamanho, 0);
    win::GetFileVersionInfo(FNomeArquivo, handle, tamanho, FBuffer.data());  // result not examined

    const void* valor = nullptr;
    std::uint32_t comprimento = 0;
    if (win::VerQueryValue(FBuffer.data(), "", valor, comprimento) && comprimento == sizeof(win::VS_FIXEDFILEINFO)) {
        FVSFixedFileInfo = static_cast<const win::VS_FIXEDFILEINFO*>(valor);
    }
    if (win::VerQueryValue(FBuffer.data(), "\\VarFileInfo\\Translation", valor, comprimento) && comprimento > 0) {
        FTransRec = static_cast<const TTransRec*>(valor);
        FTransRecCount = static_cast<std::int32_t>(comprimento / sizeof(TTransRec));
    }
}

void TVersaoAplicativo::VerificarInformacao() const {
    if (FBuffer.empty()) throw Exception(kSemVersao);
}

const win::VS_FIXEDFILEINFO& TVersaoAplicativo::InfoFixa() const {
    VerificarInformacao();
    // A root without the 52-byte record has no numbers to give: the same failure.
    if (FVSFixedFileInfo == nullptr) throw Exception(kSemVersao);
    return *FVSFixedFileInfo;
}

std::uint16_t TVersaoAplicativo::MajorVersion() const { return Alta(InfoFixa().dwProductVersionMS); }
std::uint16_t TVersaoAplicativo::MinorVersion() const { return Baixa(InfoFixa().dwProductVersionMS); }
std::uint16_t TVersaoAplicativo::ReleaseVersion() const { return Alta(InfoFixa().dwProductVersionLS); }
std::uint16_t TVersaoAplicativo::DebugVersion() const { return Baixa(InfoFixa().dwProductVersionLS); }

std::string TVersaoAplicativo::VersaoEmTexto() const {
    const win::VS_FIXEDFILEINFO& info = InfoFixa();
    return std::to_string(Alta(info.dwFileVersionMS)) + "." + std::to_string(Baixa(info.dwFileVersionMS)) + "." +
           std::to_string(Alta(info.dwFileVersionLS)) + "." + std::to_string(Baixa(info.dwFileVersionLS));
}

void TVersaoAplicativo::VerificarIndice(std::int32_t Indice) const {
    if (Indice < 0 || Indice >= FTransRecCount) throw EListError(Indice);
}

void TVersaoAplicativo::SelecionarLinguagem(std::int32_t Indice) {
    VerificarIndice(Indice);
    FIndexTransRec = Indice;
}

std::string TVersaoAplicativo::GetLinguagem(std::int32_t Index) const {
    VerificarIndice(Index);
    const TTransRec& traducao = FTransRec[Index];
    char chave[9];
    std::snprintf(chave, sizeof chave, "%4.4x%4.4x", unsigned{traducao.wLanguage}, unsigned{traducao.wCodePage});
    return chave;
}

std::string TVersaoAplicativo::GetValorTexto(const std::string& Linguagem, const std::string& Nome) const {
    VerificarInformacao();
    const void* valor = nullptr;
    std::uint32_t comprimento = 0;
    if (!win::VerQueryValue(FBuffer.data(), "\\StringFileInfo\\" + Linguagem + "\\" + Nome, valor, comprimento) ||
        comprimento == 0) {
        return "";
    }
    return win::VersionTextToUtf8(valor, comprimento);
}

std::string TVersaoAplicativo::ValorPadrao(std::size_t AIndice) const {
    return GetValorTexto(GetLinguagem(FIndexTransRec), kNomesPadrao[AIndice]);
}

std::string TVersaoAplicativo::Execute() {
    const TVersaoAplicativo versao;
    return versao.VersaoEmTexto();
}
