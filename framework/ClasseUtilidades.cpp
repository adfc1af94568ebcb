/*
 * Implements the version reader, the item collections and the object assigner. The version reader
 * loads the whole version block into FBuffer once and keeps pointers into it: to the fixed record
 * and to the translation table. Every accessor answers from those pointers after checking them.
 * The assigner resolves the dynamic classes of both objects and builds one instruction list per
 * class pair, which it caches. A list holds the registered assign procedure first, then what the
 * providers add (newest first), then copies of name-matched properties taken from a per-class
 * property cache. Run executes a list, and object properties recurse into the cached list of their
 * own class pair.
 */
#include "framework/ClasseUtilidades.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/win/Win.Module.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

namespace {

// Shared by VerificarInformacao and InfoFixa, so a missing block and a missing fixed record raise
// the same message.
const char* const kSemVersao = "Não foi possível obter a versão do aplicativo";

// The standard entry names, by the index of the property that reads them.
constexpr std::array<const char*, 12> kNomesPadrao = {
    "Comments",        "CompanyName",      "FileDescription", "FileVersion",
    "InternalName",    "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
    "PrivateBuild",    "ProductName",      "ProductVersion",  "SpecialBuild",
};

// Splits a 32-bit version word into its halves: 0x00020001 gives Alta 2 and Baixa 1.
std::uint16_t Alta(std::uint32_t valor) { return static_cast<std::uint16_t>(valor >> 16); }
std::uint16_t Baixa(std::uint32_t valor) { return static_cast<std::uint16_t>(valor & 0xFFFF); }

}  // namespace

TVersaoAplicativo::TVersaoAplicativo() : TVersaoAplicativo(win::GetModuleFileName(), false) {}

TVersaoAplicativo::TVersaoAplicativo(bool ADispararExcecaoSeVazio)
    : TVersaoAplicativo(win::GetModuleFileName(), ADispararExcecaoSeVazio) {}

// LerVersao runs first so that the optional check sees either the filled buffer or the empty one.
TVersaoAplicativo::TVersaoAplicativo(const std::string& ANomeArquivo, bool ADispararExcecaoSeVazio)
    : FNomeArquivo(ANomeArquivo) {
    LerVersao();
    if (ADispararExcecaoSeVazio) VerificarInformacao();
}

void TVersaoAplicativo::LerVersao() {
    std::uint32_t handle = 0;
    const std::uint32_t tamanho = win::GetFileVersionInfoSize(FNomeArquivo, handle);
    // A size of 0 leaves the empty buffer, the null pointers and a count of 0; that is the "no
    // information" state every accessor tests.
    if (tamanho == 0) return;
    // The pointers set below point into this buffer, which must not be resized afterwards.
    FBuffer.assign(tamanho, 0);
    win::GetFileVersionInfo(FNomeArquivo, handle, tamanho, FBuffer.data());  // result not examined

    const void* valor = nullptr;
    std::uint32_t comprimento = 0;
    // The fixed record is kept only when the returned length is exactly its size; otherwise it
    // stays null and InfoFixa raises.
    if (win::VerQueryValue(FBuffer.data(), "", valor, comprimento) && comprimento == sizeof(win::VS_FIXEDFILEINFO)) {
        FVSFixedFileInfo = static_cast<const win::VS_FIXEDFILEINFO*>(valor);
    }
    // The table is made of records with two 16-bit fields each, so a length of 8 bytes gives 2
    // translations.
    if (win::VerQueryValue(FBuffer.data(), "\\VarFileInfo\\Translation", valor, comprimento) && comprimento > 0) {
        FTransRec = static_cast<const TTransRec*>(valor);
        FTransRecCount = static_cast<std::int32_t>(comprimento / sizeof(TTransRec));
    }
}

// Only the emptiness of the buffer is tested here; InfoFixa checks the fixed record on its own.
void TVersaoAplicativo::VerificarInformacao() const {
    if (FBuffer.empty()) throw Exception(kSemVersao);
}

const win::VS_FIXEDFILEINFO& TVersaoAplicativo::InfoFixa() const {
    VerificarInformacao();
    // A root without the 52-byte record has no numbers to give: the same failure.
    if (FVSFixedFileInfo == nullptr) throw Exception(kSemVersao);
    return *FVSFixedFileInfo;
}

// Product version: the high and low words of MS are major and minor, those of LS release and
// debug. MS 0x00030002 gives Major 3 and Minor 2.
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
    // With no translations the count is 0, so every index raises.
    if (Indice < 0 || Indice >= FTransRecCount) throw EListError(Indice);
}

