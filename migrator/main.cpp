// The program: the application object, the wizard window as the main window, the message loop
// until the window closes. No command-line argument is read (Qt sees only the program name).
//
// Without a display (no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM) the window is drawn
// on Qt's offscreen platform instead: the program saves a screenshot of it as a PNG file in the
// temporary folder, prints the file's path and ends with exit code 0.
//
// SIGTERM and SIGINT close the window as its close button does (Qt.EndSignals.h): running tools
// are ended at once, and a busy window closes as soon as its step has ended. A failure before the
// message loop (a program folder that has no Windows name) ends the program with exit code 1 and
// its message on standard error, and in a message box when there is a screen to show it on. So
// does a second copy of the program on the same machine while the first runs: one migration of
// the machine's databases at a time.
#include "framework/Padrao.Utils.h"
#include "framework/errors/uErroGerenciar.h"  // its start-up installs the raise hook
#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.EndSignals.h"
#include "platform/qt/Qt.MainForm.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/win/Win.Mutex.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// Held while the program runs (docs/prefix.md).
constexpr const char* MutexDaMigracao = "RirorizaRazuvaza.Migracao";

bool SemTela() {
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The log and the settings file live in the program's folder, under Windows paths.
void VerificarPastaDoPrograma() {
    const std::string pasta = GetDiretorioAplicacao();
    if (!TPath::HasValidPathChars(pasta))
        throw Exception("A pasta do programa \"" + pasta +
                        "\" tem caracteres que o Windows não aceita em caminhos (\" < > | * ? ou de controle). "
                        "Mova o programa para outra pasta.");
}

// The window's screenshot in the temporary folder; returns the exit code.
int SalvarCaptura(TFormRirorizaRazuvaza& AForm) {
    vcl::ProcessMessages();
    const QString arquivo = QDir(QDir::tempPath())
                                .filePath(QStringLiteral("RirorizaRazuvaza-janela-%1.png").arg(QCoreApplication::applicationPid()));
    if (!AForm.grab().save(arquivo, "PNG")) {
        std::cerr << "Não foi possível salvar a captura da janela em " << arquivo.toStdString() << "\n";
        return EXIT_FAILURE;
    }
    std::cout << arquivo.toStdString() << "\n";
    return EXIT_SUCCESS;
}

int FalhaNoInicio(const std::exception& AErro) {
    std::cerr << QCoreApplication::applicationName().toStdString() << ": " << AErro.what() << std::endl;
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) vcl::TApplication::ShowException(AErro);
    return EXIT_FAILURE;
}

}  // namespace

int main(int, char** argv) {
    vcl::BlockEndSignals();  // before any thread: every thread inherits the mask
    const bool semTela = SemTela();
    if (semTela) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char* argumentos[] = {argv[0], nullptr};
    vcl::TApplication application(argc, argumentos);
    try {
        VerificarPastaDoPrograma();
        const win::NamedMutex instancia(MutexDaMigracao);
        if (!instancia.Owned())
            throw Exception("O assistente de migração já está aberto neste computador. "
                            "Conclua ou feche o outro assistente antes de abrir este novamente.");
        TFormRirorizaRazuvaza form;
        vcl::SetMainForm(&form);
        form.show();
        if (semTela) return SalvarCaptura(form);
        const vcl::TEndSignals sinais([&form] { return !form.Enabled(); });
        return application.exec();
    } catch (const std::exception& e) {
        return FalhaNoInicio(e);
    }
}
