/*
 * Runs the backup step. Efetuar refuses an empty connection list, a journal whose restore began
 * and did not end, and any database that fails Validar, all before the step is marked Executando
 * and the busy state begins. Inside ExecutarGuardado, Executar then prepares the records, starts a
 * new migration in the journal and backs up each database with gbak. It checks each database's
 * shutdown mode before the backup and its row counts against the recorded backup after. The
 * settings file and the journal's Concluida are written only once every database passed, so any
 * failure leaves the recorded backups in place.
 */
#include "migrator/steps/TovraRirorizaRazuvaza.EtapaBackup.h"

#include "migrator/services/Tovra.Constantes.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/services/Tovra.Gbak.Service.h"
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace {

// The sum runs over all tables; an empty count gives 0.
std::int64_t TotalDeRegistros(const TContagemRegistros& AContagem) {
    std::int64_t total = 0;
    for (const TRegistrosTabela& tabela : AContagem) total += tabela.Registros;
    return total;
}

// A database without rows whose recorded backup has rows may be what an interrupted restore
// left: its backup must not take the place of the recorded one. Raises when that is so; a
// recorded backup that cannot be read (gone, no counts) gives nothing to compare.
void ConferirComBackupRegistrado(const TBackupInfo& AInfo, const std::string& ARegistrado) {
    // No recorded backup, or the same file, leaves nothing to compare.
    if (ARegistrado.empty() || ARegistrado == AInfo.ArquivoFBK) return;
    std::optional<TContagemRegistros> registrada;
    try {
        // Any error reading the recorded backup leaves registrada empty. The new backup's counts
        // are read unguarded, so its errors leave the call.
        registrada = CarregarContagem(ARegistrado);
    } catch (const std::exception&) {
    }
    const std::optional<TContagemRegistros> nova = CarregarContagem(AInfo.ArquivoFBK);
    // Raises only for a new total of 0 against a recorded total above 0. For example, new 0 with
    // recorded 1500 raises; new 0 with recorded 0, or new 10, returns.
    if (!registrada || !nova || TotalDeRegistros(*nova) > 0 || TotalDeRegistros(*registrada) == 0) return;
    throw Exception(Format("O banco %s (%s) está sem registros, e o último backup registrado dele, %s, tem %d: pode ser "
                           "o que sobrou de um restore interrompido. O novo backup (%s) não foi registrado no lugar "
                           "daquele; verifique o banco antes de continuar.",
                           AInfo.Conexao->Nome(), AInfo.Conexao->Caminho(), ARegistrado,
                           TotalDeRegistros(*registrada), AInfo.ArquivoFBK));
}

// A database shut down, as gbak leaves one whose restore it did not finish, is not backed up:
// its backup would take the place of the recorded one. Raises when it is.
void ConferirDesligamento(const TConexao& AConexao) {
    int modo = 0;
    try {
        modo = ModoDesligamento({AConexao.Host(), AConexao.Porta(), AConexao.Caminho()});
    } catch (const fb::EFirebirdError&) {
        return;  // what keeps the database out, gbak reports in its own words
    }
    // Any nonzero mode counts as shut down and refuses the backup.
    if (modo == 0) return;
    throw Exception(Format("O banco %s (%s) está em modo de desligamento (shutdown, modo %d), como fica um banco cujo "
                           "restore foi interrompido: o backup dele não foi feito. Verifique o banco e coloque-o online "
                           "(gfix -online) antes de continuar.",
                           AConexao.Nome(), AConexao.Caminho(), modo));
}

}  // namespace

// The limit counts bytes, not characters: a 255-byte path passes, and a 256-byte path fails.
bool CaminhoCabeNoGbak(const std::string& ACaminho) { return ACaminho.size() <= TamanhoMaximoCaminhoGbak; }

bool NomeCabeNoIni(const std::string& ANome) {
    // The empty check comes first, so front() is never read on an empty name; the Trim comparison
    // rejects blanks at either end.
    return !ANome.empty() && ANome.find('=') == std::string::npos && ANome.front() != '[' && ANome.front() != ';' &&
           Trim(ANome) == ANome;
}

std::vector<std::string> LinhasResumoBackup(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora) {
    std::vector<std::string> linhas = {"Tempo decorrido: " + TimeToStr(AAgora - AInicio), SeparadorLog};
    for (const TBackupInfo& info : ABackups) linhas.push_back(Format("Backup concluído: %s", info.ArquivoFBK));
    linhas.push_back(SeparadorLog);
    linhas.push_back("");
    return linhas;
}

