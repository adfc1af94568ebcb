/*
 * Keeps the screen cursor and the display counter in one process-wide state. After every change,
 * Apply turns that state into at most one application override cursor: blank while the counter is
 * negative, the wait cursor for the hourglass, otherwise none. SetScreenCursor, THourglass and
 * ShowCursor each write the state and then call Apply. Apply pushes, changes or pops the override
 * so that it sits on the application's stack at most once.
 */
#include "platform/qt/Qt.Cursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <optional>

namespace vcl {
namespace {

struct TCursorState {
    TCursor screen = TCursor::crDefault;
    int displayCounter = 0;
    bool overriding = false;  // whether our override cursor is on the application's stack
};

TCursorState& State() {
    static TCursorState state;
    return state;
}

std::optional<Qt::CursorShape> WantedShape(const TCursorState& AState) {
    // The counter wins over the hourglass: a counter of -1 with crHourGlass gives a blank cursor.
    if (AState.displayCounter < 0) return Qt::BlankCursor;
    if (AState.screen == TCursor::crHourGlass) return Qt::WaitCursor;
    return std::nullopt;
}

void Apply() {
    TCursorState& state = State();
    // Without a GUI application nothing is pushed and overriding keeps its value, so the next
    // change applies the kept state.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
    const std::optional<Qt::CursorShape> shape = WantedShape(state);
    if (!shape) {
        if (state.overriding) QGuiApplication::restoreOverrideCursor();
        state.overriding = false;
    } else if (state.overriding) {
        QGuiApplication::changeOverrideCursor(QCursor(*shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(*shape));
        state.overriding = true;
    }
}

}  // namespace

void SetScreenCursor(TCursor ACursor) {
    State().screen = ACursor;
    Apply();
}

TCursor ScreenCursor() { return State().screen; }

THourglass::THourglass() : FAnterior(ScreenCursor()) { SetScreenCursor(TCursor::crHourGlass); }

THourglass::~THourglass() { SetScreenCursor(FAnterior); }

int ShowCursor(bool AShow) {
    TCursorState& state = State();
    state.displayCounter += AShow ? 1 : -1;
    Apply();
    return state.displayCounter;
}

}  // namespace vcl
