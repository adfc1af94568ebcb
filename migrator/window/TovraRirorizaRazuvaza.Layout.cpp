/*
 * Builds the migrator window's widgets in code. CriarComponentes sets the form's name, title,
 * fixed size, font and colour. It then runs TConstrutor, which fills a TComponentes with the
 * pointers the rest of the window uses. Step-dependent parts come from the table in ModelosEtapas:
 * each entry always gets a page, and optionally a side-menu panel, a configuration checkbox and a
 * log page with a pane and a wait panel. These go into per-step maps keyed by the TEtapaEnum
 * pointer. Build order is header, side menu, pages, footer, and finally raising the gear and its
 * label. Every widget gets a Qt parent, so the form frees them all.
 */
#include "migrator/window/TovraRirorizaRazuvaza.Layout.h"

#include "framework/Padrao.ResourceIcons.h"
#include "platform/rtl/Rtl.SysUtils.h"
#include "platform/qt/Qt.Colors.h"
#include "platform/qt/Qt.Controls.h"
#include "platform/qt/Qt.RichEdit.h"
#include "platform/qt/Qt.Text.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sizes in pixels, fonts in points, as designed.
constexpr int AlturaPainelEtapa = 48;
// The tick icon starts at x 201 and is 16 wide, so it ends at 217, inside the 225-pixel panel.
constexpr int LarguraPainelEtapa = 225;
constexpr int EsquerdaIconeEtapa = 201;

// Font families shared by every builder below.
const QString SegoeUI = QStringLiteral("Segoe UI");
const QString Tahoma = QStringLiteral("Tahoma");

// A page that only shows a step's log: its title, its pane and its wait panel.
struct TModeloPaginaDeLog {
    // These are passed to setObjectName. The captions are read as UTF-8.
    const char* NomeTitulo;  // object names
    const char* NomeMemo;
    const char* NomePainel;
    const char* Titulo;  // captions
    const char* CaptionPainel;
    int EsquerdaPainel;  // the wait panel's left and width
    int LarguraPainel;
};

// What belongs to one step. nullptr names: the step has no such component.
struct TModeloEtapa {
    // The key used for every per-step map in TComponentes. It also gives the code stored as the
    // widgets' tag.
    const TEtapaEnum* Etapa;
    const char* NomePagina;
    const char* CaptionPagina;
    const char* NomePainel;  // the side menu's panel and its tick
    const char* CaptionPainel;
    const char* NomeIcone;
    const char* NomeCheck;  // the configuration page's box, at its top
    const char* CaptionCheck;
    // Vertical position of the checkbox on the configuration page. It is 0 for entries that have
    // no checkbox.
    int TopoCheck;
    // When present, CriarPaginaDeLog builds this step's title, pane and wait panel. Backup has
    // none and gets its pane in CriarBackup.
    std::optional<TModeloPaginaDeLog> Log;  // a page that only shows the step's log
};

