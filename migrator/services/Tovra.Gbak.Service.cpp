#include "migrator/services/Tovra.Gbak.Service.h"

#include "migrator/services/Tovra.Constantes.h"
#include "migrator/services/Tovra.Gbak.Contagem.h"

#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/win/Win.CommandLine.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Module.h"
#include "platform/win/Win.Process.h"
#include "platform/win/Win.SystemInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace {

const char* const kChaveInstancias = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";
const char* const kValorInstancia = "DefaultInstance";
const char* const kGbak = "gbak.exe";

constexpr std::size_t kTamanhoLeitura = 4096;
// The pipe's buffer: room for the tool's output during a pause and while the window works on a
// piece, so that a talkative gbak does not wait for the reader (the default 64 KiB hold less than
// one pause of a large schema's verbose output).
constexpr std::uint32_t kBufferPipe = 1024 * 1024;
// The pause after a read when no byte is waiting, and the longest silence of the tool without a
// round of pending window messages, in milliseconds.
constexpr std::uint32_t kPausa = 20;

// gbak's last verbose line after a backup, followed by the byte count and " bytes written".
const char* const kConclusao = "closing file, committing, and finishing. ";

// The end of the complete UTF-8 characters of `ABytes`: its size, unless it ends with the first
// bytes of a character whose other bytes have not come yet. Bytes that are not UTF-8 count as
// complete.
std::size_t FimDosCaracteresCompletos(std::string_view ABytes) {
    const std::size_t fim = ABytes.size();
    for (std::size_t voltas = 1; voltas <= std::min<std::size_t>(3, fim); ++voltas) {
        const auto byte = static_cast<unsigned char>(ABytes[fim - voltas]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t tamanho = (byte & 0xE0) == 0xC0   ? 2
                                    : (byte & 0xF0) == 0xE0 ? 3
                                    : (byte & 0xF8) == 0xF0 ? 4
                                                            : 1;
        return tamanho > voltas ? fim - voltas : fim;
    }
    return fim;
}

// The last line of the output that is not blank, without its line break, as the pieces come.
class TUltimaLinha {
public:
    void Acrescentar(std::string_view APedaco) {
        FCauda += APedaco;
        const std::size_t ultimo = FCauda.find_last_not_of(kBrancos);
        if (ultimo == std::string::npos) {
            FCauda.clear();  // nothing but blanks so far
            return;
        }
        const std::size_t quebra = FCauda.find_last_of('\n', ultimo);
        if (quebra != std::string::npos) FCauda.erase(0, quebra + 1);
    }
    std::string Texto() const { return FCauda.substr(0, FCauda.find_last_not_of(kBrancos) + 1); }

private:
    static constexpr const char* kBrancos = " \t\r\n";
    std::string FCauda;  // from the start of the last line that is not blank
};

// N of gbak's completion line "gbak:closing file, committing, and finishing. N bytes written".
std::optional<std::uintmax_t> BytesDaConclusao(const std::string& ALinha) {
    const std::string inicio = std::string("gbak:") + kConclusao;
    const std::string fim = " bytes written";
    if (ALinha.size() <= inicio.size() + fim.size() || ALinha.rfind(inicio, 0) != 0 ||
        ALinha.compare(ALinha.size() - fim.size(), fim.size(), fim) != 0)
        return std::nullopt;
    const std::string_view numero(ALinha.data() + inicio.size(), ALinha.size() - inicio.size() - fim.size());
    std::uintmax_t bytes = 0;
    const auto [fimNumero, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), bytes);
    if (erro != std::errc() || fimNumero != numero.data() + numero.size()) return std::nullopt;
    return bytes;
}

// The tool as the first token of a command line: between quotes, which CreateProcess and
// CommandLineToArgvW read verbatim up to the closing one, so that a blank in its path never
// lets a shorter name ("C:\Program") run instead. A quote inside could not be written there.
std::string ProgramaEntreAspas(const std::string& AGbak) {
    if (AGbak.find('"') != std::string::npos) throw Exception("O caminho do gbak contém aspas: " + AGbak);
    return Quoted(AGbak);
}

