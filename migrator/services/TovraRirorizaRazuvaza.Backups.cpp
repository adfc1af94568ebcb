/*
 * Names backup files after their database and an instant, maps a backup file back to the database
 * it restores to, and keeps the list of a run's backups in the settings file's section.
 * PrepararBackups makes the records of a run, TBackupsIni::Salvar writes them, and Carregar,
 * Registrados, Existe, Arquivo and Linhas read them back through Chaves, which each of them calls
 * afresh, so every read sees the file as it is at that moment. A record's key is PrefixoChave plus
 * the database's name, and CaminhoBancoDoBackup removes the stamp that NomeArquivoBackup adds.
 */
#include "migrator/services/TovraRirorizaRazuvaza.Backups.h"

#include "migrator/services/Tovra.Constantes.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Profile.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace {

const char* const Secao = "Backups";
const char* const ChaveUltimoBackup = "UltimoBackup";
const std::string PrefixoChave = "BackupFile_";
// Ends with "_yyyymmdd_hhnnss" after at least one character.
bool TerminaComCarimbo(const std::string& ANome) {
    // The size must exceed the stamp plus its underscore, so at least one character comes before
    // them: "BASE_12345678_123456" (20 characters) has '_' at index 4 and a stamp after it, while
    // "_12345678_123456" alone fails.
    return ANome.size() > TamanhoCarimbo + 1 && ANome[ANome.size() - TamanhoCarimbo - 1] == '_' &&
           EhCarimbo(std::string_view(ANome).substr(ANome.size() - TamanhoCarimbo));
}

}  // namespace

bool EhCarimbo(std::string_view ATexto) {
    if (ATexto.size() != TamanhoCarimbo) return false;
    // Position 8 is the underscore between date and time, and the other 14 positions must be ASCII
    // digits, so "12345678_123456" passes and "12345678-123456" fails.
    for (std::size_t i = 0; i < ATexto.size(); ++i)
        if (i == 8 ? ATexto[i] != '_' : std::isdigit(static_cast<unsigned char>(ATexto[i])) == 0) return false;
    return true;
}

bool ArquivoExiste(const std::string& ACaminho) {
    try {
        // The empty test comes first, so an empty value never reaches the file system.
        return !ACaminho.empty() && win::FileExists(ACaminho);
    } catch (const std::exception&) {
        return false;  // a path the machine cannot name
    }
}

std::string GetChaveBackup(const std::string& ANome) { return PrefixoChave + ANome; }

std::string NomeArquivoBackup(const std::string& ACaminhoBanco, TDateTime AInstante) {
    return TPath::Combine(TPath::GetDirectoryName(ACaminhoBanco),
                          Format("%s_%s.fbk", TPath::GetFileNameWithoutExtension(ACaminhoBanco),
                                 FormatDateTime("yyyymmdd_hhnnss", AInstante)));
}

std::string CaminhoBancoDoBackup(const std::string& AArquivoFBK) {
    std::string nome = TPath::GetFileNameWithoutExtension(AArquivoFBK);
    // Only a trailing stamp with its underscore is cut: "BASE_12345678_123456.fbk" gives
    // "BASE.fdb", and "BASE.fbk" gives "BASE.fdb" as well.
    if (TerminaComCarimbo(nome)) nome.resize(nome.size() - TamanhoCarimbo - 1);
    return TPath::Combine(TPath::GetDirectoryName(AArquivoFBK), nome + ".fdb");
}

TListaBackups PrepararBackups(const TListaConexoes& AConexoes, const TRegistrarLinha& ALinha) {
    TListaBackups backups;
    backups.reserve(AConexoes.size());
    for (const std::shared_ptr<TConexao>& conexao : AConexoes) {
        // Now() is read once per entry, so entries prepared across a second boundary carry
        // different stamps.
        TBackupInfo info{conexao, NomeArquivoBackup(conexao->Caminho(), Now()), false};
        ALinha(Format("Preparado backup: %s -> %s", conexao->Caminho(), info.ArquivoFBK));
        backups.push_back(std::move(info));
    }
    return backups;
}

