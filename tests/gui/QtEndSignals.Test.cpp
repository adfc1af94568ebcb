// SIGTERM and SIGINT as close requests for the main form (platform/qt/Qt.EndSignals.h), sent to
// this process: after an attachment through the Firebird client, which installs handlers of its
// own, and while the form is busy with a tool running.
#include "platform/qt/Qt.EndSignals.h"

#include "platform/firebird/Fb.Client.h"
#include "platform/firebird/Fb.ConnectionDefs.h"
#include "platform/qt/Qt.MainForm.h"
#include "platform/win/Win.Handle.h"
#include "platform/win/Win.Paths.h"
#include "platform/win/Win.Process.h"
#include "support/Firebird.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Blocked before main, as the program blocks them first thing: every thread inherits the mask.
const bool kSinaisBloqueados = (vcl::BlockEndSignals(), true);

// Whether every thread of this process blocks SIGTERM and SIGINT (/proc/self/task/*/status).
bool TodasAsThreadsBloqueiam() {
    const unsigned long long ambos = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
    for (const auto& tarefa : fs::directory_iterator("/proc/self/task")) {
        std::ifstream status(tarefa.path() / "status");
        std::string linha;
        while (std::getline(status, linha)) {
            if (!linha.starts_with("SigBlk:")) continue;
            if ((std::stoull(linha.substr(7), nullptr, 16) & ambos) != ambos) return false;
        }
    }
    return true;
}

// The application's message loop, ended by a close of the main form; exit code 1 if nothing has
// ended it after 20 s, so that a fault fails the test instead of hanging it.
int ExecutarAteFechar() {
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guarda.start(20000);
    return QCoreApplication::exec();
}

// A main form that is shown while the test lives.
struct FormPrincipal {
    QWidget form;
    FormPrincipal() {
        form.show();
        vcl::SetMainForm(&form);
    }
    ~FormPrincipal() { vcl::SetMainForm(nullptr); }
};

class EndSignals : public ::testing::Test {
protected:
    // The server, started through a shell of this thread, would inherit the blocked signals and
    // then ignore the SIGTERM that stops it.
    static void SetUpTestSuite() {
        sigset_t sinais;
        sigemptyset(&sinais);
        sigaddset(&sinais, SIGTERM);
        sigaddset(&sinais, SIGINT);
        ::pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);
        FServidor = std::make_unique<testing_support::FirebirdServer>();
        vcl::BlockEndSignals();
    }
    static void TearDownTestSuite() { FServidor.reset(); }
    static std::unique_ptr<testing_support::FirebirdServer> FServidor;
};
std::unique_ptr<testing_support::FirebirdServer> EndSignals::FServidor;

TEST_F(EndSignals, AfterAFirebirdAttachmentTheyStillCloseTheMainForm) {
    ASSERT_TRUE(kSinaisBloqueados);
    const testing_support::ScratchPrefix prefixo;
    const fs::path pasta = prefixo.DriveC() / "Tovra Sistemas";
    fs::create_directories(pasta);
    FServidor->CreateDatabase(pasta / "TOVRA.FDB");
    std::ofstream(pasta / "FDConnectionDefs.ini", std::ios::binary)
        << "[Tovra]\r\nDriverID=FB\r\nServer=127.0.0.1\r\nPort=" << FServidor->Port()
        << "\r\nDatabase=C:\\Tovra Sistemas\\TOVRA.FDB\r\n";
    fb::ConnectionDefs definicoes{{"C:\\Tovra Sistemas\\FDConnectionDefs.ini"}};
    definicoes.Open();
    fb::Connection conexao{definicoes};
    conexao.Open("Tovra", "SYSDBA", testing_support::kFirebirdPassword);
    struct sigaction tratamento {};
    ::sigaction(SIGTERM, nullptr, &tratamento);
    EXPECT_NE(tratamento.sa_handler, SIG_DFL);  // the client's own handler is in place
    EXPECT_TRUE(TodasAsThreadsBloqueiam());     // the client's threads included

    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        const FormPrincipal principal;
        const vcl::TEndSignals sinais([] { return false; });
        ASSERT_EQ(::kill(::getpid(), sinal), 0);
        EXPECT_EQ(ExecutarAteFechar(), 0);
        EXPECT_FALSE(principal.form.isVisible());
        // The client never saw the signal, so it did not shut its attachments down.
        conexao.ExecuteSql("create table SINAL_" + std::to_string(sinal) + " (X integer)");
    }
}

TEST(EndSignalsWhileBusy, TheToolEndsAtOnceAndTheFormClosesWhenFree) {
    const FormPrincipal principal;
    bool ocupado = true;
    int consultas = 0;
    const vcl::TEndSignals sinais([&] {
        ++consultas;
        return ocupado;
    });
    win::AnonymousPipe saida = win::CreatePipe();
    win::StartOptions opcoes;
    opcoes.standardOutput = saida.write.Get();
    opcoes.environment = {"RR_CHILD_WAIT=1"};
    win::Process ferramenta = win::Process::Start("\"" + win::ToWindowsPath(RR_TEST_CHILD) + "\"", opcoes);
    saida.write.Close();
    char pronto[6] = {};
    ASSERT_EQ(saida.read.Read(pronto, sizeof pronto), sizeof pronto);  // "ready\n"

    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // This thread waits on the tool without processing messages, as during the uninstaller's run.
    ASSERT_TRUE(ferramenta.Wait(20000));
    EXPECT_EQ(ferramenta.ExitCode(), 137u);

    for (int rodada = 0; rodada < 2000 && consultas == 0; ++rodada) {
        QCoreApplication::processEvents();
        ::usleep(1000);
    }
    EXPECT_GT(consultas, 0);
    EXPECT_TRUE(principal.form.isVisible());  // refused while busy, kept for later
    ocupado = false;
    EXPECT_EQ(ExecutarAteFechar(), 0);
    EXPECT_FALSE(principal.form.isVisible());
}

TEST(EndSignalsWithoutAMainForm, EndTheMessageLoop) {
    const vcl::TEndSignals sinais([] { return false; });
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    EXPECT_EQ(ExecutarAteFechar(), 0);
}

}  // namespace
