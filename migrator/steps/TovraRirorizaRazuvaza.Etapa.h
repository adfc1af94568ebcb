#pragma once
// The wizard's steps. Ordinal and code coincide: 0 Introdução ... 6 Configuração. Each page,
// side panel and configuration check box carries its step's code in its Tag.

#include "framework/Padrao.Enumeration.h"

class TEtapaEnum final : public TAbstractNumericCodigoDescricaoEnum<TEtapaEnum> {
public:
    static const TEtapaEnum* const Introducao;
    static const TEtapaEnum* const Backup;
    static const TEtapaEnum* const DesinstalarFirebird3;
    static const TEtapaEnum* const InstalarFirebird5;
    static const TEtapaEnum* const Restore;
    static const TEtapaEnum* const Conclusao;
    static const TEtapaEnum* const Configuracao;

private:
    using TAbstractNumericCodigoDescricaoEnum::TAbstractNumericCodigoDescricaoEnum;
};
