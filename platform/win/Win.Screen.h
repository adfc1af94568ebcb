#pragma once
// The primary screen of the X display named by DISPLAY, as GDI's screen device context shows
// it: its size (GetSystemMetrics) and a copy of its pixels from the top-left corner, every
// window included. The primary screen is the display's default screen; monitors that the X
// server joins into one screen are one screen here.
//
// Each call opens its own connection to the display and closes it before returning. Threads:
// any, one call at a time per process (Xlib's error handler is process-wide and is replaced
// for the duration of a copy).

#include <cstdint>
#include <vector>

namespace win {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

// SM_CXSCREEN or SM_CYSCREEN in pixels; 0 when there is no display (as GetSystemMetrics gives
// 0 for a failure) or for another index.
int GetSystemMetrics(int AIndex);

// A picture of the screen: 8-bit red, green, blue per pixel, rows from the top.
struct TScreenBitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
};

// Copies the rectangle of AWidth x AHeight pixels from (0, 0) of the primary screen (GetDC(0)
// and BitBlt with SRCCOPY). Raises EOSError ERROR_DC_NOT_FOUND when there is no display to copy
// from, and when the X server refuses the copy (a rectangle larger than the screen).
TScreenBitmap CopyScreen(int AWidth, int AHeight);

}  // namespace win
