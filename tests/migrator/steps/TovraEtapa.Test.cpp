/*
 * Checks the step enumeration: it has exactly seven values, each value's ordinal equals its code,
 * and each value's text is its code, " - " and the step's name. Searching by each code gives back
 * the same pointer, and code 7 gives nullptr.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"

#include <gtest/gtest.h>

namespace {

TEST(Etapa, SevenStepsWhoseOrdinalIsTheirCode) {
    const struct {
        const TEtapaEnum* value;
        const char* text;
    } steps[] = {
        {TEtapaEnum::Introducao, "0 - Introdução"},
        {TEtapaEnum::Backup, "1 - Backup"},
        {TEtapaEnum::DesinstalarFirebird3, "2 - Desinstalar Firebird 3.0"},
        {TEtapaEnum::InstalarFirebird5, "3 - Instalar Firebird 5.0.3"},
        {TEtapaEnum::Restore, "4 - Restore"},
        {TEtapaEnum::Conclusao, "5 - Conclusão"},
        {TEtapaEnum::Configuracao, "6 - Configuração"},
    };
    ASSERT_EQ(TEtapaEnum::Size(), 7);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(step.value->Ordinal(), step.value->Codigo());
        EXPECT_EQ(step.value->ToString(), step.text);
        EXPECT_EQ(TEtapaEnum::SearchByCodigo(step.value->Codigo()), step.value);
    }
    // 7 is one past the last code, so the search finds no step.
    EXPECT_EQ(TEtapaEnum::SearchByCodigo(7), nullptr);
}

}  // namespace
