/*
 * Builds and runs the program's modal message boxes. Every TDialog operation goes through
 * Executar, which builds a TCustomMsgDialog. Its constructor calls Construir, which places each
 * child widget at fixed pixel positions derived from the constants below and sizes the window to
 * fit the wrapped message. The box ends through done() with a modal result, which comes from a
 * button's click, from reject for the title bar, or from keyPressEvent pressing a button for Esc
 * and Enter. FBotaoCancelar and FFocarBotao are fixed during construction and decide what the
 * keyboard can do afterwards.
 */
#include "framework/Padrao.Dialog.h"

#include "framework/Padrao.Utils.Janela.h"
#include "platform/qt/Qt.Clipboard.h"
#include "platform/qt/Qt.MainForm.h"
#include "platform/qt/Qt.Text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <memory>

// Each value takes the next ordinal in its registry as it is created, so these five get 0 to 4 in
// this order, and Equals compares those ordinals. The icon is passed by the address of its
// constant and is not read here.
const TDialogTypeEnum* const TDialogTypeEnum::ERRO = new TDialogTypeEnum(&TResourceIconEnum::ERROR_64);
const TDialogTypeEnum* const TDialogTypeEnum::INFORMACAO = new TDialogTypeEnum(&TResourceIconEnum::INFO_64);
const TDialogTypeEnum* const TDialogTypeEnum::ATENCAO = new TDialogTypeEnum(&TResourceIconEnum::WARNING_64);
const TDialogTypeEnum* const TDialogTypeEnum::CONFIRMACAO = new TDialogTypeEnum(&TResourceIconEnum::QUESTION_64);
const TDialogTypeEnum* const TDialogTypeEnum::ABORTAR = new TDialogTypeEnum(&TResourceIconEnum::ERROR2_64);

namespace {

// Sizes in pixels, fonts in points.
constexpr int LarguraJanela = 500;
constexpr int AlturaMinima = 200;
constexpr int PaddingCorpo = 16;
// The icon column sits between the body's two paddings. That leaves 500 − 2×16 − 68 = 400 pixels
// for the text column and 400 − 16 = 384 for the labels.
constexpr int LarguraColunaIcone = 68;
constexpr int PaddingTexto = 16;
constexpr int AlturaTitulo = 32;
constexpr int MargemLabel = 3;  // the labels' default top margin, counted but not applied
constexpr int TamanhoFonte = 10;
constexpr int LarguraBotao = 80;
constexpr int AlturaBotao = 25;
constexpr int MargemBotao = 8;
constexpr int EspacoBotoes = 4;
// The bar is created 48 high and then sizes itself to its buttons and their top and bottom
// margins: 8 + 25 + 8, the buttons ending 8 from its top.
constexpr int AlturaBarra = MargemBotao + AlturaBotao + MargemBotao;
constexpr int TopoBotao = MargemBotao;

// ABORTAR and ATENCAO both fall through to "Atenção". The icon still differs, because it comes
// from the type itself.
std::string EscolherTitulo(const TDialogTypeEnum* ADialogType) {
    if (ADialogType->Equals(TDialogTypeEnum::ERRO)) return "Erro";
    if (ADialogType->Equals(TDialogTypeEnum::CONFIRMACAO)) return "Confirme";
    if (ADialogType->Equals(TDialogTypeEnum::INFORMACAO)) return "Informação";
    return "Atenção";
}

QWidget* CriarPainel(QWidget* AParent, const char* AName) {
    auto* painel = new QWidget(AParent);
    painel->setObjectName(AName);
    return painel;
}

// Plain-text format keeps any markup in the message from being interpreted. Word wrap lets the
// label break lines within its fixed width.
QLabel* CriarLabel(QWidget* AParent, const char* AName, const QFont& AFont, const QString& AText) {
    auto* label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setFont(AFont);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(AText);
    return label;
}

// A child widget paints its palette's Window colour only when auto-fill is on, so auto-fill is
// switched on together with the colour.
void PintarFundo(QWidget* AWidget, const QColor& AColor) {
    QPalette palette = AWidget->palette();
    palette.setColor(QPalette::Window, AColor);
    AWidget->setPalette(palette);
    AWidget->setAutoFillBackground(true);
}

}  // namespace

