#pragma once
// Small controls and properties of the Windows toolkit that Qt Widgets lacks as such:
// - the integer Tag of every control, kept as the dynamic property "Tag" (0 when unset);
// - Color (the background a control paints) and the font colour;
// - TPanel: a panel with a centred caption on its own background, no bevel;
// - TImage: a picture that reports clicks (Delphi's TImage.OnClick);
// - TBevel: the vertical line of a bevel shaped "right line".
// Fonts are asked for by family (QFont keeps the name and Qt's font matching falls back to an
// installed face, see docs/window.md).
//
// Threads: the user-interface thread only.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace vcl {

void SetTag(QObject* AControl, int ATag);
int Tag(const QObject* AControl);

// The control fills its background with AColor.
void SetColor(QWidget* AControl, const QColor& AColor);
QColor Color(const QWidget* AControl);

// The colour of the control's own text (labels, check boxes, panels).
void SetFontColor(QWidget* AControl, const QColor& AColor);

// A font by family name and point size.
QFont Fonte(const QString& AFamily, int APointSize, bool ANegrito = false);

class TPanel : public QLabel {
public:
    explicit TPanel(QWidget* AParent);
};

class TImage : public QLabel {
public:
    explicit TImage(QWidget* AParent);

    // Called when the left button is released over the image after being pressed on it.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    bool FPressionado = false;
};

class TBevel : public QWidget {
public:
    explicit TBevel(QWidget* AParent);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

}  // namespace vcl
