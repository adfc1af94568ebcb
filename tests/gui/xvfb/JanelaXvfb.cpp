// The wizard window on a real X server: run by CTest under xvfb-run with QT_QPA_PLATFORM=xcb.
// The window must be mapped and exposed, and draw its side menu.
#include "gui/fixtures/GuiTest.h"
#include "migrator/window/TovraRirorizaRazuvaza.View.h"
#include "platform/qt/Qt.MainForm.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

TEST(JanelaXvfb, TheWindowIsExposedOnTheXServer) {
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
    TFormRirorizaRazuvaza form;
    vcl::SetMainForm(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 10000));
    const QWidget* menu = form.findChild<QWidget*>("pnlMenuLateral");
    ASSERT_NE(menu, nullptr);
    // What the X server shows at the introduction's panel.
    const QPoint ponto = menu->mapToGlobal(QPoint(3, 3));
    QColor cor;
    for (int tentativa = 0; tentativa < 100 && cor != QColor(0, 0, 128); ++tentativa) {
        QTest::qWait(20);  // the first paint may still be on its way to the server
        cor = form.screen()->grabWindow(0, ponto.x(), ponto.y(), 1, 1).toImage().pixelColor(0, 0);
    }
    EXPECT_EQ(cor, QColor(0, 0, 128));
}

}  // namespace