// CustomizeWindowHint replaces the default decorations with only the hints listed. The box
// therefore has a title, a system menu and a close box, but no minimise or maximise button.
TDialog::TCustomMsgDialog::TCustomMsgDialog(QWidget* AOwner, const TDialogTypeEnum* ADialogType,
                                            const std::string& AMensagem, bool AFocarBotao, bool AFocarBotaoSim)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FDialogType(ADialogType),
      FTitulo(EscolherTitulo(ADialogType)),
      FMensagem(AMensagem),
      FFocarBotao(AFocarBotao),
      FFocarBotaoSim(AFocarBotaoSim) {
    // Key preview needs nothing more: no control of the box consumes Esc, Enter or Ctrl+C, so
    // they reach keyPressEvent.
    Construir();
}

void TDialog::TCustomMsgDialog::Construir() {
    setObjectName("TCustomMsgDialog");
    setWindowTitle("Mensagem");
    setModal(true);
    PintarFundo(this, Qt::white);

    QFont fonteTitulo = font();
    fonteTitulo.setBold(true);
    fonteTitulo.setPointSize(TamanhoFonte);
    QFont fonteMensagem = font();
    fonteMensagem.setPointSize(TamanhoFonte);

    QWidget* pnlCorpo = CriarPainel(this, "pnlCorpo");
    QWidget* pnlIcone = CriarPainel(pnlCorpo, "pnlIcone");
    auto* imgIcone = new QLabel(pnlIcone);
    imgIcone->setObjectName("imgIcone");
    imgIcone->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TResourceIcon::AssignImageFromResource(imgIcone, FDialogType->Icone());
    // When the label holds no pixmap, the icon area gets height 0 instead of reading the size of a
    // null pixmap.
    const int alturaIcone = imgIcone->pixmap().isNull() ? 0 : imgIcone->pixmap().height();

    QWidget* pnlTexto = CriarPainel(pnlCorpo, "pnlTexto");
    QLabel* lblTitulo = CriarLabel(pnlTexto, "lblTitulo", fonteTitulo, vcl::ToQString(FTitulo));
    QPalette paletaTitulo = lblTitulo->palette();
    // The title takes the application's highlight colour rather than a colour from the dialog's
    // own palette.
    paletaTitulo.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Highlight));
    lblTitulo->setPalette(paletaTitulo);

    // Line ends are shown as line breaks; the message itself stays as given (Ctrl+C copies it).
    QString textoMensagem = vcl::ToQString(FMensagem);
    // Only CR LF pairs are collapsed to one LF, so each Windows line end gives a single break. A
    // lone CR is left as it is.
    textoMensagem.replace("\r\n", "\n");
    QLabel* lblMensagem = CriarLabel(pnlTexto, "lblMensagem", fonteMensagem, textoMensagem);

    QWidget* pnlBotoes = CriarPainel(this, "pnlBotoes");
    PintarFundo(pnlBotoes, QApplication::palette().color(QPalette::Button));

    // Horizontal metrics are fixed by the window width.
    const int larguraCorpo = LarguraJanela;
    const int larguraTexto = larguraCorpo - 2 * PaddingCorpo - LarguraColunaIcone;
    // The message height is measured at this same width, so the computed height matches how the
    // label wraps: 384 pixels per line for a 500-pixel window.
    const int larguraLabels = larguraTexto - PaddingTexto;

    // The message label fits its height to the wrapped text, one line at least, as an
    // automatically sized label does for an empty caption.
    const int alturaMensagem =
        vcl::TextHeight(fonteMensagem, FMensagem.empty() ? std::string(" ") : vcl::FromQString(textoMensagem),
                        larguraLabels);

    // A confirmation box gets Não at the right edge, at x = 500 − 80 − 8 = 412, and Sim 4 pixels
    // to its left, at 328. Every other type gets a single Ok at 412.
    if (FDialogType->Equals(TDialogTypeEnum::CONFIRMACAO)) {
        const int leftNao = LarguraJanela - LarguraBotao - MargemBotao;
        QPushButton* btnNao = CriarBotao(pnlBotoes, "&Não", vcl::mrNo, leftNao);
        btnNao->setObjectName("btnNao");
        QPushButton* btnSim = CriarBotao(pnlBotoes, "&Sim", vcl::mrYes, leftNao - LarguraBotao - EspacoBotoes);
        btnSim->setObjectName("btnSim");
        // Esc is wired to Não only when the buttons can take the focus. With AFocarBotao false, a
        // confirmation box has no Esc button and closes only through a click or the close box.
        if (FFocarBotao) FBotaoCancelar = btnNao;
        if (FFocarBotao) (FFocarBotaoSim ? btnSim : btnNao)->setFocus();
    } else {
        // The "(ESC)" hint appears only when the buttons cannot take the focus, because Esc is
        // then the keyboard's only way to close the box.
        const QString caption = FFocarBotao ? QString("&Ok") : QString("&Ok (ESC)");
        QPushButton* btnOk = CriarBotao(pnlBotoes, caption, vcl::mrOk, LarguraJanela - LarguraBotao - MargemBotao);
        btnOk->setObjectName("btnOk");
        FBotaoCancelar = btnOk;
        if (FFocarBotao) btnOk->setFocus();
    }

    // The client height the content needs, at least 200, at most the screen's height.
    const int alturaNecessaria = MargemLabel + AlturaTitulo + MargemLabel + alturaMensagem + AlturaBarra +
                                 PaddingCorpo + PaddingCorpo;
    // Example: a message 20 pixels high needs 3+32+3+20+41+16+16 = 131, which is raised to 200.
    // The body is then 200 − 41 = 159 high and each column 159 − 32 = 127. With no screen there is
    // no upper bound.
    const QScreen* tela = vcl::MainFormScreen();
    int altura = std::max(alturaNecessaria, AlturaMinima);
    if (tela != nullptr) altura = std::min(altura, tela->geometry().height());

    const int alturaCorpo = altura - AlturaBarra;
    const int alturaColunas = alturaCorpo - 2 * PaddingCorpo;
    pnlCorpo->setGeometry(0, 0, larguraCorpo, alturaCorpo);
    pnlIcone->setGeometry(PaddingCorpo, PaddingCorpo, LarguraColunaIcone, alturaColunas);
    imgIcone->setGeometry(0, 0, LarguraColunaIcone, alturaIcone);
    pnlTexto->setGeometry(PaddingCorpo + LarguraColunaIcone, PaddingCorpo, larguraTexto, alturaColunas);
    lblTitulo->setGeometry(PaddingTexto, 0, larguraLabels, AlturaTitulo);
    lblMensagem->setGeometry(PaddingTexto, AlturaTitulo, larguraLabels, alturaMensagem);
    // The bar sits directly below the body, so together they fill the fixed height exactly.
    pnlBotoes->setGeometry(0, alturaCorpo, LarguraJanela, AlturaBarra);
    setFixedSize(LarguraJanela, altura);

    // Centred over the main window, or on the screen when there is none.
    const QWidget* principal = vcl::MainForm();
    // A hidden main window counts as no main window.
    QRect sobre = principal != nullptr && principal->isVisible() ? principal->frameGeometry() : QRect();
    if (sobre.isNull() && tela != nullptr) sobre = tela->availableGeometry();
    // If neither rectangle is available, the box keeps whatever position the window system gives
    // it. Example: an available area of 0,0,1920×1040 has its centre at (959, 519), so a 200-high
    // box moves to (709, 419).
    if (!sobre.isNull()) move(sobre.center() - QPoint(LarguraJanela / 2, altura / 2));
}

