/*
 * Builds the wizard window in code and drives it: a header, a side menu of steps, a tab control
 * with one page per step plus configuration, and a footer. Page tags, memo tags, side-panel tags
 * and check-box tags are compared with step codes; that is how ExibirEtapa shows one tab,
 * GetLogEtapaAtual finds the current pane, the side menu is coloured and a check box turns its
 * step on or off. Showing a step's page runs its work through the Qt-free step objects, given
 * TPaginaJanela or TDestinoJanela. IniciarProcessamento and FinalizarProcessamento bracket each
 * run: they disable and re-enable the window, and at the end write the pane to the log file.
 */
#include "migrator/TovraRirorizaRazuvaza.View.h"

#include "framework/ClasseUtilidades.h"
#include "framework/Padrao.Dialog.h"
#include "framework/Padrao.ResourceIcons.h"
#include "framework/Padrao.Utils.h"
#include "framework/uMensagemTemporaria.h"
#include "platform/qt/Qt.Application.h"
#include "platform/qt/Qt.Colors.h"
#include "platform/qt/Qt.Controls.h"
#include "platform/qt/Qt.Cursor.h"
#include "platform/qt/Qt.Images.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/qt/Qt.Text.h"
#include "platform/rtl/Rtl.Exceptions.h"
#include "platform/rtl/Rtl.IOUtils.h"
#include "platform/rtl/Rtl.SysUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>

#include <cmath>
#include <vector>

