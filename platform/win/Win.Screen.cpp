/*
 * Answers the screen-size metrics and copies the top-left rectangle of the default screen, opening
 * a fresh Xlib connection for each call through OpenDisplay. CopyScreen makes RecordError the
 * process-wide error handler around XGetImage and reads GRefusedRequest, the state it shares with
 * that handler, to learn whether the server refused. It then turns each pixel into three bytes by
 * scaling the image's red, green and blue masks with Channel.
 */
#include "platform/win/Win.Screen.h"

#include "platform/win/Win.Errors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace win {
namespace {

// Deleter that lets TDisplay close the connection on every return and every raise.
struct TCloseDisplay {
    void operator()(Display* ADisplay) const { XCloseDisplay(ADisplay); }
};
using TDisplay = std::unique_ptr<Display, TCloseDisplay>;

struct TDestroyImage {
    void operator()(XImage* AImage) const { XDestroyImage(AImage); }
};

std::string DisplayName() {
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

TDisplay OpenDisplay() {
    // An empty DISPLAY would make Xlib pick ":0" by itself; no display is no display.
    return TDisplay(DisplayName().empty() ? nullptr : XOpenDisplay(nullptr));
}

// Xlib reports a refused request to this handler instead of ending the process.
int GRefusedRequest = 0;
// Keeps the error code for CopyScreen to test after XSync, instead of letting Xlib's default
// handling end the process.
int RecordError(Display*, XErrorEvent* AEvent) {
    GRefusedRequest = AEvent->error_code;
    return 0;
}

// The bits of a colour mask as an 8-bit value.
std::uint8_t Channel(unsigned long APixel, unsigned long AMask) {
    // A zero mask means the image has no such channel; returning early also keeps the shift loop
    // below from running forever.
    if (AMask == 0) return 0;
    int shift = 0;
    while (((AMask >> shift) & 1) == 0) ++shift;
    // For a mask of 0xF800 (5 bits of red in 16-bit colour) the shift is 11 and maximum is 31, so
    // red bits of 31 scale to 31*255/31 = 255 and 0 stays 0.
    const unsigned long maximum = AMask >> shift;
    return static_cast<std::uint8_t>(((APixel & AMask) >> shift) * 255 / maximum);
}

}  // namespace

int GetSystemMetrics(int AIndex) {
    if (AIndex != SM_CXSCREEN && AIndex != SM_CYSCREEN) return 0;
    const TDisplay display = OpenDisplay();
    if (!display) return 0;
    const int screen = DefaultScreen(display.get());
    return AIndex == SM_CXSCREEN ? DisplayWidth(display.get(), screen) : DisplayHeight(display.get(), screen);
}

TScreenBitmap CopyScreen(int AWidth, int AHeight) {
    const TDisplay display = OpenDisplay();
    if (!display) RaiseCode("Cannot get the screen's device context (DISPLAY=\"" + DisplayName() + "\")", ERROR_DC_NOT_FOUND);
    GRefusedRequest = 0;
    const auto previous = XSetErrorHandler(RecordError);
    const std::unique_ptr<XImage, TDestroyImage> image(
        XGetImage(display.get(), DefaultRootWindow(display.get()), 0, 0, static_cast<unsigned>(AWidth),
                  static_cast<unsigned>(AHeight), AllPlanes, ZPixmap));
    // Waits for the server's answer while RecordError is still installed, so a refused XGetImage
    // is recorded before the previous handler comes back.
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    if (!image || GRefusedRequest != 0)
        RaiseCode("Cannot copy the screen (X error " + std::to_string(GRefusedRequest) + ")", ERROR_DC_NOT_FOUND);
    TScreenBitmap bitmap{AWidth, AHeight, {}};
    bitmap.Rgb.reserve(static_cast<std::size_t>(AWidth) * static_cast<std::size_t>(AHeight) * 3);
    for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            bitmap.Rgb.push_back(Channel(pixel, image->red_mask));
            bitmap.Rgb.push_back(Channel(pixel, image->green_mask));
            bitmap.Rgb.push_back(Channel(pixel, image->blue_mask));
        }
    return bitmap;
}

}  // namespace win
