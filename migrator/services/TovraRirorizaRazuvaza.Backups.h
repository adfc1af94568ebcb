#pragma once
// The backups of a run and the settings file that remembers them ("RirorizaRazuvaza.ini",
// section "Backups"): the backup record, the naming of backup files, and the reading and writing
// of the file, apart from the window so that they need no widget. Every line these operations
// report goes through a TRegistrarLinha, which the window points at its current pane and log file.
//
// Ownership: a record shares ownership of its database entry with the database list, so the
// entry's name and path stay usable after the list is rebuilt; records loaded from the file own
// entries of their own.
//
// Threads: the user-interface thread, like the window.

#include "migrator/services/TovraRirorizaRazuvaza.Conexoes.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.IniFiles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TBackupInfo {
    std::shared_ptr<TConexao> Conexao;
    std::string ArquivoFBK;
    bool BackupConcluido = false;
};

using TListaBackups = std::vector<TBackupInfo>;

// The instant that the names of backups and of old files carry: "yyyymmdd_hhnnss".
inline constexpr std::size_t TamanhoCarimbo = 15;
bool EhCarimbo(std::string_view ATexto);

// "BackupFile_" followed by the database's name.
std::string GetChaveBackup(const std::string& ANome);

// The file exists; false for an empty path and for a path this machine cannot name.
bool ArquivoExiste(const std::string& ACaminho);

// The backup file of database ACaminhoBanco made at AInstante: its folder (with the trailing
// backslash), its file name without extension, "_yyyymmdd_hhnnss", ".fbk".
std::string NomeArquivoBackup(const std::string& ACaminhoBanco, TDateTime AInstante);

// The database that a backup file is restored to: its folder, its file name without extension
// and without the trailing "_yyyymmdd_hhnnss" that NomeArquivoBackup adds (a name without it is
// kept whole), then ".fdb".
std::string CaminhoBancoDoBackup(const std::string& AArquivoFBK);

// One record per entry of AConexoes, in order, each with a backup file named at the moment it is
// made; reports "Preparado backup: PATH -> FILE" for each.
TListaBackups PrepararBackups(const TListaConexoes& AConexoes, const TRegistrarLinha& ALinha);

// The section "Backups" of the settings file.
class TBackupsIni {
public:
    explicit TBackupsIni(TIniFile& AArquivo) : FArquivo(AArquivo) {}

    // Writes one key per record, in order, then "UltimoBackup" with AInstante, in one write of the
    // file, so that it never holds the keys of two runs; then reports each key. Raises EOSError
    // when the file cannot be written, leaving it as it was.
    void Salvar(const TListaBackups& ABackups, TDateTime AInstante, const TRegistrarLinha& ALinha);
    // The records of the keys "BackupFile_*" in file order (empty values skipped), reporting two
    // lines each. Without any such key it reports the "ERRO:" line and raises Exception.
    TListaBackups Carregar(const TRegistrarLinha& ALinha) const;
    // The same records without a word, none when no key names a file.
    TListaBackups Registrados() const;
    // Whether a key "BackupFile_*" names an existing file.
    bool Existe() const;
    // The backup file recorded for the database ANome; empty when none is.
    std::string Arquivo(const std::string& ANome) const;
    // The configuration page's list: "Último backup: dd/MM/yyyy HH:mm" when UltimoBackup reads
    // as a date, then "NAME: FILE" for each key whose file exists.
    std::vector<std::string> Linhas() const;

private:
    std::vector<std::string> Chaves() const;

    TIniFile& FArquivo;
};
