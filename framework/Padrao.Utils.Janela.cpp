/*
 * Qt window helpers that bring a window to the front, release keyboard and mouse grabs, and drive
 * the cursor display counter.
 */
#include "framework/Padrao.Utils.Janela.h"

#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.Cursor.h"

#include <QApplication>

bool TrazerJanelaParaFrente(QWidget* AHandle) {
    if (AHandle == nullptr) return false;
    QWidget* window = AHandle->window();
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    vcl::ProcessMessages();
    return window->isActiveWindow();
}

// A native id that no widget of this program owns gives nullptr from QWidget::find, and so the
// result is false.
bool TrazerJanelaParaFrente(WId AHandle) { return TrazerJanelaParaFrente(QWidget::find(AHandle)); }

void DesbloquearEntrada() {
    if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

bool ExibirCursor(bool AExibir) {
    // The first call always raises the counter by one, whatever is asked.
    int contador = vcl::ShowCursor(true);
    bool resultado = false;
    // Example: a counter at -3 becomes -2 after the first call, the loop raises it twice to 0, and
    // 0 >= 0 gives true; hiding from 0 goes 1, 0, -1 and also ends true.
    if (AExibir) {
        resultado = contador >= 0;
        while (contador < 0) {
            resultado = vcl::ShowCursor(true) >= 0;
            ++contador;
        }
    } else {
        resultado = contador < 0;
        while (contador >= 0) {
            resultado = vcl::ShowCursor(false) < 0;
            --contador;
        }
    }
    return resultado;
}
