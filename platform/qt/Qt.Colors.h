#pragma once
// The named colours of the toolkit (Delphi's cl* constants). The Windows system colours are
// fixed at their Windows 10 default values, so the program looks the same on every Linux desktop
// and tests can read them back from screenshots (docs/window.md).

#include <QColor>

namespace vcl {

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clRed{255, 0, 0};
inline const QColor clNavy{0, 0, 128};
inline const QColor clGray{128, 128, 128};

// System colours, Windows 10 defaults.
inline const QColor clHotLight{0, 102, 204};   // COLOR_HOTLIGHT
inline const QColor clHighlight{0, 120, 215};  // COLOR_HIGHLIGHT
inline const QColor clBtnFace{240, 240, 240};  // COLOR_BTNFACE
inline const QColor clWindow{255, 255, 255};   // COLOR_WINDOW

}  // namespace vcl