void TVersaoAplicativo::SelecionarLinguagem(std::int32_t Indice) {
    VerificarIndice(Indice);
    // Set only after the check, so FIndexTransRec stays in range; it starts at 0.
    FIndexTransRec = Indice;
}

std::string TVersaoAplicativo::GetLinguagem(std::int32_t Index) const {
    VerificarIndice(Index);
    const TTransRec& traducao = FTransRec[Index];
    // Eight hex digits and the terminator fill the 9 bytes. Language 0x0409 with code page 0x04E4
    // gives "040904e4".
    char chave[9];
    std::snprintf(chave, sizeof chave, "%4.4x%4.4x", unsigned{traducao.wLanguage}, unsigned{traducao.wCodePage});
    return chave;
}

std::string TVersaoAplicativo::GetValorTexto(const std::string& Linguagem, const std::string& Nome) const {
    VerificarInformacao();
    const void* valor = nullptr;
    std::uint32_t comprimento = 0;
    // The query path is \StringFileInfo\<key>\<Nome>. A failed query or an empty value gives "",
    // not an exception.
    if (!win::VerQueryValue(FBuffer.data(), "\\StringFileInfo\\" + Linguagem + "\\" + Nome, valor, comprimento) ||
        comprimento == 0) {
        return "";
    }
    return win::VersionTextToUtf8(valor, comprimento);
}

std::string TVersaoAplicativo::ValorPadrao(std::size_t AIndice) const {
    // The key comes from GetLinguagem. When the file has no translations, index 0 fails the check,
    // so the string properties raise EListError instead of returning "".
    return GetValorTexto(GetLinguagem(FIndexTransRec), kNomesPadrao[AIndice]);
}

std::string TVersaoAplicativo::Execute() {
    // A temporary reader of the running program, built without the check; a program without
    // version information raises from VersaoEmTexto.
    const TVersaoAplicativo versao;
    return versao.VersaoEmTexto();
}

TCollectionItem& TCollection::Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
    return *FItems[static_cast<std::size_t>(AIndex)];
}

TCollectionItem& TCollection::Add() {
    // CreateItem is the collection's virtual factory, so the item has the dynamic collection's
    // item class. FItems owns it, and the reference stays valid as the vector grows because only
    // the pointers move.
    FItems.push_back(CreateItem());
    return *FItems.back();
}

namespace {

// The collection classes, so that collections of every item class descend from TCollection.
[[maybe_unused]] const TRttiClass& kCollectionItem = RegisterClass<TCollectionItem>("TCollectionItem");
// Both are registered in this unit's start-up code with TObject as parent, which RegraColecao's
// lookup relies on.
[[maybe_unused]] const TRttiClass& kCollection = RegisterClass<TCollection>("TCollection");

// The collection rule: two collections copy their items, then their properties.
void RegraColecao(TObjectsAssigner&, const TRttiClass& ASourceClass, const TRttiClass& ADestClass,
                  TObjectsAssigner::TInstructionList& AInstructionsList, bool&, bool&) {
    // The test is by inheritance, so any pair of TCollection descendants gets the item-copy
    // instruction. It sets neither Cancel nor Handled, so name matching still follows for the
    // pair.
    const TRttiClass& colecao = TRttiClass::Of<TCollection>();
    if (ASourceClass.InheritsFrom(colecao) && ADestClass.InheritsFrom(colecao))
        AInstructionsList.push_back(std::make_unique<TObjectsAssigner::TRttiPropertyAssignCollection>());
}

}  // namespace

struct TObjectsAssigner::TRegistries {
    std::map<TClassPair, TObjectAssignProcedure> assignProcs;
    std::map<const TRttiClass*, TObjectDisambiguateProcedure> disambiguateProcs;
    std::set<std::string, TSemCaixa> ignoredNames{"Capacity", "Count", "Index", "Owner", "Collection", "DisplayName"};
    // The collection rule is stored first; since providers run from last to first, it runs after
    // every later registration.
    std::vector<TGetInstructionsProc> providers{RegraColecao};
};

TObjectsAssigner::TRegistries& TObjectsAssigner::Registries() {
    static TRegistries registries;
    return registries;
}

// Upper-cases each character (as unsigned char) before comparing, so "Nome" and "NOME" are the
// same key in the sets and maps using this order.
bool TObjectsAssigner::TSemCaixa::operator()(const std::string& ALeft, const std::string& ARight) const {
    return std::lexicographical_compare(ALeft.begin(), ALeft.end(), ARight.begin(), ARight.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) < std::toupper(static_cast<unsigned char>(b));
    });
}

