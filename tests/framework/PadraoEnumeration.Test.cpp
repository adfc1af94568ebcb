/*
 * Checks the enumeration base classes through four small enumerations declared here: TCor and
 * TForma carry ordinals only, TPasso adds numeric codes with descriptions, and TSigla uses text
 * codes compared by its own CodigoEquals. Each value is a static pointer to a heap object, and the
 * tests expect ordinals to follow the order of these definitions, counted separately in each
 * class. The tests then exercise index lookup, snapshots of all values, equality, comparison, text
 * form and search by code against these values.
 */
#include "framework/Padrao.Enumeration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

// A plain enumeration: ordinals only.
class TCor final : public TAbstractEnumeration<TCor> {
public:
    static const TCor* const Vermelho;
    static const TCor* const Verde;
    static const TCor* const Azul;
    static const TCor* const Preto;
    static const TCor* const Branco;
};
// Ordinals come from the order these definitions run: Vermelho gets 0 and Branco gets 4, as
// OrdinalsFollowDeclarationOrderPerClass checks.
const TCor* const TCor::Vermelho = new TCor;
const TCor* const TCor::Verde = new TCor;
const TCor* const TCor::Azul = new TCor;
const TCor* const TCor::Preto = new TCor;
const TCor* const TCor::Branco = new TCor;

// Another plain enumeration: its values share ordinals with TCor's.
class TForma final : public TAbstractEnumeration<TForma> {
public:
    static const TForma* const Circulo;
};
// Circulo is ordinal 0 in its own class, the same number as TCor::Vermelho, so the Equals test can
// show that the class counts as well as the ordinal.
const TForma* const TForma::Circulo = new TForma;

// Numeric codes with descriptions; two values share code 3.
class TPasso final : public TAbstractNumericCodigoDescricaoEnum<TPasso> {
public:
    using TAbstractNumericCodigoDescricaoEnum::TAbstractNumericCodigoDescricaoEnum;
    static const TPasso* const Negativo;
    static const TPasso* const Primeiro;
    static const TPasso* const Terceiro;
    static const TPasso* const TerceiroDeNovo;
};
const TPasso* const TPasso::Negativo = new TPasso(-2, "Antes");
const TPasso* const TPasso::Primeiro = new TPasso(1, "Um");
const TPasso* const TPasso::Terceiro = new TPasso(3, "Instalar Firebird 5.0.3");
// TerceiroDeNovo repeats code 3 after Terceiro, so a search for 3 has two matches and must return
// Terceiro, the lower ordinal.
const TPasso* const TPasso::TerceiroDeNovo = new TPasso(3, "Outro");

// Text codes whose comparison ignores case: a replaced CodigoEquals.
class TSigla final : public TAbstractCodigoDescricaoEnum<TSigla, std::string> {
public:
    using TAbstractCodigoDescricaoEnum::TAbstractCodigoDescricaoEnum;
    // std::equal over two full ranges returns false when the lengths differ, so "FD" never matches
    // "FDB". Each character pair is compared after toupper, so "fdb" against "FDB" gives true.
    static bool CodigoEquals(const std::string& ALeft, const std::string& ARight) {
        return std::equal(ALeft.begin(), ALeft.end(), ARight.begin(), ARight.end(),
                          [](char a, char b) { return std::toupper(a) == std::toupper(b); });
    }
    static const TSigla* const Fdb;
};
const TSigla* const TSigla::Fdb = new TSigla("FDB", "Banco de dados");

TEST(Enumeration, OrdinalsFollowDeclarationOrderPerClass) {
    EXPECT_EQ(TCor::Size(), 5);
    EXPECT_EQ(TCor::Vermelho->Ordinal(), 0);
    EXPECT_EQ(TCor::Branco->Ordinal(), 4);
    EXPECT_EQ(TForma::Size(), 1);
    EXPECT_EQ(TForma::Circulo->Ordinal(), 0);
    const std::vector<const TCor*> values = TCor::Values();
    // For every ordinal i, position i of Values() and ValueOf(i) must be the same pointer.
    for (int i = 0; i < TCor::Size(); ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], TCor::ValueOf(i));
}

