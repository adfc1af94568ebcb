#pragma once
// Raise-time notification: one notifier sees every exception at the moment it is raised, with
// the stack trace of the raise, before any handler runs and whether or not one will catch it.
//
// - C++ throws: the runtime's throw entry point (__cxa_throw) is wrapped by this unit, so every
//   throw of the process passes, in every thread and in every library (libstdc++'s own
//   std::__throw_* included). The notifier runs on the throwing thread. A throw made while that
//   thread is inside the notifier is not notified again (the notifier may raise and catch).
// - Faults of the processor (SIGSEGV, SIGBUS, SIGFPE, SIGILL raised by an instruction): the
//   signal handler records the fault and its stack trace without allocating, and a watcher
//   thread started by TRaiseHook builds the exception (EAccessViolation, EDivByZero or
//   EExternalException, Rtl.Exceptions.h) and runs the notifier with OSException true, while
//   the faulting thread waits (at most kFaultWait). Afterwards the fault takes its course: the
//   disposition that was in place before the hook (by default the end of the process with the
//   signal) receives it again. A fault cannot be caught and resumed as an exception. Not
//   notified: a stack overflow (no stack for the handler), a fault inside the notifier itself,
//   a fault while another one is being notified, signals sent by kill().
//
// The trace is a list of return addresses; StackTraceText turns it into text lines, which is
// where the time goes (reading debug information), so the notifier asks for it only when needed.
//
// Threads: any. The notifier may be entered by several threads at once and must protect its own
// state; it must not let an exception leave it (one that does is dropped).

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <thread>
#include <typeinfo>

namespace win {

struct TRaisedException {
    const std::type_info* Type;  // the raised object's own type
    void* Object;                // the raised object; it belongs to the raise, never to the notifier
    bool OSException;            // a fault of the processor rather than a throw
    std::span<const void* const> Frames;  // the stack at the raise, innermost first

    // The object seen as T, as a handler catch (T&) would take it; nullptr when T would not
    // catch it.
    template <class T>
    T* As() const {
        void* object = Object;
        return typeid(T).__do_catch(Type, &object, 1) ? static_cast<T*>(object) : nullptr;
    }
};

using TRaiseNotifier = void (*)(const TRaisedException& ARaised);

// The trace as text, one frame per line, lines joined by CR LF: the routine and, where debug
// information has it, " at " source file ":" line, else the frame's offset in its module
// ("+0x1a2b", which tells two places of one routine apart). No module names and no virtual
// addresses, so the same failure at the same place gives the same text in every run of a build.
std::string StackTraceText(std::span<const void* const> AFrames);

// How long a faulting thread waits for the notifier before the fault takes its course.
inline constexpr std::chrono::milliseconds kFaultWait{10000};

// Installs a notifier for its lifetime (one at a time; a second raises EArgumentException):
// from construction on every throw and every fault of the process is notified; the destructor
// stops the notification, restores the fault handlers that were in place and ends the watcher.
class TRaiseHook {
public:
    explicit TRaiseHook(TRaiseNotifier ANotifier);
    ~TRaiseHook();
    TRaiseHook(const TRaiseHook&) = delete;
    TRaiseHook& operator=(const TRaiseHook&) = delete;

private:
    std::thread FWatcher;
};

}  // namespace win