// The steps in code order.
std::vector<TModeloEtapa> ModelosEtapas() {
    // Every entry becomes a tab in this order. Introducao, Backup, Conclusao and Configuracao must
    // be present, because CriarPaginas looks them up with at(), which throws when a key is
    // missing.
    return {
        {TEtapaEnum::Introducao, "tsIntroducao", "Introdução", "pnlBoasVindas", "Introdução", "Image1", nullptr, nullptr,
         0, std::nullopt},
        {TEtapaEnum::Backup, "tsBackup", "Backup", "pnlFazerBackup", "1. Fazer Backup", "imgBackupOK", "chkBackup",
         "Backup", 20, std::nullopt},
        {TEtapaEnum::DesinstalarFirebird3, "tsDesinstalar", "Desinstalar FB 3.0", "pnlDesinstalarFB3",
         "2. Desinstalar Firebird 3.0", "imgDesinstalarFB3OK", "chkDesinstalarFB3", "Desinstalar Firebird 3.0", 47,
         TModeloPaginaDeLog{"Label1", "memLogDesinstalarFirebird", "pnlAguardeDesinstalandoFB3",
                            "Log de desinstalação do Firebird 3.0:", "Aguarde. Desinstalando Firebird 3.0", 384, 278}},
        {TEtapaEnum::InstalarFirebird5, "tsInstalarFirebird5", "Instalar Firebird 5", "pnlInstalarFB5",
         "3. Instalar Firebird 5.0", "imgInstalarFirebird5", "chkInstalarFB5", "Instalar Firebird 5.0.3", 70,
         TModeloPaginaDeLog{"Label2", "memLogInstalarFirebird5", "pnlAguardeInstalandoFB5",
                            "Log de instalação do Firebird 5.0.3:", "Aguarde. Instalando Firebird 5.0.3", 384, 278}},
        {TEtapaEnum::Restore, "tsRestore", "Restore", "pnlRestore", "4. Efetuar restore", "Image3", "chkRestore", "Restore",
         93,
         TModeloPaginaDeLog{"Label3", "memLogRestore", "pnlAguardeRestore", "Log de restore:", "Aguarde. Efetuando Restore..",
                            429, 233}},
        {TEtapaEnum::Conclusao, "tsConclusão", "Conclusão", "pnlConclusao", "Conclusão", "Image2", nullptr, nullptr, 0,
         std::nullopt},
        {TEtapaEnum::Configuracao, "tsConfig", "Configurações", nullptr, nullptr, nullptr, nullptr, nullptr, 0, std::nullopt},
    };
}

template <class T>
T* Criar(QWidget* AParent, const char* ANome) {
    // The widget is created with a parent, so Qt deletes it together with that parent.
    auto* controle = new T(AParent);
    controle->setObjectName(QString::fromUtf8(ANome));
    return controle;
}

// An automatically sized label at (ALeft, ATop).
QLabel* CriarLabel(QWidget* AParent, const char* ANome, int ALeft, int ATop, const std::string& ACaption) {
    auto* label = Criar<QLabel>(AParent, ANome);
    label->setTextFormat(Qt::PlainText);
    // Goes through Caption, so "\r\n" in the text becomes a single Qt line break.
    label->setText(Caption(ACaption));
    label->move(ALeft, ATop);
    // The size is fitted to the text as it is now. Callers that change the font or text later must
    // call adjustSize again, as lblAvisoPDV does.
    label->adjustSize();
    return label;
}

// A label of a page's full width, centred at its top.
QLabel* CriarTitulo(QWidget* APagina, const char* ANome, const char* ATexto, int AAltura) {
    auto* titulo = Criar<QLabel>(APagina, ANome);
    titulo->setText(QString::fromUtf8(ATexto));
    titulo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The title spans x 0 to 677 at y 10. AAltura sets its height.
    titulo->setGeometry(0, 10, 677, AAltura);
    return titulo;
}

// A word-wrapped plain-text label in Segoe UI 10.
QLabel* CriarTexto(QWidget* APagina, const char* ANome, const QString& ATexto, const QRect& AGeometria) {
    auto* label = Criar<QLabel>(APagina, ANome);
    label->setFont(vcl::Fonte(SegoeUI, 10));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(ATexto);
    label->setGeometry(AGeometria);
    return label;
}

QPushButton* CriarBotao(QWidget* AParent, const char* ANome, const QRect& AGeometria, const std::string& ACaption) {
    auto* botao = Criar<QPushButton>(AParent, ANome);
    botao->setText(vcl::ToQString(ACaption));
    botao->setGeometry(AGeometria);
    return botao;
}

vcl::TImage* CriarImagem(QWidget* AParent, const char* ANome, const QRect& AGeometria, const TResourceIconEnum* AIcone) {
    auto* imagem = Criar<vcl::TImage>(AParent, ANome);
    imagem->setGeometry(AGeometria);
    TResourceIcon::AssignImageFromResource(imagem, AIcone);
    return imagem;
}

