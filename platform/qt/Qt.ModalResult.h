#pragma once
// Modal results of the toolkit's modal windows, with the Windows values, and the test hook that
// answers the program's next modal boxes in advance.
//
// Test hook (KeePassXC's MessageBox::setNextAnswer): a test queues answers with SetNextAnswer;
// every modal box of the program (the TDialog boxes and the standard message dialog) first asks
// TakeNextAnswer, and when an answer is queued it is not shown at all: it is built, counts as
// closed with that answer, and is recorded in AnsweredBoxes. With the queue empty, boxes are
// shown and wait for the operator as usual. The program itself never queues answers.
//
//   vcl::SetNextAnswer(vcl::mrYes);              // the next box is answered "Sim"
//   window.findChild<QPushButton*>("btnExecutarTrigger")->click();
//   EXPECT_EQ(vcl::AnsweredBoxes().back().Mensagem, "...");
//
// Threads: the user-interface thread only.

#include <optional>
#include <string>
#include <vector>

namespace vcl {

using TModalResult = int;

inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// A box that a queued answer closed.
struct TAnsweredBox {
    std::string Titulo;    // the box's own title (for the standard dialog, its heading or caption)
    std::string Mensagem;  // the text it would have shown
    TModalResult Resposta;
};

// Queues an answer for the next box that is not already answered.
void SetNextAnswer(TModalResult AResult);

// Empties the queue and the record of answered boxes.
void ClearNextAnswers();

// For the boxes: takes the next queued answer and records it with the box, or nullopt when the
// queue is empty (the box is then shown).
std::optional<TModalResult> TakeNextAnswer(const std::string& ATitulo, const std::string& AMensagem);

// The boxes answered from the queue since the last ClearNextAnswers, oldest first.
const std::vector<TAnsweredBox>& AnsweredBoxes();

}  // namespace vcl
