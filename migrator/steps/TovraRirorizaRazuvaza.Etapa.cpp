/*
 * Defines the seven step instances once for the whole program, each by code and caption.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"

// Declaration order is registration order, so each ordinal equals its code.
const TEtapaEnum* const TEtapaEnum::Introducao = new TEtapaEnum(0, "Introdução");
// Pages and check boxes find their step through this code in their Tag, so changing it moves them.
const TEtapaEnum* const TEtapaEnum::Backup = new TEtapaEnum(1, "Backup");
const TEtapaEnum* const TEtapaEnum::DesinstalarFirebird3 = new TEtapaEnum(2, "Desinstalar Firebird 3.0");
const TEtapaEnum* const TEtapaEnum::InstalarFirebird5 = new TEtapaEnum(3, "Instalar Firebird 5.0.3");
const TEtapaEnum* const TEtapaEnum::Restore = new TEtapaEnum(4, "Restore");
const TEtapaEnum* const TEtapaEnum::Conclusao = new TEtapaEnum(5, "Conclusão");
const TEtapaEnum* const TEtapaEnum::Configuracao = new TEtapaEnum(6, "Configuração");
