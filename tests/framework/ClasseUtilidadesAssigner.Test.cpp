/*
 * Tests TObjectsAssigner and the class registry in ClasseUtilidades.h. Test classes in an
 * anonymous namespace are registered during static initialization with RegisterClass, which binds
 * each property name to getter and setter member pointers. The registries are process-wide, so
 * every scenario gets its own class pair, and global providers, assign procedures and
 * disambiguation procedures are registered once, inside initializers of unused bool constants.
 * Test doubles append to gRastro and gEscolhas, which a test clears before assigning; gProvedor
 * and gProcCancela tell the registered callbacks what to do. The checks cover name matching,
 * nested objects, collections, callback order and cancelling, disambiguation, failure propagation
 * and metadata.
 */
#include "framework/ClasseUtilidades.h"

#include "platform/rtl/Rtl.SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The process-wide registries are shared by every test of this program: each test registers for
// class pairs of its own, once, in start-up code (as a unit of the program would).

namespace {

using TEvento = std::function<void()>;
using TCalculo = int (*)(int);

// A plain function, so Calculo holds a non-null procedure pointer. The first test still expects
// the destination's Calculo to stay empty.
int Dobro(int AValor) { return 2 * AValor; }

// ---- Name matching: a person copied into a customer.

class TPessoa : public TObject {
public:
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValor) { FNome = AValor; }
    std::int32_t Idade() const { return FIdade; }
    void SetIdade(std::int32_t AValor) { FIdade = AValor; }
    std::int32_t Codigo() const { return FCodigo; }
    void SetCodigo(std::int32_t AValor) { FCodigo = AValor; }
    std::int32_t Count() const { return FCount; }
    void SetCount(std::int32_t AValor) { FCount = AValor; }
    std::string Apelido() const { return FApelido; }
    void SetApelido(std::string AValor) { FApelido = std::move(AValor); }
    // Only a setter, so the registration below makes Senha write-only, and the assigner cannot
    // read it from a person.
    void SetSenha(const std::string& AValor) { FSenha = AValor; }
    std::string Segredo() const { return FSegredo; }
    void SetSegredo(const std::string& AValor) { FSegredo = AValor; }
    TEvento OnAlterar() const { return FOnAlterar; }
    void SetOnAlterar(TEvento AValor) { FOnAlterar = std::move(AValor); }
    TCalculo Calculo() const { return FCalculo; }
    void SetCalculo(TCalculo AValor) { FCalculo = AValor; }

private:
    std::string FNome, FApelido, FSenha, FSegredo;
    std::int32_t FIdade = 0, FCodigo = 0, FCount = 0;
    TEvento FOnAlterar;
    TCalculo FCalculo = nullptr;
};

class TCliente : public TObject {
public:
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValor) { FNome = AValor; }
    std::int64_t Idade() const { return FIdade; }
    void SetIdade(std::int64_t AValor) { FIdade = AValor; }
    std::int32_t Codigo() const { return FCodigo; }
    std::int32_t Count() const { return FCount; }
    void SetCount(std::int32_t AValor) { FCount = AValor; }
    std::string Apelido() const { return FApelido; }
    void SetApelido(std::string AValor) { FApelido = std::move(AValor); }
    std::string Senha() const { return FSenha; }
    void SetSenha(const std::string& AValor) { FSenha = AValor; }
    std::string Segredo() const { return FSegredo; }
    void SetSegredo(const std::string& AValor) { FSegredo = AValor; }
    TEvento OnAlterar() const { return FOnAlterar; }
    void SetOnAlterar(TEvento AValor) { FOnAlterar = std::move(AValor); }
    TCalculo Calculo() const { return FCalculo; }
    void SetCalculo(TCalculo AValor) { FCalculo = AValor; }

private:
    std::string FNome, FApelido, FSenha, FSegredo;
    std::int64_t FIdade = 0;
    std::int32_t FCodigo = 0, FCount = 0;
    TEvento FOnAlterar;
    TCalculo FCalculo = nullptr;
};

// The chained Property calls register properties on the returned class. The reference is kept so
// that tests can compare class identity and look up properties.
const TRttiClass& kPessoa = RegisterClass<TPessoa>("TPessoa")
    .Property("Nome", &TPessoa::Nome, &TPessoa::SetNome)
    .Property("Idade", &TPessoa::Idade, &TPessoa::SetIdade)
    .Property("Codigo", &TPessoa::Codigo, &TPessoa::SetCodigo)
    .Property("Count", &TPessoa::Count, &TPessoa::SetCount)
    .Property("Apelido", &TPessoa::Apelido, &TPessoa::SetApelido)
    .WriteOnlyProperty("Senha", &TPessoa::SetSenha)
    .Property("Segredo", &TPessoa::Segredo, &TPessoa::SetSegredo)
    .Property("OnAlterar", &TPessoa::OnAlterar, &TPessoa::SetOnAlterar)
    .Property("Calculo", &TPessoa::Calculo, &TPessoa::SetCalculo);

