// The built program, run as a child. With no display it draws its window offscreen, saves a
// screenshot, prints the screenshot's path and ends with exit code 0. In a folder whose name has
// no Windows name it ends with a message. With its window up, SIGTERM and SIGINT close the window
// and end it.
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Mutex.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"
#include "support/ScratchDir.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifndef RR_PROGRAM_FILE
#error "RR_PROGRAM_FILE must name the built program"
#endif

namespace {

namespace fs = std::filesystem;

std::string LerAteOFim(win::FileHandle& AHandle) {
    std::string tudo;
    char pedaco[4096];
    while (const std::size_t lidos = AHandle.Read(pedaco, sizeof pedaco)) tudo.append(pedaco, lidos);
    return tudo;
}

struct Fim {
    std::uint32_t codigo;
    std::string saida;
    std::string erros;
};

// The program copied into `APasta` (it writes its log and settings files beside itself), started
// with this process's environment less the display variables, plus `AExtras`.
class Programa {
public:
    Programa(const fs::path& APasta, const std::vector<std::string>& AExtras) {
        fs::create_directories(APasta);
        const fs::path arquivo = APasta / "RirorizaRazuvaza";
        fs::copy_file(RR_PROGRAM_FILE, arquivo);
        win::StartOptions opcoes;
        opcoes.standardOutput = FSaida.write.Get();
        opcoes.standardError = FErros.write.Get();
        opcoes.environment.emplace();
        for (char** entrada = environ; *entrada != nullptr; ++entrada) {
            const std::string texto = *entrada;
            if (!texto.starts_with("DISPLAY=") && !texto.starts_with("WAYLAND_DISPLAY=") &&
                !texto.starts_with("QT_QPA_PLATFORM="))
                opcoes.environment->push_back(texto);
        }
        opcoes.environment->insert(opcoes.environment->end(), AExtras.begin(), AExtras.end());
        FProcesso.emplace(win::Process::Start(win::ParsedCommandLine{"RirorizaRazuvaza", arquivo, {}}, opcoes));
        FSaida.write.Close();
        FErros.write.Close();
    }

    std::uint32_t Id() const { return FProcesso->Id(); }

