#pragma once
// The two steps that replace the server, "Desinstalar Firebird 3.0" and "Instalar Firebird
// 5.0.3", apart from the window: the service's operation runs in the busy state with its progress
// going to the page, and a failure is reported in the pane, the log file and a box. What the
// service already did stays done. The step's outcome is recorded in the run and in the
// migration's journal (begun, and done when the operation ended well).

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Migracao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.PaginaEtapa.h"

#include <functional>

// A server step: its step, its mark in the journal and the texts of its failure.
struct TEtapaServidor {
    const TEtapaEnum* Etapa;
    TPasso Passo;
    TTextosFalha Falha;
};

TEtapaServidor EtapaDesinstalacao();
TEtapaServidor EtapaInstalacao();

// The service's operation (TMigratorService::DesinstalarFirebird, BaixarEInstalarFirebird503).
using TOperacaoServidor = std::function<void(const AMigrationCallBack& ACallBack)>;

// Runs AOperacao on APagina: the busy state, every progress line to AdicionarLog, then the end of
// the busy state; a failure ends it with the error flag, adds AEtapa.Falha.Linha + the reason and
// aborts with AEtapa.Falha.Caixa + the reason. The outcome goes to AMigracao and ADiario; a
// journal that cannot be written fails the step as the operation would.
void EfetuarEtapaServidor(TMigracao& AMigracao, TDiarioMigracao& ADiario, const TEtapaServidor& AEtapa,
                          TPaginaEtapa& APagina, const TOperacaoServidor& AOperacao);
