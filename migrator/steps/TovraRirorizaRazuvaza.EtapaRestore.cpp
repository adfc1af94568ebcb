#include "migrator/steps/TovraRirorizaRazuvaza.EtapaRestore.h"

#include "migrator/services/Tovra.Constantes.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"
#include "migrator/services/Tovra.Gbak.Service.h"
#include "migrator/services/TovraRirorizaRazuvaza.Verificacao.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/firebird/Fb.Client.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"

#include <exception>
#include <optional>

namespace {

constexpr const char* kVersaoIncompativel =
    "A versão atual do Firebird é incompatível.\r\nO Restore obrigatoriamente deve ser executado na versão 5+ do Firebird";

// The restored database attached through the new server, and its rows against the backup's
// counts (none: nothing to compare). Returns the line that reports it.
std::string Verificar(const TBackupInfo& AInfo, const std::optional<TContagemRegistros>& AContagem) {
    const TBancoRestaurado banco{AInfo.Conexao->Host(), PortaFirebird, AInfo.Conexao->Caminho()};
    try {
        fb::Connection conexao;
        conexao.OpenDatabase(banco.Servidor, banco.Porta, banco.Caminho, UsuarioAdministrador, SenhaAdministrador);
    } catch (const std::exception& E) {
        throw Exception("O banco restaurado não pôde ser aberto no novo servidor: " + std::string(E.what()));
    }
    if (!AContagem)
        return "Verificação: o backup não tem contagem de registros (feito antes desta versão); não há com o que comparar.";
    const TResultadoVerificacao resultado = VerificarRegistros(banco, *AContagem);
    return Format("Verificação: %d tabelas e %d registros iguais aos do backup.", resultado.Tabelas, resultado.Registros);
}

// Puts the database's files back as they were before its restore, reporting where each one is,
// and raises AErro (with the reason when they could not be put back). AAntigo is the name the
// old file was moved to, empty when there was none.
[[noreturn]] void Desfazer(const std::string& ADestino, const std::string& AAntigo, const std::string& AErro,
                           const TRegistrarLinha& ALinha) {
    // The operator is told through the error either way: a log file that fails here is let be.
    const auto informar = [&ALinha](const std::string& ATexto) {
        try {
            ALinha(ATexto);
        } catch (const std::exception&) {
        }
    };
    try {
        if (win::FileExists(ADestino)) {
            win::DeleteFile(ADestino);
            informar("Arquivo incompleto do restore apagado: " + ADestino);
        }
        if (!AAntigo.empty()) {
            win::MoveFile(AAntigo, ADestino);
            informar(Format("Arquivo original devolvido para %s (estava em %s)", ADestino, AAntigo));
        }
    } catch (const std::exception& E) {
        const std::string onde = AAntigo.empty() ? "" : "\r\nO arquivo original está em: " + AAntigo;
        informar("ERRO: não foi possível desfazer o restore: " + std::string(E.what()) + onde);
        throw Exception(AErro + "\r\nNão foi possível desfazer o restore: " + E.what() + onde);
    }
    throw Exception(AErro);
}

}  // namespace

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
    AMigracao.ConexaoBanco().Close();
    AMigracao.SetHoraInicioRestore(Now());
    try {
        EscolherBackups(AMigracao, backupHabilitado, linha);
    } catch (const std::exception&) {
        Finalizar(APagina, true);
        throw;
    }

    ExecutarGuardado(
        estado, TEtapaEnum::Restore, APagina, {"Erro ao realizar restore: ", "Erro ao realizar restore: \r\n\r\n"},
        [&] {
            for (const TBackupInfo& info : AMigracao.BackupList()) Restaurar(info, backupHabilitado, APagina);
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

void TEtapaRestore::Restaurar(const TBackupInfo& AInfo, bool ABackupHabilitado, TPaginaEtapa& APagina) {
    const TRegistrarLinha linha = [&APagina](const std::string& ALinha) { APagina.RegistrarLinha(ALinha); };
    const std::string& destino = AInfo.Conexao->Caminho();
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
    // Read before anything moves: a damaged counts file stops the restore of this database.
    const std::optional<TContagemRegistros> contagem = CarregarContagem(AInfo.ArquivoFBK);
    const std::string antigo = FServico.RenameExistingFile(destino);
    std::string verificacao;
    try {
        {
            TGBakService gbak;
            gbak.Restore(destino, AInfo.ArquivoFBK, [&APagina](const std::string& ATexto, bool AErro) {
                APagina.AdicionarLog(ATexto, AErro);
            });
        }
        if (!ArquivoExiste(destino)) throw Exception(Format("Falha no restore de %s", AInfo.Conexao->Nome()));
        verificacao = Verificar(AInfo, contagem);
    } catch (const std::exception& E) {
        Desfazer(destino, antigo, E.what(), linha);
    }
    // The database is restored and checked: a log file that fails from here on does not undo it.
    linha(verificacao);
    linha(Format("Restore concluído: %s", destino));
}

void EfetuarRestoreETrigger(TEtapaRestore& ARestore, const TEtapaTrigger& ATrigger, TMigracao& AMigracao,
                            TPaginaEtapa& APagina) {
    ARestore.Efetuar(AMigracao, APagina);
    if (AMigracao.Estado().Situacao(TEtapaEnum::Restore) != TSituacaoEtapa::Concluida) return;
    ATrigger.Executar(AMigracao, APagina);
    win::ProcessMessages();
}