TEST(Enumeration, ValueOfOutsideTheRangeFails) {
    EXPECT_EQ(TCor::ValueOf(0), TCor::Vermelho);
    // -1 and Size() (5 here) are the nearest indexes on each side outside 0..4.
    for (const int index : {-1, TCor::Size()}) {
        SCOPED_TRACE(index);
        try {
            TCor::ValueOf(index);
            // Reached only if ValueOf returns instead of throwing.
            FAIL() << "no exception";
        } catch (const EArgumentOutOfRangeException& e) {
            EXPECT_STREQ(e.what(), "Argument out of range");
        }
    }
}

TEST(Enumeration, ValuesIsAFreshSnapshot) {
    std::vector<const TCor*> values = TCor::Values();
    // Clearing this copy must leave the next Values() call with all 5 values.
    values.clear();
    EXPECT_EQ(TCor::Values().size(), 5u);
    std::vector<const TCor*> visited;
    TCor::ForEach([&](const TCor* AValue) { visited.push_back(AValue); });
    EXPECT_EQ(visited, TCor::Values());
}

TEST(Enumeration, EqualsNeedsTheSameClassAndOrdinal) {
    EXPECT_TRUE(TCor::Azul->Equals(TCor::Azul));
    EXPECT_FALSE(TCor::Azul->Equals(TCor::Verde));
    EXPECT_FALSE(TCor::Azul->Equals(nullptr));
    // Both values have ordinal 0 but belong to different classes, so Equals gives false.
    EXPECT_FALSE(TCor::Vermelho->Equals(TForma::Circulo));  // both ordinal 0
}

TEST(Enumeration, EqualsInAndIndexOfScanTheArgument) {
    EXPECT_FALSE(TCor::EqualsIn(TCor::Azul, {}));
    EXPECT_EQ(TCor::IndexOf(TCor::Azul, {}), -1);
    EXPECT_TRUE(TCor::EqualsIn(TCor::Azul, {TCor::Verde, TCor::Azul}));
    EXPECT_FALSE(TCor::EqualsIn(TCor::Preto, {TCor::Verde, TCor::Azul}));
    // Azul sits at positions 1 and 2, and IndexOf reports the first match, 1.
    EXPECT_EQ(TCor::IndexOf(TCor::Azul, {TCor::Verde, TCor::Azul, TCor::Azul}), 1);
}

TEST(Enumeration, CompareToIsZeroOnlyForTheSameValueAndAntisymmetric) {
    EXPECT_EQ(TCor::Verde->CompareTo(TCor::Verde), 0);
    const int forward = TCor::Verde->CompareTo(TCor::Preto);
    const int backward = TCor::Preto->CompareTo(TCor::Verde);
    // Either direction may be the smaller one, but the results must be exactly -1 and 1 with
    // opposite signs.
    EXPECT_TRUE((forward == -1 && backward == 1) || (forward == 1 && backward == -1));
}

TEST(Enumeration, ToStringShowsOrdinalOrCodeAndDescription) {
    EXPECT_EQ(TCor::Branco->ToString(), "4");
    // Coded values join code and description with " - ", while an ordinal-only value shows just
    // its ordinal.
    EXPECT_EQ(TPasso::Terceiro->ToString(), "3 - Instalar Firebird 5.0.3");
    EXPECT_EQ(TPasso::Negativo->ToString(), "-2 - Antes");
    EXPECT_EQ(TSigla::Fdb->ToString(), "FDB - Banco de dados");
}

TEST(Enumeration, SearchByCodigoFindsTheLowestOrdinal) {
    EXPECT_EQ(TPasso::SearchByCodigo(3), TPasso::Terceiro);
    EXPECT_EQ(TPasso::SearchByCodigo(7), nullptr);
    // With no match, the second argument is returned in place of nullptr.
    EXPECT_EQ(TPasso::SearchByCodigo(7, TPasso::Primeiro), TPasso::Primeiro);
    EXPECT_EQ(TPasso::SearchByCodigo(-2), TPasso::Negativo);
}

TEST(Enumeration, SearchByCodigoUsesTheReplacedComparison) {
    // The lowercase "fdb" finds the value coded "FDB" only because the search goes through
    // TSigla::CodigoEquals.
    EXPECT_EQ(TSigla::SearchByCodigo("fdb"), TSigla::Fdb);
    EXPECT_EQ(TSigla::SearchByCodigo("fbk"), nullptr);
}

}  // namespace