namespace {

// Sizes in pixels, fonts in points, as designed.
constexpr int LarguraCliente = 983;
// The footer sits at 481 - 41 = 440, along the window's bottom edge.
constexpr int AlturaCliente = 481;
constexpr int AlturaPainelEtapa = 48;
constexpr int LarguraPainelEtapa = 225;
// Only a starting place: ExibirIconeEtapa moves each icon according to its caption's width.
constexpr int EsquerdaIconeEtapa = 201;

const QString SegoeUI = QStringLiteral("Segoe UI");
const QString Tahoma = QStringLiteral("Tahoma");

// Given without a folder to TLogArquivo, unlike the settings file, which GetCaminhoArquivoIni puts
// in the application's folder.
const char* const NomeArquivoLog = "RirorizaRazuvaza.log";
const char* const NomeArquivoIni = "RirorizaRazuvaza.ini";

// Asked by FormClose on the uninstall, install and restore pages, unless the wizard is in its
// error state.
const char* const PerguntaSair = "A migração não foi finalizada por completo.\r\n\r\nDeseja realmente sair?";

// A caption as the toolkit shows it: CR LF and CR become line breaks.
QString Caption(const std::string& ATexto) {
    QString texto = vcl::ToQString(ATexto);
    // CR LF is replaced first: "a\r\nb" becomes "a\nb", whereas replacing a lone CR first would
    // leave two breaks.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

template <class T>
T* Criar(QWidget* AParent, const char* ANome) {
    auto* controle = new T(AParent);
    // The parent, when one is given, takes ownership of the new widget under Qt's parent rule.
    controle->setObjectName(QString::fromUtf8(ANome));
    return controle;
}

// An automatically sized label at (ALeft, ATop).
QLabel* CriarLabel(QWidget* AParent, const char* ANome, int ALeft, int ATop, const std::string& ACaption) {
    auto* label = Criar<QLabel>(AParent, ANome);
    // Plain text, so a caption is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(Caption(ACaption));
    label->move(ALeft, ATop);
    // Sized after the text is set, so the label fits its caption.
    label->adjustSize();
    return label;
}

QPushButton* CriarBotao(QWidget* AParent, const char* ANome, const QRect& AGeometria, const std::string& ACaption) {
    auto* botao = Criar<QPushButton>(AParent, ANome);
    botao->setText(vcl::ToQString(ACaption));
    botao->setGeometry(AGeometria);
    return botao;
}

QCheckBox* CriarCheckBox(QWidget* AParent, const char* ANome, int ALeft, int ATop, const std::string& ACaption,
                         int ATag) {
    auto* check = Criar<QCheckBox>(AParent, ANome);
    check->setText(vcl::ToQString(ACaption));
    check->move(ALeft, ATop);
    check->adjustSize();
    // The tag carries the step's code, which OnCheckBoxClick looks up.
    vcl::SetTag(check, ATag);
    return check;
}

vcl::TImage* CriarImagem(QWidget* AParent, const char* ANome, const QRect& AGeometria,
                         const TResourceIconEnum* AIcone) {
    auto* imagem = Criar<vcl::TImage>(AParent, ANome);
    imagem->setGeometry(AGeometria);
    TResourceIcon::AssignImageFromResource(imagem, AIcone);
    return imagem;
}

// The configuration image: a small gear.
QPixmap DesenharEngrenagem(int ALargura, int AAltura) {
    QPixmap pixmap(ALargura, AAltura);
    // Transparent, so only the gear covers the image's background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centro(ALargura / 2.0, AAltura / 2.0);
    constexpr double Pi = 3.14159265358979323846;
    QPainterPath contorno;
    constexpr int Dentes = 8;
    // Sixteen points alternate between radius 6.8 and 5.0 every pi/8 (22.5 degrees), giving eight
    // teeth; the 2.0 circle becomes a hole because a QPainterPath fills odd-even by default.
    for (int i = 0; i < Dentes * 2; ++i) {
        const double raio = (i % 2 == 0) ? 6.8 : 5.0;
        const double angulo = Pi * i / Dentes;
        const QPointF ponto = centro + QPointF(raio * std::cos(angulo), raio * std::sin(angulo));
        if (i == 0) contorno.moveTo(ponto);
        else contorno.lineTo(ponto);
    }
    contorno.closeSubpath();
    contorno.addEllipse(centro, 2.0, 2.0);
    painter.fillPath(contorno, QColor(96, 96, 96));
    return pixmap;
}

// The logo of the side menu: a database drum in the header's navy.
QPixmap DesenharLogo(int ALargura, int AAltura) {
    QPixmap pixmap(ALargura, AAltura);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // For 53x59 each ellipse is 11.8 high and the body runs from 5.9 to 52.1. The four ellipses
    // start at 0, 15.4, 30.8 and 46.2, so the first and last are centred on the body's top and
    // bottom edges.
    const double elipse = AAltura / 5.0;
    const QRectF corpo(1, elipse / 2, ALargura - 2, AAltura - elipse - 1);
    painter.setPen(QPen(vcl::clWhite, 1.5));
    painter.setBrush(vcl::clNavy);
    painter.drawRect(corpo);
    for (int i = 0; i < 4; ++i) {
        const double topo = i * (corpo.height() / 3.0);
        painter.drawEllipse(QRectF(1, topo, ALargura - 2, elipse));
    }
    return pixmap;
}

// A case-sensitive substring test; callers upper-case the text first.
bool Contem(const std::string& ATexto, const char* AParte) { return ATexto.find(AParte) != std::string::npos; }

std::string Juntar(const std::vector<std::string>& ALinhas) {
    std::string texto;
    // CR LF goes only between lines: {"a","b"} gives "a\r\nb", and an empty list gives an empty
    // string.
    for (std::size_t i = 0; i < ALinhas.size(); ++i) texto += (i > 0 ? "\r\n" : "") + ALinhas[i];
    return texto;
}

QColor CorDoPainel(TCorPainel ACor) {
    switch (ACor) {
        case TCorPainel::Atual: return vcl::clNavy;
        case TCorPainel::Concluida: return vcl::clHotLight;
        case TCorPainel::Habilitada: return vcl::clHighlight;
        case TCorPainel::Desabilitada: break;
    }
    // Desabilitada, and any value outside the switch, is gray.
    return vcl::clGray;
}

}  // namespace

// Either target may be null and is then skipped; the pane gets the line before the log file.
void AdicionarLinhaLog(vcl::TRichEdit* AMemo, const std::string& ATexto, TLog* ALog) {
    if (AMemo != nullptr) AMemo->Lines().Add(ATexto);
    if (ALog != nullptr) ALog->Info(ATexto);
}

// ---- FormCreate and FormDestroy ----------------------------------------------------------------

TFormRirorizaRazuvaza::TFormRirorizaRazuvaza(QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FMigratorService(std::make_unique<TMigratorService>()),
      FLog(std::make_unique<TLogArquivo>(NomeArquivoLog)),
      FArquivoIni(std::make_unique<TIniFile>(GetCaminhoArquivoIni())) {
    setObjectName(QStringLiteral("FormRirorizaRazuvaza"));
    setWindowTitle(QStringLiteral("Tovra .:. Assistente de migração"));
    setFixedSize(LarguraCliente, AlturaCliente);
    setFont(vcl::Fonte(SegoeUI, 8));
    vcl::SetColor(this, vcl::clWhite);
    // Controls first, because AtualizarControles reads the buttons they create.
    CriarComponentes();
    AtualizarControles();
    try {
        FDefinicoes.Open();
    } catch (const std::exception&) {
        // Left closed: loading the databases opens it again and reports the fault in the pane.
    }
    // Centred in the primary screen's available area; without a screen the window stays where it
    // is.
    if (const QScreen* tela = QGuiApplication::primaryScreen(); tela != nullptr)
        move(tela->availableGeometry().center() - rect().center());
    // Installed application-wide, so eventFilter sees input for every widget of the window while
    // it is disabled.
    qApp->installEventFilter(this);
}

TFormRirorizaRazuvaza::~TFormRirorizaRazuvaza() {
    // Removed first, so no event reaches the window while it is being destroyed. Then the settings
    // file, the service and last the log file are freed, in this order.
    qApp->removeEventFilter(this);
    FArquivoIni.reset();
    FMigratorService.reset();
    FLog.reset();
}

void TFormRirorizaRazuvaza::CriarComponentes() {
    CriarCabecalho();
    CriarMenuLateral();
    CriarPaginas();
    CriarRodape();
    // The gear and its label overlap the page control's top edge: above it, they get their clicks.
    lblConfig->raise();
    imgConfig->raise();
}

void TFormRirorizaRazuvaza::CriarCabecalho() {
    pnlHeader = Criar<vcl::TPanel>(this, "pnlHeader");
    pnlHeader->setGeometry(0, 5, LarguraCliente, 41);
    pnlHeader->setFont(vcl::Fonte(SegoeUI, 10));
    pnlHeader->setText(QStringLiteral("Migração de banco de dados Firebird 3.0 → 5.0.3"));
    vcl::SetColor(pnlHeader, vcl::clWindow);
    imgHeader = CriarImagem(pnlHeader, "imgHeader", QRect(312, 13, 16, 16), TResourceIconEnum::INFO_16);

    // Placed on the window itself, not on the header, at the page control's top right.
    lblConfig = CriarLabel(this, "lblConfig", 890, 62, "Config.");
    imgConfig = Criar<vcl::TImage>(this, "imgConfig");
    imgConfig->setGeometry(934, 60, 14, 16);
    imgConfig->setPixmap(DesenharEngrenagem(14, 16));
    imgConfig->setCursor(Qt::PointingHandCursor);
    // A click on the gear opens the configuration page.
    imgConfig->OnClick = [this] { imgConfigClick(); };
}

void TFormRirorizaRazuvaza::CriarMenuLateral() {
    pnlMenuLateral = Criar<QWidget>(this, "pnlMenuLateral");
    // 345 high: six step panels of 48 take 288, and the drawn logo sits below them at 291.
    pnlMenuLateral->setGeometry(16, 63, LarguraPainelEtapa, 345);
    vcl::SetColor(pnlMenuLateral, vcl::clWhite);

    struct TPainelEtapa {
        const char* nome;
        const char* caption;
        const char* icone;
    };
    const TPainelEtapa paineis[] = {
        {"pnlBoasVindas", "Introdução", "Image1"},
        {"pnlFazerBackup", "1. Fazer Backup", "imgBackupOK"},
        {"pnlDesinstalarFB3", "2. Desinstalar Firebird 3.0", "imgDesinstalarFB3OK"},
        {"pnlInstalarFB5", "3. Instalar Firebird 5.0", "imgInstalarFirebird5"},
        {"pnlRestore", "4. Efetuar restore", "Image3"},
        {"pnlConclusao", "Conclusão", "Image2"},
    };
    int codigo = 0;
    for (const TPainelEtapa& painel : paineis) {
        auto* pnl = Criar<vcl::TPanel>(pnlMenuLateral, painel.nome);
        // Panel i sits at 48 * i, so "4. Efetuar restore" is at 192.
        pnl->setGeometry(0, codigo * AlturaPainelEtapa, LarguraPainelEtapa, AlturaPainelEtapa);
        pnl->setFont(vcl::Fonte(SegoeUI, 10, true));
        pnl->setText(QString::fromUtf8(painel.caption));
        vcl::SetFontColor(pnl, vcl::clWhite);
        vcl::SetColor(pnl, vcl::clHotLight);
        // Clicks pass through: the side menu only shows state.
        pnl->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The tag is the panel's position, which AtualizarMenuLateral looks up as a step code.
        vcl::SetTag(pnl, codigo);
        auto* icone = CriarImagem(pnl, painel.icone, QRect(EsquerdaIconeEtapa, 16, 16, 16), TResourceIconEnum::OK_16);
        // Hidden until AtualizarMenuLateral shows it for the step's state.
        icone->hide();
        ++codigo;
    }
    Image7 = Criar<vcl::TImage>(pnlMenuLateral, "Image7");
    Image7->setGeometry(86, 291, 53, 59);
    Image7->setPixmap(DesenharLogo(53, 59));

    auto* bevel = Criar<vcl::TBevel>(this, "Bevel1");
    bevel->setGeometry(247, 63, 10, 345);
}

void TFormRirorizaRazuvaza::CriarPaginas() {
    PageControl1 = Criar<QTabWidget>(this, "PageControl1");
    PageControl1->setGeometry(267, 63, 685, 345);
    struct TPagina {
        QWidget** pagina;
        const char* nome;
        const char* caption;
    };
    const TPagina paginas[] = {
        {&tsIntroducao, "tsIntroducao", "Introdução"},
        {&tsBackup, "tsBackup", "Backup"},
        {&tsDesinstalar, "tsDesinstalar", "Desinstalar FB 3.0"},
        {&tsInstalarFirebird5, "tsInstalarFirebird5", "Instalar Firebird 5"},
        {&tsRestore, "tsRestore", "Restore"},
        {&tsConclusao, "tsConclusão", "Conclusão"},
        {&tsConfig, "tsConfig", "Configurações"},
    };
    int codigo = 0;
    for (const TPagina& pagina : paginas) {
        // Created without a parent; addTab gives it the tab widget as parent.
        QWidget* ts = Criar<QWidget>(nullptr, pagina.nome);
        // Tags 0 to 6 follow the insertion order, so a page's index equals its tag; ExibirEtapa
        // relies on this when it selects a page by step code.
        vcl::SetTag(ts, codigo++);
        PageControl1->addTab(ts, QString::fromUtf8(pagina.caption));
        *pagina.pagina = ts;
    }
    CriarIntroducao(tsIntroducao);
    CriarBackup(tsBackup);
    // The log pages' memos get tags 2, 3 and 4 and the backup memo gets 1, so GetLogEtapaAtual
    // finds the memo for the current step's code.
    const TPaginaDeLog desinstalar = CriarPaginaDeLog(
        tsDesinstalar, {.Tag = 2,
                        .NomeTitulo = "Label1",
                        .NomeMemo = "memLogDesinstalarFirebird",
                        .NomePainel = "pnlAguardeDesinstalandoFB3",
                        .Titulo = "Log de desinstalação do Firebird 3.0:",
                        .CaptionPainel = "Aguarde. Desinstalando Firebird 3.0",
                        .EsquerdaPainel = 384,
                        .LarguraPainel = 278});
    memLogDesinstalarFirebird = desinstalar.Memo;
    pnlAguardeDesinstalandoFB3 = desinstalar.Aguarde;
    const TPaginaDeLog instalar = CriarPaginaDeLog(
        tsInstalarFirebird5, {.Tag = 3,
                              .NomeTitulo = "Label2",
                              .NomeMemo = "memLogInstalarFirebird5",
                              .NomePainel = "pnlAguardeInstalandoFB5",
                              .Titulo = "Log de instalação do Firebird 5.0.3:",
                              .CaptionPainel = "Aguarde. Instalando Firebird 5.0.3",
                              .EsquerdaPainel = 384,
                              .LarguraPainel = 278});
    memLogInstalarFirebird5 = instalar.Memo;
    pnlAguardeInstalandoFB5 = instalar.Aguarde;
    const TPaginaDeLog restore = CriarPaginaDeLog(tsRestore, {.Tag = 4,
                                                              .NomeTitulo = "Label3",
                                                              .NomeMemo = "memLogRestore",
                                                              .NomePainel = "pnlAguardeRestore",
                                                              .Titulo = "Log de restore:",
                                                              .CaptionPainel = "Aguarde. Efetuando Restore..",
                                                              .EsquerdaPainel = 429,
                                                              .LarguraPainel = 233});
    memLogRestore = restore.Memo;
    pnlAguardeRestore = restore.Aguarde;
    CriarConclusao(tsConclusao);
    CriarConfiguracao(tsConfig);
    // Each time the configuration page becomes current, the backup box is enabled or disabled
    // according to the settings file.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int AIndice) {
        if (PageControl1->widget(AIndice) == tsConfig) tsConfigShow();
    });
}

