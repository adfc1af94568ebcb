#pragma once
// The maker's utility unit.
//
// TVersaoAplicativo reads the version information of an executable (by default the running
// program) once, in the constructor, keeps the raw block and answers every property from it.
// A file without version information still constructs; its numeric properties, VersaoEmTexto
// and GetValorTexto then raise Exception("Não foi possível obter a versão do aplicativo").
// A root block that is not the 52-byte VS_FIXEDFILEINFO raises the same message from the numeric
// properties and VersaoEmTexto. A translation index outside 0..QtdeLinguagens-1 raises EListError.
// Not copyable: the record pointers are views into the object's own buffer.

#include "platform/rtl/Rtl.Object.h"
#include "platform/win/Win.Version.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TVersaoAplicativo : public TObject {
public:
    // The running program (the module file name of the main instance); no check.
    TVersaoAplicativo();
    // The running program; raises at once when it has no version information and the flag is set.
    explicit TVersaoAplicativo(bool ADispararExcecaoSeVazio);
    // The file named by a Windows path; raises at once when it has no version information and the
    // flag is set.
    explicit TVersaoAplicativo(const std::string& ANomeArquivo, bool ADispararExcecaoSeVazio = false);
    // A string literal names a file: without this overload it would convert to bool.
    explicit TVersaoAplicativo(const char* ANomeArquivo, bool ADispararExcecaoSeVazio = false)
        : TVersaoAplicativo(std::string(ANomeArquivo), ADispararExcecaoSeVazio) {}
    explicit TVersaoAplicativo(std::nullptr_t, bool = false) = delete;

    TVersaoAplicativo(const TVersaoAplicativo&) = delete;
    TVersaoAplicativo& operator=(const TVersaoAplicativo&) = delete;

    // The running program's file version as text ("2.1.0.0").
    static std::string Execute();

    const std::string& NomeArquivo() const { return FNomeArquivo; }

    // The product version, from the fixed record.
    std::uint16_t MajorVersion() const;
    std::uint16_t MinorVersion() const;
    std::uint16_t ReleaseVersion() const;
    std::uint16_t DebugVersion() const;
    // The file version, from the fixed record: "%d.%d.%d.%d".
    std::string VersaoEmTexto() const;

    std::int32_t QtdeLinguagens() const { return FTransRecCount; }
    bool EstaSemInformacaoNenhuma() const { return FBuffer.empty(); }

    // The string entries of the selected translation; "" for an absent entry.
    std::string Comentarios() const { return ValorPadrao(0); }
    std::string NomeEmpresa() const { return ValorPadrao(1); }
    std::string DescricaoArquivo() const { return ValorPadrao(2); }
    std::string VersaoArquivo() const { return ValorPadrao(3); }
    std::string NomeInterno() const { return ValorPadrao(4); }
    std::string RegistradoPara() const { return ValorPadrao(5); }
    std::string Marcas() const { return ValorPadrao(6); }
    std::string NomeOriginalArquivo() const { return ValorPadrao(7); }
    std::string CompilacaoPrivada() const { return ValorPadrao(8); }
    std::string NomeProduto() const { return ValorPadrao(9); }
    std::string VersaoProduto() const { return ValorPadrao(10); }
    std::string CompilacaoEspecial() const { return ValorPadrao(11); }

    // Selects the translation the string properties read.
    void SelecionarLinguagem(std::int32_t Indice);
    // The key of translation `Index`: language and code page as "%4.4x%4.4x" ("041604b0").
    std::string GetLinguagem(std::int32_t Index) const;
    // Entry `Nome` of the string table of translation `Linguagem`; "" when absent or empty.
    std::string GetValorTexto(const std::string& Linguagem, const std::string& Nome) const;

private:
    // One translation entry: language identifier, then code page.
    struct TTransRec {
        std::uint16_t wLanguage;
        std::uint16_t wCodePage;
    };

    void LerVersao();
    void VerificarInformacao() const;  // the information check
    const win::VS_FIXEDFILEINFO& InfoFixa() const;
    void VerificarIndice(std::int32_t Indice) const;
    std::string ValorPadrao(std::size_t AIndice) const;

    std::string FNomeArquivo;
    std::vector<unsigned char> FBuffer;
    const win::VS_FIXEDFILEINFO* FVSFixedFileInfo = nullptr;  // into FBuffer
    const TTransRec* FTransRec = nullptr;                     // into FBuffer
    std::int32_t FTransRecCount = 0;
    std::int32_t FIndexTransRec = 0;
};