// Turning autoDefault off keeps QDialog from making a focused button the default. NoFocus, used
// when FFocarBotao is false, leaves the box with no focusable button. Each click ends exec() with
// AResult.
QPushButton* TDialog::TCustomMsgDialog::CriarBotao(QWidget* ABarra, const QString& ACaption,
                                                   vcl::TModalResult AResult, int ALeft) {
    auto* botao = new QPushButton(ACaption, ABarra);
    botao->setGeometry(ALeft, TopoBotao, LarguraBotao, AlturaBotao);
    botao->setAutoDefault(false);
    botao->setFocusPolicy(FFocarBotao ? Qt::StrongFocus : Qt::NoFocus);
    connect(botao, &QPushButton::clicked, this, [this, AResult] { done(AResult); });
    return botao;
}

// QDialog's own reject would end the box with its Rejected code; this override gives mrCancel
// instead.
void TDialog::TCustomMsgDialog::reject() {
    // The title bar's close box and Alt+F4.
    done(vcl::mrCancel);
}

void TDialog::TCustomMsgDialog::keyPressEvent(QKeyEvent* AEvent) {
    // Keypad keys carry KeypadModifier, so it is masked off. The keypad's Enter then counts as an
    // unmodified Enter.
    const Qt::KeyboardModifiers modificadores = AEvent->modifiers() & ~Qt::KeypadModifier;
    if (AEvent->key() == Qt::Key_C && modificadores == Qt::ControlModifier) {
        // Copies FMensagem as given, CR LF included, not the label's converted text.
        vcl::SetClipboardText(FMensagem);
        return;
    }
    if (modificadores == Qt::NoModifier) {
        if (AEvent->key() == Qt::Key_Escape) {
            // Esc presses Não in a confirmation box whose buttons can take the focus, and Ok in
            // any other box. The click then ends the box with that button's result.
            if (FBotaoCancelar != nullptr) FBotaoCancelar->click();
            return;
        }
        if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
            // Only the focused button answers Enter; without one Enter does nothing.
            if (auto* botao = qobject_cast<QPushButton*>(focusWidget())) botao->click();
            return;
        }
    }
    // QWidget's handler is called, not QDialog's, so QDialog's own Esc-to-reject and
    // default-button Enter never run. Only the cases above act on those keys.
    QWidget::keyPressEvent(AEvent);
}