void TObjectsAssigner::AddAssign(const TRttiClass& SourceClass, const TRttiClass& DestClass,
                                 TObjectAssignProcedure AssignProc) {
    // operator[] replaces any earlier procedure, so each pair keeps one procedure.
    Registries().assignProcs[{&SourceClass, &DestClass}] = AssignProc;
}

void TObjectsAssigner::AddDisambiguateProc(const TRttiClass& ObjClass, TObjectDisambiguateProcedure AProc) {
    // One procedure per class; a new registration replaces the old one.
    Registries().disambiguateProcs[&ObjClass] = AProc;
}

void TObjectsAssigner::AddGetInstructionsProc(TGetInstructionsProc AProc) { Registries().providers.push_back(AProc); }

void TObjectsAssigner::AddIgnoreProperty(const std::string& AName) { Registries().ignoredNames.insert(AName); }

bool TObjectsAssigner::HasIgnoreProperty(const std::string& PropName) const {
    return Registries().ignoredNames.contains(PropName);
}

void TObjectsAssigner::Assign(const TObject& Source, TObject& Dest) {
    if (&Source == &Dest) return;
    // typeid of a reference gives the dynamic class, so a derived object uses its own registered
    // class.
    Run(GetInstructions(TRttiClass::ClassOf(Source), TRttiClass::ClassOf(Dest)), Source, Dest);
}

void TObjectsAssigner::AddInstruction(const TRttiClass& SourceClass, const TRttiClass& DestClass,
                                      std::unique_ptr<TAssignInstruction> AInstruction) {
    // The instruction lands in the cached list after what GetInstructions put there, and every
    // later Assign of the pair runs it.
    GetInstructions(SourceClass, DestClass).push_back(std::move(AInstruction));
}

void TObjectsAssigner::Run(const TInstructionList& AInstructions, const TObject& Source, TObject& Dest) {
    // The flag belongs to this list only; a nested Run for an object property starts with its own.
    bool cancel = false;
    // By index: an instruction may append to the list it runs from.
    for (std::size_t i = 0; i < AInstructions.size() && !cancel; ++i)
        AInstructions[i]->Execute(*this, Source, Dest, cancel);
}

TObjectsAssigner::TInstructionList& TObjectsAssigner::GetInstructions(const TRttiClass& ASourceClass,
                                                                       const TRttiClass& ADestClass) {
    const TClassPair par{&ASourceClass, &ADestClass};
    // Lists are cached per assigner; registrations made later do not reach a pair already kept
    // here.
    if (const auto found = FInstructions.find(par); found != FInstructions.end()) return *found->second;
    // Kept before it is filled: a property that leads back to this pair finds it and stops there.
    TInstructionList& lista = *FInstructions.emplace(par, std::make_unique<TInstructionList>()).first->second;

    const TRegistries& registros = Registries();
    // The procedure goes first in the list, so setting Cancel there stops every instruction after
    // it.
    if (const auto proc = registros.assignProcs.find(par); proc != registros.assignProcs.end())
        lista.push_back(std::make_unique<TRttiPropertyAssignByProc>(proc->second));

    bool semPropriedades = false;
    bool handled = false;
    // Iterates over a copy, so a provider that registers another provider while running does not
    // disturb this loop.
    const std::vector<TGetInstructionsProc> provedores = registros.providers;
    for (auto provedor = provedores.rbegin(); provedor != provedores.rend() && !handled; ++provedor) {
        bool cancel = false;
        (*provedor)(*this, ASourceClass, ADestClass, lista, cancel, handled);
        semPropriedades = semPropriedades || cancel;
    }
    // When any provider cancelled, the list keeps only the procedure and the provider
    // instructions.
    if (semPropriedades) return lista;

    // Names match without regard to case and are visited in name order, so the copy instructions
    // follow that order.
    const TPropertyList& origem = GetProperties(ASourceClass);
    const TPropertyList& destino = GetProperties(ADestClass);
    for (const auto& [nome, propriedadeOrigem] : origem) {
        const auto encontrada = destino.find(nome);
        if (encontrada == destino.end()) continue;
        const TRttiProperty& fonte = *propriedadeOrigem;
        const TRttiProperty& alvo = *encontrada->second;
        if (fonte.PropertyType().TypeKind != TTypeKind::tkClass) {
            // Plain values need equal kind and handle, a readable source and a writable
            // destination.
            if (fonte.PropertyType() == alvo.PropertyType() && fonte.IsReadable() && alvo.IsWritable())
                lista.push_back(std::make_unique<TRttiPropertyAssignInstruction>(fonte, alvo));
        } else if (alvo.PropertyType().TypeKind == TTypeKind::tkClass) {
            // Object properties need no setter: the destination keeps its object, which is copied
            // into through the sub-list. ClassType raises when a property's class is not
            // registered.
            const TInstructionList& sub =
                GetInstructions(fonte.PropertyType().ClassType(), alvo.PropertyType().ClassType());
            lista.push_back(std::make_unique<TRttiPropertyAssignObject>(fonte, alvo, sub));
        }
    }
    return lista;
}

