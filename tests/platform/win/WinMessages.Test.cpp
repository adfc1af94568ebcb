/*
 * Checks that ProcessMessages calls whichever hook SetProcessMessagesHook installed, and that
 * setting a hook returns the one it replaced.
 */
#include "platform/win/Win.Messages.h"

#include <gtest/gtest.h>

namespace {

TEST(WinMessages, RunsTheInstalledHookOrNothing) {
    win::ProcessMessages();  // no hook: nothing happens

    int calls = 0;
    EXPECT_FALSE(win::SetProcessMessagesHook([&calls] { ++calls; }));
    win::ProcessMessages();
    win::ProcessMessages();
    EXPECT_EQ(calls, 2);

    // An empty hook turns the calls off, while the returned old hook still works on its own.
    const auto previous = win::SetProcessMessagesHook({});
    ASSERT_TRUE(previous);
    previous();
    EXPECT_EQ(calls, 3);
    win::ProcessMessages();
    EXPECT_EQ(calls, 3);
}

}  // namespace
