#pragma once
// The wizard's single service object: what the wizard asks of the machine outside the databases'
// contents. The window creates one with itself and frees it with itself.
//
// Log is where some operations append their own progress lines. It is not owned: the window
// points it at the lines of the current step's log pane when a step begins (nullptr: none).
//
// Threads: the user-interface thread, like the window that owns it.

#include "platform/Rtl.Object.h"
#include "platform/Rtl.Strings.h"

class TMigratorService : public TObject {
public:
    TStrings* Log() const { return FLog; }
    void SetLog(TStrings* ALog) { FLog = ALog; }

private:
    TStrings* FLog = nullptr;
};
