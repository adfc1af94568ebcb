#include "platform/qt/Qt.RichEdit.h"

#include "platform/qt/Qt.Text.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace vcl {
namespace {

// The parts of AText between its line breaks (CR LF, CR, LF); at least one.
std::vector<QString> Partes(const std::string& AText) {
    std::vector<QString> partes;
    std::string atual;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        if (c != '\r' && c != '\n') {
            atual += c;
            continue;
        }
        if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
        partes.push_back(ToQString(atual));
        atual.clear();
    }
    partes.push_back(ToQString(atual));
    return partes;
}

}  // namespace

// The document's blocks are the lines. An empty document has one empty block and no line, so
// whether the pane holds any line at all is kept apart.
class TRichEdit::TLinhas final : public TStrings {
public:
    explicit TLinhas(QPlainTextEdit& APane) : FPane(APane) {}

    int Add(const std::string& AText) override {
        QTextCursor cursor(FPane.document());
        cursor.movePosition(QTextCursor::End);
        const int indice = Count();
        cursor.beginEditBlock();
        bool novaLinha = FTemLinhas;
        for (const QString& parte : Partes(AText)) {
            if (novaLinha) cursor.insertBlock();
            cursor.insertText(parte);
            novaLinha = true;
        }
        cursor.endEditBlock();
        FTemLinhas = true;
        return indice;
    }

    int Count() const override { return FTemLinhas ? FPane.document()->blockCount() : 0; }

    std::string Strings(int AIndex) const override { return FromQString(Bloco(AIndex).text()); }

    void SetStrings(int AIndex, const std::string& AText) override {
        QTextCursor cursor(Bloco(AIndex));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.beginEditBlock();
        bool novaLinha = false;
        for (const QString& parte : Partes(AText)) {
            if (novaLinha) cursor.insertBlock();
            cursor.insertText(parte);
            novaLinha = true;
        }
        cursor.endEditBlock();
    }

    void Clear() override {
        FPane.document()->clear();
        FTemLinhas = false;
    }

private:
    QTextBlock Bloco(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
        return FPane.document()->findBlockByNumber(AIndex);
    }

    QPlainTextEdit& FPane;
    bool FTemLinhas = false;
};

TRichEdit::TRichEdit(QWidget* AParent) : QPlainTextEdit(AParent), FLines(std::make_unique<TLinhas>(*this)) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

TRichEdit::~TRichEdit() = default;

TStrings& TRichEdit::Lines() { return *FLines; }

const TStrings& TRichEdit::Lines() const { return *FLines; }

void TRichEdit::SetDefaultTextColor(const QColor& AColor) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, AColor);
    setPalette(palette);
}

QColor TRichEdit::DefaultTextColor() const { return palette().color(QPalette::Text); }

void TRichEdit::ScrollToEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ensureCursorVisible();
}

}  // namespace vcl
