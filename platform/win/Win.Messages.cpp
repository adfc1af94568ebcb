/*
 * Keeps one process-wide hook in a function-local static and runs it on request;
 * SetProcessMessagesHook swaps it and returns the old one.
 */
#include "platform/win/Win.Messages.h"

#include <utility>

namespace win {
namespace {

std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void ProcessMessages() {
    if (const auto& hook = Hook()) hook();
}

std::function<void()> SetProcessMessagesHook(std::function<void()> hook) {
    return std::exchange(Hook(), std::move(hook));
}

}  // namespace win
