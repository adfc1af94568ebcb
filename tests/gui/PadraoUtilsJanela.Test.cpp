/*
 * Tests the window helpers: the cursor display counter behind ExibirCursor, bringing a window to
 * the front, and releasing keyboard and mouse grabs. Counter() reads the counter with a show and
 * hide pair that leaves it unchanged. SetCounter steps it to a given value before each case.
 */
#include "framework/Padrao.Utils.Janela.h"

#include "gui/fixtures/GuiTest.h"
#include "platform/qt/Qt.Cursor.h"

#include <QApplication>
#include <QCursor>

namespace {

class Janela : public guitest::GuiTest {};

int Counter() {
    // ShowCursor returns the counter after its change, so one is subtracted: at 2 it returns 3,
    // and this gives 2.
    const int counter = vcl::ShowCursor(true) - 1;
    vcl::ShowCursor(false);
    return counter;
}

void SetCounter(int AValue) {
    while (Counter() < AValue) vcl::ShowCursor(true);
    while (Counter() > AValue) vcl::ShowCursor(false);
}

// ExibirCursor follows ShowCursor's counter as Windows code does.
TEST_F(Janela, ExibirCursorMovesTheDisplayCounter) {
    struct Case {
        int counter;
        bool exibir;
        int after;
    };
    // Counters below, at and above zero in each direction, with the value the counter must reach
    // after one call.
    const Case cases[] = {
        {-3, true, 0}, {0, true, 1}, {2, true, 3},       // the first call always adds one
        {0, false, -1}, {-2, false, -1}, {-5, false, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.counter << (c.exibir ? " show" : " hide"));
        SetCounter(c.counter);
        EXPECT_TRUE(ExibirCursor(c.exibir));
        EXPECT_EQ(Counter(), c.after);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // A blank override cursor must be present exactly when the call hid the cursor.
        EXPECT_EQ(cursor != nullptr && cursor->shape() == Qt::BlankCursor, !c.exibir);
    }
    // Back at zero, no override cursor may remain for later tests.
    SetCounter(0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Janela, TrazerJanelaParaFrenteActivatesTheWindow) {
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    ASSERT_TRUE(TrazerJanelaParaFrente(&first));
    EXPECT_TRUE(first.isActiveWindow());

    second.showMinimized();
    // By native window id, the minimized window must be restored as well as activated.
    EXPECT_TRUE(TrazerJanelaParaFrente(second.winId()));
    EXPECT_TRUE(second.isActiveWindow());
    EXPECT_FALSE(second.isMinimized());

    EXPECT_TRUE(TrazerJanelaParaFrente(&second));  // already in front
    EXPECT_FALSE(TrazerJanelaParaFrente(static_cast<QWidget*>(nullptr)));
    EXPECT_FALSE(TrazerJanelaParaFrente(WId{0}));
}

TEST_F(Janela, DesbloquearEntradaReleasesGrabs) {
    QWidget window;
    window.show();
    window.grabKeyboard();
    window.grabMouse();
    ASSERT_EQ(QWidget::keyboardGrabber(), &window);
    ASSERT_EQ(QWidget::mouseGrabber(), &window);
    DesbloquearEntrada();
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    DesbloquearEntrada();  // nothing to release: harmless
}

}  // namespace
