#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"

#include "migrator/services/Tovra.Constantes.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/services/Tovra.Gbak.Service.h"
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"
#include "migrator/steps/TovraRirorizaRazuvaza.Diario.h"
#include "migrator/steps/TovraRirorizaRazuvaza.ServicoFirebird.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"

#include <exception>

namespace {

constexpr const char* kVersaoIncompativel =
    "A versão atual do Firebird é incompatível.\r\nO Restore obrigatoriamente deve ser executado na versão 5+ do Firebird";
constexpr const char* kServicoParado =
    "O serviço do Firebird não está em execução e não pôde ser iniciado; nenhum banco foi restaurado.\r\n"
    "Inicie o serviço FirebirdServerDefaultInstance e execute o restore novamente.";

// Attaches the restored database ACaminho on AServidor through the new server.
void Abrir(const std::string& AServidor, const std::string& ACaminho) {
    try {
        fb::Connection conexao;
        conexao.OpenDatabase(AServidor, PortaFirebird, ACaminho, UsuarioAdministrador, SenhaAdministrador);
    } catch (const std::exception& E) {
        throw Exception("O banco restaurado não pôde ser aberto no novo servidor: " + std::string(E.what()));
    }
}

// The restored database ACaminho attached through the new server, and its rows against the
// backup's counts. Returns the line that reports it.
std::string Verificar(const std::string& AServidor, const std::string& ACaminho, const TContagemRegistros& AContagem) {
    Abrir(AServidor, ACaminho);
    const TResultadoVerificacao resultado = VerificarRegistros({AServidor, PortaFirebird, ACaminho}, AContagem);
    return Format("Verificação: %d tabelas e %d registros iguais aos do backup.", resultado.Tabelas, resultado.Registros);
}

// Where the restore of one database stands: the new database is built and verified at
// Temporario beside Destino; then the old file goes aside to Antigo and the new one into place.
struct TTroca {
    std::string Temporario;
    std::string Destino;
    std::string Antigo;  // empty until the old file moved aside (or when there was none)
    bool NovoNoLugar = false;
};

// A line for the pane and the log that may not raise: the operator is told through the error
// either way, so a log file that fails here is let be.
void Informar(const TRegistrarLinha& ALinha, const std::string& ATexto) {
    try {
        ALinha(ATexto);
    } catch (const std::exception&) {
    }
}

// How the file that a restore builds is named when it is deleted: this restore's, or what an
// interrupted one left.
constexpr const char* kDesteRestore = "incompleto do restore";
constexpr const char* kDeixado = "deixado por um restore interrompido";

// Deletes the file that a restore builds, when there is one; a file that cannot be deleted is
// reported and left (it is never the only copy of a database).
void ApagarTemporario(const std::string& ATemporario, const char* AOrigem, const TRegistrarLinha& ALinha) {
    if (!win::FileExists(ATemporario)) return;
    try {
        win::DeleteFile(ATemporario);
        Informar(ALinha, Format("Arquivo %s apagado: %s", AOrigem, ATemporario));
    } catch (const std::exception& E) {
        Informar(ALinha, Format("ERRO: não foi possível apagar o arquivo %s %s: %s", AOrigem, ATemporario, E.what()));
    }
}

// Puts the database's path back as it was before its restore, reporting where each file is, and
// raises AErro (with the reason when the old file could not be put back).
[[noreturn]] void Desfazer(const TTroca& ATroca, const std::string& AErro, const TRegistrarLinha& ALinha) {
    try {
        if (ATroca.NovoNoLugar) {
            win::DeleteFile(ATroca.Destino);
            Informar(ALinha, "Banco restaurado retirado de " + ATroca.Destino);
        }
        if (!ATroca.Antigo.empty()) {
            win::MoveFile(ATroca.Antigo, ATroca.Destino);
            Informar(ALinha, Format("Arquivo original devolvido para %s (estava em %s)", ATroca.Destino, ATroca.Antigo));
        }
    } catch (const std::exception& E) {
        const std::string onde = ATroca.Antigo.empty() ? "" : "\r\nO arquivo original está em: " + ATroca.Antigo;
        Informar(ALinha, "ERRO: não foi possível desfazer o restore: " + std::string(E.what()) + onde);
        throw Exception(AErro + "\r\nNão foi possível desfazer o restore: " + E.what() + onde);
    }
    ApagarTemporario(ATroca.Temporario, kDesteRestore, ALinha);
    throw Exception(AErro);
}

}  // namespace