// A path as one argument, always between quotes, by the platform's rule (win::QuoteArgument):
// backslashes before a quote or the closing quote doubled, quotes escaped.
std::string ArgumentoEntreAspas(const std::string& ACaminho) {
    const std::string citado = win::QuoteArgument(ACaminho);
    if (citado.front() == '"') return citado;
    // Left bare: no blank or quote inside, so only backslashes at its end meet the closing quote.
    std::size_t barras = 0;
    while (barras < ACaminho.size() && ACaminho[ACaminho.size() - 1 - barras] == '\\') ++barras;
    return "\"" + ACaminho + std::string(barras, '\\') + "\"";
}

// The option part of a command line: after the program (its closing quote, when quoted) and up
// to the first quote, where the paths begin.
std::pair<std::size_t, std::size_t> ParteDasOpcoes(const std::string& AComando) {
    std::size_t inicio = 0;
    if (!AComando.empty() && AComando.front() == '"') {
        const std::size_t fecha = AComando.find('"', 1);
        inicio = fecha == std::string::npos ? AComando.size() : fecha + 1;
    }
    return {inicio, AComando.find('"', inicio)};
}

// Removes the first occurrence of `option` from the option part.
void RemoverOpcao(std::string& AComando, const std::string& option) {
    const auto [inicio, fim] = ParteDasOpcoes(AComando);
    const std::size_t pos = AComando.find(option, inicio);
    if (pos != std::string::npos && pos < fim) AComando.erase(pos, option.size());
}

// A database or backup path that ends in a folder separator names a folder, never gbak's file.
void RecusarPasta(const std::string& ACaminho) {
    if (!ACaminho.empty() && (ACaminho.back() == '\\' || ACaminho.back() == '/'))
        throw Exception("O caminho " + ACaminho + " termina com um separador de pastas e não é um arquivo.");
}

}  // namespace

std::string TGBakService::ComandoBackup(const std::string& AGbak, int AWorkers, int AVersao, const std::string& AOrigem,
                                        const std::string& ADestino) const {
    const std::string par = "-par " + std::to_string(AWorkers);
    std::string comando = ProgramaEntreAspas(AGbak) + " -b -t -v -zip -g -l " + par + " -user " + UsuarioAdministrador +
                          " -password " + SenhaAdministrador + " " + ArgumentoEntreAspas(AOrigem) + " " +
                          ArgumentoEntreAspas(ADestino);
    if (!FVerbose) RemoverOpcao(comando, "-v ");
    if (AVersao != 5) RemoverOpcao(comando, par);
    if (!FUseZip) RemoverOpcao(comando, "-zip");
    return comando;
}

std::string TGBakService::ComandoRestore(const std::string& AGbak, int AWorkers, const std::string& AOrigem,
                                         const std::string& ADestino) {
    return ProgramaEntreAspas(AGbak) + " -c -v -p 4096 -par " + std::to_string(AWorkers) + " -user " +
           UsuarioAdministrador + " -password " + SenhaAdministrador + " " + ArgumentoEntreAspas(ADestino) + " " +
           ArgumentoEntreAspas(AOrigem);
}

int TGBakService::WorkersParaNucleos(int ANucleos) { return std::clamp(ANucleos / 2, 1, 6); }

std::string TGBakService::OcultarSenha(const std::string& AComando) {
    const std::string senha = std::string("-password ") + SenhaAdministrador;
    std::string texto = AComando;
    const auto [inicio, fim] = ParteDasOpcoes(texto);
    const std::size_t pos = texto.find(senha, inicio);
    if (pos != std::string::npos && pos < fim) texto.replace(pos, senha.size(), "-password ****");
    return texto;
}

std::string TGBakService::LerInstanciaPadrao(win::REGSAM AAcesso) {
    win::TRegistry registro(AAcesso);
    registro.SetRootKey(win::HKEY_LOCAL_MACHINE);
    if (!registro.OpenKeyReadOnly(kChaveInstancias)) return "";
    return registro.ReadString(kValorInstancia);
}

std::string TGBakService::InstanciaPadrao() {
    const std::string pasta = LerInstanciaPadrao(win::KEY_READ | win::KEY_WOW64_32KEY);
    return pasta.empty() ? LerInstanciaPadrao(win::KEY_READ | win::KEY_WOW64_64KEY) : pasta;
}

