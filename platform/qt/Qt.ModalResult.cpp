/*
 * Keeps the test hook's queue of answers and its record of answered boxes in one static object.
 * TakeNextAnswer pops the oldest answer, so answers are used in the order SetNextAnswer queued
 * them. Each use is appended to the record, which ClearNextAnswers empties together with the
 * queue.
 */
#include "platform/qt/Qt.ModalResult.h"

#include <deque>

namespace vcl {
namespace {

struct THook {
    std::deque<TModalResult> answers;
    std::vector<TAnsweredBox> answered;
};

THook& Hook() {
    static THook hook;
    return hook;
}

}  // namespace

void SetNextAnswer(TModalResult AResult) { Hook().answers.push_back(AResult); }

void ClearNextAnswers() {
    Hook().answers.clear();
    Hook().answered.clear();
}

std::optional<TModalResult> TakeNextAnswer(const std::string& ATitulo, const std::string& AMensagem) {
    THook& hook = Hook();
    if (hook.answers.empty()) return std::nullopt;
    const TModalResult answer = hook.answers.front();
    hook.answers.pop_front();
    hook.answered.push_back({ATitulo, AMensagem, answer});
    return answer;
}

const std::vector<TAnsweredBox>& AnsweredBoxes() { return Hook().answered; }

}  // namespace vcl
