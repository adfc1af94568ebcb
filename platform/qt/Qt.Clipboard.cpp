/*
 * Replaces the clipboard's text, converting the std::string through ToQString.
 */
#include "platform/qt/Qt.Clipboard.h"

#include "platform/qt/Qt.Text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vcl {

void SetClipboardText(const std::string& AText) {
    QGuiApplication::clipboard()->setText(ToQString(AText), QClipboard::Clipboard);
}

}  // namespace vcl
