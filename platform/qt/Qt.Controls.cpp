/*
 * Gives Qt widgets a Tag stored as a dynamic property and background and font colours set through
 * the palette. Also provides small widgets: a centred plain-text panel, a label image that turns a
 * left click into OnClick, and a bevel drawn as a sunken line at its right edge.
 */
#include "platform/qt/Qt.Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

namespace vcl {

void SetTag(QObject* AControl, int ATag) { AControl->setProperty("Tag", ATag); }

// Never set, the property is an invalid QVariant, whose toInt gives 0.
int Tag(const QObject* AControl) { return AControl->property("Tag").toInt(); }

void SetColor(QWidget* AControl, const QColor& AColor) {
    QPalette palette = AControl->palette();
    palette.setColor(QPalette::Window, AColor);
    AControl->setPalette(palette);
    // Without automatic filling, most widgets would not paint the palette's Window colour behind
    // themselves.
    AControl->setAutoFillBackground(true);
}

QColor Color(const QWidget* AControl) { return AControl->palette().color(QPalette::Window); }

void SetFontColor(QWidget* AControl, const QColor& AColor) {
    QPalette palette = AControl->palette();
    palette.setColor(QPalette::WindowText, AColor);
    // Labels, edits and buttons draw their text with different palette roles, so all three are
    // set.
    palette.setColor(QPalette::Text, AColor);
    palette.setColor(QPalette::ButtonText, AColor);
    AControl->setPalette(palette);
}

QFont Fonte(const QString& AFamily, int APointSize, bool ANegrito) {
    QFont font(AFamily, APointSize);
    font.setBold(ANegrito);
    return font;
}

TPanel::TPanel(QWidget* AParent) : QLabel(AParent) {
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
}

TImage::TImage(QWidget* AParent) : QLabel(AParent) { setAlignment(Qt::AlignLeft | Qt::AlignTop); }

void TImage::mousePressEvent(QMouseEvent* AEvent) {
    FPressionado = AEvent->button() == Qt::LeftButton;
    QLabel::mousePressEvent(AEvent);
}

void TImage::mouseReleaseEvent(QMouseEvent* AEvent) {
    // It is a click only when a left press is followed by a left release inside the widget;
    // releasing outside cancels it.
    const bool clique = FPressionado && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressionado = false;
    QLabel::mouseReleaseEvent(AEvent);
    // OnClick runs last, after the press state is cleared and the base handler has run.
    if (clique && OnClick) OnClick();
}

TBevel::TBevel(QWidget* AParent) : QWidget(AParent) {}

void TBevel::paintEvent(QPaintEvent*) {
    // A sunken line: shadow, then highlight, at the right edge.
    QPainter painter(this);
    painter.setPen(QColor(160, 160, 160));
    // The two rightmost columns: for width 10 the shadow is at x 8 and the highlight at x 9.
    painter.drawLine(width() - 2, 0, width() - 2, height() - 1);
    painter.setPen(QColor(255, 255, 255));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

}  // namespace vcl
