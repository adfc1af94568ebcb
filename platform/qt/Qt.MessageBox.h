#pragma once
// The toolkit's standard message dialog: a modal box of the error kind (stop icon) with a text,
// an optional title shown as its heading above the text, and OK or Yes/No buttons, centred on
// the main window (or the screen). Honours the modal-answer test hook (Qt.ModalResult.h), which
// records the title (or, without one, the window caption) and the text.
//
// Threads: the user-interface thread only.

#include "platform/qt/Qt.ModalResult.h"

#include <string>

namespace vcl {

enum class TMsgDlgButtons { Ok, YesNo };

// Shows the box and returns mrOk, mrYes or mrNo. Esc answers mrOk or mrNo; so does the close box.
TModalResult MessageDlg(const std::string& AText, const std::string& ATitulo, TMsgDlgButtons AButtons);

}  // namespace vcl