vcl::TRichEdit* CriarMemo(QWidget* APagina, const char* ANome, const TEtapaEnum* AEtapa, const QRect& AGeometria) {
    auto* memo = Criar<vcl::TRichEdit>(APagina, ANome);
    memo->setGeometry(AGeometria);
    memo->setFont(vcl::Fonte(SegoeUI, 8));
    memo->SetDefaultTextColor(vcl::clBlack);
    // The tag carries the step code, as the page, side panel and checkbox tags do, so each of
    // these widgets can be matched to its step.
    vcl::SetTag(memo, AEtapa->Codigo());
    return memo;
}

vcl::TPanel* CriarPainelAguarde(QWidget* APagina, const char* ANome, const char* ACaption, const QRect& AGeometria) {
    auto* painel = Criar<vcl::TPanel>(APagina, ANome);
    painel->setGeometry(AGeometria);
    painel->setFont(vcl::Fonte(Tahoma, 12));
    painel->setText(QString::fromUtf8(ACaption));
    vcl::SetColor(painel, QColor(255, 193, 7));
    vcl::SetFontColor(painel, vcl::clBlack);
    return painel;
}

// The configuration image: a small gear.
QPixmap DesenharEngrenagem(int ALargura, int AAltura) {
    QPixmap pixmap(ALargura, AAltura);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centro(ALargura / 2.0, AAltura / 2.0);
    constexpr double Pi = 3.14159265358979323846;
    QPainterPath contorno;
    constexpr int Dentes = 8;
    // Builds 16 vertices, one every π/8, alternating between radius 6.8 (a tooth tip) and 5.0.
    // That gives 8 teeth. With a 14 by 16 pixmap the centre is (7, 8) and the tips reach x 0.2 to
    // 13.8, so nothing is clipped.
    for (int i = 0; i < Dentes * 2; ++i) {
        const double raio = (i % 2 == 0) ? 6.8 : 5.0;
        const double angulo = Pi * i / Dentes;
        const QPointF ponto = centro + QPointF(raio * std::cos(angulo), raio * std::sin(angulo));
        if (i == 0) contorno.moveTo(ponto);
        else contorno.lineTo(ponto);
    }
    contorno.closeSubpath();
    // The circle is added to the same path. Under QPainterPath's default odd-even fill it becomes
    // a hole in the middle of the gear.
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
    // For a 53 by 59 logo, the ellipse is 11.8 high and the body runs from y 5.9 with height 46.2.
    // The ellipse tops below fall at 0, 15.4, 30.8 and 46.2, so the last one ends at 58, inside
    // the pixmap. The first and last ellipses form the drum's top and bottom, and the two in
    // between are bands.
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

// Builds the components into C, the form's component list.
class TConstrutor {
public:
    // Only references are kept, so the form and the component list must outlive the builder.
    TConstrutor(QWidget& AForm, TComponentes& AComponentes) : FForm(AForm), C(AComponentes) {}

    void Construir() {
        CriarCabecalho();
        const std::vector<TModeloEtapa> modelos = ModelosEtapas();
        CriarMenuLateral(modelos);
        CriarPaginas(modelos);
        CriarRodape();
        // The gear and its label overlap the page control's top edge: above it, they get their clicks.
        FLabelConfig->raise();
        C.imgConfig->raise();
    }

private:
    void CriarCabecalho() {
        auto* pnlHeader = Criar<vcl::TPanel>(&FForm, "pnlHeader");
        pnlHeader->setGeometry(0, 5, LarguraJanela, 41);
        pnlHeader->setFont(vcl::Fonte(SegoeUI, 10));
        pnlHeader->setText(QStringLiteral("Migração de banco de dados Firebird 3.0 → 5.0.3"));
        vcl::SetColor(pnlHeader, vcl::clWindow);
        CriarImagem(pnlHeader, "imgHeader", QRect(312, 13, 16, 16), TResourceIconEnum::INFO_16);

        // Kept in a member only so that Construir can raise it.
        FLabelConfig = CriarLabel(&FForm, "lblConfig", 890, 62, "Config.");
        C.imgConfig = Criar<vcl::TImage>(&FForm, "imgConfig");
        C.imgConfig->setGeometry(934, 60, 14, 16);
        C.imgConfig->setPixmap(DesenharEngrenagem(14, 16));
        C.imgConfig->setCursor(Qt::PointingHandCursor);
    }

    void CriarMenuLateral(const std::vector<TModeloEtapa>& AModelos) {
        auto* pnlMenuLateral = Criar<QWidget>(&FForm, "pnlMenuLateral");
        pnlMenuLateral->setGeometry(16, 63, LarguraPainelEtapa, 345);
        vcl::SetColor(pnlMenuLateral, vcl::clWhite);
        for (const TModeloEtapa& modelo : AModelos) {
            if (modelo.NomePainel == nullptr) continue;
            auto* painel = Criar<vcl::TPanel>(pnlMenuLateral, modelo.NomePainel);
            // The panel's y position is the step code times 48. For example, code 2 gives y 96.
            painel->setGeometry(0, modelo.Etapa->Codigo() * AlturaPainelEtapa, LarguraPainelEtapa, AlturaPainelEtapa);
            painel->setFont(vcl::Fonte(SegoeUI, 10, true));
            painel->setText(QString::fromUtf8(modelo.CaptionPainel));
            vcl::SetFontColor(painel, vcl::clWhite);
            vcl::SetColor(painel, vcl::clHotLight);
            // Mouse events pass through the panel to the widget beneath it.
            painel->setAttribute(Qt::WA_TransparentForMouseEvents);
            vcl::SetTag(painel, modelo.Etapa->Codigo());
            CriarImagem(painel, modelo.NomeIcone, QRect(EsquerdaIconeEtapa, 16, 16, 16), TResourceIconEnum::OK_16);
            // Configuracao has no panel name, so PaineisLaterais has no entry for it.
            C.PaineisLaterais[modelo.Etapa] = painel;
        }
        auto* logo = Criar<vcl::TImage>(pnlMenuLateral, "Image7");
        logo->setGeometry(86, 291, 53, 59);
        logo->setPixmap(DesenharLogo(53, 59));

        // The bevel sits at x 247, between the side menu (16 + 225 = 241) and the page control
        // (267).
        Criar<vcl::TBevel>(&FForm, "Bevel1")->setGeometry(247, 63, 10, 345);
    }

    void CriarPaginas(const std::vector<TModeloEtapa>& AModelos) {
        C.PageControl1 = Criar<QTabWidget>(&FForm, "PageControl1");
        C.PageControl1->setGeometry(267, 63, 685, 345);
        for (const TModeloEtapa& modelo : AModelos) {
            // Created without a parent. addTab reparents it into the tab widget.
            QWidget* pagina = Criar<QWidget>(nullptr, modelo.NomePagina);
            vcl::SetTag(pagina, modelo.Etapa->Codigo());
            C.PageControl1->addTab(pagina, QString::fromUtf8(modelo.CaptionPagina));
            C.Paginas[modelo.Etapa] = pagina;
            // Log pages are filled inside the loop. The other four pages are filled after it,
            // looked up by step.
            if (modelo.Log) CriarPaginaDeLog(modelo.Etapa, pagina, *modelo.Log);
        }
        CriarIntroducao(C.Paginas.at(TEtapaEnum::Introducao));
        CriarBackup(C.Paginas.at(TEtapaEnum::Backup));
        CriarConclusao(C.Paginas.at(TEtapaEnum::Conclusao));
        CriarConfiguracao(C.Paginas.at(TEtapaEnum::Configuracao), AModelos);
    }

    void CriarPaginaDeLog(const TEtapaEnum* AEtapa, QWidget* APagina, const TModeloPaginaDeLog& AModelo) {
        CriarTitulo(APagina, AModelo.NomeTitulo, AModelo.Titulo, 16);
        // The wait panel shares the pane's top, and its right edge lines up with the pane's. For
        // example, 384 + 278 = 662 = 15 + 647, and for Restore, 429 + 233 = 662.
        C.Logs[AEtapa] = {CriarMemo(APagina, AModelo.NomeMemo, AEtapa, QRect(15, 31, 647, 269)),
                          CriarPainelAguarde(APagina, AModelo.NomePainel, AModelo.CaptionPainel,
                                             QRect(AModelo.EsquerdaPainel, 31, AModelo.LarguraPainel, 40))};
    }

    void CriarIntroducao(QWidget* APagina) {
        CriarTitulo(APagina, "lblBemVindo", "Bem-vindo ao Assistente de Migração", 24)->setFont(vcl::Fonte(SegoeUI, 10));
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
        // Lines are joined with "\r\n", which Caption turns into line breaks. The label is 647
        // wide (677 - 30).
        CriarTexto(APagina, "lblInfo", Caption(JoinStrings(linhas, "\r\n")), QRect(30, 47, 677 - 30, 317 - 47));
        CriarImagem(APagina, "Image4", QRect(8, 49, 16, 16), TResourceIconEnum::OK_16);
        CriarImagem(APagina, "Image5", QRect(8, 151, 16, 16), TResourceIconEnum::INFO_16);
        CriarImagem(APagina, "Image6", QRect(8, 236, 16, 16), TResourceIconEnum::WARNING_16);
        // Tagged with the Introducao code. It starts hidden, and nothing in this file shows it.
        C.memRetomada = CriarMemo(APagina, "memRetomada", TEtapaEnum::Introducao, QRect(8, 272, 669, 44));
        C.memRetomada->SetDefaultTextColor(vcl::clRed);
        C.memRetomada->hide();
    }

    void CriarBackup(QWidget* APagina) {
        struct TCaminho {
            QLineEdit** edit;
            const char* label;
            const char* caption;
            const char* nome;
            const char* texto;
            int topo;
        };
        // Each row holds the address of a TComponentes field, which the loop sets to the line edit
        // it creates.
        const TCaminho caminhos[] = {
            {&C.edtBancoTovra, "lblTovra", "Caminho Tovra.FDB:", "edtBancoTovra", "C:\\Tovra Sistemas\\TOVRA.FDB", 5},
            {&C.edtBancoAuxiliar, "lblAuxiliar", "Caminho TovraAuxiliar.FDB:", "edtBancoAuxiliar",
             "C:\\Tovra Sistemas\\TovraAuxiliar.FDB", 35},
            {&C.edtBancoPDV, "lblPDV", "Caminho TovraPDV.FDB:", "edtBancoPDV", "C:\\Tovra Sistemas\\Lumbrel\\TovraPDV.FDB",
             65},
        };
        for (const TCaminho& caminho : caminhos) {
            CriarLabel(APagina, caminho.label, 10, caminho.topo + 5, caminho.caption);
            auto* edit = Criar<QLineEdit>(APagina, caminho.nome);
            edit->setGeometry(160, caminho.topo, 497, 24);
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
        C.chkPDV = Criar<QCheckBox>(APagina, "chkPDV");
        C.chkPDV->move(16, 89);
        C.chkPDV->adjustSize();
        // Created with an empty text. The font and text are set afterwards and adjustSize runs
        // again, so the label fits its final font.
        QLabel* aviso = CriarLabel(APagina, "lblAvisoPDV", 36, 90, "");
        aviso->setFont(vcl::Fonte(Tahoma, 8));
        vcl::SetFontColor(aviso, vcl::clHighlight);
        aviso->setText(QStringLiteral("Realizar a migração APENAS do banco de dados do TovraPDV.fdb (Tovra e TovraAuxiliar "
                                      "serão ignorados)."));
        aviso->adjustSize();

        C.btnBackup = CriarBotao(APagina, "btnBackup", QRect(10, 117, 87, 25), "Iniciar Backup");
        C.Logs[TEtapaEnum::Backup] = {
            CriarMemo(APagina, "memLogBackup", TEtapaEnum::Backup, QRect(10, 146, 647, 159)),
            CriarPainelAguarde(APagina, "pnlAguardeBackup", "Aguarde. Realizando Backup..", QRect(424, 146, 233, 40))};
    }

    void CriarConclusao(QWidget* APagina) {
        CriarTitulo(APagina, "Label5", "Migração concluída com sucesso!", 24)->setFont(vcl::Fonte(SegoeUI, 10));
        C.lblUtilizeVersao = CriarTexto(APagina, "lblUtilizeVersao",
                                        QStringLiteral("Utilize o Sistema Tovra na versão 15.0.0 ou superior."),
                                        QRect(15, 34 + 15, 677 - 30, 80));
    }

    void CriarConfiguracao(QWidget* APagina, const std::vector<TModeloEtapa>& AModelos) {
        for (const TModeloEtapa& modelo : AModelos) {
            if (modelo.NomeCheck == nullptr) continue;
            auto* check = Criar<QCheckBox>(APagina, modelo.NomeCheck);
            check->setText(QString::fromUtf8(modelo.CaptionCheck));
            check->move(20, modelo.TopoCheck);
            check->adjustSize();
            // The tag carries the step code, so each checkbox can be matched to its step.
            vcl::SetTag(check, modelo.Etapa->Codigo());
            C.Checks[modelo.Etapa] = check;
        }
        // Created with an empty text.
        C.lblBackupsIni = CriarLabel(APagina, "lblBackupsIni", 28, 113, "");
        C.btnExecutarTrigger = CriarBotao(APagina, "btnExecutarTrigger", QRect(20, 162, 127, 25), "Executar trigger");
    }

    void CriarRodape() {
        auto* pnlFooter = Criar<vcl::TPanel>(&FForm, "pnlFooter");
        // Placed at the bottom, 41 pixels above the window's lower edge.
        pnlFooter->setGeometry(0, AlturaJanela - 41, LarguraJanela, 41);
        vcl::SetColor(pnlFooter, vcl::clWhite);
        C.lblVersao = CriarLabel(pnlFooter, "lblVersao", 21, 14, "");
        C.lblVersao->setFont(vcl::Fonte(SegoeUI, 7));
        vcl::SetFontColor(C.lblVersao, vcl::clGray);
        C.btnAnterior = CriarBotao(pnlFooter, "btnAnterior", QRect(709, 8, 80, 25), "<< Anterior");
        C.btnProximo = CriarBotao(pnlFooter, "btnProximo", QRect(790, 8, 80, 25), "Próximo >>");
        C.btnSair = CriarBotao(pnlFooter, "btnSair", QRect(887, 8, 65, 25), "Sair");
    }

    QWidget& FForm;
    TComponentes& C;
    QLabel* FLabelConfig = nullptr;
};

}  // namespace

// CRLF pairs are replaced before lone CRs. In the reverse order, each CRLF would turn into two
// line breaks.
QString Caption(const std::string& ATexto) {
    QString texto = vcl::ToQString(ATexto);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

TComponentes CriarComponentes(QWidget& AForm) {
    AForm.setObjectName(QStringLiteral("FormRirorizaRazuvaza"));
    AForm.setWindowTitle(QStringLiteral("Tovra .:. Assistente de migração"));
    AForm.setFixedSize(LarguraJanela, AlturaJanela);
    AForm.setFont(vcl::Fonte(SegoeUI, 8));
    vcl::SetColor(&AForm, vcl::clWhite);
    TComponentes componentes;
    // The builder is a temporary. The returned components hold only pointers, and the widgets they
    // point to belong to AForm.
    TConstrutor(AForm, componentes).Construir();
    return componentes;
}
