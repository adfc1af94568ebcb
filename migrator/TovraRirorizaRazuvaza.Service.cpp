/*
 * Machine-side helpers for the wizard: checks that a database may be backed up on this machine,
 * moves a file aside under a timestamped name, copies and deletes files, formats sizes and reads
 * the installed server's version. Progress lines go to Log when the window has set one.
 * RegistrarErro writes a failure there and then raises TDBServiceException, so the helpers that
 * use it never return after a failure.
 */
#include "migrator/TovraRirorizaRazuvaza.Service.h"

#include "migrator/Tovra.Gbak.Service.h"
#include "platform/net/Net.LocalServer.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"

namespace {

// AFileName with "." + AInfixo inserted before its extension (at the end when it has none).
std::string InserirAntesDaExtensao(const std::string& AFileName, const std::string& AInfixo) {
    // Example: ("C:\Dados\TOVRA.FDB", "COPIA") gives "C:\Dados\TOVRA.COPIA.FDB".
    return TPath::ChangeExtension(AFileName, AInfixo + TPath::GetExtension(AFileName));
}

}  // namespace

void TMigratorService::ValidarBackup(const TConexao& AConexao) {
    // Trimmed so surrounding blanks do not defeat the extension check or the in-use test.
    const std::string LCaminho = Trim(AConexao.Caminho());
    // ASCII upper-casing: no character outside ASCII upper-cases to F, D or B.
    if (UpperCase(TPath::GetExtension(LCaminho)) != ".FDB") throw Exception("Banco de dados inválido: " + LCaminho);
    // The client wrapper's rule, with the host exactly as stored.
    if (!net::IsLocalServer(AConexao.Host(), net::ServerNameMatch::Exact))
        throw Exception("Este processo só pode ser efetuado na mesma máquina do servidor de banco de dados. - Local: " +
                        AConexao.Host());
    // Checked last, after the cheaper checks on the path and the host.
    if (ArquivoEmUso(LCaminho))
        throw Exception("Banco de dados está em uso, não é possível prosseguir.\r\n"
                        "Finalize o Tovra em todos os terminais (Tovra.exe ou ibexpert.exe).");
}

std::string TMigratorService::RenameExistingFile(const std::string& AFileName) {
    // Nothing to move: the empty name tells the caller that no file was set aside.
    if (!win::FileExists(AFileName)) return "";
    // The infix is the current time as yyyymmdd_hhnnss (nn: minutes), so TOVRA.FDB becomes
    // TOVRA.<time>.FDB.
    const std::string LNovoNome = InserirAntesDaExtensao(AFileName, FormatDateTime("yyyymmdd_hhnnss", Now()));
    try {
        win::MoveFile(AFileName, LNovoNome);
    } catch (const std::exception& E) {
        // RegistrarErro raises, so the new name is returned only after a successful move.
        RegistrarErro("Erro ao renomar arquivo: ", E);
    }
    return LNovoNome;
}

int TMigratorService::GetVersaoFirebird() { return TGBakService::VersaoDaInstancia(TGBakService::InstanciaPadrao()); }

void TMigratorService::CriarCopiaBancoDados(const std::string& ANome) {
    try {
        if (!win::FileExists(ANome)) throw Exception("Arquivo de origem não existe para ser copiado: " + ANome);
        // TOVRA.FDB is copied beside itself as TOVRA.COPIA.FDB.
        const std::string LCopia = InserirAntesDaExtensao(ANome, "COPIA");
        AdicionarLog(Format("Criando cópia de segurança do banco de dados: %s para: %s", ANome, LCopia));
        // Lets the window show the line before the copy blocks the thread.
        win::ProcessMessages();
        win::CopyFile(ANome, LCopia, false);
        // The copy is judged by the file being there afterwards.
        if (!win::FileExists(LCopia)) throw Exception("Falha ao copiar o arquivo para: " + LCopia);
        AdicionarLog("Arquivo copiado com sucesso: " + LCopia);
    } catch (const std::exception& E) {
        // Every failure, this method's own included, is raised again under one prefix.
        throw Exception(std::string("Erro ao copiar arquivo: ") + E.what());
    }
}

void TMigratorService::RegistrarErro(const std::string& APrefixo, const std::exception& E) {
    const std::string LTexto = APrefixo + E.what();
    AdicionarLog(LTexto);
    throw TDBServiceException(LTexto);
}

void TMigratorService::DeletarArquivo(const std::string& APath) {
    try {
        // A path that is neither a file nor a folder is left alone without error.
        if (win::FileExists(APath)) win::DeleteFile(APath);
        else if (win::DirectoryExists(APath)) win::DeleteTree(APath);
    } catch (const std::exception& E) {
        RegistrarErro("Erro ao deletar arquivo: ", E);
    }
}

std::string TMigratorService::FormatarTamanho(std::int64_t ABytes) {
    constexpr std::int64_t KB = 1024;
    constexpr std::int64_t MB = KB * 1024;
    constexpr std::int64_t GB = MB * 1024;
    // Example: 1536 gives 1.50 KB, 1023 gives 1023 bytes, 3221225472 gives 3.00 GB.
    if (ABytes >= GB) return Format("%.2f GB", static_cast<double>(ABytes) / 1073741824.0);
    if (ABytes >= MB) return Format("%.2f MB", static_cast<double>(ABytes) / 1048576.0);
    if (ABytes >= KB) return Format("%.2f KB", static_cast<double>(ABytes) / 1024.0);
    return Format("%d bytes", ABytes);
}

bool TMigratorService::ArquivoEmUso(const std::string& AFileName) { return win::IsFileInUse(AFileName); }

void TMigratorService::AdicionarLog(const std::string& ATexto) {
    // No pane set: the line is dropped.
    if (FLog) FLog->Add(ATexto);
}
