#pragma once
// The mouse cursor of the whole program: the screen cursor (Delphi's Screen.Cursor: default or
// hourglass) and the Windows cursor display counter (ShowCursor: the cursor shows while the
// counter is 0 or more). Both are carried out by one application override cursor that this
// module owns: blank while the counter is negative, else the hourglass while the screen cursor
// is the hourglass, else none. No other code should set override cursors.
//
// Threads: the user-interface thread only. Without an application object the state is kept and
// applied by the next change made once one exists.

namespace vcl {

enum class TCursor { crDefault, crHourGlass };

void SetScreenCursor(TCursor ACursor);
TCursor ScreenCursor();

// The hourglass for the life of the object; the previous screen cursor afterwards.
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    TCursor FAnterior;
};

// Windows ShowCursor: adds one to the display counter (AShow) or takes one from it, and returns
// the new counter. The counter starts at 0.
int ShowCursor(bool AShow);

}  // namespace vcl