void TFormRirorizaRazuvaza::CriarIntroducao(QWidget* APagina) {
    auto* lblBemVindo = Criar<QLabel>(APagina, "lblBemVindo");
    lblBemVindo->setFont(vcl::Fonte(SegoeUI, 10));
    lblBemVindo->setText(QStringLiteral("Bem-vindo ao Assistente de Migração"));
    lblBemVindo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblBemVindo->setGeometry(0, 10, 677, 24);

    const std::vector<std::string> linhas = {
        "Benefícios da Migração para o Firebird 5.0.3:",
        " - Performance até 30% superior.",
        " - Backup até 50% mais rápido.",
        " - Segurança aprimorada.",
        " - Suporta se beneficiar do uso de vários núcleos do processador.",
        "",
        "Requisitos antes de iniciar:",
        " - Feche todos os aplicativos que utilizam o Firebird (Tovra, PDV e ibexpert).",
        " - Verifique se existem serviços do Tovra em execução (Tovra Sincronizador e Tovra Integrador).",
        " - Obrigatório acesso a Internet para download do Firebird 5.0.3.",
        "",
        "Atenção:",
        " - Durante o processo de migração, o banco de dados ficará temporariamente indisponível. ",
        " - Certifique-se de realizar esta operação em um horário apropriado.",
    };
    auto* lblInfo = Criar<QLabel>(APagina, "lblInfo");
    lblInfo->setFont(vcl::Fonte(SegoeUI, 10));
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The lines are joined with CR LF, which Caption turns into line breaks.
    lblInfo->setText(Caption(Juntar(linhas)));
    lblInfo->setGeometry(30, 47, 677 - 30, 317 - 47);

    // The three icons stand beside the benefits, requirements and warning headings.
    CriarImagem(APagina, "Image4", QRect(8, 49, 16, 16), TResourceIconEnum::OK_16);
    CriarImagem(APagina, "Image5", QRect(8, 151, 16, 16), TResourceIconEnum::INFO_16);
    CriarImagem(APagina, "Image6", QRect(8, 236, 16, 16), TResourceIconEnum::WARNING_16);
}

