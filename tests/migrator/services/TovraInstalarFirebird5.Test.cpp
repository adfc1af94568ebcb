// The download and installation of Firebird 5.0.3 on a scratch machine prefix: the installers
// come from a real HTTPS server of 127.0.0.1 (support/HttpsServer.h) named by RR_RELEASE_HOST,
// and the installer that runs is a real program (helpers/rr-test-installer.cpp) that records its
// arguments and ends with the exit code asked; the last test serves and runs the machine's own
// Firebird 5.0.3 installer (tools/windows/firebird-setup.cpp), which installs Firebird 5.0 and
// starts its service.

#include "migrator/services/TovraRirorizaRazuvaza.Service.h"

#include "migrator/services/Tovra.Constantes.h"
#include "platform/rtl/Rtl.DateTime.h"
#include "platform/win/Win.Files.h"
#include "platform/win/Win.Messages.h"
#include "platform/win/Win.Ports.h"
#include "platform/win/Win.Registry.h"
#include "platform/win/Win.Services.h"
#include "support/Firebird.h"
#include "support/HttpsServer.h"
#include "support/LocalNetwork.h"
#include "support/MigratorServiceAccess.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
#include "support/ScratchPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#if !defined(RR_TEST_INSTALLER) || !defined(RR_FIREBIRD_SETUP)
#error "RR_TEST_INSTALLER and RR_FIREBIRD_SETUP name the installer programs (tests/CMakeLists.txt)"
#endif

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Linha = std::pair<std::string, bool>;  // a callback line and its error flag

constexpr const char* kX64 = "Firebird-5.0.3.1683-0-windows-x64.exe";
constexpr const char* kX86 = "Firebird-5.0.3.1683-0-windows-x86.exe";
constexpr const char* kCaminhoReleases = "FirebirdSQL/firebird/releases/download/v5.0.3";
constexpr std::int64_t kMiB = 1024 * 1024;

// The arguments the installer gets: the silent switches, components and tasks, as argv.
const std::vector<std::string> kArgumentosInstalador = {
    "/SP-", "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
    "/COMPONENTS=ServerComponent\\SuperServerComponent,ServerComponent,DevAdminComponent,ClientComponent",
    "/TASKS=UseServiceTask,AutoStartTask"};

