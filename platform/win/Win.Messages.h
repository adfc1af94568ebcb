#pragma once
// "Process pending window messages" for code that has no window of its own: long operations
// (the gbak runner, elevated runs, downloads) call ProcessMessages while they wait, so that the
// window stays painted. The window toolkit installs the real work as a hook; without one (no
// window, non-GUI tests) the call does nothing.
//
// Threads: the user-interface thread only, like the hook it calls.

#include <functional>

namespace win {

// Runs the installed hook once; a no-op when none is installed.
void ProcessMessages();

// Installs the hook (an empty function removes it); returns the one it replaces.
std::function<void()> SetProcessMessagesHook(std::function<void()> hook);

}  // namespace win