void TFormRirorizaRazuvaza::CriarBackup(QWidget* APagina) {
    struct TCaminho {
        QLineEdit** edit;
        const char* label;
        const char* caption;
        const char* nome;
        const char* texto;
        int topo;
    };
    // Default paths, shown until AtualizarCaminhosBancos puts in the loaded databases' paths.
    const TCaminho caminhos[] = {
        {&edtBancoTovra, "lblTovra", "Caminho Tovra.FDB:", "edtBancoTovra", "C:\\Tovra Sistemas\\TOVRA.FDB", 5},
        {&edtBancoAuxiliar, "lblAuxiliar", "Caminho TovraAuxiliar.FDB:", "edtBancoAuxiliar",
         "C:\\Tovra Sistemas\\TovraAuxiliar.FDB", 35},
        {&edtBancoPDV, "lblPDV", "Caminho TovraPDV.FDB:", "edtBancoPDV", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB", 65},
    };
    for (const TCaminho& caminho : caminhos) {
        CriarLabel(APagina, caminho.label, 10, caminho.topo + 5, caminho.caption);
        auto* edit = Criar<QLineEdit>(APagina, caminho.nome);
        edit->setGeometry(160, caminho.topo, 497, 24);
        // Read-only: the paths come from the loaded connections, not from typing.
        edit->setReadOnly(true);
        edit->setFont(vcl::Fonte(Tahoma, 10));
        edit->setText(QString::fromUtf8(caminho.texto));
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, vcl::clBtnFace);
        edit->setPalette(palette);
        // The side button has no action.
        edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        *caminho.edit = edit;
    }
    chkPDV = Criar<QCheckBox>(APagina, "chkPDV");
    chkPDV->move(16, 89);
    chkPDV->adjustSize();
    QLabel* aviso = CriarLabel(APagina, "lblAvisoPDV", 36, 90, "");
    aviso->setFont(vcl::Fonte(Tahoma, 8));
    vcl::SetFontColor(aviso, vcl::clHighlight);
    aviso->setText(QStringLiteral("Realizar a migração APENAS do banco de dados do TovraPDV.fdb (Tovra e TovraAuxiliar serão "
                                  "ignorados)."));
    aviso->adjustSize();

    // clicked, not toggled: only the operator's click reloads the list and the paths.
    connect(chkPDV, &QCheckBox::clicked, this, [this] { chkPDVClick(); });

    btnBackup = CriarBotao(APagina, "btnBackup", QRect(10, 117, 87, 25), "Iniciar Backup");
    connect(btnBackup, &QPushButton::clicked, this, [this] { btnBackupClick(); });
    memLogBackup = CriarMemo(APagina, "memLogBackup", 1, QRect(10, 146, 647, 159));
    // The wait panel covers the memo's top right corner while a backup runs.
    pnlAguardeBackup = CriarPainelAguarde(APagina, "pnlAguardeBackup", "Aguarde. Realizando Backup..", QRect(424, 146, 233, 40));
}

TFormRirorizaRazuvaza::TPaginaDeLog TFormRirorizaRazuvaza::CriarPaginaDeLog(QWidget* APagina,
                                                                         const TModeloPaginaDeLog& AModelo) {
    auto* titulo = Criar<QLabel>(APagina, AModelo.NomeTitulo);
    titulo->setText(QString::fromUtf8(AModelo.Titulo));
    titulo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    titulo->setGeometry(0, 10, 677, 16);
    // The memo starts at 15 and is 647 wide, so its right edge is at 662; both wait panels end
    // there too (384 + 278 and 429 + 233).
    return {CriarMemo(APagina, AModelo.NomeMemo, AModelo.Tag, QRect(15, 31, 647, 269)),
            CriarPainelAguarde(APagina, AModelo.NomePainel, AModelo.CaptionPainel,
                               QRect(AModelo.EsquerdaPainel, 31, AModelo.LarguraPainel, 40))};
}

void TFormRirorizaRazuvaza::CriarConclusao(QWidget* APagina) {
    auto* label5 = Criar<QLabel>(APagina, "Label5");
    label5->setFont(vcl::Fonte(SegoeUI, 10));
    label5->setText(QStringLiteral("Migração concluída com sucesso!"));
    label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label5->setGeometry(0, 10, 677, 24);

    lblUtilizeVersao = Criar<QLabel>(APagina, "lblUtilizeVersao");
    lblUtilizeVersao->setFont(vcl::Fonte(SegoeUI, 10));
    lblUtilizeVersao->setTextFormat(Qt::PlainText);
    lblUtilizeVersao->setWordWrap(true);
    lblUtilizeVersao->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblUtilizeVersao->setText(QStringLiteral("Utilize o Sistema Tovra na versão 15.0.0 ou superior."));
    // ExibirEtapa replaces this text with one that adds the log file's path.
    lblUtilizeVersao->setGeometry(15, 34 + 15, 677 - 30, 80);
}

void TFormRirorizaRazuvaza::CriarConfiguracao(QWidget* APagina) {
    // Tags 1 to 4 are looked up as step codes by OnCheckBoxClick.
    chkBackup = CriarCheckBox(APagina, "chkBackup", 20, 20, "Backup", 1);
    chkDesinstalarFB3 = CriarCheckBox(APagina, "chkDesinstalarFB3", 20, 47, "Desinstalar Firebird 3.0", 2);
    chkInstalarFB5 = CriarCheckBox(APagina, "chkInstalarFB5", 20, 70, "Instalar Firebird 5.0.3", 3);
    chkRestore = CriarCheckBox(APagina, "chkRestore", 20, 93, "Restore", 4);
    for (QCheckBox* check : {chkBackup, chkDesinstalarFB3, chkInstalarFB5, chkRestore}) {
        // Every step starts enabled.
        check->setChecked(true);
        connect(check, &QCheckBox::clicked, this, [this, check] { OnCheckBoxClick(check); });
    }
    lblBackupsIni = CriarLabel(APagina, "lblBackupsIni", 28, 113, "");
    // Shown only by ExibirBackupsDoIni.
    lblBackupsIni->hide();
    btnExecutarTrigger = CriarBotao(APagina, "btnExecutarTrigger", QRect(20, 162, 127, 25), "Executar trigger");
    connect(btnExecutarTrigger, &QPushButton::clicked, this, [this] { btnExecutarTriggerClick(); });
}

void TFormRirorizaRazuvaza::CriarRodape() {
    pnlFooter = Criar<vcl::TPanel>(this, "pnlFooter");
    pnlFooter->setGeometry(0, AlturaCliente - 41, LarguraCliente, 41);
    vcl::SetColor(pnlFooter, vcl::clWhite);
    // FormShow fills in the application's version.
    lblVersao = CriarLabel(pnlFooter, "lblVersao", 21, 14, "");
    lblVersao->setFont(vcl::Fonte(SegoeUI, 7));
    vcl::SetFontColor(lblVersao, vcl::clGray);
    btnAnterior = CriarBotao(pnlFooter, "btnAnterior", QRect(709, 8, 80, 25), "<< Anterior");
    btnProximo = CriarBotao(pnlFooter, "btnProximo", QRect(790, 8, 80, 25), "Próximo >>");
    btnSair = CriarBotao(pnlFooter, "btnSair", QRect(887, 8, 65, 25), "Sair");
    connect(btnAnterior, &QPushButton::clicked, this, [this] { btnAnteriorClick(); });
    connect(btnProximo, &QPushButton::clicked, this, [this] { btnProximoClick(); });
    connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
}