    Fim Esperar() {
        Fim fim{0, LerAteOFim(FSaida.read), LerAteOFim(FErros.read)};
        EXPECT_TRUE(FProcesso->Wait(win::INFINITE));
        fim.codigo = FProcesso->ExitCode();
        return fim;
    }

private:
    win::AnonymousPipe FSaida = win::CreatePipe();
    win::AnonymousPipe FErros = win::CreatePipe();
    std::optional<win::Process> FProcesso;
};

// Whether the program has blocked SIGTERM and SIGINT as it does first of all in main
// (/proc/PID/status). Not the moments when every signal is blocked around the start of a thread
// (before main, a static initialiser starts one), after which SIGTERM is deliverable again.
bool BloqueouSigterm(std::uint32_t APid) {
    std::ifstream status("/proc/" + std::to_string(APid) + "/status");
    std::string linha;
    while (std::getline(status, linha)) {
        if (!linha.starts_with("SigBlk:")) continue;
        const unsigned long long mascara = std::stoull(linha.substr(7), nullptr, 16);
        const auto bloqueado = [mascara](int ASinal) { return (mascara >> (ASinal - 1) & 1) != 0; };
        return bloqueado(SIGTERM) && bloqueado(SIGINT) && !bloqueado(SIGUSR1);
    }
    return false;
}

// Whether process APid holds an flock(2) lock on AArquivo (/proc/locks: holder and inode).
bool SeguraTrava(std::uint32_t APid, const fs::path& AArquivo) {
    struct stat info {};
    if (::stat(AArquivo.c_str(), &info) != 0) return false;
    std::ifstream travas("/proc/locks");
    std::string linha;
    while (std::getline(travas, linha)) {
        if (linha.find(" FLOCK ") != std::string::npos && linha.find(" " + std::to_string(APid) + " ") != std::string::npos &&
            linha.find(":" + std::to_string(info.st_ino) + " ") != std::string::npos)
            return true;
    }
    return false;
}

TEST(ProgramaSemTela, SavesAScreenshotOfItsWindowAndEnds) {
    const testing_support::ScratchDir pasta("sem-tela");
    const testing_support::ScratchPrefix prefixo;
    Programa programa(pasta.Path() / "programa", {"TMPDIR=" + pasta.Path().string()});
    const Fim fim = programa.Esperar();
    EXPECT_EQ(fim.codigo, 0u) << fim.erros;
    ASSERT_TRUE(fim.saida.ends_with("\n")) << fim.saida;
    const fs::path caminho = fim.saida.substr(0, fim.saida.size() - 1);
    EXPECT_EQ(caminho.parent_path(), pasta.Path());
    EXPECT_TRUE(caminho.filename().string().starts_with("RirorizaRazuvaza-janela-")) << caminho;
    const QImage captura(QString::fromStdString(caminho.string()), "PNG");
    EXPECT_EQ(captura.size(), QSize(983, 481));
    EXPECT_EQ(captura.pixelColor(16 + 3, 63 + 3), QColor(0, 0, 128));  // the introduction's panel
}

TEST(ProgramaSemTela, AFolderWithoutAWindowsNameEndsTheProgramWithAMessage) {
    // Linux allows "*" in a folder name; Windows has no name for such a folder.
    const testing_support::ScratchDir pasta("sem-tela");
    const testing_support::ScratchPrefix prefixo;
    Programa programa(pasta.Path() / "a*b", {"TMPDIR=" + pasta.Path().string()});
    const Fim fim = programa.Esperar();
    EXPECT_EQ(fim.codigo, 1u) << fim.erros;
    EXPECT_EQ(fim.saida, "");
    const std::string mensagem = "A pasta do programa \"" + win::ToWindowsPath(pasta.Path() / "a*b") +
                                 "\\\" tem caracteres que o Windows não aceita em caminhos "
                                 "(\" < > | * ? ou de controle). Mova o programa para outra pasta.";
    EXPECT_NE(fim.erros.find("RirorizaRazuvaza: " + mensagem + "\n"), std::string::npos) << fim.erros;
}

TEST(ProgramaComJanela, EndSignalsCloseTheWindowAndEndTheProgram) {
    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        const testing_support::ScratchDir pasta("com-janela");
        const testing_support::ScratchPrefix prefixo;
        Programa programa(pasta.Path(), {"QT_QPA_PLATFORM=offscreen"});
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!BloqueouSigterm(programa.Id()) && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(::kill(static_cast<pid_t>(programa.Id()), sinal), 0);
        const Fim fim = programa.Esperar();
        EXPECT_EQ(fim.codigo, 0u) << fim.erros;
    }
}

// One migration per machine: a second copy refuses while the first runs, and a first copy that
// was killed leaves nothing behind that stops the next one.
TEST(ProgramaComJanela, ASecondCopyOnTheSameMachineRefusesToStart) {
    const testing_support::ScratchDir pasta("duas-copias");
    const testing_support::ScratchPrefix prefixo;
    Programa primeiro(pasta.Path() / "primeiro", {"QT_QPA_PLATFORM=offscreen"});
    const fs::path trava = win::NamedMutex::FileOf("RirorizaRazuvaza.Migracao");
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!SeguraTrava(primeiro.Id(), trava) && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(SeguraTrava(primeiro.Id(), trava));

    Programa segundo(pasta.Path() / "segundo", {"TMPDIR=" + pasta.Path().string()});
    const Fim recusa = segundo.Esperar();
    EXPECT_EQ(recusa.codigo, 1u);
    EXPECT_EQ(recusa.saida, "") << "no window, no screenshot";
    EXPECT_NE(recusa.erros.find("RirorizaRazuvaza: O assistente de migração já está aberto neste computador. "
                                "Conclua ou feche o outro assistente antes de abrir este novamente.\n"),
              std::string::npos)
        << recusa.erros;

    ASSERT_EQ(::kill(static_cast<pid_t>(primeiro.Id()), SIGKILL), 0);
    primeiro.Esperar();
    Programa terceiro(pasta.Path() / "terceiro", {"TMPDIR=" + pasta.Path().string()});
    const Fim fim = terceiro.Esperar();
    EXPECT_EQ(fim.codigo, 0u) << fim.erros;
}

}  // namespace