// Each difference from TPessoa feeds one case of the first test: Idade is 64-bit here, Codigo has
// no setter, Senha is readable, and Apelido is registered in upper case.
const TRttiClass& kCliente = RegisterClass<TCliente>("TCliente")
    .Property("Nome", &TCliente::Nome, &TCliente::SetNome)
    .Property("Idade", &TCliente::Idade, &TCliente::SetIdade)
    .Property("Codigo", &TCliente::Codigo)
    .Property("Count", &TCliente::Count, &TCliente::SetCount)
    .Property("APELIDO", &TCliente::Apelido, &TCliente::SetApelido)
    .Property("Senha", &TCliente::Senha, &TCliente::SetSenha)
    .Property("Segredo", &TCliente::Segredo, &TCliente::SetSegredo)
    .Property("OnAlterar", &TCliente::OnAlterar, &TCliente::SetOnAlterar)
    .Property("Calculo", &TCliente::Calculo, &TCliente::SetCalculo);

// ---- A class whose property holds an object of the same class.

class TNo : public TObject {
public:
    // The node owns its child. Filho returns only a raw pointer and has no setter, so the assigner
    // can copy into the child but cannot replace it.
    TNo(std::string ANome, std::unique_ptr<TNo> AFilho = nullptr) : FNome(std::move(ANome)), FFilho(std::move(AFilho)) {}
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValor) { FNome = AValor; }
    TNo* Filho() const { return FFilho.get(); }

private:
    std::string FNome;
    std::unique_ptr<TNo> FFilho;
};

const TRttiClass& kNo = RegisterClass<TNo>("TNo")
    .Property("Nome", &TNo::Nome, &TNo::SetNome)
    .Property("Filho", &TNo::Filho);

// A chain of nodes from names: {"a", "b"} is a holding b; "" ends the chain early (no child).
std::unique_ptr<TNo> Cadeia(const std::vector<std::string>& ANomes, std::size_t AInicio = 0) {
    // Recursion stops at the end of the list or at the first empty name. For example, {"a", "",
    // "c"} gives a single node "a".
    if (AInicio >= ANomes.size() || ANomes[AInicio].empty()) return nullptr;
    return std::make_unique<TNo>(ANomes[AInicio], Cadeia(ANomes, AInicio + 1));
}

// The names along a chain.
std::vector<std::string> Nomes(const TNo* ANo) {
    std::vector<std::string> nomes;
    // Follows Filho until it is null.
    for (; ANo != nullptr; ANo = ANo->Filho()) nomes.push_back(ANo->Nome());
    return nomes;
}

// ---- Collections: phone numbers, alone and as a property of a contact.

class TTelefone : public TCollectionItem {
public:
    const std::string& Numero() const { return FNumero; }
    void SetNumero(const std::string& AValor) { FNumero = AValor; }
    void Assign(const TCollectionItem& Source) override {
        // The dynamic_cast to a reference throws std::bad_cast when Source is not a TTelefone.
        FNumero = dynamic_cast<const TTelefone&>(Source).FNumero;
    }

private:
    std::string FNumero;
};

// Adds a property of its own, so the tests can check that it is copied along with the items.
class TTelefones : public TCollectionOf<TTelefone> {
public:
    const std::string& Descricao() const { return FDescricao; }
    void SetDescricao(const std::string& AValor) { FDescricao = AValor; }

private:
    std::string FDescricao;
};

class TContato : public TObject {
public:
    TTelefones* Telefones() const { return FTelefones.get(); }

private:
    // Each contact creates its collection, and the registration exposes it only through a getter.
    std::unique_ptr<TTelefones> FTelefones = std::make_unique<TTelefones>();
};

// The second template argument names the registered parent class, which the InheritsFrom checks in
// ClassesKnowTheirChainAndListOwnPropertiesFirst depend on.
const TRttiClass& kTelefone = RegisterClass<TTelefone, TCollectionItem>("TTelefone")
    .Property("Numero", &TTelefone::Numero, &TTelefone::SetNumero);
const TRttiClass& kTelefones = RegisterClass<TTelefones, TCollection>("TTelefones")
    .Property("Descricao", &TTelefones::Descricao, &TTelefones::SetDescricao);
const TRttiClass& kContato = RegisterClass<TContato>("TContato").Property("Telefones", &TContato::Telefones);

void Preencher(TTelefones& ATelefones, const std::vector<std::string>& ANumeros) {
    // Each Add() call appends a new item at the end, so the numbers keep their order.
    for (const std::string& numero : ANumeros) ATelefones.Add().SetNumero(numero);
}