vcl::TRichEdit* TFormRirorizaRazuvaza::CriarMemo(QWidget* APagina, const char* ANome, int ATag,
                                                const QRect& AGeometria) {
    auto* memo = Criar<vcl::TRichEdit>(APagina, ANome);
    memo->setGeometry(AGeometria);
    memo->setFont(vcl::Fonte(SegoeUI, 8));
    memo->SetDefaultTextColor(vcl::clBlack);
    // The tag is the step code that GetLogEtapaAtual matches.
    vcl::SetTag(memo, ATag);
    return memo;
}

vcl::TPanel* TFormRirorizaRazuvaza::CriarPainelAguarde(QWidget* APagina, const char* ANome, const char* ACaption,
                                                      const QRect& AGeometria) {
    auto* painel = Criar<vcl::TPanel>(APagina, ANome);
    painel->setGeometry(AGeometria);
    painel->setFont(vcl::Fonte(Tahoma, 12));
    painel->setText(QString::fromUtf8(ACaption));
    vcl::SetColor(painel, QColor(255, 193, 7));
    vcl::SetFontColor(painel, vcl::clBlack);
    // Hidden until a busy state of its page shows it.
    painel->hide();
    return painel;
}

bool TFormRirorizaRazuvaza::PodeFocar(const QWidget* AControle) const {
    // While the window is disabled, nothing takes focus.
    return FHabilitado && AControle->isVisible() && AControle->isEnabled();
}

void TFormRirorizaRazuvaza::AtualizarControles() {
    // The backup button follows the backup step; the footer buttons follow TRodape.
    btnBackup->setEnabled(FEtapaBackup.PodeIniciar());
    const TBotoesRodape botoes = FRodape.Botoes();
    btnAnterior->setEnabled(botoes.Anterior);
    btnProximo->setEnabled(botoes.Proximo);
    btnSair->setEnabled(botoes.Sair);
}

// ---- FormShow, FormClose and the window's input ------------------------------------------------

void TFormRirorizaRazuvaza::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    // Only a show the application asks for runs FormShow; a show from the window system, such as a
    // restore from minimized, does not.
    if (!AEvent->spontaneous()) FormShow();
}

void TFormRirorizaRazuvaza::FormShow() {
    ExibirEtapa(FEtapaAtual);
    lblVersao->setText(vcl::ToQString("v. " + TVersaoAplicativo::Execute()));
    lblVersao->adjustSize();
}

void TFormRirorizaRazuvaza::closeEvent(QCloseEvent* AEvent) {
    // A disabled window cannot be closed from its title bar.
    if ((!FHabilitado && AEvent->spontaneous()) || !FormClose()) {
        // Refused: a title-bar close while busy, or a no to the confirmation.
        AEvent->ignore();
        return;
    }
    AEvent->accept();
}

bool TFormRirorizaRazuvaza::FormClose() {
    // After a failed step, leaving needs no confirmation.
    if (FHasError) return true;
    if (TEtapaEnum::EqualsIn(FEtapaAtual, {TEtapaEnum::DesinstalarFirebird3, TEtapaEnum::InstalarFirebird5,
                                           TEtapaEnum::Restore}))
        return TDialog::Confirm(PerguntaSair, true);
    return true;
}

bool TFormRirorizaRazuvaza::eventFilter(QObject* AObject, QEvent* AEvent) {
    // Events for other windows, for non-widgets, or while the window is enabled pass on untouched.
    if (FHabilitado || !AObject->isWidgetType() || static_cast<QWidget*>(AObject)->window() != this) return false;
    switch (AEvent->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        // Input to this window while it is disabled is swallowed; painting and other events still
        // pass.
        case QEvent::ContextMenu: return true;
        default: return false;
    }
}

// ---- Navigation ---------------------------------------------------------------------------------

void TFormRirorizaRazuvaza::ExibirEtapa(const TEtapaEnum* AEtapa) {
    // The configuration page is never kept as the current step here: it maps to the introduction.
    FEtapaAtual = AEtapa == TEtapaEnum::Configuracao ? TEtapaEnum::Introducao : AEtapa;
    // Only the tab whose tag equals the step's code stays visible.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, vcl::Tag(PageControl1->widget(i)) == FEtapaAtual->Codigo());

    // A step that is not available is logged and skipped by showing the next one, recursively; the
    // conclusion is shown even when unavailable, which ends the recursion.
    if (!EtapaDisponivel(FEtapaAtual)) {
        FLog->Info("Etapa \"" + AEtapa->Descricao() + "\" foi desabilitada");
        if (AEtapa != TEtapaEnum::Conclusao) {
            ExibirEtapa(GetProximaEtapa());
            return;
        }
    }

    // The index equals the code, because the pages were added in order with tags 0 upward.
    PageControl1->setCurrentIndex(FEtapaAtual->Codigo());
    FRodape.ExibirPagina(FEtapaAtual, FNavegacao.AlgumaEtapaConcluida());
    AtualizarControles();
    AtualizarMenuLateral();

    // Checked on AEtapa as given, so an unavailable conclusion is shown but its text is not set.
    if (!EtapaDisponivel(AEtapa)) return;
    // Showing a step's page starts its work: pressing Próximo on the previous page is what runs
    // the uninstall, install or restore.
    if (FEtapaAtual == TEtapaEnum::Backup) {
        AtualizarCaminhosBancos();
        if (PodeFocar(btnBackup)) btnBackup->setFocus();
    } else if (FEtapaAtual == TEtapaEnum::DesinstalarFirebird3) {
        DesinstalarFirebird();
    } else if (FEtapaAtual == TEtapaEnum::InstalarFirebird5) {
        InstalarFirebird();
    } else if (FEtapaAtual == TEtapaEnum::Restore) {
        EfetuarRestore();
    } else if (FEtapaAtual == TEtapaEnum::Conclusao) {
        lblUtilizeVersao->clear();
        lblUtilizeVersao->setText(Caption("Utilize o Sistema Tovra na versão 15.0.0 ou superior.\r\nArquivo de log salvo em: " +
                                          FLog->GetFullFileName()));
        if (PodeFocar(btnSair)) btnSair->setFocus();
    }
}

