#pragma once
// The program's main window (Delphi's Application.MainForm): dialogs centre over it and open on
// its screen. Not owned; forgotten when it is destroyed. nullptr until set.
//
// Threads: the user-interface thread only.

#include <QWidget>

class QScreen;

namespace vcl {

void SetMainForm(QWidget* AForm);
QWidget* MainForm();

// The screen of the main window, or the primary screen when there is none.
QScreen* MainFormScreen();

}  // namespace vcl