std::vector<std::string> TBackupsIni::Chaves() const {
    std::vector<std::string> chaves = FArquivo.ReadSection(Secao);
    // starts_with is case-sensitive, so a key written as "backupfile_X" is not taken as a backup
    // key.
    std::erase_if(chaves, [](const std::string& AChave) { return !AChave.starts_with(PrefixoChave); });
    return chaves;
}

void TBackupsIni::Salvar(const TListaBackups& ABackups, TDateTime AInstante, const TRegistrarLinha& ALinha) {
    win::ProfileValues valores;
    // The reports follow the write, so when the write raises, no line is reported for any key.
    for (const TBackupInfo& info : ABackups) valores.emplace_back(GetChaveBackup(info.Conexao->Nome()), info.ArquivoFBK);
    valores.emplace_back(ChaveUltimoBackup, DateTimeToStr(AInstante));
    win::WritePrivateProfileStrings(Secao, valores, FArquivo.FileName());
    for (const TBackupInfo& info : ABackups)
        ALinha("Arquivo backup salvo no INI: " + info.Conexao->Nome() + " -> " + info.ArquivoFBK);
}

TListaBackups TBackupsIni::Registrados() const {
    TListaBackups backups;
    for (const std::string& chave : Chaves()) {
        const std::string arquivo = FArquivo.ReadString(Secao, chave, "");
        if (arquivo.empty()) continue;
        // The entry's name is the key without its prefix, its server is localhost on
        // PortaFirebird, and its path comes from the backup file, because the file stores only the
        // backup's path.
        backups.push_back({std::make_shared<TConexao>(chave.substr(PrefixoChave.size()), "localhost", PortaFirebird,
                                                      CaminhoBancoDoBackup(arquivo)),
                           arquivo, false});
    }
    return backups;
}

TListaBackups TBackupsIni::Carregar(const TRegistrarLinha& ALinha) const {
    // Only the absence of keys raises; keys whose values are all empty pass this test and yield an
    // empty list.
    if (Chaves().empty()) {
        ALinha("ERRO: Nenhum arquivo de backup encontrado no INI.");
        throw Exception("Nenhum arquivo de backup salvo no INI. Execute a etapa de Backup primeiro.");
    }
    TListaBackups backups = Registrados();
    for (const TBackupInfo& info : backups) {
        ALinha("Arquivo backup carregado do INI: " + info.Conexao->Nome() + " -> " + info.ArquivoFBK);
        ALinha("Será restaurado para: " + info.Conexao->Caminho());
    }
    return backups;
}

bool TBackupsIni::Existe() const {
    return std::ranges::any_of(Chaves(), [this](const std::string& AChave) {
        return ArquivoExiste(FArquivo.ReadString(Secao, AChave, ""));
    });
}

std::string TBackupsIni::Arquivo(const std::string& ANome) const {
    return FArquivo.ReadString(Secao, GetChaveBackup(ANome), "");
}

std::vector<std::string> TBackupsIni::Linhas() const {
    std::vector<std::string> linhas;
    // A missing or unreadable UltimoBackup reads as 0, which the test below turns into no line.
    const TDateTime ultimo = StrToDateTimeDef(FArquivo.ReadString(Secao, ChaveUltimoBackup, ""), 0);
    if (ultimo > 0) linhas.push_back("Último backup: " + FormatDateTime("dd/MM/yyyy HH:mm", ultimo));
    for (const std::string& chave : Chaves()) {
        const std::string arquivo = FArquivo.ReadString(Secao, chave, "");
        // Keys whose file no longer exists are left out of the list but stay in the file.
        if (ArquivoExiste(arquivo)) linhas.push_back(chave.substr(PrefixoChave.size()) + ": " + arquivo);
    }
    return linhas;
}
