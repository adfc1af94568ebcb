/*
 * Works on Windows paths as text, by finding offsets: the last separator or drive colon, where the
 * file name starts, and the last dot after that, where the extension starts. Each TPath function
 * slices the path at those offsets. Combine first checks both parts with HasValidPathChars, then
 * joins them through IncludeTrailingPathDelimiter.
 */
#include "platform/rtl/Rtl.IOUtils.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <algorithm>
#include <string_view>

namespace {

// These are rejected along with every byte below 32.
constexpr std::string_view kCaracteresInvalidos = "\"<>|*?";

bool EhSeparador(char AChar) { return AChar == '\\' || AChar == '/'; }

// Where the file name begins: after the last separator or drive colon.
std::size_t InicioNome(const std::string& APath) {
    // The colon is in the set, so "C:b.fdb" gives a name that starts at 2.
    const std::size_t fim = APath.find_last_of("\\/:");
    return fim == std::string::npos ? 0 : fim + 1;
}

// Where the extension begins (its "."), or the end of the path when there is none.
std::size_t InicioExtensao(const std::string& APath) {
    const std::size_t ponto = APath.find_last_of('.');
    // A dot before the name start belongs to a folder. For "C:\a.b\c" the dot is at 4 and the name
    // starts at 7, so the path's length is returned and there is no extension.
    return ponto == std::string::npos || ponto < InicioNome(APath) ? APath.size() : ponto;
}

// A drive-relative "C:name" counts as rooted too, so Combine returns it without APath1.
bool EhRaiz(const std::string& APath) {
    if (!APath.empty() && EhSeparador(APath.front())) return true;
    return APath.size() >= 2 && APath[1] == ':';
}

}  // namespace

bool TPath::HasValidPathChars(const std::string& APath) {
    return std::none_of(APath.begin(), APath.end(), [](char AChar) {
        return static_cast<unsigned char>(AChar) < 32 || kCaracteresInvalidos.find(AChar) != std::string_view::npos;
    });
}

std::string TPath::Combine(const std::string& APath1, const std::string& APath2) {
    if (!HasValidPathChars(APath1) || !HasValidPathChars(APath2))
        throw EArgumentException("Invalid characters in path");
    // A rooted second part replaces the first one entirely.
    if (APath1.empty() || EhRaiz(APath2)) return APath2;
    if (APath2.empty()) return APath1;
    return IncludeTrailingPathDelimiter(APath1) + APath2;
}

std::string TPath::IncludeTrailingPathDelimiter(const std::string& APath) {
    if (APath.empty() || EhSeparador(APath.back()) || APath.back() == ':') return APath;
    return APath + "\\";
}

std::string TPath::GetDirectoryName(const std::string& APath) {
    const std::size_t nome = InicioNome(APath);
    if (nome == 0) return "";
    // The separator that ends a root stays: "\\", "C:\\" or "C:".
    const std::size_t raiz = APath.size() >= 2 && APath[1] == ':' ? 2 : 0;
    // Traces: "C:\b.fdb" has nome 3 and raiz 2, and APath[2] is a separator, so "C:\" is kept.
    // "\b" gives "\". "C:b" ends at its colon and gives "C:". "C:\a\b.fdb" drops the separator and
    // gives "C:\a".
    const bool separadorDaRaiz = nome - 1 == raiz && EhSeparador(APath[raiz]);
    if (nome - 1 < raiz || separadorDaRaiz || APath[nome - 1] == ':') return APath.substr(0, nome);
    return APath.substr(0, nome - 1);
}

std::string TPath::GetFileName(const std::string& APath) { return APath.substr(InicioNome(APath)); }

std::string TPath::GetFileNameWithoutExtension(const std::string& APath) {
    const std::size_t nome = InicioNome(APath);
    // InicioExtensao never returns less than the name start, so the length cannot wrap.
    return APath.substr(nome, InicioExtensao(APath) - nome);
}

std::string TPath::GetExtension(const std::string& APath) { return APath.substr(InicioExtensao(APath)); }

std::string TPath::ChangeExtension(const std::string& APath, const std::string& AExtension) {
    const std::string semExtensao = APath.substr(0, InicioExtensao(APath));
    // An empty AExtension removes the extension, and a leading dot is used as given.
    if (AExtension.empty() || AExtension.front() == '.') return semExtensao + AExtension;
    return semExtensao + "." + AExtension;
}