// These delegate to FNavegacao unchanged.
const TEtapaEnum* TFormRirorizaRazuvaza::GetProximaEtapa() const { return FNavegacao.GetProximaEtapa(FEtapaAtual); }

bool TFormRirorizaRazuvaza::EtapaHabilitada(const TEtapaEnum* AEtapa) const { return FNavegacao.EtapaHabilitada(AEtapa); }

bool TFormRirorizaRazuvaza::EtapaConcluida(const TEtapaEnum* AEtapa) const { return FNavegacao.EtapaConcluida(AEtapa); }

bool TFormRirorizaRazuvaza::EtapaDisponivel(const TEtapaEnum* AEtapa) const { return FNavegacao.EtapaDisponivel(AEtapa); }

void TFormRirorizaRazuvaza::SetEtapaHabilitada(const TEtapaEnum* AEtapa, bool AHabilitada) {
    FNavegacao.SetEtapaHabilitada(AEtapa, AHabilitada);
}

void TFormRirorizaRazuvaza::AtualizarMenuLateral() {
    for (QObject* filho : pnlMenuLateral->children()) {
        // Only panels count; the logo image and any other child are skipped.
        auto* painel = dynamic_cast<vcl::TPanel*>(filho);
        if (painel == nullptr) continue;
        const TEtapaEnum* etapa = TEtapaEnum::SearchByCodigo(static_cast<SmallInt>(vcl::Tag(painel)));
        // A tag that names no step leaves its panel as it is.
        if (etapa == nullptr) continue;
        // Every icon is hidden first, so only the state's decision shows it again.
        OcultarIcones(painel);
        const TEstadoPainel estado = FNavegacao.EstadoPainel(etapa, FEtapaAtual);
        vcl::SetColor(painel, CorDoPainel(estado.Cor));
        if (estado.ExibirIcone) ExibirIconeEtapa(painel);
    }
}

void TFormRirorizaRazuvaza::ExibirIconeEtapa(vcl::TPanel* APainel) {
    // The font is set first, because GetLarguraTexto measures with FFonteCanvas.
    FFonteCanvas = APainel->font();
    const int largura = GetLarguraTexto(vcl::FromQString(APainel->text()));
    for (vcl::TImage* imagem : APainel->findChildren<vcl::TImage*>()) {
        imagem->move(PosicaoIconeEsquerda(APainel->contentsRect().width(), largura, imagem->width()),
                     PosicaoIconeTopo(APainel->height(), imagem->height()));
        imagem->show();
    }
}

void TFormRirorizaRazuvaza::OcultarIcones(vcl::TPanel* APainel) {
    for (vcl::TImage* imagem : APainel->findChildren<vcl::TImage*>()) imagem->hide();
}

int TFormRirorizaRazuvaza::GetLarguraTexto(const std::string& ATexto) const { return vcl::TextWidth(FFonteCanvas, ATexto); }

// ---- Event handlers -----------------------------------------------------------------------------

void TFormRirorizaRazuvaza::btnProximoClick() {
    // The current step is marked concluded before the next one is chosen, so the choice sees it
    // done.
    FNavegacao.ConcluirEtapa(FEtapaAtual);
    ExibirEtapa(GetProximaEtapa());
}

// Back always goes to the introduction, and TRodape enables it only on the backup page.
void TFormRirorizaRazuvaza::btnAnteriorClick() { ExibirEtapa(TEtapaEnum::Introducao); }

// close() goes through closeEvent as a non-spontaneous close, so FormClose still asks.
void TFormRirorizaRazuvaza::btnSairClick() { close(); }

void TFormRirorizaRazuvaza::btnBackupClick() { EfetuarBackup(); }

void TFormRirorizaRazuvaza::chkPDVClick() { AtualizarCaminhosBancos(); }

// The silent abort of a flagged notice was shown already; any other failure gets its box. Both
// leave the wizard in its error state.
void TFormRirorizaRazuvaza::btnExecutarTriggerClick() {
    std::string falha;
    try {
        ExecuteTrigger(true);
        TDialog::Info("Trigger criada com sucesso", true);
        return;
    } catch (const EAbort&) {
        // The notice already showed the error; the error state is set and the silent abort goes
        // on.
        FinalizarProcessamento(nullptr, true);
        throw;
    } catch (const std::exception& E) {
        falha = E.what();
    }
    FinalizarProcessamento(nullptr, true);
    // Other failures get a box with the reason after the error state is set.
    TDialog::Abort("Erro na execução da Trigger\r\n\r\n" + falha, true);
}

void TFormRirorizaRazuvaza::imgConfigClick() {
    // Already on configuration: nothing to do.
    if (FEtapaAtual == TEtapaEnum::Configuracao) return;
    // All tabs are hidden and then only the configuration tab is shown, keeping ExibirEtapa's rule
    // of one visible tab.
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setTabVisible(i, false);
    FEtapaAtual = TEtapaEnum::Configuracao;
    PageControl1->setTabVisible(PageControl1->indexOf(tsConfig), true);
    tsConfig->setEnabled(true);
    // Only Sair is made usable here; the other buttons keep their state.
    FRodape.ExibirConfiguracao();
    AtualizarControles();
    PageControl1->setCurrentWidget(tsConfig);
    AtualizarMenuLateral();
}

// Turning the backup off is offered only when the settings file holds backups to restore from.
void TFormRirorizaRazuvaza::tsConfigShow() { chkBackup->setEnabled(ExisteBackupNoIni()); }

void TFormRirorizaRazuvaza::OnCheckBoxClick(QObject* ASender) {
    // Clicks count only while the configuration tab is visible.
    if (!PageControl1->isTabVisible(PageControl1->indexOf(tsConfig))) return;
    const auto* check = qobject_cast<const QCheckBox*>(ASender);
    if (check == nullptr) return;
    const TEtapaEnum* etapa = TEtapaEnum::SearchByCodigo(static_cast<SmallInt>(vcl::Tag(check)));
    if (etapa == nullptr) return;
    SetEtapaHabilitada(etapa, check->isChecked());
    AtualizarMenuLateral();
    // The settings file's backups are listed when backup is off and restore is on.
    ExibirBackupsDoIni();
}


// ---- Databases and connections ---------------------------------------------------------------------

TOpcoesCarga TFormRirorizaRazuvaza::OpcoesCarga() const {
    // ForcarPorta3050 is set only while the restore page is current.
    return {.ApenasPDV = chkPDV->isChecked(), .ForcarPorta3050 = FEtapaAtual == TEtapaEnum::Restore};
}

