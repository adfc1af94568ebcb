/*
 * Builds gbak command lines for backup and restore, locates gbak through the default Firebird
 * instance in the registry, chooses a worker count from the processor cores, and runs gbak hidden
 * with its output streamed to a callback. Backup and Restore build the command. ExecutarProtegido
 * then runs it through ExecutarComando and, after reporting any failure to the callback, turns it
 * into an Exception with a fixed message.
 */
#include "migrator/Tovra.Gbak.Service.h"

#include "migrator/Tovra.Constantes.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.SystemInfo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <thread>

namespace {

const char* const kChaveInstancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const char* const kValorInstancia = "DefaultInstance";
const char* const kGbak = "gbak.exe";

constexpr std::size_t kTamanhoLeitura = 4096;
constexpr auto kPausa = std::chrono::milliseconds(20);

// Removes the first occurrence of `option` from the option part (before the first quote).
void RemoverOpcao(std::string& AComando, const std::string& option) {
    // The option part ends at the first quote, where the quoted paths begin, so text inside a path
    // is never removed; with no quote at all, npos lets any match count.
    const std::size_t fimOpcoes = AComando.find('"');
    const std::size_t pos = AComando.find(option);
    if (pos != std::string::npos && pos < fimOpcoes) AComando.erase(pos, option.size());
}

std::string Quoted(const std::string& AValue) { return "\"" + AValue + "\""; }

}  // namespace

std::string TGBakService::ComandoBackup(const std::string& AGbak, int AWorkers, int AVersao, const std::string& AOrigem,
                                        const std::string& ADestino) const {
    // The full command is built first and options are then cut out: "-v " unless verbose, "-par N"
    // unless the installed version is 5, and "-zip" unless zip is chosen. Example: with workers 2
    // and version 3, "-par 2" is removed, leaving an extra blank before "-user".
    const std::string par = "-par " + std::to_string(AWorkers);
    std::string comando = AGbak + " -b -t -v -zip -g -l " + par + " -user " + UsuarioAdministrador + " -password " + SenhaAdministrador + " " +
                          Quoted(AOrigem) + " " + Quoted(ADestino);
    if (!FVerbose) RemoverOpcao(comando, "-v ");
    if (AVersao != 5) RemoverOpcao(comando, par);
    if (!FUseZip) RemoverOpcao(comando, "-zip");
    return comando;
}

std::string TGBakService::ComandoRestore(const std::string& AGbak, int AWorkers, const std::string& AOrigem,
                                         const std::string& ADestino) {
    // Unlike the backup command, "-par" is always present here, whatever the installed version,
    // and the page size is fixed at 4096.
    return AGbak + " -c -v -p 4096 -par " + std::to_string(AWorkers) + " -user " + UsuarioAdministrador + " -password " + SenhaAdministrador + " " +
           Quoted(ADestino) + " " + Quoted(AOrigem);
}

// Half the cores, kept between 1 and 6: 0 or 1 core gives 1, 8 give 4, 16 give 6.
int TGBakService::WorkersParaNucleos(int ANucleos) { return std::clamp(ANucleos / 2, 1, 6); }

std::string TGBakService::OcultarSenha(const std::string& AComando) {
    const std::string senha = std::string("-password ") + SenhaAdministrador;
    std::string texto = AComando;
    const std::size_t pos = texto.find(senha);
    // Only a password option before the first quote is masked, so a path holding the same text is
    // left as it is.
    if (pos != std::string::npos && pos < texto.find('"')) texto.replace(pos, senha.size(), "-password ****");
    return texto;
}

std::string TGBakService::LerInstanciaPadrao(win::REGSAM AAcesso) {
    win::TRegistry registro(AAcesso);
    registro.SetRootKey(win::HKEY_LOCAL_MACHINE);
    if (!registro.OpenKeyReadOnly(kChaveInstancias)) return "";
    return registro.ReadString(kValorInstancia);
}

std::string TGBakService::InstanciaPadrao() {
    // The 32-bit registry view is read first, and the 64-bit view only when that gives nothing.
    const std::string pasta = LerInstanciaPadrao(win::KEY_READ | win::KEY_WOW64_32KEY);
    return pasta.empty() ? LerInstanciaPadrao(win::KEY_READ | win::KEY_WOW64_64KEY) : pasta;
}

