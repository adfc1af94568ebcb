#include "platform/qt/Qt.RichEdit.h"

#include "platform/qt/Qt.Text.h"
#include "platform/rtl/Rtl.Exceptions.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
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

// The document's blocks are the lines, followed by the lines still waiting. An empty document
// has one empty block and no line, so whether it holds any line at all is kept apart.
class TRichEdit::TLinhas final : public TStrings {
public:
    explicit TLinhas(TRichEdit& APane) : FPane(APane) {}

    int Add(const std::string& AText) override {
        const int indice = Count();
        for (QString& parte : Partes(AText)) FPendentes.push_back(std::move(parte));
        FPane.AgendarAtualizacao();
        return indice;
    }

    int Count() const override {
        return (FTemLinhas ? FPane.document()->blockCount() : 0) + static_cast<int>(FPendentes.size());
    }

    std::string Strings(int AIndex) const override { return FromQString(Bloco(AIndex).text()); }

    void SetStrings(int AIndex, const std::string& AText) override {
        QTextCursor cursor(Bloco(AIndex));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        Inserir(cursor, Partes(AText), false);
    }

    void Clear() override {
        FPendentes.clear();
        FPane.document()->clear();
        FTemLinhas = false;
    }

    bool TemPendentes() const { return !FPendentes.empty(); }

    // The waiting lines into the document, in one edit.
    void Descarregar() {
        if (FPendentes.empty()) return;
        QTextCursor cursor(FPane.document());
        cursor.movePosition(QTextCursor::End);
        Inserir(cursor, FPendentes, FTemLinhas);
        FPendentes.clear();
        FTemLinhas = true;
    }

private:
    // The parts at ACursor, each after a new block but the first unless ANovaLinha.
    // One insertion: the document makes a block at each paragraph separator.
    static void Inserir(QTextCursor& ACursor, const std::vector<QString>& APartes, bool ANovaLinha) {
        QString texto;
        for (const QString& parte : APartes) {
            if (ANovaLinha) texto += QChar::ParagraphSeparator;
            texto += parte;
            ANovaLinha = true;
        }
        ACursor.insertText(texto);
    }

    QTextBlock Bloco(int AIndex) const {
        if (AIndex < 0 || AIndex >= Count()) throw EListError(AIndex);
        FPane.Atualizar();
        return FPane.document()->findBlockByNumber(AIndex);
    }

    TRichEdit& FPane;
    std::vector<QString> FPendentes;
    bool FTemLinhas = false;
};

TRichEdit::TRichEdit(QWidget* AParent) : QPlainTextEdit(AParent), FLines(std::make_unique<TLinhas>(*this)) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FTemporizador.setSingleShot(true);
    connect(&FTemporizador, &QTimer::timeout, this, [this] { Atualizar(); });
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
    if (FLines->TemPendentes()) {
        FRolarPendente = true;
        return;
    }
    Rolar();
}

void TRichEdit::AgendarAtualizacao() {
    if (!FPendenteDesde.isValid()) {
        // A line after a quiet spell is shown at once.
        if (!FDesdeAtualizacao.isValid() || FDesdeAtualizacao.elapsed() >= kIntervaloAtualizacao) {
            Atualizar();
            return;
        }
        FPendenteDesde.start();
    }
    const qint64 espera = std::min<qint64>(kIntervaloAtualizacao, kEsperaMaxima - FPendenteDesde.elapsed());
    if (espera <= 0) {
        Atualizar();
        return;
    }
    FTemporizador.start(static_cast<int>(espera));
}

void TRichEdit::Atualizar() {
    FTemporizador.stop();
    FPendenteDesde.invalidate();
    FLines->Descarregar();
    FDesdeAtualizacao.start();
    if (FRolarPendente) Rolar();
}

void TRichEdit::Rolar() {
    FRolarPendente = false;
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    ensureCursorVisible();
}

}  // namespace vcl