TListaConexoes TFormRirorizaRazuvaza::CarregarConexoes() {
    // Each database that fails to load is written to the pane and the log, and puts the wizard in
    // its error state.
    return ::CarregarConexoes(FDefinicoes, FConexaoBanco, OpcoesCarga(), [this](const std::string& ALinha) {
        RegistrarLinha(ALinha);
        FinalizarProcessamento(nullptr, true);
    });
}

void TFormRirorizaRazuvaza::RecarregarConexoes() {
    // Freed before loading, so if loading raises, FConexoes stays null and the steps get an empty
    // list.
    FConexoes.reset();
    FConexoes = std::make_unique<TListaConexoes>(CarregarConexoes());
}

void TFormRirorizaRazuvaza::AtualizarCaminhosBancos() {
    RecarregarConexoes();
    for (const std::shared_ptr<TConexao>& conexao : *FConexoes) {
        // Matched upper-cased: "C:\Tovra Sistemas\TovraAuxiliar.FDB" does not contain "TOVRA.FDB",
        // so it reaches the second test; the PDV database is matched by its name "PDV", not by its
        // path.
        const std::string caminho = UpperCase(conexao->Caminho());
        QLineEdit* caixa = nullptr;
        if (Contem(caminho, "TOVRA.FDB")) caixa = edtBancoTovra;
        else if (Contem(caminho, "TOVRAAUXILIAR.FDB")) caixa = edtBancoAuxiliar;
        else if (UpperCase(conexao->Nome()) == "PDV") caixa = edtBancoPDV;
        // A box that no database matched keeps its earlier text.
        if (caixa != nullptr) caixa->setText(vcl::ToQString(conexao->Caminho()));
    }
}

// ---- The steps ----------------------------------------------------------------------------------------
// Each step's work is a Qt-free unit; the window hands it the page (TPaginaJanela: its pane, wait
// panel, summary and dialogs) and what it needs.

class TFormRirorizaRazuvaza::TPaginaJanela final : public TPaginaEtapa {
public:
    using TResumo = void (TFormRirorizaRazuvaza::*)(const std::vector<std::string>&);
    // F is the window, which outlives each page object made on the stack.
    TPaginaJanela(TFormRirorizaRazuvaza& AForm, QWidget* APainelAguarde, TResumo AResumo)
        : F(AForm), FPainelAguarde(APainelAguarde), FResumo(AResumo) {}

    void RegistrarLinha(const std::string& ALinha) override { F.RegistrarLinha(ALinha); }
    void AdicionarLog(const std::string& ATexto, bool AErro) override { F.AdicionarLog(ATexto, AErro); }
    void IniciarProcessamento() override { F.IniciarProcessamento(FPainelAguarde); }
    void FinalizarProcessamento(bool AErro) override { F.FinalizarProcessamento(FPainelAguarde, AErro); }
    void ExibirResumo(const std::vector<std::string>& ALinhas) override {
        // The server steps pass no summary method, so nothing happens for them.
        if (FResumo != nullptr) (F.*FResumo)(ALinhas);
    }
    void Abortar(const std::string& AMensagem) override { TDialog::Abort(AMensagem, true); }

private:
    TFormRirorizaRazuvaza& F;
    QWidget* FPainelAguarde;
    TResumo FResumo;
};

void TFormRirorizaRazuvaza::EfetuarBackup() {
    TPaginaJanela pagina(*this, pnlAguardeBackup, &TFormRirorizaRazuvaza::ExibirResumoBackup);
    // With no list loaded yet, the step gets an empty list.
    FEtapaBackup.Efetuar(FConexoes != nullptr ? *FConexoes : TListaConexoes{}, pagina, FBackupList, FHoraInicioBackup);
}

void TFormRirorizaRazuvaza::ExibirResumoBackup(const std::vector<std::string>& ALinhas) {
    ExibirResumo(ALinhas);
    vcl::ProcessMessages();
    // After the backup's summary the operator can only go on: Anterior is turned off.
    FRodape.ConcluirBackup();
    AtualizarControles();
}

void TFormRirorizaRazuvaza::EfetuarRestore() {
    TPaginaJanela pagina(*this, pnlAguardeRestore, &TFormRirorizaRazuvaza::ExibirResumoRestore);
    // Whether the backup step is on decides where the restore takes its backups.
    FEtapaRestore.Efetuar(FConexoes != nullptr ? *FConexoes : TListaConexoes{}, EtapaHabilitada(TEtapaEnum::Backup),
                          pagina, FBackupList, FHoraInicioRestore);
}

void TFormRirorizaRazuvaza::DesinstalarFirebird() {
    TPaginaJanela pagina(*this, pnlAguardeDesinstalandoFB3, nullptr);
    EfetuarEtapaServidor(pagina, [this](const AMigrationCallBack& ACallBack) { FMigratorService->DesinstalarFirebird(ACallBack); },
                         TextosDesinstalacao);
}

void TFormRirorizaRazuvaza::InstalarFirebird() {
    TPaginaJanela pagina(*this, pnlAguardeInstalandoFB5, nullptr);
    EfetuarEtapaServidor(
        pagina, [this](const AMigrationCallBack& ACallBack) { FMigratorService->BaixarEInstalarFirebird503(ACallBack); },
        TextosInstalacao);
}

void TFormRirorizaRazuvaza::ExibirResumoRestore(const std::vector<std::string>& ALinhas) {
    ExibirResumo(ALinhas);
    // After the restore summary the trigger runs in pane mode, reporting into the restore log.
    ExecuteTrigger(false);
    vcl::ProcessMessages();
}

// A run of the trigger in one of its two modes: the notice's text or the current pane.
class TFormRirorizaRazuvaza::TDestinoJanela final : public TDestinoTrigger {
public:
    TDestinoJanela(TFormRirorizaRazuvaza& AForm, bool ANoAviso) : F(AForm), FNoAviso(ANoAviso) {}

    void Reportar(const std::string& ATexto, bool AErro) override {
        // In notice mode an error report aborts through AtualizarMensagemTemporaria.
        if (FNoAviso) F.AtualizarMensagemTemporaria(ATexto, AErro);
        else F.AdicionarLog(ATexto, AErro);
    }
    void ScriptExecutado(const std::string& ANome) override {
        if (FNoAviso) F.AtualizarMensagemTemporaria("Script de trigger executado com sucesso.", false);
        else F.RegistrarLinha(ANome + " Script de trigger executado com sucesso.");
    }
    void FalhaScript(const std::string& AMensagem) override {
        // Notice mode writes nothing here; the error raised afterwards reaches
        // btnExecutarTriggerClick's box.
        if (!FNoAviso) F.RegistrarLinha("Erro ao executar script: " + AMensagem);
    }
    void RegistrarLinha(const std::string& ALinha) override { F.RegistrarLinha(ALinha); }
    void FinalizarComErro() override { F.FinalizarProcessamento(nullptr, true); }
    TOpcoesCarga OpcoesCarga() const override { return F.OpcoesCarga(); }
    void ConexoesCarregadas(const TListaConexoes& AConexoes) override {
        // The window replaces its list with a copy of the one just loaded.
        F.FConexoes = std::make_unique<TListaConexoes>(AConexoes);
    }

private:
    TFormRirorizaRazuvaza& F;
    bool FNoAviso;
};

