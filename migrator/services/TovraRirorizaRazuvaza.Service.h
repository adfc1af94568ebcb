#pragma once
// The wizard's single service object: what the wizard asks of the machine outside the databases'
// contents. The window creates one with itself and frees it with itself.
//
// Log is where some operations append their own progress lines. It is not owned: the window
// points it at the lines of the current step's log pane when a step begins (nullptr: none).
//
// Threads: the user-interface thread, like the window that owns it.

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.Object.h"
#include "platform/rtl/Rtl.Strings.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <cstdint>
#include <functional>
#include <string>

// Progress of a service operation, line by line: the text, and whether it is a warning or error.
using AMigrationCallBack = std::function<void(const std::string& ATexto, bool AErro)>;

// One database to migrate, from its connection definition.
class TConexao : public TObject {
public:
    TConexao() = default;
    TConexao(std::string ANome, std::string AHost, std::string APorta, std::string ACaminho)
        : FNome(std::move(ANome)), FHost(std::move(AHost)), FPorta(std::move(APorta)), FCaminho(std::move(ACaminho)) {}

    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& AValue) { FNome = AValue; }
    const std::string& Host() const { return FHost; }
    void SetHost(const std::string& AValue) { FHost = AValue; }
    const std::string& Porta() const { return FPorta; }
    void SetPorta(const std::string& AValue) { FPorta = AValue; }
    const std::string& Caminho() const { return FCaminho; }
    void SetCaminho(const std::string& AValue) { FCaminho = AValue; }

private:
    std::string FNome;
    std::string FHost;
    std::string FPorta;
    std::string FCaminho;
};

// The services' exception for failed renames and deletions.
class TDBServiceException : public Exception {
public:
    explicit TDBServiceException(const std::string& AMsg) : Exception(AMsg) {}
    // The message is the format AMsg filled with AArgs, as Format does it.
    template <typename... TArgs>
    TDBServiceException(const std::string& AMsg, const TArgs&... AArgs) : Exception(Format(AMsg, AArgs...)) {}
};

class TMigratorServiceTestAccess;

class TMigratorService : public TObject {
public:
    // Appends to a nullptr Log are skipped.
    TStrings* Log() const { return FLog; }
    void SetLog(TStrings* ALog) { FLog = ALog; }

    // Returns when the database of AConexao may be backed up here and now; raises Exception
    // (not a .FDB path, a remote host, a file held open by another process) otherwise.
    void ValidarBackup(const TConexao& AConexao);
    // Renames an existing file to NAME.yyyymmdd_hhnnss.EXT and returns that name (empty when no
    // file exists, nothing then renamed); raises TDBServiceException on failure.
    std::string RenameExistingFile(const std::string& AFileName);
    // The installed default server's major version: 5, 3, or 0 when none or another is registered.
    static int GetVersaoFirebird();
    // The folder the installer is downloaded to, with its trailing backslash. A download in
    // progress is written there as "~NAME" and takes its name only once it is whole.
    static std::string PastaInstalador();
    // Copies ANome to NAME.COPIA.EXT, logging both lines; raises Exception on failure.
    void CriarCopiaBancoDados(const std::string& ANome);

    // The service FirebirdServerDefaultInstance, through sc.exe and net run elevated. Both report
    // every step through ACallBack with the flag false and raise only what the elevated run or
    // the callback raises. True when the service runs / when net started it.
    bool VerificarServicoFirebird(const AMigrationCallBack& ACallBack);
    bool IniciarServicoFirebird(const AMigrationCallBack& ACallBack);

    // Removes Firebird 3.0 when it is the default instance: stops the service, ends the server
    // processes left, runs its uninstaller (or wmic's product uninstall) and deletes the residual
    // folders, reporting each step through ACallBack. A failure inside (an uninstaller that cannot
    // be started, a residual folder that cannot be deleted, ...) is reported as the separator and
    // "ERRO durante a desinstalação: " + its message, and raised again unchanged.
    void DesinstalarFirebird(const AMigrationCallBack& ACallBack);
    // Downloads the Firebird 5.0.3 installer for this Windows (unless already in the download
    // folder) and runs it silently, unless version 5 is the default instance already and its
    // service runs (a default instance whose service does not run is installed again). Progress
    // goes to ACallBack, the download bar to Log. Any failure is reported through ACallBack and
    // raised again. A download becomes the installer file only once its whole body arrived with
    // the status 200, so a failed download never leaves a file to be run later; an installer
    // that cannot be started fails the operation. Address and time-outs: docs/services.md.
    void BaixarEInstalarFirebird503(const AMigrationCallBack& ACallBack);

private:
    friend class TMigratorServiceTestAccess;

    // Appends APrefixo + E's message to Log and raises TDBServiceException with that text.
    [[noreturn]] void RegistrarErro(const std::string& APrefixo, const std::exception& E);
    // Deletes the file or folder tree at APath (nothing when neither exists).
    void DeletarArquivo(const std::string& APath);
    // A byte count for people ("1023 bytes", "1.50 MB"), with the locale's decimal separator.
    static std::string FormatarTamanho(std::int64_t ABytes);
    // Whether another process holds the file open without sharing.
    static bool ArquivoEmUso(const std::string& AFileName);
    void AdicionarLog(const std::string& ATexto);

    // The uninstall command of the first registered product whose display name contains
    // "Firebird" (ignoring case), plain Uninstall key before WOW6432Node's; "" when none.
    static std::string GetDesinstaladorRegistro();
    // Ends every process of the machine named AExeName (its file name, or its whole executable
    // text, ignoring case); non-zero when the last match was ended, 0 when none matched.
    static int FinalizarProcesso(const std::string& AExeName);
    void DesinstalarViaWMIC(const AMigrationCallBack& ACallBack);
    void RemoverPastasResiduais();
    // Whether Windows is 64-bit (a 32-bit program on it, or PROCESSOR_ARCHITEW6432, or AMD64).
    static bool SistemaEh64Bits();
    // The release host: RR_RELEASE_HOST, or the public site of the Firebird project's releases.
    // Raises Exception for a host that is not an https:// address (a configuration error).
    static std::string HostDeReleases();
    // Downloads AUrl into AFileName (through a temporary file beside it); raises on any failure.
    void BaixarArquivo(const std::string& AUrl, const std::string& AFileName);
    // The receive-data event of the download: rewrites the progress bar in Log once per block.
    void OnDownloadProgresso(std::int64_t AContentLength, std::int64_t AReadCount);
    // Runs the installer hidden and reports its exit code; raises unless it is 0.
    void ExecutarInstalador(const std::string& AInstalador, const AMigrationCallBack& ACallBack);

    TStrings* FLog = nullptr;
    std::int64_t FUltimoBloco = 0;
};
