#pragma once
// What the start of the wizard finds of a run that stopped half-way (a crash, a power cut, a
// killed wizard), what it does about it, and the resume it proposes. Nothing that may be the
// only copy of a database is deleted.
//
// Threads: the user-interface thread, like the window.

#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Navegacao.h"
#include "platform/win/Win.IniFiles.h"

#include <optional>
#include <string>
#include <vector>

// The newest file that RenameExistingFile made of ACaminho ("NAME.yyyymmdd_hhnnss.EXT" in its
// folder, names compared ignoring case); empty when there is none.
std::string UltimoArquivoAntigo(const std::string& ACaminho);

// Looks at what an interrupted run leaves and reports one line through ALinha for each finding:
// - the journal's steps that began and did not end;
// - for each database of the recorded backups: while the journal holds a restore that began and
//   did not end, no file at its path while its old file is under a stamped name (the crash came
//   between the two moves of the restore's swap): the newest stamped file is moved back under
//   its own name; a "PATH.restaurando" beside it: left for the next restore of that database,
//   which deletes it first;
// - an unfinished download ("~NAME") in APastaInstalador: deleted, it is never a database.
// Returns the journal's interruption, when the migration stopped half-way.
std::optional<TMigracaoInterrompida> ExaminarInicio(TIniFile& AArquivoIni, const std::string& APastaInstalador,
                                                    const TRegistrarLinha& ALinha);

// The steps before the resume's page: they are switched off when the operator accepts.
std::vector<const TEtapaEnum*> EtapasAntesDaRetomada(const TMigracaoInterrompida& AInterrupcao);

// The question that proposes the resume.
std::string PerguntaRetomada(const TMigracaoInterrompida& AInterrupcao);

// Switches off the steps before the resume's page, as the configuration page would.
void AplicarRetomada(TNavegacaoEtapas& ANavegacao, const TMigracaoInterrompida& AInterrupcao);