std::vector<std::string> Numeros(const TTelefones& ATelefones) {
    std::vector<std::string> numeros;
    for (int i = 0; i < ATelefones.Count(); ++i) numeros.push_back(ATelefones.Items(i).Numero());
    return numeros;
}

// ---- One text property "Valor", in several class pairs of their own; writes are traced.

std::vector<std::string> gRastro;

// Each value of N is a distinct C++ type, so each scenario registers a class pair of its own
// without touching another test's pair.
template <int N>
class TComValor : public TObject {
public:
    const std::string& Valor() const { return FValor; }
    void SetValor(const std::string& AValor) {
        FValor = AValor;
        // Every write through the registered setter appends "Valor", so a trace shows whether name
        // matching copied, and at what point.
        gRastro.push_back("Valor");
    }

private:
    std::string FValor;
};

template <int N>
const TRttiClass& RegistrarComValor(const char* ANome) {
    return RegisterClass<TComValor<N>>(ANome).Property("Valor", &TComValor<N>::Valor, &TComValor<N>::SetValor);
}

// Instruction providers, for the pair (TOrigemP, TDestinoP); the newer one does what the case asks.
using TOrigemP = TComValor<1>;
using TDestinoP = TComValor<2>;
const TRttiClass& kOrigemP = RegistrarComValor<1>("TOrigemP");
const TRttiClass& kDestinoP = RegistrarComValor<2>("TDestinoP");

// Read by ProvedorNovo. Each case sets both fields before assigning.
struct {
    bool cancel = false;
    bool handled = false;
} gProvedor;

// Compares the registered class objects by address. The providers are registered globally, so this
// keeps them silent for every pair other than P.
bool EhParP(const TRttiClass& ASourceClass, const TRttiClass& ADestClass) {
    return &ASourceClass == &kOrigemP && &ADestClass == &kDestinoP;
}

// By the expected traces, this older provider runs after the newer one even when that one set
// Cancel, but not when it set Handled. It records "antigo" in both traces where it runs, including
// the one where the newer provider cancelled.
void ProvedorAntigo(TObjectsAssigner&, const TRttiClass& ASourceClass, const TRttiClass& ADestClass,
                    TObjectsAssigner::TInstructionList&, bool& Cancel, bool&) {
    if (EhParP(ASourceClass, ADestClass)) gRastro.push_back(Cancel ? "antigo com Cancel" : "antigo");
}

void ProvedorNovo(TObjectsAssigner&, const TRttiClass& ASourceClass, const TRttiClass& ADestClass,
                  TObjectsAssigner::TInstructionList&, bool& Cancel, bool& Handled) {
    if (!EhParP(ASourceClass, ADestClass)) return;
    gRastro.push_back("novo");
    Cancel = gProvedor.cancel;
    // Copies the case's choices back, which decides whether name matching runs (Cancel) and
    // whether older providers run (Handled).
    Handled = gProvedor.handled;
}

// The comma operator runs both registrations during static initialization. ProvedorNovo is added
// last, and the traces show it runs first.
[[maybe_unused]] const bool kProvedores = (TObjectsAssigner::AddGetInstructionsProc(ProvedorAntigo),
                          TObjectsAssigner::AddGetInstructionsProc(ProvedorNovo), true);

// An assign procedure for the pair (TOrigemA, TDestinoA), which cancels when the case asks.
using TOrigemA = TComValor<3>;
using TDestinoA = TComValor<4>;
const TRttiClass& kOrigemA = RegistrarComValor<3>("TOrigemA");
const TRttiClass& kDestinoA = RegistrarComValor<4>("TDestinoA");

// Read by ProcedimentoA. Each case sets it before assigning.
bool gProcCancela = false;

// Registered for the A pair. The traces show it runs before name matching and that its Cancel ends
// the whole copy.
void ProcedimentoA(TObjectsAssigner&, const TObject&, TObject&, bool& Cancel) {
    gRastro.push_back("procedimento");
    Cancel = gProcCancela;
}

[[maybe_unused]] const bool kProcedimentoA = (TObjectsAssigner::AddAssign(kOrigemA, kDestinoA, ProcedimentoA), true);

// Added to a single assigner as an instruction. The trace shows it runs after name matching has
// written "Valor".
void Extra(TObjectsAssigner&, const TObject&, TObject&, bool&) { gRastro.push_back("extra"); }

// ---- A name declared again along a chain: the base reads the name as it is, the descendants
// in upper case. TApelidado<N> has a disambiguation procedure by N.

class TBaseOrigem : public TObject {
public:
    // The base reads "Ana", and TApelidado registers another "Nome" that reads "ANA". This gives a
    // class two properties with the same name along its chain.
    std::string Nome() const { return "Ana"; }
};

