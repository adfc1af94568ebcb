#pragma once
// The maker's utility unit: the application version reader and the object property assigner.
//
// TVersaoAplicativo reads the version information of an executable (by default the running
// program) once, in the constructor, keeps the raw block and answers every property from it.
// A file without version information still constructs; its numeric properties, VersaoEmTexto
// and GetValorTexto then raise Exception("Não foi possível obter a versão do aplicativo").
// A root block that is not the 52-byte VS_FIXEDFILEINFO raises the same message from the numeric
// properties and VersaoEmTexto. A translation index outside 0..QtdeLinguagens-1 raises EListError.
// Not copyable: the record pointers are views into the object's own buffer.

#include "framework/ClasseUtilidades.Rtti.h"
#include "platform/rtl/Rtl.Object.h"
#include "platform/win/Win.Version.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

// Item collections: a collection owns its items and makes new ones of its item class.
class TCollection;

class TCollectionItem : public TObject {
public:
    TCollectionItem() = default;
    TCollectionItem(const TCollectionItem&) = delete;
    TCollectionItem& operator=(const TCollectionItem&) = delete;

    // Copies the state of another item (of any item class this item accepts) into this one.
    virtual void Assign(const TCollectionItem& Source) = 0;
};

class TCollection : public TObject {
public:
    TCollection() = default;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // An index outside 0..Count-1 raises EListError.
    TCollectionItem& Items(int AIndex) const;
    // A new item of the item class, appended.
    TCollectionItem& Add();

protected:
    virtual std::unique_ptr<TCollectionItem> CreateItem() const = 0;

private:
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A collection whose item class is TItem.
template <typename TItem>
class TCollectionOf : public TCollection {
public:
    TItem& Items(int AIndex) const { return static_cast<TItem&>(TCollection::Items(AIndex)); }
    TItem& Add() { return static_cast<TItem&>(TCollection::Add()); }

protected:
    std::unique_ptr<TCollectionItem> CreateItem() const override { return std::make_unique<TItem>(); }
};

// TObjectsAssigner copies the state of one object into another, possibly of another class, by
// matching their properties by name (ClasseUtilidades.Rtti.h gives the properties). For each pair
// (source class, destination class) it works out once a list of instructions and keeps it;
// copying runs that list. Registered procedures can take over or extend the copy of a class pair,
// settle which of two same-named properties of a class counts, or add instructions for whole
// families of classes; the built-in collection rule copies items one by one.
//
// Ownership: an assigner owns its cached lists and their instructions; instructions keep pointers
// to property metadata (which lives for the whole program) and to other cached lists. The
// process-wide registries live from start-up to the program's end.
// Threads: none of it locks; an assigner and the registries serve one thread at a time.
class TObjectsAssigner {
public:
    class TAssignInstruction;
    using TInstructionList = std::vector<std::unique_ptr<TAssignInstruction>>;

    // Takes over or extends the copy of one class pair; setting Cancel ends the copy.
    using TObjectAssignProcedure = void (*)(TObjectsAssigner& ObjAssigner, const TObject& From, TObject& Dest,
                                            bool& Cancel);
    // Settles a property name declared twice along ObjClass's chain: SelectProperty comes preset to
    // AProperty1 (the one already listed); nullptr drops the name.
    using TObjectDisambiguateProcedure = void (*)(TObjectsAssigner& ObjAssigner, const TRttiClass& ObjClass,
                                                  const TRttiProperty* AProperty1, const TRttiProperty* AProperty2,
                                                  const TRttiProperty*& SelectProperty);
    // Adds instructions for a class pair being worked out. Cancel leaves out the name-matching
    // instructions; Handled calls no provider registered before this one.
    using TGetInstructionsProc = void (*)(TObjectsAssigner& AObjAssigner, const TRttiClass& ASourceClass,
                                          const TRttiClass& ADestClass, TInstructionList& AInstructionsList,
                                          bool& Cancel, bool& Handled);

    class TAssignInstruction {
    public:
        TAssignInstruction() = default;
        TAssignInstruction(const TAssignInstruction&) = delete;
        TAssignInstruction& operator=(const TAssignInstruction&) = delete;
        virtual ~TAssignInstruction() = default;

        virtual void Execute(TObjectsAssigner& ObjAssigner, const TObject& Source, TObject& Dest,
                             bool& Cancel) const = 0;
    };

    // Calls a registered assign procedure.
    class TRttiPropertyAssignByProc : public TAssignInstruction {
    public:
        explicit TRttiPropertyAssignByProc(TObjectAssignProcedure AProcedure) : FProcedure(AProcedure) {}
        void Execute(TObjectsAssigner& ObjAssigner, const TObject& Source, TObject& Dest, bool& Cancel) const override;