int TGBakService::VersaoDaInstancia(const std::string& APasta) {
    if (APasta.empty()) return 0;
    if (APasta.find("5_0") != std::string::npos) return 5;
    if (APasta.find("3_0") != std::string::npos) return 3;
    return 0;
}

std::string TGBakService::GetCaminhoGbak(const std::string& AInstancia) {
    const std::string caminho = TPath::Combine(AInstancia.empty() ? win::GetModuleFolder() : AInstancia, kGbak);
    if (!win::FileExists(caminho)) throw Exception(UpperCase(kGbak) + " não foi encontrado neste computador.");
    return caminho;
}

int TGBakService::GetWorkersParalelos() {
    const auto entradas = win::GetLogicalProcessorInformation();
    const auto nucleos = !entradas ? 0 : std::count_if(entradas->begin(), entradas->end(), [](const auto& entrada) {
        return entrada.Relationship == win::LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore;
    });
    return WorkersParaNucleos(static_cast<int>(nucleos));
}

// One run of the tool: the constructor starts it hidden, in the folder of AGbak, with its output
// and errors going into one pipe; Concluir reads that pipe to its end and waits for the exit code.
class TGBakService::TExecucao {
public:
    TExecucao(const std::string& AComando, const std::string& AGbak) {
        try {
            FPipe = win::CreatePipe(kBufferPipe);
        } catch (const EOSError&) {
            throw Exception("Falha ao criar pipe.");
        }
        win::StartOptions opcoes;
        opcoes.standardOutput = FPipe.write.Get();
        opcoes.standardError = FPipe.write.Get();
        opcoes.showWindow = win::SW_HIDE;
        opcoes.currentDirectory = TPath::GetDirectoryName(AGbak);
        try {
            FProcesso.emplace(win::Process::Start(AComando, opcoes));
        } catch (const EOSError&) {
            throw Exception("Falha ao executar: " + OcultarSenha(AComando));
        }
        FPipe.write.Close();  // reading ends once the tool and its children have closed theirs
    }

    // Hands the output to ACallback piece by piece as it comes, then waits for the tool and raises
    // for an exit code other than 0. When the callback raises, the tool is ended first.
    void Concluir(const TGBakCallback& ACallback) {
        try {
            LerSaida(ACallback);
        } catch (...) {
            FProcesso->Terminate(1);
            throw;
        }
        while (!FProcesso->Wait(kPausa)) win::ProcessMessages();
        const std::uint32_t codigo = FProcesso->ExitCode();
        if (codigo != 0) throw Exception("Processo retornou erro: " + std::to_string(codigo));
    }

private:
    // Pieces of at most kTamanhoLeitura bytes, each cut before a character that is not complete
    // yet (its first bytes lead the next piece), and up to a zero byte. Pending window messages
    // are processed after every piece and every kPausa of silence; the pause that lets
    // output gather into larger pieces is taken only when no byte is waiting, and lasts until
    // kPausa has passed or the tool has ended.
    void LerSaida(const TGBakCallback& ACallback) {
        std::array<char, kTamanhoLeitura> buffer{};
        std::size_t guardados = 0;  // the start of an incomplete character, at the buffer's front
        for (;;) {
            while (!win::WaitForReadable(FPipe.read, kPausa)) win::ProcessMessages();
            std::uint32_t lidos = 0;
            unsigned erro = 0;
            const auto livre = static_cast<std::uint32_t>(kTamanhoLeitura - guardados);
            if (!win::ReadFile(FPipe.read, buffer.data() + guardados, livre, lidos, erro) || lidos == 0) break;
            const std::string_view bytes(buffer.data(), guardados + lidos);
            const std::size_t zero = bytes.find('\0');
            const std::size_t completos = zero != std::string_view::npos ? zero : FimDosCaracteresCompletos(bytes);
            // The locale's charset is the ANSI code page here (UTF-8): the bytes are the text.
            if (completos > 0 && ACallback) ACallback(std::string(bytes.substr(0, completos)), false);
            guardados = zero != std::string_view::npos ? 0 : bytes.size() - completos;
            std::copy(bytes.end() - static_cast<std::ptrdiff_t>(guardados), bytes.end(), buffer.begin());
            win::ProcessMessages();
            // The pause ends early when the tool does, so the runner ends with it.
            if (!win::WaitForReadable(FPipe.read, 0)) FProcesso->Wait(kPausa);
        }
        // An output that ends inside a character: its bytes as they are.
        if (guardados > 0 && ACallback) ACallback(std::string(buffer.data(), guardados), false);
    }