int TGBakService::VersaoDaInstancia(const std::string& APasta) {
    if (APasta.empty()) return 0;
    // "5_0" is tested before "3_0"; a folder such as "C:\Firebird_5_0" gives 5, and one matching
    // neither gives 0.
    if (APasta.find("5_0") != std::string::npos) return 5;
    if (APasta.find("3_0") != std::string::npos) return 3;
    return 0;
}

int TGBakService::GetVersaoInstalada() { return VersaoDaInstancia(InstanciaPadrao()); }

std::string TGBakService::GetCaminhoGbak() {
    std::string pasta = InstanciaPadrao();
    if (pasta.empty()) pasta = win::GetModuleFolder();
    const std::string caminho = TPath::Combine(pasta, kGbak);
    if (!win::FileExists(caminho)) throw Exception(UpperCase(kGbak) + " não foi encontrado neste computador.");
    return caminho;
}

int TGBakService::GetWorkersParalelos() {
    const auto entradas = win::GetLogicalProcessorInformation();
    // Counts processor-core entries, not logical processors. When the query fails the count is 0,
    // which still yields one worker.
    const auto nucleos = !entradas ? 0 : std::count_if(entradas->begin(), entradas->end(), [](const auto& entrada) {
        return entrada.Relationship == win::LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore;
    });
    return WorkersParaNucleos(static_cast<int>(nucleos));
}

void TGBakService::ExecutarComando(const std::string& AComando, const TGBakCallback& ACallback) {
    win::AnonymousPipe pipe;
    try {
        pipe = win::CreatePipe();
    } catch (const EOSError&) {
        throw Exception("Falha ao criar pipe.");
    }

    const std::string caminhoGbak = GetCaminhoGbak();
    win::StartOptions opcoes;
    opcoes.standardOutput = pipe.write.Get();
    opcoes.standardError = pipe.write.Get();
    opcoes.showWindow = win::SW_HIDE;
    opcoes.currentDirectory = TPath::GetDirectoryName(caminhoGbak);

    std::optional<win::Process> processo;
    try {
        processo.emplace(win::Process::Start(AComando, opcoes));
    } catch (const EOSError&) {
        throw Exception("Falha ao executar: " + OcultarSenha(AComando));
    }
    pipe.write.Close();  // reading ends once the tool and its children have closed theirs

    std::array<char, kTamanhoLeitura + 1> buffer{};
    for (;;) {
        std::uint32_t lidos = 0;
        unsigned erro = 0;
        // Reading stops on a failed read, such as the pipe closing once every writer has gone, or
        // on an empty read. The terminating zero lets the chunk be copied as a C string.
        if (!win::ReadFile(pipe.read, buffer.data(), kTamanhoLeitura, lidos, erro) || lidos == 0) break;
        buffer[lidos] = '\0';
        // The locale's charset is the ANSI code page here (UTF-8): the bytes are the text.
        if (ACallback) ACallback(std::string(buffer.data()), false);
        std::this_thread::sleep_for(kPausa);
        // The pause and the message pumping keep the calling thread's windows responsive while
        // gbak runs.
        win::ProcessMessages();
    }

    // Waits only after the output has ended; a non-zero exit code becomes an Exception naming the
    // code.
    processo->Wait(win::INFINITE);
    const std::uint32_t codigo = processo->ExitCode();
    if (codigo != 0) throw Exception("Processo retornou erro: " + std::to_string(codigo));
}

void TGBakService::ExecutarProtegido(const std::string& AComando, const TGBakCallback& ACallback,
                                     const std::string& AOperacao) {
    const std::string erro = "Ocorreu um erro. " + AOperacao + " NÃO REALIZADO.";
    try {
        ExecutarComando(AComando, ACallback);
    } catch (const std::exception& e) {
        // The callback gets the separator and then the fixed error line, flagged as an error. The
        // Exception that follows adds the original message, e.g. "Ocorreu um erro. Backup NÃO
        // REALIZADO.\r\nMensagem: ...".
        if (ACallback) {
            ACallback(SeparadorLog, false);
            ACallback(erro, true);
        }
        throw Exception(erro + "\r\nMensagem: " + e.what());
    }
}

void TGBakService::Backup(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback) {
    const int workers = GetWorkersParalelos();
    const std::string comando = ComandoBackup(GetCaminhoGbak(), workers, GetVersaoInstalada(), AOrigem, ADestino);
    ExecutarProtegido(comando, ACallback, "Backup");
}

void TGBakService::Restore(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback) {
    const std::string gbak = GetCaminhoGbak();
    ExecutarProtegido(ComandoRestore(gbak, GetWorkersParalelos(), AOrigem, ADestino), ACallback, "Restore");
}