std::string ArquivoRestaurando(const std::string& ADestino) { return ADestino + ".restaurando"; }

std::vector<std::string> LinhasResumoRestore(const TListaBackups& ABackups, TDateTime AInicio, TDateTime AAgora) {
    std::vector<std::string> linhas = {SeparadorLog, "Tempo decorrido: " + TimeToStr(AAgora - AInicio)};
    for (const TBackupInfo& info : ABackups)
        if (!info.Conexao->Caminho().empty()) linhas.push_back(Format("Restore concluído: %s", info.Conexao->Caminho()));
    linhas.push_back(SeparadorLog);
    return linhas;
}

void TEtapaRestore::Efetuar(TMigracao& AMigracao, TPaginaEtapa& APagina) {
    const TRegistrarLinha linha = [&APagina](const std::string& ALinha) { APagina.RegistrarLinha(ALinha); };
    TEstadoMigracao& estado = AMigracao.Estado();
    estado.SetSituacao(TEtapaEnum::Restore, TSituacaoEtapa::Falhou);  // until it is done
    if (TMigratorService::GetVersaoFirebird() != 5) {
        linha(kVersaoIncompativel);
        Finalizar(APagina, true);
        throw Exception(kVersaoIncompativel);
    }
    const bool backupHabilitado = estado.Navegacao.EtapaHabilitada(TEtapaEnum::Backup);
    APagina.IniciarProcessamento();
    // A server that does not answer would fail every restored database's check.
    if (!GarantirServicoFirebird(FServico, [&APagina](const std::string& ATexto, bool AErro) {
            APagina.AdicionarLog(ATexto, AErro);
        })) {
        linha(kServicoParado);
        Finalizar(APagina, true);
        throw Exception(kServicoParado);
    }
    AMigracao.ConexaoBanco().Close();
    AMigracao.SetHoraInicioRestore(Now());
    TDiarioMigracao diario(FArquivoIni);
    try {
        EscolherBackups(AMigracao, backupHabilitado, linha);
        // After a migration that ended, a restore begins anew; otherwise it resumes.
        if (diario.Encerrada()) diario.NovoRestore();
        diario.Iniciar(TPasso::Restore, AMigracao.HoraInicioRestore());
    } catch (const std::exception&) {
        Finalizar(APagina, true);
        throw;
    }

    ExecutarGuardado(
        estado, TEtapaEnum::Restore, APagina, {"Erro ao realizar restore: ", "Erro ao realizar restore: \r\n\r\n"},
        [&] {
            for (const TBackupInfo& info : AMigracao.BackupList()) Restaurar(info, backupHabilitado, diario, APagina);
            diario.Concluir(TPasso::Restore, Now());
        },
        [&] { return LinhasResumoRestore(AMigracao.BackupList(), AMigracao.HoraInicioRestore(), Now()); });
}

void TEtapaRestore::EscolherBackups(TMigracao& AMigracao, bool ABackupHabilitado, const TRegistrarLinha& ALinha) const {
    TListaBackups& backups = AMigracao.BackupList();
    if (!ABackupHabilitado) {
        ALinha("AVISO: Etapa de backup foi pulada. Carregando arquivos .fbk salvos do INI...");
        backups = TBackupsIni(FArquivoIni).Carregar(ALinha);
    } else if (backups.empty()) {
        backups = PrepararBackups(AMigracao.Conexoes(), ALinha);
    }
    if (backups.empty()) {
        ALinha("ERRO: Lista de backups vazia. Não há arquivos para restaurar.");
        throw Exception("Lista de backups vazia. Verifique se os backups foram realizados ou se estão salvos corretamente.");
    }
}