template <int N>
class TApelidado : public TBaseOrigem {
public:
    std::string NomeMaiusculo() const { return UpperCase(Nome()); }
};

// Registers no properties of its own, but its parent TApelidado<1> has a disambiguation procedure.
class TDescendente : public TApelidado<1> {};

class TDestinoNome : public TObject {
public:
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValor) { FNome = AValor; }

private:
    // "-" shows that nothing was written.
    std::string FNome = "-";
};

const TRttiClass& kBaseOrigem = RegisterClass<TBaseOrigem>("TBaseOrigem").Property("Nome", &TBaseOrigem::Nome);
template <int N>
const TRttiClass& RegistrarApelidado() {
    // Every instantiation is registered under the same name, "TApelidado", with TBaseOrigem as its
    // parent. The expected entries in gEscolhas depend on that name.
    return RegisterClass<TApelidado<N>, TBaseOrigem>("TApelidado").Property("Nome", &TApelidado<N>::NomeMaiusculo);
}
const TRttiClass& kSemProcedimento = RegistrarApelidado<0>();
const TRttiClass& kEscolheBase = RegistrarApelidado<1>();
const TRttiClass& kRemove = RegistrarApelidado<2>();
// Its parent is TApelidado<1>, whose procedure the disambiguation test shows is not inherited.
const TRttiClass& kDescendente = RegisterClass<TDescendente, TApelidado<1>>("TDescendente");
const TRttiClass& kDestinoNome = RegisterClass<TDestinoNome>("TDestinoNome")
    .Property("Nome", &TDestinoNome::Nome, &TDestinoNome::SetNome);

std::vector<std::string> gEscolhas;

// Records what it was given, then picks the property of the base (AProperty2) or none.
template <bool Remover>
void Escolher(TObjectsAssigner&, const TRttiClass& ObjClass, const TRttiProperty* AProperty1,
              const TRttiProperty* AProperty2, const TRttiProperty*& SelectProperty) {
    // Records the class, both candidates as Parent.Name, and whether SelectProperty arrived
    // already set to the first one. In the test, the first candidate is TApelidado.Nome and it
    // arrives preset.
    gEscolhas.push_back(ObjClass.ClassName() + ": " + AProperty1->Parent().ClassName() + "." + AProperty1->Name() +
                        ", " + AProperty2->Parent().ClassName() + "." + AProperty2->Name() +
                        (SelectProperty == AProperty1 ? ", preset to the first" : ", preset elsewhere"));
    // Returning nullptr drops the name from the copy, so the destination keeps "-".
    SelectProperty = Remover ? nullptr : AProperty2;
}

// Only kEscolheBase and kRemove get a procedure. kSemProcedimento and kDescendente are left
// without one.
[[maybe_unused]] const bool kEscolhas = (TObjectsAssigner::AddDisambiguateProc(kEscolheBase, Escolher<false>),
                        TObjectsAssigner::AddDisambiguateProc(kRemove, Escolher<true>), true);

// ---- Failures.

class TFalha : public TObject {
public:
    std::string A() const { return "a"; }
    // Throws while being read, which stops the copy after A and before C.
    std::string B() const { throw Exception("B falhou"); }
    std::string C() const { return "c"; }
};

class TDestinoFalha : public TObject {
public:
    std::string A() const { return FA; }
    void SetA(const std::string& AValor) { FA = AValor; }
    std::string B() const { return FB; }
    void SetB(const std::string& AValor) { FB = AValor; }
    std::string C() const { return FC; }
    void SetC(const std::string& AValor) { FC = AValor; }

private:
    std::string FA = "-", FB = "-", FC = "-";
};

class TFilhoSoEscrita : public TObject {
public:
    // A write-only property of class type. Copying into the destination's object needs to read it
    // first, and that read fails.
    void SetFilho(TNo*) {}
};

// Never registered, so assigning from it raises the missing-metadata error.
class TSemMetadados : public TObject {};

const TRttiClass& kFalha = RegisterClass<TFalha>("TFalha")
    .Property("A", &TFalha::A)
    .Property("B", &TFalha::B)
    .Property("C", &TFalha::C);
const TRttiClass& kDestinoFalha = RegisterClass<TDestinoFalha>("TDestinoFalha")
    .Property("A", &TDestinoFalha::A, &TDestinoFalha::SetA)
    .Property("B", &TDestinoFalha::B, &TDestinoFalha::SetB)
    .Property("C", &TDestinoFalha::C, &TDestinoFalha::SetC);
const TRttiClass& kFilhoSoEscrita = RegisterClass<TFilhoSoEscrita>("TFilhoSoEscrita")
    .WriteOnlyProperty("Filho", &TFilhoSoEscrita::SetFilho);

