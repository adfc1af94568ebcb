#pragma once
// The toolkit's read-only rich-text pane, as the wizard's log panes use it: append lines, clear,
// read all lines, set the default text colour, put the caret at the end and scroll to the last
// line. A QPlainTextEdit: appending and scrolling cost the same with 100,000 lines as with 10
// (no undo history, lazy layout of the visible lines only; tests/bench/LogPaneBench.cpp).
//
// Lines() is the pane's TStrings (Rtl.Strings.h), so code without Qt appends straight into it.
// As in a Windows rich-text box, Add splits its text at CR LF, CR and LF, one line per part, so
// "a\r\nb" adds two lines and "a\r\n" adds "a" and an empty line.
//
// Appends faster than a screen can follow are gathered: a line added within kIntervaloAtualizacao
// of the pane's last update waits, and the waiting lines reach the document together, with one
// layout, one scroll (when ScrollToEnd was asked meanwhile) and one repaint, when no line has
// come for kIntervaloAtualizacao or the oldest has waited kEsperaMaxima, as window messages run.
// Lines() always answers with every line added, and reading a line or changing the pane takes
// the waiting lines in first. A tool that prints megabytes therefore costs the window a few
// updates a second, not one per piece of output, and its last burst is shown once it is over.
//
// Threads: the user-interface thread only.

#include "platform/rtl/Rtl.Strings.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <memory>

namespace vcl {

class TRichEdit : public QPlainTextEdit {
public:
    explicit TRichEdit(QWidget* AParent);
    ~TRichEdit() override;

    TStrings& Lines();
    const TStrings& Lines() const;

    // The colour of all the pane's text (Delphi's Font.Color of the box).
    void SetDefaultTextColor(const QColor& AColor);
    QColor DefaultTextColor() const;

    // The caret after the last character (no selection), then the last line scrolled into view;
    // with lines waiting, when they reach the document.
    void ScrollToEnd();

    static constexpr int kIntervaloAtualizacao = 40;  // milliseconds
    static constexpr int kEsperaMaxima = 250;

private:
    class TLinhas;
    // Takes the waiting lines in now, or arranges that, depending on the time since the last update.
    void AgendarAtualizacao();
    void Atualizar();
    void Rolar();

    std::unique_ptr<TLinhas> FLines;
    QTimer FTemporizador;
    QElapsedTimer FDesdeAtualizacao;
    QElapsedTimer FPendenteDesde;  // since the oldest waiting line; invalid when none waits
    bool FRolarPendente = false;
};

}  // namespace vcl
