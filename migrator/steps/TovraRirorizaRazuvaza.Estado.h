#pragma once
// The state of a wizard run from which the window derives its controls
// (TovraRirorizaRazuvaza.Controles.h): the current step and the step maps, the busy state and
// what happened on the page since it was entered, the error state, and each step's outcome.
// Plain data with the transitions of the run's events; the rules of the controls live apart.
//
// Threads: the user-interface thread, like the window that owns the run.

#include "migrator/steps/TovraRirorizaRazuvaza.Etapa.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Navegacao.h"

#include <map>

// A step's outcome in this run: not run, running, failed (may run again), done.
enum class TSituacaoEtapa { Pronta, Executando, Falhou, Concluida };

// What happened on the page since ExibirEtapa entered it.
enum class TAndamentoPagina {
    Nenhum,     // no busy state began
    Iniciado,   // a busy state began (and may have ended with an error)
    Concluido,  // the last busy state ended without error
};

struct TEstadoMigracao {
    const TEtapaEnum* EtapaAtual = TEtapaEnum::Introducao;  // FEtapaAtual
    TNavegacaoEtapas Navegacao;                             // FEtapas and FConcluidas
    // The page that ExibirEtapa entered last: the configuration page, opened over it, keeps its
    // footer.
    const TEtapaEnum* PaginaEntrada = TEtapaEnum::Introducao;
    TAndamentoPagina Andamento = TAndamentoPagina::Nenhum;
    bool Processando = false;
    // An error was reported (a flagged line, the end of a busy state with the error flag) since
    // the page was entered or a busy state began, and no busy state ended cleanly after it.
    bool ErroPendente = false;
    bool HasError = false;  // FHasError: the last end of a busy state had the error flag
    // A recorded backup file exists: read when the configuration page opens.
    bool ExisteBackupNoIni = false;
    std::map<const TEtapaEnum*, TSituacaoEtapa> Situacoes;

    TSituacaoEtapa Situacao(const TEtapaEnum* AEtapa) const;
    void SetSituacao(const TEtapaEnum* AEtapa, TSituacaoEtapa ASituacao) { Situacoes[AEtapa] = ASituacao; }

    // ExibirEtapa entered the page of AEtapa.
    void EntrarNaPagina(const TEtapaEnum* AEtapa);
    // The configuration page opened over the current page.
    void AbrirConfiguracao(bool AExisteBackupNoIni);
    void IniciarProcessamento();
    // The end of the busy state; outside it, the error state alone (a database that did not load).
    void FinalizarProcessamento(bool AErro);
    // A line reported as an error.
    void RegistrarErro() { ErroPendente = true; }
};