using TOrigemC = TComValor<5>;
using TDestinoC = TComValor<6>;
// Used only by the failure case that forces the collection instruction onto objects that are not
// collections.
const TRttiClass& kOrigemC = RegistrarComValor<5>("TOrigemC");
const TRttiClass& kDestinoC = RegistrarComValor<6>("TDestinoC");

// A pair whose assign procedure a test registers and replaces.
using TOrigemR = TComValor<7>;
using TDestinoR = TComValor<8>;
// Used only by ARegistrationReachesOnlyPairsNotYetWorkedOut, which registers assign procedures for
// this pair at run time.
const TRttiClass& kOrigemR = RegistrarComValor<7>("TOrigemR");
const TRttiClass& kDestinoR = RegistrarComValor<8>("TDestinoR");

}  // namespace

TEST(ObjectsAssigner, PropertiesMatchByNameWithTheSameTypeReadableAndWritable) {
    // Adds to a process-wide ignore list. Matching ignores case, so "segredo" keeps Segredo from
    // being copied, and HasIgnoreProperty("COUNT") below shows that Count is ignored from the
    // start.
    TObjectsAssigner::AddIgnoreProperty("segredo");
    TPessoa origem;
    origem.SetNome("Ana");
    origem.SetIdade(30);
    origem.SetCodigo(7);
    origem.SetCount(3);
    origem.SetApelido("Aninha");
    origem.SetSenha("s3nha");
    origem.SetSegredo("x");
    origem.SetOnAlterar([] {});
    origem.SetCalculo(Dobro);
    TCliente destino;

    TObjectsAssigner assigner;
    assigner.Assign(origem, destino);

    // Each case reads one destination property after a single Assign. Only properties with the
    // same name, the same type, a readable source and a writable destination are copied.
    const struct {
        const char* caso;
        std::function<std::string(const TCliente&)> ler;
        std::string esperado;
    } casos[] = {
        {"text to text", [](const TCliente& c) { return c.Nome(); }, "Ana"},
        {"names match whatever their letter case", [](const TCliente& c) { return c.Apelido(); }, "Aninha"},
        {"32-bit into 64-bit integer: types differ", [](const TCliente& c) { return std::to_string(c.Idade()); }, "0"},
        {"read-only destination", [](const TCliente& c) { return std::to_string(c.Codigo()); }, "0"},
        {"write-only source", [](const TCliente& c) { return c.Senha(); }, ""},
        {"ignored from the start", [](const TCliente& c) { return std::to_string(c.Count()); }, "0"},
        {"ignored by registration", [](const TCliente& c) { return c.Segredo(); }, ""},
        {"an event", [](const TCliente& c) { return std::string(c.OnAlterar() ? "set" : "empty"); }, "empty"},
        {"a procedure reference", [](const TCliente& c) { return std::string(c.Calculo() ? "set" : "empty"); }, "empty"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EXPECT_EQ(c.ler(destino), c.esperado);
    }
    EXPECT_TRUE(assigner.HasIgnoreProperty("COUNT"));
    EXPECT_TRUE(assigner.HasIgnoreProperty("displayname"));
    EXPECT_FALSE(assigner.HasIgnoreProperty("Nome"));
}

TEST(ObjectsAssigner, AnObjectPropertyOfTheSameClassCopiesIntoTheObjectTheDestinationHolds) {
    const struct {
        const char* caso;
        std::vector<std::string> origem;
        std::vector<std::string> destino;
        std::vector<std::string> esperado;
    } casos[] = {
        {"one level", {"a", "b"}, {"x", "y"}, {"a", "b"}},
        {"two levels", {"a", "b", "c"}, {"x", "y", "z"}, {"a", "b", "c"}},
        {"the destination holds no object: it stays without", {"a", "b"}, {"x"}, {"a"}},
        {"the source holds no object: the destination's stays as it was", {"a"}, {"x", "y"}, {"a", "y"}},
        {"the source chain is longer", {"a", "b", "c"}, {"x", "y"}, {"a", "b"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::unique_ptr<TNo> origem = Cadeia(c.origem);
        const std::unique_ptr<TNo> destino = Cadeia(c.destino);
        std::vector<const TNo*> antes;
        // Collects the destination's nodes before assigning, so the test can show they were copied
        // into, not replaced.
        for (const TNo* no = destino.get(); no != nullptr; no = no->Filho()) antes.push_back(no);

        TObjectsAssigner assigner;
        // For example, {"a"} into {"x", "y"}: the source has no child, so the destination's "y" is
        // left as it was. {"a", "b"} into {"x"}: the destination has no child to copy into, so "b"
        // is not copied.
        assigner.Assign(*origem, *destino);

        EXPECT_EQ(Nomes(destino.get()), c.esperado);
        std::vector<const TNo*> depois;
        for (const TNo* no = destino.get(); no != nullptr; no = no->Filho()) depois.push_back(no);
        EXPECT_EQ(depois, antes) << "the destination keeps its own objects";
        EXPECT_EQ(Nomes(origem.get()), c.origem) << "the source is untouched";
    }
}

TEST(ObjectsAssigner, CollectionsAppendCopiesOfTheSourceItemsThenCopyTheirProperties) {
    const struct {
        const char* caso;
        bool comoPropriedade;  // the collections are held by two contacts
        std::vector<std::string> origem;
        std::vector<std::string> destino;
        std::vector<std::string> esperado;
    } casos[] = {
        {"three into two", false, {"1", "2", "3"}, {"8", "9"}, {"8", "9", "1", "2", "3"}},
        {"none into one", false, {}, {"8"}, {"8"}},
        {"two into none", false, {"1", "2"}, {}, {"1", "2"}},
        {"three into two, through a property", true, {"1", "2", "3"}, {"8", "9"}, {"8", "9", "1", "2", "3"}},
    };
    // Items are appended, not replaced: {"8", "9"} followed by {"1", "2", "3"} gives {"8", "9",
    // "1", "2", "3"}. Descricao is copied even when the source has no items.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TContato origem, destino;
        Preencher(*origem.Telefones(), c.origem);
        origem.Telefones()->SetDescricao("celulares");
        Preencher(*destino.Telefones(), c.destino);

        TObjectsAssigner assigner;
        // Through a property, the assigner reaches each contact's collection by the read-only
        // Telefones getter, and the result must be the same as a direct assign.
        if (c.comoPropriedade) assigner.Assign(origem, destino);
        else assigner.Assign(*origem.Telefones(), *destino.Telefones());

        EXPECT_EQ(Numeros(*destino.Telefones()), c.esperado);
        EXPECT_EQ(destino.Telefones()->Descricao(), "celulares");
        EXPECT_EQ(Numeros(*origem.Telefones()), c.origem);
    }
}

TEST(ObjectsAssigner, ProvidersRunNewestFirstAndCancelOrHandleThePair) {
    const struct {
        bool cancel;
        bool handled;
        std::vector<std::string> rastro;  // providers while the list is worked out, then the copy
    } casos[] = {
        {false, false, {"novo", "antigo", "Valor"}},
        {true, false, {"novo", "antigo"}},  // no name matching; the older provider still runs
        {false, true, {"novo", "Valor"}},
        {true, true, {"novo"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << "Cancel " << c.cancel << ", Handled " << c.handled);
        gProvedor = {c.cancel, c.handled};
        TOrigemP origem;
        origem.SetValor("v");
        TDestinoP destino;
        // Cleared after SetValor above, so the trace holds only what Assign itself does.
        gRastro.clear();

        TObjectsAssigner assigner;
        assigner.Assign(origem, destino);

        EXPECT_EQ(gRastro, c.rastro);
        // Only Cancel decides whether Valor is copied. Handled stops the older provider but not
        // the copy.
        EXPECT_EQ(destino.Valor(), c.cancel ? "" : "v");
    }
}

TEST(ObjectsAssigner, AnAssignProcedureRunsFirstAndItsCancelEndsTheCopy) {
    const struct {
        const char* caso;
        bool cancela;
        bool mesmoObjeto;
        std::vector<std::string> rastro;
    } casos[] = {
        {"the procedure extends the copy", false, false, {"procedimento", "Valor", "extra"}},
        {"the procedure takes the copy over", true, false, {"procedimento"}},
        {"an object into itself", false, true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        gProcCancela = c.cancela;
        TOrigemA origem;
        origem.SetValor("v");
        TDestinoA destino;
        gRastro.clear();

        TObjectsAssigner assigner;
        // The instruction belongs to this assigner only. It runs after name matching, which the
        // trace shows as "Valor" then "extra".
        assigner.AddInstruction(kOrigemA, kDestinoA,
                                std::make_unique<TObjectsAssigner::TRttiPropertyAssignByProc>(Extra));
        // Assigning an object into itself runs nothing, not even the assign procedure, so the
        // trace stays empty.
        if (c.mesmoObjeto) assigner.Assign(origem, origem);
        else assigner.Assign(origem, destino);

        EXPECT_EQ(gRastro, c.rastro);
    }
}

TEST(ObjectsAssigner, ARegistrationReachesOnlyPairsNotYetWorkedOut) {
    TOrigemR origem;
    origem.SetValor("v");
    // Replaces what an earlier run of this test registered.
    TObjectsAssigner::AddAssign(kOrigemR, kDestinoR, [](TObjectsAssigner&, const TObject&, TObject&, bool&) {});

    TObjectsAssigner antes;
    TDestinoR destino;
    // This first Assign works out the pair's instruction list and keeps it in `antes`.
    antes.Assign(origem, destino);
    ASSERT_EQ(destino.Valor(), "v");

    // Registered after `antes` worked out the pair, so only an assigner that has not yet done so
    // picks up this cancelling procedure.
    TObjectsAssigner::AddAssign(kOrigemR, kDestinoR,
                                [](TObjectsAssigner&, const TObject&, TObject&, bool& Cancel) { Cancel = true; });
    TDestinoR outro;
    antes.Assign(origem, outro);
    EXPECT_EQ(outro.Valor(), "v") << "the pair's list as it was kept";

    TObjectsAssigner depois;
    TDestinoR terceiro;
    depois.Assign(origem, terceiro);
    EXPECT_EQ(terceiro.Valor(), "") << "a new assigner runs the procedure, which cancels";
}

TEST(ObjectsAssigner, ANameDeclaredTwiceIsSettledByTheClassOwnProcedure) {
    const TApelidado<0> semProcedimento;
    const TApelidado<1> escolheBase;
    const TApelidado<2> remove;
    const TDescendente descendente;
    const struct {
        const char* caso;
        const TObject& origem;
        std::string esperado;
        std::vector<std::string> escolhas;
    } casos[] = {
        {"no procedure: the descendant's declaration", semProcedimento, "ANA", {}},
        {"the procedure picks the base's", escolheBase, "Ana",
         {"TApelidado: TApelidado.Nome, TBaseOrigem.Nome, preset to the first"}},
        {"the procedure picks none: the name is dropped", remove, "-",
         {"TApelidado: TApelidado.Nome, TBaseOrigem.Nome, preset to the first"}},
        {"a descendant does not inherit the procedure", descendente, "ANA", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        gEscolhas.clear();
        TDestinoNome destino;
        TObjectsAssigner assigner;
        // With two "Nome" properties, the registered procedure, if any, picks the one to read.
        // Without a procedure, the descendant's declaration is used.
        assigner.Assign(c.origem, destino);
        EXPECT_EQ(destino.Nome(), c.esperado);
        EXPECT_EQ(gEscolhas, c.escolhas);
    }
}

TEST(ObjectsAssigner, FailuresPropagateAndWhatWasCopiedStays) {
    const struct {
        const char* caso;
        std::function<void(TObjectsAssigner&)> copiar;
        std::string mensagem;
    } casos[] = {
        {"a getter raises", [](TObjectsAssigner& a) {
             TFalha origem;
             TDestinoFalha destino;
             try {
                 a.Assign(origem, destino);
             } catch (...) {
                 // Only "a" was written before B threw, so the destination reads "a" followed by
                 // its two untouched "-".
                 EXPECT_EQ(destino.A() + destino.B() + destino.C(), "a--") << "A copied; B failed; C never ran";
                 throw;
             }
         }, "B falhou"},
        {"the collection instruction on objects that are no collections", [](TObjectsAssigner& a) {
             // The trace value "v" shows that name matching already copied Valor before this
             // instruction failed.
             a.AddInstruction(kOrigemC, kDestinoC, std::make_unique<TObjectsAssigner::TRttiPropertyAssignCollection>());
             TOrigemC origem;
             origem.SetValor("v");
             TDestinoC destino;
             try {
                 a.Assign(origem, destino);
             } catch (...) {
                 EXPECT_EQ(destino.Valor(), "v");
                 throw;
             }
         }, "Invalid class typecast"},
        {"an object property that cannot be read", [](TObjectsAssigner& a) {
             TFilhoSoEscrita origem;
             TNo destino("x", std::make_unique<TNo>("y"));
             a.Assign(origem, destino);
         }, "Property TFilhoSoEscrita.Filho is write-only"},
        {"a class without metadata", [](TObjectsAssigner& a) {
             TSemMetadados origem;
             TNo destino("x");
             // The class is unregistered, so the message uses the qualified C++ type name instead
             // of a registered name.
             a.Assign(origem, destino);
         }, "Class (anonymous namespace)::TSemMetadados has no registered metadata"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TObjectsAssigner assigner;
        // Only Exception is caught. Any other exception type escapes and fails the test.
        try {
            c.copiar(assigner);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.mensagem);
        }
    }
}

TEST(Rtti, ClassesKnowTheirChainAndListOwnPropertiesFirst) {
    const TRttiClass& classe = TRttiClass::Of<TDescendente>();
    EXPECT_EQ(&classe, &kDescendente);
    EXPECT_EQ(&TRttiClass::ClassOf(TDescendente()), &kDescendente);
    std::vector<std::string> cadeia;
    // ClassParent returns null after TObject, which ends the walk.
    for (const TRttiClass* c = &classe; c != nullptr; c = c->ClassParent()) cadeia.push_back(c->ClassName());
    EXPECT_EQ(cadeia, (std::vector<std::string>{"TDescendente", "TApelidado", "TBaseOrigem", "TObject"}));
    EXPECT_TRUE(classe.InheritsFrom(kBaseOrigem));
    EXPECT_TRUE(classe.InheritsFrom(classe));
    EXPECT_FALSE(kBaseOrigem.InheritsFrom(classe));
    EXPECT_TRUE(kTelefones.InheritsFrom(TRttiClass::Of<TCollection>()));
    EXPECT_TRUE(kTelefone.InheritsFrom(TRttiClass::Of<TCollectionItem>()));

    std::vector<std::string> propriedades;
    for (const TRttiProperty* p : classe.GetProperties()) propriedades.push_back(p->Parent().ClassName() + "." + p->Name());
    // A class lists its own properties first and then its parents' properties, which is the order
    // the disambiguation procedure receives them in.
    EXPECT_EQ(propriedades, (std::vector<std::string>{"TApelidado.Nome", "TBaseOrigem.Nome"}));
}

TEST(Rtti, PropertyTypesAndAccess) {
    // Returns the first property with that name in GetProperties order, and throws when there is
    // none.
    const auto propriedade = [](const TRttiClass& AClasse, const std::string& ANome) {
        for (const TRttiProperty* p : AClasse.GetProperties())
            if (p->Name() == ANome) return p;
        throw Exception("no property " + ANome);
    };
    const struct {
        const TRttiClass& classe;
        const char* nome;
        TTypeKind tipo;
        bool leitura;
        bool escrita;
    } casos[] = {
        {kPessoa, "Nome", TTypeKind::tkValue, true, true},
        {kPessoa, "Senha", TTypeKind::tkValue, false, true},
        {kCliente, "Codigo", TTypeKind::tkValue, true, false},
        {kPessoa, "OnAlterar", TTypeKind::tkMethod, true, true},
        {kPessoa, "Calculo", TTypeKind::tkProcedure, true, true},
        {kNo, "Filho", TTypeKind::tkClass, true, false},
        {kContato, "Telefones", TTypeKind::tkClass, true, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.classe.ClassName() + "." + c.nome);
        const TRttiProperty* p = propriedade(c.classe, c.nome);
        EXPECT_EQ(p->PropertyType().TypeKind, c.tipo);
        EXPECT_EQ(p->IsReadable(), c.leitura);
        EXPECT_EQ(p->IsWritable(), c.escrita);
    }
    EXPECT_EQ(&propriedade(kNo, "Filho")->PropertyType().ClassType(), &kNo);
    EXPECT_EQ(&propriedade(kContato, "Telefones")->PropertyType().ClassType(), &kTelefones);
    // Both string properties compare equal, while the 32-bit and 64-bit integers do not. This is
    // the rule that kept Idade from being copied in the first test.
    EXPECT_EQ(propriedade(kPessoa, "Nome")->PropertyType(), propriedade(kCliente, "Nome")->PropertyType());
    EXPECT_FALSE(propriedade(kPessoa, "Idade")->PropertyType() == propriedade(kCliente, "Idade")->PropertyType());

    TNo no("a", std::make_unique<TNo>("b"));
    // The class property's value holds a TObject* pointing to the node's own child.
    EXPECT_EQ(std::any_cast<TObject*>(propriedade(kNo, "Filho")->GetValue(no)), no.Filho());
    propriedade(kNo, "Nome")->SetValue(no, std::string("c"));
    EXPECT_EQ(no.Nome(), "c");

    const struct {
        const char* caso;
        std::function<void()> acao;
        std::string mensagem;
    } falhas[] = {
        {"write a read-only property", [&] { propriedade(kNo, "Filho")->SetValue(no, TValue(static_cast<TObject*>(nullptr))); },
         "Property TNo.Filho is read-only"},
        {"read a write-only property", [&] { TPessoa p; propriedade(kPessoa, "Senha")->GetValue(p); },
         "Property TPessoa.Senha is write-only"},
        {"a value of another type", [&] { propriedade(kNo, "Nome")->SetValue(no, TValue(1)); }, "Invalid class typecast"},
        {"a class registered twice", [] { RegisterClass<TNo>("TNo"); }, "Class TNo is registered twice"},
    };
    for (const auto& f : falhas) {
        SCOPED_TRACE(f.caso);
        try {
            f.acao();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), f.mensagem);
        }
    }
    // The failed write of an integer into Nome left the value "c" in place.
    EXPECT_EQ(no.Nome(), "c") << "a failed write leaves the value";
}