std::string Ler(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LinhasDoArquivo(const fs::path& arquivo) {
    std::vector<std::string> linhas;
    std::ifstream in(arquivo);
    for (std::string linha; std::getline(in, linha);) linhas.push_back(linha);
    return linhas;
}

// The progress bar line for a percentage and the two sizes as FormatarTamanho writes them.
std::string LinhaDeProgresso(int APercentual, int ACheios, const std::string& ALidos, const std::string& ATotal) {
    return "[" + std::string(ACheios, '=') + std::string(55 - ACheios, ' ') + "] " + std::to_string(APercentual) +
           "% - " + ALidos + " de " + ATotal;
}

// A Log that records how each line was written: appended, or the last line replaced.
class LogGravado : public TStringList {
public:
    int Add(const std::string& AText) override {
        FEscritas.push_back({"add", AText});
        return TStringList::Add(AText);
    }
    void SetStrings(int AIndex, const std::string& AText) override {
        FEscritas.push_back({"set " + std::to_string(AIndex), AText});
        TStringList::SetStrings(AIndex, AText);
    }
    std::vector<std::pair<std::string, std::string>> FEscritas;
};

// A scratch machine (64-bit unless a test says otherwise) with a service logging to FLog, the
// release area of a local HTTPS server, and the installer's exit code and argument record.
class InstalarFirebird5 : public ::testing::Test {
protected:
    InstalarFirebird5() {
        FServico.SetLog(&FLog);
        TFormatSettings ponto = FOriginal;
        ponto.DecimalSeparator = '.';
        SetFormatSettings(ponto);
    }
    ~InstalarFirebird5() override { SetFormatSettings(FOriginal); }

    // Puts the installer program on the server as `AArquivo`, padded with zeros to `ATamanho`
    // bytes when given (the program runs all the same).
    void Publicar(const std::string& AArquivo, std::uintmax_t ATamanho = 0) {
        const fs::path destino = FReleases.Path() / kCaminhoReleases / AArquivo;
        fs::create_directories(destino.parent_path());
        fs::copy_file(RR_TEST_INSTALLER, destino, fs::copy_options::overwrite_existing);
        if (ATamanho > fs::file_size(destino)) fs::resize_file(destino, ATamanho);
    }
    // The installer program already in the download folder as `AArquivo`.
    void ColocarNaPastaDownload(const std::string& AArquivo) {
        fs::create_directories(PastaDownload());
        fs::copy_file(RR_TEST_INSTALLER, PastaDownload() / AArquivo);
    }

    // Runs the operation against ARelease (the release host); the exception's message, or
    // nothing when it returned normally.
    std::optional<std::string> Executar(const std::string& ARelease) {
        const ScopedEnv host("RR_RELEASE_HOST", ARelease);
        FLinhas.clear();
        try {
            FServico.BaixarEInstalarFirebird503([this](const std::string& ATexto, bool AErro) {
                FLinhas.emplace_back(ATexto, AErro);
            });
        } catch (const Exception& e) {
            return e.Message();
        }
        return std::nullopt;
    }

    fs::path PastaDownload() const { return FPrefixo.DriveC() / "Install_Tovra"; }
    std::vector<std::string> Baixados() const {
        std::vector<std::string> nomes;
        if (fs::exists(PastaDownload()))
            for (const auto& entrada : fs::directory_iterator(PastaDownload()))
                nomes.push_back(entrada.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
    // The installer's arguments when it ran (and forgets them); empty when it did not run.
    std::vector<std::string> ArgumentosDoInstalador() {
        std::vector<std::string> argumentos = LinhasDoArquivo(FArgumentos);
        fs::remove(FArgumentos);
        return argumentos;
    }
    // A release host on which nothing answers: the tests that must not download use it.
    std::string HostRecusado() const {
        return "https://127.0.0.1:" + FRecusa.Url().substr(std::string("http://127.0.0.1:").size());
    }

    const TFormatSettings FOriginal = FormatSettings();
    NoProxy FNoProxy;
    ScratchPrefix FPrefixo;
    ScratchDir FReleases{"rr-releases"};
    ScratchDir FRegistro{"rr-installer"};
    const fs::path FArgumentos = FRegistro.Path() / "args";
    ScopedEnv FArquitetura{"PROCESSOR_ARCHITECTURE", "AMD64"};
    ScopedEnv FArquitetura6432{"PROCESSOR_ARCHITEW6432", nullptr};
    ScopedEnv FCodigo{"RR_INSTALLER_EXIT", nullptr};
    ScopedEnv FRegistroArgumentos{"RR_INSTALLER_ARGS", FArgumentos.string()};
    LocalPort FRecusa{false};
    LogGravado FLog;
    TMigratorService FServico;
    std::vector<Linha> FLinhas;
};

TEST_F(InstalarFirebird5, DownloadsTheInstallerOfTheMachinesBitnessAndRunsItSilently) {
    Publicar(kX64);
    Publicar(kX86);
    HttpsServer servidor(FReleases.Path());
    struct Caso {
        const char* arquitetura;
        const char* arquitetura6432;
        const char* linha;
        const char* arquivo;
    } casos[] = {
        {"AMD64", nullptr, "Sistema detectado: Windows 64 bits", kX64},
        {"x86", "AMD64", "Sistema detectado: Windows 64 bits", kX64},  // a 32-bit program on 64-bit Windows
        {"x86", nullptr, "Sistema detectado: Windows 32 bits", kX86},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha + std::string(" ") + c.arquitetura);
        fs::remove_all(PastaDownload());
        const ScopedEnv arquitetura("PROCESSOR_ARCHITECTURE", c.arquitetura);
        const ScopedEnv arquitetura6432("PROCESSOR_ARCHITEW6432", c.arquitetura6432);
        EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
        const std::vector<Linha> esperadas = {
            {"Iniciando download e instalação do Firebird 5.0.3...", false},
            {SeparadorLog, false},
            {c.linha, false},
            {"Arquivo será salvo em: C:\\Install_Tovra\\" + std::string(c.arquivo), false},
            {"Iniciando download do Firebird 5.0.3...", false},
            {"Download concluído com sucesso!", false},
            {"Iniciando instalação do Firebird 5.0.3...", false},
            {"Executando instalador do Firebird...", false},
            {"Instalação concluída com sucesso", false},
            {SeparadorLog, false},
            {"Firebird 5.0.3 instalado com sucesso!", false},
        };
        EXPECT_EQ(FLinhas, esperadas);
        EXPECT_EQ(Baixados(), std::vector<std::string>{c.arquivo});
        EXPECT_EQ(Ler(PastaDownload() / c.arquivo), Ler(RR_TEST_INSTALLER));
        EXPECT_EQ(ArgumentosDoInstalador(), kArgumentosInstalador);
    }
}

// Firebird 5 as the default instance in the registry, without a service that runs (what a killed
// installer may leave): not counted as installed, the installation is made again.
TEST_F(InstalarFirebird5, AFirebird5WithoutItsServiceIsInstalledAgain) {
    win::RegSetString("SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance",
                      "C:\\Program Files\\Firebird\\Firebird_5_0\\", win::KEY_WOW64_64KEY);
    ColocarNaPastaDownload(kX64);
    EXPECT_EQ(Executar(HostRecusado()), std::nullopt);
    ASSERT_GE(FLinhas.size(), 2u);
    EXPECT_EQ(FLinhas[0], Linha("O Firebird 5 está registrado, mas o serviço FirebirdServerDefaultInstance não está em "
                                "execução: a instalação será feita novamente.",
                                false));
    EXPECT_EQ(FLinhas[1], Linha("Iniciando download e instalação do Firebird 5.0.3...", false));
    EXPECT_EQ(FLinhas.back(), Linha("Firebird 5.0.3 instalado com sucesso!", false));
    EXPECT_EQ(ArgumentosDoInstalador(), kArgumentosInstalador);
}

TEST_F(InstalarFirebird5, AnInstallerAlreadyThereIsRunWithoutADownload) {
    ColocarNaPastaDownload(kX64);
    EXPECT_EQ(Executar(HostRecusado()), std::nullopt);
    const std::vector<Linha> esperadas = {
        {"Iniciando download e instalação do Firebird 5.0.3...", false},
        {SeparadorLog, false},
        {"Sistema detectado: Windows 64 bits", false},
        {"Instalador já existe. Pulando download.", false},
        {"Iniciando instalação do Firebird 5.0.3...", false},
        {"Executando instalador do Firebird...", false},
        {"Instalação concluída com sucesso", false},
        {SeparadorLog, false},
        {"Firebird 5.0.3 instalado com sucesso!", false},
    };
    EXPECT_EQ(FLinhas, esperadas);
    EXPECT_EQ(ArgumentosDoInstalador(), kArgumentosInstalador);
}

// A release host that is not https:// is a configuration error: nothing is downloaded or run.
TEST_F(InstalarFirebird5, AReleaseHostWithoutHttpsIsRefused) {
    const std::string mensagem =
        "Configuração inválida: o endereço dos instaladores do Firebird (RR_RELEASE_HOST=http://127.0.0.1:9) não é "
        "https://; o instalador só é baixado por uma conexão verificada.";
    EXPECT_EQ(Executar("http://127.0.0.1:9/"), mensagem);
    EXPECT_EQ(FLinhas.back(), Linha("ERRO durante download/instalação: " + mensagem, true));
    EXPECT_TRUE(Baixados().empty());
    EXPECT_TRUE(ArgumentosDoInstalador().empty());
}

TEST_F(InstalarFirebird5, AnErrorStatusFailsWithItsCodeAndReasonAndLeavesNoFile) {
    HttpsServer servidor(FReleases.Path());  // publishes nothing: 404
    const std::string mensagem = "Erro no download. Código: 404 - Not Found";
    EXPECT_EQ(Executar(servidor.Url()), mensagem);
    ASSERT_GE(FLinhas.size(), 2u);
    EXPECT_EQ(FLinhas.back(), Linha("ERRO durante download/instalação: " + mensagem, true));
    EXPECT_EQ(FLinhas[FLinhas.size() - 2], Linha(SeparadorLog, false));
    EXPECT_TRUE(Baixados().empty());
}

TEST_F(InstalarFirebird5, TheExitCodeOfTheInstallerIsReportedAndFailsUnlessZero) {
    ColocarNaPastaDownload(kX64);
    struct Caso {
        const char* codigo;
        const char* linha;
    } casos[] = {
        {"1", "Instalação concluída, mas pode requerer reinicialização"},
        {"3", "Erro fatal durante a instalação"},
        {"9", "Instalação finalizada com código: 9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const ScopedEnv codigo("RR_INSTALLER_EXIT", c.codigo);
        const std::string mensagem = "Instalação falhou com código: " + std::string(c.codigo);
        EXPECT_EQ(Executar(HostRecusado()), mensagem);
        const std::vector<Linha> fim(FLinhas.end() - std::min<std::size_t>(FLinhas.size(), 4), FLinhas.end());
        const std::vector<Linha> esperado = {
            {"Executando instalador do Firebird...", false},
            {c.linha, true},
            {SeparadorLog, false},
            {"ERRO durante download/instalação: " + mensagem, true},
        };
        EXPECT_EQ(fim, esperado);
        EXPECT_EQ(ArgumentosDoInstalador(), kArgumentosInstalador);
    }
}

// Without the mend, the broken first download stayed under the installer's name, and each later
// run found it ("Instalador já existe") and ran it.
TEST_F(InstalarFirebird5, AFailedDownloadNeverBecomesTheInstaller) {
    Publicar(kX64, 5 * kMiB);
    HttpsServer servidor(FReleases.Path());
    HttpsServer naoConfiavel(FReleases.Path(), false);  // its certificate is not the trusted one
    struct Caso {
        std::string release;
        const char* mensagem;  // a part of the reason
    } falhas[] = {
        {servidor.Url() + "/cut", "transfer closed with"},  // the connection ends halfway
        {servidor.Url() + "/nada", "Erro no download. Código: 404 - Not Found"},
        {HostRecusado(), "Couldn't connect to server"},
        {naoConfiavel.Url(), "self-signed certificate"},
    };
    for (const Caso& c : falhas) {
        SCOPED_TRACE(c.release);
        const std::optional<std::string> falha = Executar(c.release);
        ASSERT_TRUE(falha.has_value());
        EXPECT_NE(falha->find(c.mensagem), std::string::npos) << *falha;
        EXPECT_EQ(FLinhas.back(), Linha("ERRO durante download/instalação: " + *falha, true));
        EXPECT_TRUE(Baixados().empty());
        EXPECT_TRUE(ArgumentosDoInstalador().empty());
    }
    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    EXPECT_NE(std::find(FLinhas.begin(), FLinhas.end(), Linha("Download concluído com sucesso!", false)),
              FLinhas.end());
    EXPECT_EQ(Baixados(), std::vector<std::string>{kX64});
    EXPECT_EQ(fs::file_size(PastaDownload() / kX64), static_cast<std::uintmax_t>(5 * kMiB));
    EXPECT_EQ(ArgumentosDoInstalador(), kArgumentosInstalador);
}

// Without the mend, a program that could not be started counted as exit code 0: success.
TEST_F(InstalarFirebird5, AnInstallerThatCannotStartFailsTheInstallation) {
    fs::create_directories(PastaDownload());
    win::WriteAllBytes("C:\\Install_Tovra\\" + std::string(kX64), "MZ, but not a program here");
    const std::optional<std::string> falha = Executar(HostRecusado());
    ASSERT_TRUE(falha.has_value());
    EXPECT_EQ(falha->rfind("Não foi possível executar o programa \"C:\\Install_Tovra\\" + std::string(kX64) + "\": ", 0),
              0u)
        << *falha;
    const std::vector<Linha> fim(FLinhas.end() - 3, FLinhas.end());
    const std::vector<Linha> esperado = {
        {"Executando instalador do Firebird...", false},
        {SeparadorLog, false},
        {"ERRO durante download/instalação: " + *falha, true},
    };
    EXPECT_EQ(fim, esperado);
}

// The progress bar of a real 9 MiB download: one line, replacing the line before it that holds a
// "[", rewritten when 3 and 6 MiB have come and at 100 %.
TEST_F(InstalarFirebird5, TheProgressOfA9MiBDownloadStaysOnOneLine) {
    Publicar(kX64, 9 * kMiB);
    HttpsServer servidor(FReleases.Path());
    FLog.Add("linha anterior [com colchete]");
    FLog.FEscritas.clear();
    int mensagens = 0;
    const auto anterior = win::SetProcessMessagesHook([&] { ++mensagens; });
    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    win::SetProcessMessagesHook(anterior);

    const std::string final = LinhaDeProgresso(100, 55, "9.00 MB", "9.00 MB");
    EXPECT_EQ(FLog.Count(), 1);
    EXPECT_EQ(FLog.Strings(0), final);
    // Each write replaced line 0; below 100 % only when a block of 3 MiB was passed.
    const std::regex linha(R"(\[(=*)( *)\] (\d+)% - (\d+\.\d\d) MB de 9\.00 MB)");
    std::vector<int> abaixoDe100;
    for (const auto& [como, texto] : FLog.FEscritas) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(como, "set 0");
        std::smatch partes;
        ASSERT_TRUE(std::regex_match(texto, partes, linha));
        const int percentual = std::stoi(partes[3]);
        EXPECT_EQ(partes[1].length() + partes[2].length(), 55);
        if (percentual < 100) abaixoDe100.push_back(percentual);
    }
    ASSERT_EQ(abaixoDe100.size(), 2u);
    EXPECT_TRUE(abaixoDe100[0] >= 33 && abaixoDe100[0] <= 36) << abaixoDe100[0];  // just past 3 MiB
    EXPECT_TRUE(abaixoDe100[1] >= 67 && abaixoDe100[1] <= 69) << abaixoDe100[1];  // just past 6 MiB
    EXPECT_EQ(FLog.FEscritas.back().second, final);
    EXPECT_GE(mensagens, static_cast<int>(FLog.FEscritas.size()) + 1);  // after each write, and the pause
    EXPECT_EQ(TMigratorServiceTestAccess(FServico).UltimoBloco(), 3);
}

TEST_F(InstalarFirebird5, AnAnswerWithoutContentLengthShowsNoProgress) {
    Publicar(kX64, 4 * kMiB);
    HttpsServer servidor(FReleases.Path());
    EXPECT_EQ(Executar(servidor.Url() + "/nolength"), std::nullopt);
    EXPECT_TRUE(FLog.FEscritas.empty());
    EXPECT_EQ(fs::file_size(PastaDownload() / kX64), static_cast<std::uintmax_t>(4 * kMiB));
}

// The receive-data event, call by call: when the line is written, what it says, where it goes.
TEST_F(InstalarFirebird5, TheProgressLineIsWrittenOncePerBlockAndAt100Percent) {
    TMigratorServiceTestAccess acesso(FServico);
    struct Evento {
        std::int64_t tamanho;
        std::int64_t lidos;
        std::string escrita;  // the line written, "" for none
    } eventos[] = {
        {-1, 5 * kMiB, ""},  // size unknown
        {0, 5 * kMiB, ""},
        {9 * kMiB, 1 * kMiB, ""},
        {9 * kMiB, 3 * kMiB, LinhaDeProgresso(33, 18, "3.00 MB", "9.00 MB")},
        {9 * kMiB, 4 * kMiB, ""},
        {9 * kMiB, 6 * kMiB, LinhaDeProgresso(67, 37, "6.00 MB", "9.00 MB")},  // 36.85 rounds to 37
        {9 * kMiB, 9 * kMiB - 4096, LinhaDeProgresso(100, 55, "9.00 MB", "9.00 MB")},  // rounds to 100 %
        {9 * kMiB, 9 * kMiB, LinhaDeProgresso(100, 55, "9.00 MB", "9.00 MB")},
        // A second download in the same run: nothing until the blocks of the first are passed.
        {12 * kMiB, 3 * kMiB, ""},
        {12 * kMiB, 9 * kMiB, ""},
        {12 * kMiB, 12 * kMiB, LinhaDeProgresso(100, 55, "12.00 MB", "12.00 MB")},
        // Halves round to even: 30 % is 16.5 characters, drawn as 16; 12.5 % is shown as 12 %.
        {50 * kMiB, 15 * kMiB, LinhaDeProgresso(30, 16, "15.00 MB", "50.00 MB")},
        {200 * kMiB, 25 * kMiB, LinhaDeProgresso(12, 7, "25.00 MB", "200.00 MB")},
    };
    FLog.Add("sem colchete");
    FLog.FEscritas.clear();
    for (const Evento& e : eventos) {
        SCOPED_TRACE(std::to_string(e.tamanho) + " " + std::to_string(e.lidos));
        const std::size_t antes = FLog.FEscritas.size();
        acesso.OnDownloadProgresso(e.tamanho, e.lidos);
        if (e.escrita.empty()) {
            EXPECT_EQ(FLog.FEscritas.size(), antes);
        } else {
            ASSERT_EQ(FLog.FEscritas.size(), antes + 1);
            EXPECT_EQ(FLog.FEscritas.back().second, e.escrita);
        }
    }
    // The first line was appended below the line without "[", every later one replaced it.
    ASSERT_EQ(FLog.FEscritas.size(), 7u);
    EXPECT_EQ(FLog.FEscritas[0].first, "add");
    for (std::size_t i = 1; i < FLog.FEscritas.size(); ++i) EXPECT_EQ(FLog.FEscritas[i].first, "set 1");
    EXPECT_EQ(FLog.Count(), 2);
    EXPECT_EQ(acesso.UltimoBloco(), 8);
}

// Stops the machine's Firebird service at the end of a test, when it was installed.
struct ServicoParado {
    ~ServicoParado() {
        try {
            if (const auto servico = win::OpenService("FirebirdServerDefaultInstance");
                servico && win::QueryServiceState(*servico) != win::ServiceState::Stopped)
                win::StopService(*servico);
        } catch (const EOSError& e) {
            ADD_FAILURE() << "the service did not stop: " << e.Message();
        }
    }
};

// The whole step on a machine without Firebird (the removal step has run): the machine's own
// installer is downloaded, run with the silent switches, and leaves Firebird 5.0 as the default
// instance with its service running; a second run finds version 5 and does nothing.
TEST_F(InstalarFirebird5, TheMachinesInstallerInstallsFirebird5AndStartsItsService) {
    Firebird4Sysroot();  // what the installer installs
    const fs::path destino = FReleases.Path() / kCaminhoReleases / kX64;
    fs::create_directories(destino.parent_path());
    fs::copy_file(RR_FIREBIRD_SETUP, destino);
    HttpsServer servidor(FReleases.Path());
    const ServicoParado parar;
    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    EXPECT_EQ(FLinhas.back(), Linha("Firebird 5.0.3 instalado com sucesso!", false));
    EXPECT_NE(std::find(FLinhas.begin(), FLinhas.end(), Linha("Instalação concluída com sucesso", false)),
              FLinhas.end());
    EXPECT_EQ(TMigratorService::GetVersaoFirebird(), 5);
    EXPECT_TRUE(fs::exists(FPrefixo.DriveC() / "Program Files/Firebird/Firebird_5_0/gbak.exe"));
    const auto servico = win::OpenService("FirebirdServerDefaultInstance");
    ASSERT_TRUE(servico.has_value());
    EXPECT_EQ(win::QueryServiceState(*servico), win::ServiceState::Running);

    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    EXPECT_EQ(FLinhas, (std::vector<Linha>{{"Versão 5.0.3 ou superior ja está instalada.", false}}));

    // A service that runs while its server does not answer (nothing listens at the machine's
    // port 3050) is no installation: the installer runs again, and its service answers.
    win::SetHostPort(3050, testing_support::FreeLocalPort());
    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    ASSERT_GE(FLinhas.size(), 2u);
    EXPECT_EQ(FLinhas[0], Linha("O Firebird 5 está registrado e o serviço FirebirdServerDefaultInstance está em execução, "
                                "mas o servidor não responde na porta 3050: a instalação será feita novamente.",
                                false));
    EXPECT_EQ(FLinhas.back(), Linha("Firebird 5.0.3 instalado com sucesso!", false));
    EXPECT_EQ(Executar(servidor.Url()), std::nullopt);
    EXPECT_EQ(FLinhas, (std::vector<Linha>{{"Versão 5.0.3 ou superior ja está instalada.", false}}));
}

}  // namespace
