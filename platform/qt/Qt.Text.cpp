#include "platform/qt/Qt.Text.h"

#include <QFontMetrics>
#include <QRect>

#include <limits>

namespace vcl {

int TextWidth(const QFont& AFont, const std::string& AText) {
    return QFontMetrics(AFont).horizontalAdvance(ToQString(AText));
}

int TextHeight(const QFont& AFont, const std::string& AText, int AWidth) {
    if (AText.empty()) return 0;
    // An unbounded rectangle as wide as asked, as DrawText measures with DT_WORDBREAK.
    const QRect bounds(0, 0, AWidth, std::numeric_limits<int>::max() / 2);
    return QFontMetrics(AFont)
        .boundingRect(bounds, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ToQString(AText))
        .height();
}

}  // namespace vcl