void TEtapaRestore::Restaurar(const TBackupInfo& AInfo, bool ABackupHabilitado, TDiarioMigracao& ADiario,
                              TPaginaEtapa& APagina) {
    const TRegistrarLinha linha = [&APagina](const std::string& ALinha) { APagina.RegistrarLinha(ALinha); };
    const std::string& destino = AInfo.Conexao->Caminho();
    // Restored before an interruption: it may already be in use, and is kept as it is.
    if (ADiario.Restaurado(AInfo.Conexao->Nome()) == AInfo.ArquivoFBK && ArquivoExiste(destino)) {
        linha(Format("Banco já restaurado nesta migração: %s (%s, do backup %s); mantido como está.",
                     AInfo.Conexao->Nome(), destino, AInfo.ArquivoFBK));
        return;
    }
    if (!ArquivoExiste(AInfo.ArquivoFBK)) {
        linha(Format("ERRO: Arquivo de backup não encontrado: %s", AInfo.ArquivoFBK));
        if (!ABackupHabilitado) {
            linha("Possível causa: Etapa de backup foi pulada e arquivo não foi encontrado.");
            linha("Verifique se os arquivos .fbk existem no local especificado.");
        }
        throw Exception(Format("Arquivo de backup não encontrado: %s", AInfo.ArquivoFBK));
    }
    linha(Format("Restaurando: %s", AInfo.Conexao->Nome()));
    linha(Format("Do backup: %s", AInfo.ArquivoFBK));
    linha(Format("Para: %s", destino));
    linha("---");
    // Before anything moves: a backup whose bytes are not proven stops the restore of this database.
    const TContagemRegistros contagem = CarregarContagemProvada(AInfo.ArquivoFBK);
    const std::string& servidor = AInfo.Conexao->Host();
    TTroca troca{.Temporario = ArquivoRestaurando(destino), .Destino = destino, .Antigo = "", .NovoNoLugar = false};
    // The path holds the old database until the new one is whole and verified beside it.
    try {
        ApagarTemporario(troca.Temporario, kDeixado, linha);
        {
            TGBakService gbak;
            gbak.Restore(troca.Temporario, AInfo.ArquivoFBK, [&APagina](const std::string& ATexto, bool AErro) {
                APagina.AdicionarLog(ATexto, AErro);
            });
        }
        if (!ArquivoExiste(troca.Temporario)) throw Exception(Format("Falha no restore de %s", AInfo.Conexao->Nome()));
        linha(Verificar(servidor, troca.Temporario, contagem));
        troca.Antigo = FServico.RenameExistingFile(destino);
        // Said before the second move, so that the log names the original's place at every instant.
        if (!troca.Antigo.empty()) linha(Format("Arquivo original movido para %s", troca.Antigo));
        win::MoveFile(troca.Temporario, destino);
        troca.NovoNoLugar = true;
        Abrir(servidor, destino);
    } catch (const std::exception& E) {
        Desfazer(troca, E.what(), linha);
    }
    // The verified database is in place: a log file that fails from here on does not undo it.
    ADiario.RegistrarRestaurado(AInfo.Conexao->Nome(), AInfo.ArquivoFBK);
    linha(troca.Antigo.empty() ? Format("Banco restaurado colocado em %s", destino)
                               : Format("Banco restaurado colocado em %s; o original está em %s", destino, troca.Antigo));
    linha(Format("Restore concluído: %s", destino));
}

void EfetuarRestoreETrigger(TEtapaRestore& ARestore, const TEtapaTrigger& ATrigger, TMigracao& AMigracao,
                            TPaginaEtapa& APagina) {
    ARestore.Efetuar(AMigracao, APagina);
    if (AMigracao.Estado().Situacao(TEtapaEnum::Restore) != TSituacaoEtapa::Concluida) return;
    ATrigger.Executar(AMigracao, APagina);
    win::ProcessMessages();
}