const TObjectsAssigner::TPropertyList& TObjectsAssigner::GetProperties(const TRttiClass& AClass) {
    if (const auto found = FProperties.find(&AClass); found != FProperties.end()) return *found->second;
    TPropertyList& lista = *FProperties.emplace(&AClass, std::make_unique<TPropertyList>()).first->second;

    const TRegistries& registros = Registries();
    const auto desambiguar = registros.disambiguateProcs.find(&AClass);
    for (const TRttiProperty* propriedade : AClass.GetProperties()) {
        const TTypeKind tipo = propriedade->PropertyType().TypeKind;
        // Events and procedures never take part, and names in the ignore set are dropped before
        // matching.
        if (tipo == TTypeKind::tkMethod || tipo == TTypeKind::tkProcedure) continue;
        if (HasIgnoreProperty(propriedade->Name())) continue;
        // The first declaration met is the nearest to the class, since GetProperties lists own
        // properties first. Example: TCliente.Nome hides TPessoa.Nome, and the second Nome reaches
        // the procedure below.
        const auto [listada, nova] = lista.try_emplace(propriedade->Name(), propriedade);
        // A name declared again along the chain: the first declaration stays unless the class's
        // own procedure picks another one or none.
        if (nova || desambiguar == registros.disambiguateProcs.end() || listada->second == propriedade) continue;
        const TRttiProperty* escolhida = listada->second;
        // escolhida starts as the listed property; the procedure may keep it, switch to the other
        // one or set null.
        desambiguar->second(*this, AClass, listada->second, propriedade, escolhida);
        if (escolhida == nullptr) lista.erase(listada);
        else listada->second = escolhida;
    }
    return lista;
}

void TObjectsAssigner::TRttiPropertyAssignByProc::Execute(TObjectsAssigner& ObjAssigner, const TObject& Source,
                                                          TObject& Dest, bool& Cancel) const {
    FProcedure(ObjAssigner, Source, Dest, Cancel);
}

void TObjectsAssigner::TRttiPropertyAssignInstruction::Execute(TObjectsAssigner&, const TObject& Source, TObject& Dest,
                                                               bool&) const {
    // The value travels as std::any from getter to setter; matching types were checked when the
    // list was built.
    FDestRttiProperty->SetValue(Dest, FSourceRttiProperty->GetValue(Source));
}

void TObjectsAssigner::TRttiPropertyAssignObject::Execute(TObjectsAssigner& ObjAssigner, const TObject& Source,
                                                          TObject& Dest, bool&) const {
    // Object properties carry a TObject*, so these casts take out the held objects; the
    // destination getter is only read.
    const TObject* origem = std::any_cast<TObject*>(FSourceRttiProperty->GetValue(Source));
    TObject* destino = std::any_cast<TObject*>(FDestRttiProperty->GetValue(Dest));
    // The sub-list comes from the cache and runs with its own cancel flag.
    if (origem != nullptr && destino != nullptr && origem != destino)
        ObjAssigner.Run(*FSubInstructions, *origem, *destino);
}

void TObjectsAssigner::TRttiPropertyAssignCollection::Execute(TObjectsAssigner&, const TObject& Source, TObject& Dest,
                                                              bool&) const {
    const auto* origem = dynamic_cast<const TCollection*>(&Source);
    auto* destino = dynamic_cast<TCollection*>(&Dest);
    // Existing destination items stay; the copies are appended after them.
    if (origem == nullptr || destino == nullptr) throw EInvalidCast();
    const int quantidade = origem->Count();
    // Add makes an item of the destination's item class, and that item's virtual Assign decides
    // which source items it accepts.
    for (int i = 0; i < quantidade; ++i) destino->Add().Assign(origem->Items(i));
}