    private:
        TObjectAssignProcedure FProcedure;
    };

    // Reads the source property and writes its value to the destination property.
    class TRttiPropertyAssignInstruction : public TAssignInstruction {
    public:
        TRttiPropertyAssignInstruction(const TRttiProperty& ASource, const TRttiProperty& ADest)
            : FSourceRttiProperty(&ASource), FDestRttiProperty(&ADest) {}
        void Execute(TObjectsAssigner& ObjAssigner, const TObject& Source, TObject& Dest, bool& Cancel) const override;

    private:
        const TRttiProperty* FSourceRttiProperty;
        const TRttiProperty* FDestRttiProperty;
    };

    // Copies the object the source property holds into the object the destination property holds,
    // when both hold one and they differ; the destination property keeps its object.
    class TRttiPropertyAssignObject : public TAssignInstruction {
    public:
        TRttiPropertyAssignObject(const TRttiProperty& ASource, const TRttiProperty& ADest,
                                  const TInstructionList& ASubInstructions)
            : FSourceRttiProperty(&ASource), FDestRttiProperty(&ADest), FSubInstructions(&ASubInstructions) {}
        void Execute(TObjectsAssigner& ObjAssigner, const TObject& Source, TObject& Dest, bool& Cancel) const override;

    private:
        const TRttiProperty* FSourceRttiProperty;
        const TRttiProperty* FDestRttiProperty;
        const TInstructionList* FSubInstructions;  // a list of the assigner's cache
    };

    // Appends a copy of every source item, in order, after the destination's items. Objects that
    // are not collections raise EInvalidCast.
    class TRttiPropertyAssignCollection : public TAssignInstruction {
    public:
        void Execute(TObjectsAssigner& ObjAssigner, const TObject& Source, TObject& Dest, bool& Cancel) const override;
    };

    TObjectsAssigner() = default;
    TObjectsAssigner(const TObjectsAssigner&) = delete;
    TObjectsAssigner& operator=(const TObjectsAssigner&) = delete;

    // The process-wide registries. A registration reaches a class pair or a class the next time an
    // assigner works it out; lists an assigner already keeps stay as they are.
    static void AddAssign(const TRttiClass& SourceClass, const TRttiClass& DestClass,
                          TObjectAssignProcedure AssignProc);
    // For ObjClass itself; its descendants do not inherit it.
    static void AddDisambiguateProc(const TRttiClass& ObjClass, TObjectDisambiguateProcedure AProc);
    // Providers are called from the last registered to the first; the collection rule comes first.
    static void AddGetInstructionsProc(TGetInstructionsProc AProc);
    // Names compare without regard to letter case. Ignored from the start: "Capacity", "Count",
    // "Index", "Owner", "Collection", "DisplayName".
    static void AddIgnoreProperty(const std::string& AName);

    bool HasIgnoreProperty(const std::string& PropName) const;

    // Copies Source into Dest by the list of their classes; nothing when they are the same object.
    // Errors of the property operations propagate; what was copied before stays copied. An object
    // of a class without registered metadata raises Exception.
    void Assign(const TObject& Source, TObject& Dest);

    // Appends AInstruction to the pair's list (worked out first when it is not kept yet).
    void AddInstruction(const TRttiClass& SourceClass, const TRttiClass& DestClass,
                        std::unique_ptr<TAssignInstruction> AInstruction);

private:
    // ASCII letters compared in upper case.
    struct TSemCaixa {
        bool operator()(const std::string& ALeft, const std::string& ARight) const;
    };
    // A class's properties by name, in name order.
    using TPropertyList = std::map<std::string, const TRttiProperty*, TSemCaixa>;
    using TClassPair = std::pair<const TRttiClass*, const TRttiClass*>;
    struct TRegistries;
    static TRegistries& Registries();

    TInstructionList& GetInstructions(const TRttiClass& ASourceClass, const TRttiClass& ADestClass);
    const TPropertyList& GetProperties(const TRttiClass& AClass);
    void Run(const TInstructionList& AInstructions, const TObject& Source, TObject& Dest);

    std::map<TClassPair, std::unique_ptr<TInstructionList>> FInstructions;
    std::map<const TRttiClass*, std::unique_ptr<TPropertyList>> FProperties;
};

using TObjectAssignProcedure = TObjectsAssigner::TObjectAssignProcedure;
using TObjectDisambiguateProcedure = TObjectsAssigner::TObjectDisambiguateProcedure;
using TGetInstructionsProc = TObjectsAssigner::TGetInstructionsProc;
