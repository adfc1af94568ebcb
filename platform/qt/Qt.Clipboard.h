#pragma once
// The clipboard of the toolkit. User-interface thread only; needs the application object.

#include <string>

namespace vcl {

// Replaces the clipboard's content with AText as plain text.
void SetClipboardText(const std::string& AText);

}  // namespace vcl
