/*
 * Holds the main window in one static QPointer. It becomes null by itself when the widget is
 * destroyed, so MainForm then returns nullptr and MainFormScreen falls back to the primary screen.
 */
#include "platform/qt/Qt.MainForm.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace vcl {
namespace {

QPointer<QWidget>& MainFormPointer() {
    static QPointer<QWidget> form;
    return form;
}

}  // namespace

void SetMainForm(QWidget* AForm) { MainFormPointer() = AForm; }

QWidget* MainForm() { return MainFormPointer().data(); }

QScreen* MainFormScreen() {
    if (const QWidget* form = MainForm(); form != nullptr && form->screen() != nullptr) return form->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace vcl