void TFormRirorizaRazuvaza::ExecuteTrigger(bool AExibirMensagem) {
    struct TLiberaAviso {
        std::unique_ptr<TMensagemTemporaria>& Aviso;
        // Moving the notice into a local frees it and leaves the member null on every way out,
        // including when the run raises.
        ~TLiberaAviso() { const std::unique_ptr<TMensagemTemporaria> liberado = std::move(Aviso); }
    } const liberaAviso{FMensagemTemporaria};
    TDestinoJanela destino(*this, AExibirMensagem);
    // Only notice mode creates a notice; in pane mode AtualizarMensagemTemporaria finds none.
    if (AExibirMensagem) FMensagemTemporaria = std::make_unique<TMensagemTemporaria>("Verificando serviço do Firebird..", 500);
    FEtapaTrigger.Executar(destino);
}

void TFormRirorizaRazuvaza::AtualizarMensagemTemporaria(const std::string& ATexto, bool AErro) {
    // Without a notice, nothing is shown and nothing aborts.
    if (FMensagemTemporaria == nullptr) return;
    FMensagemTemporaria->SetMensagem(ATexto);
    // An error first replaces the notice's text, then aborts silently.
    if (AErro) TDialog::Abort(ATexto, true);
}

void TFormRirorizaRazuvaza::ExibirResumo(const std::vector<std::string>& ALinhas) {
    // The pane is cleared, then each summary line goes to the pane and the log file.
    if (vcl::TRichEdit* memo = GetLogEtapaAtual(); memo != nullptr) memo->Lines().Clear();
    for (const std::string& linha : ALinhas) RegistrarLinha(linha);
    RolarLogParaFim();
}

// ---- Busy state and run log ----------------------------------------------------------------------

void TFormRirorizaRazuvaza::IniciarProcessamento(QWidget* APainelAguarde) {
    vcl::SetScreenCursor(vcl::TCursor::crHourGlass);
    // Disabled: from here on eventFilter swallows the window's input.
    SetEnabled(false);
    FRodape.IniciarProcessamento();
    AtualizarControles();
    if (APainelAguarde != nullptr) APainelAguarde->show();
    vcl::TRichEdit* memo = GetLogEtapaAtual();
    // The service's own progress lines go into the current step's pane, or nowhere when the page
    // has none.
    FMigratorService->SetLog(memo != nullptr ? &memo->Lines() : nullptr);
    // Lets the wait panel and the cursor paint before the work blocks the thread.
    vcl::ProcessMessages();
}

void TFormRirorizaRazuvaza::FinalizarProcessamento(QWidget* APainelAguarde, bool AErro) {
    // The flag is replaced each time, so a step that ends without error clears an earlier error
    // state.
    FHasError = AErro;
    vcl::SetScreenCursor(vcl::TCursor::crDefault);
    SetEnabled(true);
    if (APainelAguarde != nullptr) APainelAguarde->hide();
    FRodape.FinalizarProcessamento(AErro);
    AtualizarControles();
    if (const vcl::TRichEdit* memo = GetLogEtapaAtual(); memo != nullptr) {
        std::vector<std::string> linhas;
        for (int i = 0; i < memo->Lines().Count(); ++i) linhas.push_back(memo->Lines().Strings(i));
        // The whole pane is written as one entry, its lines joined with CR LF.
        FLog->Info(Juntar(linhas));
    }
    // Focus moves to Próximo only after a success.
    if (!AErro && PodeFocar(btnProximo)) btnProximo->setFocus();
}

void TFormRirorizaRazuvaza::AdicionarLog(const std::string& ATexto, bool AErro) {
    vcl::TRichEdit* memo = GetLogEtapaAtual();
    if (memo != nullptr) memo->Lines().Add(ATexto);
    if (AErro) {
        if (memo != nullptr) {
            // On an error the pane's default text colour turns red and the pane points to the log
            // file.
            memo->SetDefaultTextColor(vcl::clRed);
            memo->Lines().Add("Verifique o arquivo de log:" + FLog->GetFullFileName());
        }
        // The window becomes usable again although the busy state has not ended, and Próximo stays
        // off until a step ends without error.
        SetEnabled(true);
        FRodape.RegistrarErro();
        AtualizarControles();
        FLog->Error(ATexto);
    }
    RolarLogParaFim();
}

void TFormRirorizaRazuvaza::RolarLogParaFim() {
    if (vcl::TRichEdit* memo = GetLogEtapaAtual(); memo != nullptr) memo->ScrollToEnd();
}

vcl::TRichEdit* TFormRirorizaRazuvaza::GetLogEtapaAtual() const {
    // Only the pages' direct children are searched; the introduction, conclusion and configuration
    // pages have no memo, so on them the result is null.
    for (int i = 0; i < PageControl1->count(); ++i) {
        for (vcl::TRichEdit* memo : PageControl1->widget(i)->findChildren<vcl::TRichEdit*>(Qt::FindDirectChildrenOnly))
            if (vcl::Tag(memo) == FEtapaAtual->Codigo()) return memo;
    }
    return nullptr;
}

// ---- Settings file --------------------------------------------------------------------------------

std::string TFormRirorizaRazuvaza::GetCaminhoArquivoIni() { return TPath::Combine(GetDiretorioAplicacao(), NomeArquivoIni); }

void TFormRirorizaRazuvaza::RegistrarLinha(const std::string& ALinha) {
    // Goes to the current step's pane, if there is one, and to the log file.
    AdicionarLinhaLog(GetLogEtapaAtual(), ALinha, FLog.get());
}

bool TFormRirorizaRazuvaza::ExisteBackupNoIni() const { return TBackupsIni(*FArquivoIni).Existe(); }

void TFormRirorizaRazuvaza::ExibirBackupsDoIni() {
    // Hidden unless backup is off and restore is on; with no lines, the label hides as well.
    if (chkBackup->isChecked() || !chkRestore->isChecked()) {
        lblBackupsIni->hide();
        return;
    }
    const std::vector<std::string> linhas = TBackupsIni(*FArquivoIni).Linhas();
    lblBackupsIni->setText(Caption(Juntar(linhas)));
    lblBackupsIni->adjustSize();
    lblBackupsIni->setVisible(!linhas.empty());
}
