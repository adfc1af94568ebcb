// The program: the application object, the wizard window as the main window, the message loop
// until the window closes. No command-line argument is read (Qt sees only the program name).
//
// Without a display (no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM) the window is drawn
// on Qt's offscreen platform instead: the program saves a screenshot of it as a PNG file in the
// temporary folder, prints the file's path and ends with exit code 0.
#include "migrator/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.MainForm.h"

#include <QDir>
#include <QPixmap>
#include <QString>

#include <cstdlib>
#include <iostream>

namespace {

bool SemTela() {
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           !qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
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

}  // namespace

int main(int, char** argv) {
    const bool semTela = SemTela();
    if (semTela) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char* argumentos[] = {argv[0], nullptr};
    vcl::TApplication application(argc, argumentos);
    TFormRirorizaRazuvaza form;
    vcl::SetMainForm(&form);
    form.show();
    if (semTela) return SalvarCaptura(form);
    return application.exec();
}