void TEtapaBackup::Validar(const TListaConexoes& AConexoes) {
    for (const std::shared_ptr<TConexao>& conexao : AConexoes) {
        try {
            // Checks run per database in list order, and the first failure stops. The service's
            // message gains the database's name and path.
            FServico.ValidarBackup(*conexao);
        } catch (const std::exception& E) {
            throw Exception(std::string(E.what()) + "\r\nBanco de dados: " + conexao->Nome() + " (" + conexao->Caminho() + ")");
        }
        if (!NomeCabeNoIni(conexao->Nome()))
            throw Exception(Format("Nome de conexão inválido para o arquivo de configurações: \"%s\". O nome não pode "
                                   "conter \"=\", começar com \"[\" ou \";\", nem começar ou terminar com espaço; "
                                   "renomeie a conexão em FDConnectionDefs.ini.",
                                   conexao->Nome()));
        if (!CaminhoCabeNoGbak(conexao->Caminho()))
            throw Exception(Format("Caminho do banco de dados muito longo para o backup de %s: %d bytes; o gbak grava no "
                                   "máximo %d e o backup não poderia ser restaurado.\r\nCaminho: %s",
                                   conexao->Nome(), conexao->Caminho().size(), TamanhoMaximoCaminhoGbak, conexao->Caminho()));
    }
}

void TEtapaBackup::Efetuar(TMigracao& AMigracao, TPaginaEtapa& APagina) {
    // Returns before touching the state, so the step's situation and busy state stay as they were.
    if (AMigracao.Conexoes().empty()) {
        APagina.Abortar("Nenhuma conexão com banco de dados encontrada.");
        return;
    }
    // Not caught: the busy state has not begun, and the application shows the message.
    ConferirMigracaoInterrompida();
    // Both checks raise before SetSituacao and IniciarProcessamento, so a refusal leaves the run's
    // state unchanged.
    Validar(AMigracao.Conexoes());

    TEstadoMigracao& estado = AMigracao.Estado();
    estado.SetSituacao(TEtapaEnum::Backup, TSituacaoEtapa::Executando);
    APagina.IniciarProcessamento();
    ExecutarGuardado(
        estado, TEtapaEnum::Backup, APagina, {"Erro ao realizar backup: ", "Erro ao realizar backup:\r\n"},
        [&] { Executar(AMigracao, APagina); },
        [&] { return LinhasResumoBackup(AMigracao.BackupList(), AMigracao.HoraInicioBackup(), Now()); });
}

void TEtapaBackup::ConferirMigracaoInterrompida() const {
    const TDiarioMigracao diario(FArquivoIni);
    // Raises only when the journal is not over and Restore has a mark, either Iniciada or
    // Concluida.
    if (diario.Encerrada() || diario.Marco(TPasso::Restore) == TMarco::Nenhum) return;
    throw Exception(Format("A migração anterior começou o restore em %s e não terminou: os bancos podem já ser os "
                           "restaurados, e um backup agora tomaria o lugar dos backups registrados.\r\nPara retomar a "
                           "migração, desmarque a etapa de Backup na configuração e siga até o Restore.",
                           diario.Instante(TPasso::Restore)));
}

void TEtapaBackup::Executar(TMigracao& AMigracao, TPaginaEtapa& APagina) {
    const TRegistrarLinha linha = [&APagina](const std::string& ALinha) { APagina.RegistrarLinha(ALinha); };
    const TGBakCallback saida = [&APagina](const std::string& ATexto, bool AErro) { APagina.AdicionarLog(ATexto, AErro); };
    TListaBackups& backups = AMigracao.BackupList();
    // This is a reference into the run: the list is replaced here, and BackupConcluido below marks
    // the run's own records.
    backups = PrepararBackups(AMigracao.Conexoes(), linha);
    const TDateTime inicio = Now();
    AMigracao.SetHoraInicioBackup(inicio);
    TDiarioMigracao diario(FArquivoIni);
    // The section is emptied before Backup's Iniciada is written; in the other order the new mark
    // would be blanked.
    diario.NovaMigracao();
    diario.Iniciar(TPasso::Backup, inicio);
    for (TBackupInfo& info : backups) {
        linha(Format("Iniciando backup de: %s . Hora: %s", info.Conexao->Nome(), TimeToStr(inicio)));
        linha(Format("Banco origem: %s", info.Conexao->Caminho()));
        linha(Format("Arquivo fbk: %s", info.ArquivoFBK));
        linha(SeparadorLog);
        // Runs before gbak, so a shut-down database is never backed up.
        ConferirDesligamento(*info.Conexao);
        {
            TGBakService gbak;
            gbak.Backup(info.Conexao->Caminho(), info.ArquivoFBK, saida);
        }
        if (!ArquivoExiste(info.ArquivoFBK)) throw Exception(Format("Falha ao criar backup de %s", info.Conexao->Nome()));
        // Read before Salvar, so the comparison is against the previous run's recorded file.
        ConferirComBackupRegistrado(info, TBackupsIni(FArquivoIni).Arquivo(info.Conexao->Nome()));
        info.BackupConcluido = true;
    }
    // Reached only after every database passed. If Salvar raises, the journal holds only Backup
    // Iniciada, and Interrupcao resumes at Backup.
    TBackupsIni(FArquivoIni).Salvar(backups, Now(), linha);
    diario.Concluir(TPasso::Backup, Now());
}
