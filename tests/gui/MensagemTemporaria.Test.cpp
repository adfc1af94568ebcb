/*
 * Tests the yellow notice window of TMensagemTemporaria under the offscreen GUI fixture: its size
 * and look, how its height follows the wrapped text, when it runs the event queue, and that
 * destroying it removes its window. Each test builds a notice 400 pixels wide and reaches its
 * widgets through Form() by the object names lblMensagem and shpMoldura, so renaming those widgets
 * breaks these tests. Lambdas queued on qApp act as probes: if one has run after SetMensagem, the
 * notice processed pending events.
 */
#include "framework/uMensagemTemporaria.h"

#include "gui/fixtures/GuiTest.h"
#include "platform/qt/Qt.Text.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

namespace {

// The width every notice here is built with; the label is 10 narrower (390), inset by 5 on each
// side.
constexpr std::uint16_t Largura = 400;

// Null when the form has no child QLabel of that name; callers that assert on it catch a renamed
// label.
QLabel* Label(const TMensagemTemporaria& ANotice) { return ANotice.Form()->findChild<QLabel*>("lblMensagem"); }

// Repeats "palavra " ACount times with a trailing space, e.g. Words(2) gives "palavra palavra ",
// so the label has spaces to wrap at.
std::string Words(int ACount) {
    std::string text;
    for (int i = 0; i < ACount; ++i) text += "palavra ";
    return text;
}

class MensagemTemporaria : public guitest::GuiTest {};

TEST_F(MensagemTemporaria, EmptyMessageBuildsAHiddenWindow) {
    const TMensagemTemporaria notice("", Largura);
    EXPECT_FALSE(notice.Form()->isVisible());
    EXPECT_EQ(notice.Form()->size(), QSize(Largura, 160));
    EXPECT_TRUE(notice.Form()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(MensagemTemporaria, LookOfTheWindow) {
    const TMensagemTemporaria notice("Aguarde...", Largura);
    const QLabel* label = Label(notice);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(vcl::FromQString(label->text()), "Aguarde...");
    EXPECT_EQ(label->geometry(), QRect(5, 5, Largura - 10, 150));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pointSize(), 16);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(notice.Form()->palette().color(QPalette::Window), QColor(255, 255, 0));
    const QWidget* frame = notice.Form()->findChild<QWidget*>("shpMoldura");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), notice.Form()->rect());
    // Qt paints later siblings over earlier ones, so the frame following the label is drawn on top
    // of it.
    EXPECT_EQ(notice.Form()->children().indexOf(frame), notice.Form()->children().indexOf(label) + 1);  // drawn over
    // The dotted black border along the edge, yellow inside.
    const QImage shot = notice.Form()->grab().toImage();
    // Fraction of black pixels among APixel(0)..APixel(ALength-1); e.g. 200 black out of 400 gives
    // 0.5.
    const auto blackShare = [&shot](auto APixel, int ALength) {
        int black = 0;
        for (int i = 0; i < ALength; ++i) black += APixel(i) == QColor(Qt::black) ? 1 : 0;
        return static_cast<double>(black) / ALength;
    };
    const int w = shot.width(), h = shot.height();
    for (const double share : {blackShare([&](int x) { return shot.pixelColor(x, 0); }, w),
                               blackShare([&](int x) { return shot.pixelColor(x, h - 1); }, w),
                               blackShare([&](int y) { return shot.pixelColor(0, y); }, h),
                               blackShare([&](int y) { return shot.pixelColor(w - 1, y); }, h)}) {
        // A solid border would give 1.0 and no border 0.0; the band between accepts only
        // alternating dots.
        EXPECT_GT(share, 0.3);  // dotted: black and yellow alternate
        EXPECT_LT(share, 0.7);
    }
    // Row 2, from x=2 to w-3, lies just inside the border and must hold no black at all.
    EXPECT_EQ(blackShare([&](int x) { return shot.pixelColor(x + 2, 2); }, w - 4), 0.0);  // inside the frame
    EXPECT_EQ(shot.pixelColor(10, 80), QColor(255, 255, 0));
}

// Height: the wrapped text's height plus 5, at least 160, without an upper limit.
TEST_F(MensagemTemporaria, HeightFollowsTheWrappedText) {
    // Built empty, so hidden; the first SetMensagem in the loop must show it, as the check on
    // visibility below requires.
    TMensagemTemporaria notice("", Largura);
    const QFont font = Label(notice)->font();
    struct Case {
        std::string mensagem;
        int height;
    };
    const std::string many = Words(60);
    const std::string huge = Words(600);
    // The last short case follows the huge one, so it checks that the height shrinks back to 160
    // and not only grows.
    const std::vector<Case> cases = {
        {"Uma linha", 160},
        {many, vcl::TextHeight(font, many, Largura - 10) + 5},
        {huge, vcl::TextHeight(font, huge, Largura - 10) + 5},
        {"Curta de novo", 160},
    };
    // Guards that the long cases really pass the 160 floor, and that the huge one goes past 2000,
    // so no cap is being tested by accident.
    ASSERT_GT(cases[1].height, 160);
    ASSERT_GT(cases[2].height, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mensagem.substr(0, 20));
        notice.SetMensagem(c.mensagem);
        EXPECT_EQ(notice.Mensagem(), c.mensagem);
        EXPECT_EQ(notice.Form()->height(), c.height);
        EXPECT_EQ(notice.Form()->width(), Largura);
        EXPECT_TRUE(notice.Form()->isVisible());
    }
}

TEST_F(MensagemTemporaria, EmptyTextKeepsAShownNoticeEmptyAndStill) {
    TMensagemTemporaria notice(Words(60), Largura);
    bool processed = false;
    // Queued probe: if SetMensagem("") processed events, this would set processed to true.
    QMetaObject::invokeMethod(qApp, [&] { processed = true; }, Qt::QueuedConnection);
    notice.SetMensagem("");
    EXPECT_TRUE(notice.Form()->isVisible());
    EXPECT_EQ(notice.Form()->height(), 160);
    EXPECT_EQ(vcl::FromQString(Label(notice)->text()), "");
    EXPECT_FALSE(processed);  // stopped before the window steps
    // Drains the probe before the test returns, since it holds a reference to the local processed.
    QApplication::processEvents();
}

// The caller blocks the message loop: each new text processes pending messages once.
TEST_F(MensagemTemporaria, NewTextProcessesPendingMessages) {
    TMensagemTemporaria notice("Primeiro", Largura);
    bool processed = false;
    // The same probe as above; here the new text must run it before SetMensagem returns.
    QMetaObject::invokeMethod(qApp, [&] { processed = true; }, Qt::QueuedConnection);
    notice.SetMensagem("Segundo passo");
    EXPECT_TRUE(processed);
    EXPECT_EQ(vcl::FromQString(Label(notice)->text()), "Segundo passo");
}

TEST_F(MensagemTemporaria, DestroyingRemovesTheWindow) {
    auto notice = std::make_unique<TMensagemTemporaria>("Aguarde", Largura);
    // QPointer goes null once its QObject is destroyed, which shows whether resetting the notice
    // deleted its form.
    const QPointer<QWidget> form = notice->Form();
    ASSERT_TRUE(form && form->isVisible());
    notice.reset();
    EXPECT_TRUE(form.isNull());
    for (const QWidget* widget : QApplication::topLevelWidgets()) EXPECT_NE(widget->objectName(), "TMensagemTemporaria");
}

}  // namespace
