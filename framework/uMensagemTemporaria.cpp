/*
 * Builds a borderless yellow window holding a wrapped, bold, monospaced label with a dotted frame
 * painted over it, and resizes, centres and repaints it each time the text changes. The
 * constructor creates the window, the label and the frame, then calls SetMensagem, which sizes all
 * three from the text. The destructor deletes the label and the frame before the window.
 */
#include "framework/uMensagemTemporaria.h"

#include "framework/Padrao.Utils.Janela.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.MainForm.h"
#include "platform/qt/Qt.Text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int AlturaMinima = 160;
constexpr int Margem = 5;
constexpr int TamanhoFonte = 16;
const QColor Amarelo(255, 255, 0);

// A rectangle shape: dotted black pen, no fill, as wide and high as its parent window.
class TMoldura final : public QWidget {
public:
    // The frame is created after the label and so lies above it; letting mouse events through
    // keeps it from taking clicks meant for the label.
    explicit TMoldura(QWidget* AParent) : QWidget(AParent) {
        setObjectName("shpMoldura");
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the right and bottom lines inside the widget, where they
        // would otherwise be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void resizeEvent(QResizeEvent*) override { update(); }
};

void PintarFundo(QWidget* AWidget) {
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, Amarelo);
    palette.setColor(QPalette::WindowText, Qt::black);
    AWidget->setPalette(palette);
    // Without auto-fill, the palette's Window colour is not painted behind a child widget.
    AWidget->setAutoFillBackground(true);
}

}  // namespace

TMensagemTemporaria::TMensagemTemporaria(const std::string& Mensagem, std::uint16_t LarguraTela)
    : FForm(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint)) {
    FForm->setObjectName("TMensagemTemporaria");
    FForm->resize(LarguraTela, AlturaMinima);
    PintarFundo(FForm.get());

    FLabel = new QLabel(FForm.get());
    FLabel->setObjectName("lblMensagem");
    QFont fonte("Consolas");
    fonte.setStyleHint(QFont::Monospace);  // a monospaced face where Consolas is not installed
    fonte.setBold(true);
    fonte.setPointSize(TamanhoFonte);
    FLabel->setFont(fonte);
    PintarFundo(FLabel);
    FLabel->setTextFormat(Qt::PlainText);
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setWordWrap(true);

    FShape = new TMoldura(FForm.get());

    SetMensagem(Mensagem);
}

TMensagemTemporaria::~TMensagemTemporaria() {
    delete FLabel.data();
    delete FShape.data();
    FForm.reset();
}

void TMensagemTemporaria::SetMensagem(const std::string& AMensagem) {
    FMensagem = AMensagem;
    FLabel->setText(vcl::ToQString(AMensagem));

    // Height of the text wrapped at the label's width, plus the label's top margin.
    const int larguraLabel = FForm->width() - 2 * Margem;
    // Example: text 40 pixels high gives 45, raised to 160, and the label is 150 high; text 300
    // high gives 305, and the label is 295 high.
    const int altura = std::max(vcl::TextHeight(FLabel->font(), AMensagem, larguraLabel) + Margem, AlturaMinima);
    FForm->resize(FForm->width(), altura);
    FLabel->setGeometry(Margem, Margem, larguraLabel, altura - 2 * Margem);
    FShape->setGeometry(0, 0, FForm->width(), altura);

    // An empty text still resizes the window but neither shows nor raises it; a window that is
    // already visible stays up with an empty label.
    if (AMensagem.empty()) return;

    if (!FForm->isVisible()) {
        // The main window is brought forward first, so the notice, shown after it, ends up above
        // it.
        if (QWidget* principal = vcl::MainForm()) TrazerJanelaParaFrente(principal);
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            FForm->move(tela->geometry().center() - QPoint(FForm->width() / 2, FForm->height() / 2));
        FForm->show();
        FForm->repaint();
    }
    FForm->raise();
    FForm->repaint();
    vcl::ProcessMessages();
}