    win::AnonymousPipe FPipe;
    std::optional<win::Process> FProcesso;
};

void TGBakService::ExecutarProtegido(const std::string& AOperacao, const TGBakCallback& ACallback,
                                     const std::function<void()>& AExecutar) {
    const std::string erro = "Ocorreu um erro. " + AOperacao + " NÃO REALIZADO.";
    try {
        AExecutar();
    } catch (const std::exception& e) {
        if (ACallback) {
            ACallback(SeparadorLog, false);
            ACallback(erro, true);
        }
        throw Exception(erro + "\r\nMensagem: " + e.what());
    }
}

void TGBakService::VerificarBackup(const std::string& AUltimaLinha, const std::string& ADestino) const {
    if (!FVerbose) {
        // Without -v gbak prints nothing: an empty or missing file is all that can be seen.
        if (!win::FileExists(ADestino) || win::FileSize(ADestino) == 0)
            throw Exception("O gbak terminou sem gravar o arquivo de backup " + ADestino + ".");
        return;
    }
    const std::optional<std::uintmax_t> escritos = BytesDaConclusao(AUltimaLinha);
    if (!escritos)
        throw Exception(std::string("O gbak terminou sem concluir o backup: a saída não termina com \"") +
                        kConclusao + "N bytes written\".");
    if (!win::FileExists(ADestino))
        throw Exception("O gbak informou " + std::to_string(*escritos) + " bytes gravados, mas o arquivo " + ADestino +
                        " não existe.");
    const std::uintmax_t tamanho = win::FileSize(ADestino);
    if (tamanho != *escritos)
        throw Exception("O gbak informou " + std::to_string(*escritos) + " bytes gravados, mas o arquivo " + ADestino +
                        " tem " + std::to_string(tamanho) + " bytes.");
}

void TGBakService::Backup(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback) {
    RecusarPasta(AOrigem);
    RecusarPasta(ADestino);
    const int workers = GetWorkersParalelos();
    const std::string instancia = InstanciaPadrao();  // one reading for the tool and its version
    const std::string gbak = GetCaminhoGbak(instancia);
    const std::string comando = ComandoBackup(gbak, workers, VersaoDaInstancia(instancia), AOrigem, ADestino);
    ExecutarProtegido("Backup", ACallback, [&] {
        TExecucao execucao(comando, gbak);
        try {
            TUltimaLinha ultima;
            TLeitorContagem contagem;
            // The proof of the backup's bytes is taken as gbak writes them, between its output.
            win::GrowingFileSha256 sha256(ADestino);
            execucao.Concluir([&](const std::string& ATexto, bool AErro) {
                ultima.Acrescentar(ATexto);
                contagem.Acrescentar(ATexto);
                sha256.Update();
                if (ACallback) ACallback(ATexto, AErro);
            });
            VerificarBackup(ultima.Texto(), ADestino);
            if (FVerbose) SalvarContagem(ADestino, contagem.Contagem(), sha256.Finish());
        } catch (const std::exception& e) {
            // gbak has ended: what it left is not a backup and must not pass for one.
            try {
                for (const std::string& arquivo : {ADestino, ArquivoContagem(ADestino)})
                    if (win::FileExists(arquivo)) win::DeleteFile(arquivo);
            } catch (const std::exception& falha) {
                throw Exception(std::string(e.what()) + "\r\nO arquivo de backup incompleto não pôde ser apagado: " +
                                falha.what());
            }
            throw;
        }
    });
}

void TGBakService::Restore(const std::string& AOrigem, const std::string& ADestino, const TGBakCallback& ACallback) {
    RecusarPasta(ADestino);
    RecusarPasta(AOrigem);
    const std::string gbak = GetCaminhoGbak(InstanciaPadrao());
    const std::string comando = ComandoRestore(gbak, GetWorkersParalelos(), AOrigem, ADestino);
    ExecutarProtegido("Restore", ACallback, [&] { TExecucao(comando, gbak).Concluir(ACallback); });
}
