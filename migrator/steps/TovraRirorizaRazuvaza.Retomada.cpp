/*
 * Checks at the wizard's start what an interrupted run left behind and sets up the resume it
 * offers. ExaminarInicio reads the journal from the ini file and reports each step that began and
 * did not end. For each registered backup's database, it moves the newest stamped file back to its
 * path, but only when a restore began and did not end. It then reports any leftover ".restaurando"
 * file and deletes "~" downloads in the installer folder. PerguntaRetomada and AplicarRetomada
 * both use EtapasAntesDaRetomada, so the question names exactly the steps that get switched off.
 * Failed moves and deletes are reported as "ERRO:" lines instead of being raised.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.Retomada.h"

#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Paths.h"

#include <exception>

namespace {

// The crash came between the two moves of the swap: the old file goes back to its path.
void DevolverOriginal(const TConexao& ABanco, const TRegistrarLinha& ALinha) {
    const std::string& caminho = ABanco.Caminho();
    // A file at the path means the swap either finished or never started, so nothing is moved and
    // an existing database is never overwritten.
    if (ArquivoExiste(caminho)) return;
    const std::string antigo = UltimoArquivoAntigo(caminho);
    if (antigo.empty()) return;
    // The name it had, in its own spelling: the stamp taken out.
    const std::string extensao = TPath::GetExtension(antigo);
    // Removes the stamp and the dot in front of it, then puts the extension back. For example,
    // "DIR\BANCO.<stamp>.FDB" becomes "DIR\BANCO" plus ".FDB". The "- 1" accounts for that dot.
    // The spelling comes from the stamped file's name, not from the configured path.
    const std::string original = antigo.substr(0, antigo.size() - extensao.size() - TamanhoCarimbo - 1) + extensao;
    try {
        win::MoveFile(antigo, original);
        ALinha(Format("O banco %s não estava em %s: a execução anterior parou no meio da troca dos arquivos do "
                      "restore. O original foi devolvido de %s para %s.",
                      ABanco.Nome(), caminho, antigo, original));
    } catch (const std::exception& E) {
        // When the move fails, the line names the stamped file, so the operator knows where the
        // only copy is.
        ALinha(Format("ERRO: o banco %s não está em %s e o original não pôde ser devolvido: %s. O original está em %s.",
                      ABanco.Nome(), caminho, E.what(), antigo));
    }
}

void ApagarDownloadsInterrompidos(const std::string& APasta, const TRegistrarLinha& ALinha) {
    for (const std::string& nome : win::FileNamesIn(APasta)) {
        // Only names starting with "~" count as unfinished downloads. Each one is deleted on its
        // own, so one failure does not stop the rest.
        if (!nome.starts_with("~")) continue;
        const std::string arquivo = TPath::Combine(APasta, nome);
        try {
            win::DeleteFile(arquivo);
            ALinha("Download interrompido do instalador apagado: " + arquivo);
        } catch (const std::exception& E) {
            ALinha("ERRO: não foi possível apagar o download interrompido " + arquivo + ": " + E.what());
        }
    }
}

}  // namespace

std::string UltimoArquivoAntigo(const std::string& ACaminho) {
    const std::string pasta = TPath::GetDirectoryName(ACaminho);
    const std::string base = TPath::GetFileNameWithoutExtension(ACaminho) + ".";
    const std::string extensao = TPath::GetExtension(ACaminho);
    std::string ultimo;
    for (const std::string& nome : win::FileNamesIn(pasta)) {
        // The exact-length test runs first, so both substr calls below stay inside the name. Names
        // with no room for a stamp are skipped.
        if (nome.size() != base.size() + TamanhoCarimbo + extensao.size()) continue;
        const std::string carimbo = nome.substr(base.size(), TamanhoCarimbo);
        // The base keeps its trailing dot. This stops "BANCO2.<stamp>.FDB" from matching
        // "BANCO.FDB".
        if (!win::SameNameIgnoringCase(nome.substr(0, base.size()), base) ||
            !win::SameNameIgnoringCase(nome.substr(nome.size() - extensao.size()), extensao) || !EhCarimbo(carimbo))
            continue;
        // Stamps have a fixed width and are written largest unit first, so comparing them as
        // strings picks the newest one.
        if (ultimo.empty() || carimbo > ultimo.substr(base.size(), TamanhoCarimbo)) ultimo = nome;
    }
    return ultimo.empty() ? "" : TPath::Combine(pasta, ultimo);
}

std::optional<TMigracaoInterrompida> ExaminarInicio(TIniFile& AArquivoIni, const std::string& APastaInstalador,
                                                    const TRegistrarLinha& ALinha) {
    const TDiarioMigracao diario(AArquivoIni);
    const std::optional<TMigracaoInterrompida> interrupcao = diario.Interrupcao();
    if (interrupcao)
        for (const TPasso passo : interrupcao->Interrompidos)
            ALinha(Format("A etapa \"%s\" da execução anterior começou em %s e não terminou.", NomeDoPasso(passo),
                          diario.Instante(passo)));
    // Only a restore that began and did not end may have left a path empty between its two moves.
    const bool restoreInterrompido = diario.Marco(TPasso::Restore) == TMarco::Iniciada;
    for (const TBackupInfo& info : TBackupsIni(AArquivoIni).Registrados()) {
        // The original is put back before the temporary file is checked, so the report below
        // refers to the path as it now is.
        if (restoreInterrompido) DevolverOriginal(*info.Conexao, ALinha);
        const std::string temporario = ArquivoRestaurando(info.Conexao->Caminho());
        // The incomplete file is only reported here. Deleting it is left to the next restore of
        // that database.
        if (ArquivoExiste(temporario))
            ALinha(Format("Restore interrompido de %s: o banco em %s não foi alterado; o arquivo incompleto %s será "
                          "apagado pelo próximo restore.",
                          info.Conexao->Nome(), info.Conexao->Caminho(), temporario));
    }
    // Runs whether or not the journal holds an interruption.
    ApagarDownloadsInterrompidos(APastaInstalador, ALinha);
    if (interrupcao)
        ALinha(Format("A migração anterior parou antes de terminar; ela pode ser retomada na etapa \"%s\".",
                      EtapaDoPasso(interrupcao->Retomar)->Descricao()));
    // Without an interruption this is empty, but the cleanup above has already run.
    return interrupcao;
}

std::vector<const TEtapaEnum*> EtapasAntesDaRetomada(const TMigracaoInterrompida& AInterrupcao) {
    std::vector<const TEtapaEnum*> etapas;
    // Only these three steps can be switched off. A step is listed when its code is lower than the
    // code of the resume step.
    for (const TEtapaEnum* etapa : {TEtapaEnum::Backup, TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5})
        if (etapa->Codigo() < EtapaDoPasso(AInterrupcao.Retomar)->Codigo()) etapas.push_back(etapa);
    return etapas;
}

std::string PerguntaRetomada(const TMigracaoInterrompida& AInterrupcao) {
    std::vector<std::string> nomes;
    for (const TEtapaEnum* etapa : EtapasAntesDaRetomada(AInterrupcao)) nomes.push_back(etapa->Descricao());
    return Format("A migração anterior parou antes de terminar.\r\nDeseja retomá-la a partir da etapa \"%s\"?\r\n"
                  "As etapas anteriores (%s) serão desmarcadas; você pode alterá-las na configuração.",
                  EtapaDoPasso(AInterrupcao.Retomar)->Descricao(), JoinStrings(nomes, ", "));
}

void AplicarRetomada(TNavegacaoEtapas& ANavegacao, const TMigracaoInterrompida& AInterrupcao) {
    // Only disables steps and never enables any, so steps the operator already disabled stay
    // disabled.
    for (const TEtapaEnum* etapa : EtapasAntesDaRetomada(AInterrupcao)) ANavegacao.SetEtapaHabilitada(etapa, false);
}