vcl::TModalResult TDialog::Executar(const TDialogTypeEnum* ADialogType, const std::string& AMensagem,
                                    bool AFocarBotao, bool AFocarBotaoSim) {
    // The box has no owner. The unique_ptr destroys it when Executar leaves, whether through a
    // queued answer, after exec() or by an exception.
    DesbloquearEntrada();
    ExibirCursor(true);
    const std::unique_ptr<TCustomMsgDialog> box(
        new TCustomMsgDialog(nullptr, ADialogType, AMensagem, AFocarBotao, AFocarBotaoSim));
    // A queued answer returns before exec(), so the box is built but never shown.
    if (const auto answer = vcl::TakeNextAnswer(box->Titulo(), AMensagem)) return *answer;
    return box->exec();
}

void TDialog::Abort(const std::string& AMensagem, bool AComFocoBotaoOk) {
    // The exception leaves only after Executar has closed and destroyed the box, whatever result
    // it returned.
    Executar(TDialogTypeEnum::ABORTAR, AMensagem, AComFocoBotaoOk, false);
    throw EAbort();
}

void TDialog::AbortAndFocus(const std::string& AMensagem, QWidget* AControl, bool AComFocoBotaoOk) {
    // The control gets the focus before the box is shown.
    if (AControl != nullptr && AControl->isVisible() && AControl->isEnabled()) AControl->setFocus();
    Abort(AMensagem, AComFocoBotaoOk);
}

void TDialog::Error(const std::string& AMensagem, bool AComFocoBotaoOk) {
    Executar(TDialogTypeEnum::ERRO, AMensagem, AComFocoBotaoOk, false);
}

void TDialog::ErrorAndAbort(const std::string& AMensagem, bool AComFocoBotaoOk) {
    Executar(TDialogTypeEnum::ERRO, AMensagem, AComFocoBotaoOk, false);
    throw EAbort();
}

void TDialog::Info(const std::string& AMensagem, bool AComFocoBotaoOk) {
    Executar(TDialogTypeEnum::INFORMACAO, AMensagem, AComFocoBotaoOk, false);
}

void TDialog::Warning(const std::string& AMensagem, bool AComFocoBotaoOk) {
    Executar(TDialogTypeEnum::ATENCAO, AMensagem, AComFocoBotaoOk, false);
}

bool TDialog::Confirm(const std::string& AMensagem, bool AFocarBotaoSim) {
    // Buttons always take the focus here, so Esc presses Não. Não, Esc and the close box
    // (mrCancel) all give false.
    return Executar(TDialogTypeEnum::CONFIRMACAO, AMensagem, true, AFocarBotaoSim) == vcl::mrYes;
}
