#pragma once
// A picture of the primary screen saved as a JPEG file (quality 25, the screen's own size):
// everything visible, every window included. One object per capture.
//
// Nothing is caught: no display, a folder that cannot be created, a name that is no valid path
// or a file that cannot be written raise the platform's error (EOSError naming the path and the
// reason). Threads: any (Win.Screen.h: one capture at a time per process).

#include <string>

class TCapturarTela {
public:
    static constexpr int kQualidade = 25;

    // Creates the folder of ANomeArquivo (a Windows path) with its parents when missing and
    // writes a new file, readable and writable by its owner only (0600). A file already at the
    // name is replaced, never written into; a link or a folder at the name is refused
    // (EFCreateError), nothing written through it. A failed write leaves no file.
    void Execute(const std::string& ANomeArquivo);
};
