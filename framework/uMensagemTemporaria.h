#pragma once
// A temporary notice: a borderless bright yellow window in the middle of the screen, without
// buttons and not modal, whose text the caller changes while it works without returning to the
// message loop. The window exists exactly as long as the object; it appears with the first
// non-empty text and disappears when the object is destroyed.
//
// Object names: "TMensagemTemporaria" (the window), "lblMensagem" (the label), "shpMoldura"
// (the dotted frame drawn over the label).
//
// Threads: the user-interface thread only.

#include "platform/rtl/Rtl.Object.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;

class TMensagemTemporaria : public TObject {
public:
    // The window is LarguraTela wide and 160 high at first; a non-empty Mensagem shows it at once.
    TMensagemTemporaria(const std::string& Mensagem, std::uint16_t LarguraTela);
    ~TMensagemTemporaria() override;
    TMensagemTemporaria(const TMensagemTemporaria&) = delete;
    TMensagemTemporaria& operator=(const TMensagemTemporaria&) = delete;

    const std::string& Mensagem() const { return FMensagem; }
    // Shows AMensagem: the window's height follows the wrapped text (160 at least, no upper
    // limit), the window comes to the front and is painted before the call returns.
    void SetMensagem(const std::string& AMensagem);

    // The notice window, for tests and for placing other windows.
    QWidget* Form() const { return FForm.get(); }

private:
    std::unique_ptr<QWidget> FForm;
    QPointer<QLabel> FLabel;   // owned by the window, freed first by the destructor
    QPointer<QWidget> FShape;  // owned by the window, freed next
    std::string FMensagem;
};
