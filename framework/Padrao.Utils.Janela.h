#pragma once
// The window and input routines of the shared system helpers (the rest of them build without
// Qt). Free routines; user-interface thread only.

#include <QWidget>

// Restores AHandle's window when minimised, raises and activates it, lets the user interface
// process its pending messages once, and returns whether it is the active window then.
// Activation is asynchronous in Qt, so the messages are processed before the check rather than
// after it. A null handle, or one that is not a window of this program, gives false.
bool TrazerJanelaParaFrente(QWidget* AHandle);
bool TrazerJanelaParaFrente(WId AHandle);

// Windows' BlockInput(false). A Linux desktop has no process-wide input block; the nearest thing
// this program can set is a keyboard or mouse grab by one of its widgets, which is released.
void DesbloquearEntrada();

// Forces the mouse cursor visible (AExibir) or hidden through the cursor display counter
// (vcl::ShowCursor) exactly as Windows code does with ShowCursor; returns whether the cursor
// ended in the requested state.
bool ExibirCursor(bool AExibir);
