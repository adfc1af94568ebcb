#include "platform/win/Win.RaiseNotify.h"

#include "platform/rtl/Rtl.Exceptions.h"

#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace win {
namespace {

constexpr std::size_t kMaxFrames = 128;

std::atomic<TRaiseNotifier> GNotifier{nullptr};
thread_local bool GInsideNotifier = false;

// Runs the notifier once on this thread; nothing leaves it, and throws made inside it pass
// without being notified.
void Notify(TRaiseNotifier ANotifier, const TRaisedException& ARaised) {
    GInsideNotifier = true;
    try {
        ANotifier(ARaised);
    } catch (...) {
    }
    GInsideNotifier = false;
}

// ---- faults ----

constexpr std::array<int, 4> kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The fault being notified: written by the faulting thread's handler, read by the watcher
// between the request byte and the reply byte.
struct TFault {
    int Signal;
    int Code;
    const void* Address;      // the address the instruction touched (si_addr)
    const void* Instruction;  // the faulting instruction, when the machine context tells it
    bool Write;               // an access violation by a write
    std::size_t FrameCount;
    const void* Frames[kMaxFrames];
};

TFault GFault;
std::atomic<bool> GFaultBusy{false};
pid_t GProcess = 0;
int GRequest[2] = {-1, -1};  // handler -> watcher: 1 = a fault to notify, 0 = stop
int GReply[2] = {-1, -1};    // watcher -> handler: the notifier has returned
struct sigaction GPrevious[kFaultSignals.size()];

std::size_t SignalIndex(int ASignal) {
    std::size_t index = 0;
    while (kFaultSignals[index] != ASignal) ++index;
    return index;
}

// Async-signal-safe only: no allocation, no lock, no stdio.
void FaultHandler(int ASignal, siginfo_t* AInfo, void* AContext) {
    const int savedErrno = errno;
    const bool byInstruction = AInfo->si_code > 0;
    if (byInstruction && !GInsideNotifier && getpid() == GProcess && !GFaultBusy.exchange(true)) {
        GFault.Signal = ASignal;
        GFault.Code = AInfo->si_code;
        GFault.Address = AInfo->si_addr;
        GFault.Instruction = nullptr;
        GFault.Write = false;
#if defined(__x86_64__)
        const auto* context = static_cast<const ucontext_t*>(AContext);
        GFault.Instruction = reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RIP]);
        GFault.Write = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
        (void)AContext;
#endif
        GFault.FrameCount = boost::stacktrace::safe_dump_to(0, GFault.Frames, sizeof GFault.Frames);
        const char request = 1;
        if (write(GRequest[1], &request, 1) == 1) {
            pollfd reply{GReply[0], POLLIN, 0};
            int ready = 0;
            do ready = poll(&reply, 1, static_cast<int>(kFaultWait.count()));
            while (ready < 0 && errno == EINTR);
            char answer = 0;
            if (ready > 0) (void)!read(GReply[0], &answer, 1);
        }
    }
    // The disposition from before the hook takes the fault: the instruction runs again and
    // faults again; a signal sent by kill() does not come back by itself.
    sigaction(ASignal, &GPrevious[SignalIndex(ASignal)], nullptr);
    if (!byInstruction) raise(ASignal);
    errno = savedErrno;
}

std::string Hex(const void* AAddress) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(AAddress)));
    return text;
}

std::string ModuleName(const void* AAddress) {
    Dl_info info{};
    if (AAddress == nullptr || dladdr(AAddress, &info) == 0 || info.dli_fname == nullptr) return "";
    return std::filesystem::path(info.dli_fname).filename().string();
}

// The frames of the fault from the faulting routine outwards (the handler's own frames and the
// signal return frame before it are left out).
std::span<const void* const> FaultFrames(const TFault& AFault) {
    const std::span<const void* const> frames(AFault.Frames, AFault.FrameCount);
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const auto frame = reinterpret_cast<std::uintptr_t>(frames[index]);
        const auto instruction = reinterpret_cast<std::uintptr_t>(AFault.Instruction);
        if (frame == instruction || frame == instruction + 1) return frames.subspan(index);
    }
    return frames;
}

template <class TError>
void NotifyFault(TRaiseNotifier ANotifier, TError&& AError, const TFault& AFault) {
    Notify(ANotifier, {&typeid(TError), &AError, true, FaultFrames(AFault)});
}

void NotifyFault(TRaiseNotifier ANotifier, const TFault& AFault) {
    if (AFault.Signal == SIGSEGV || AFault.Signal == SIGBUS) {
        const std::string module = ModuleName(AFault.Instruction);
        NotifyFault(ANotifier,
                    EAccessViolation("Access violation at address " + Hex(AFault.Instruction) +
                                     (module.empty() ? "" : " in module '" + module + "'") + ". " +
                                     (AFault.Write ? "Write" : "Read") + " of address " + Hex(AFault.Address)),
                    AFault);
    } else if (AFault.Signal == SIGFPE && AFault.Code == FPE_INTDIV) {
        NotifyFault(ANotifier, EDivByZero(), AFault);
    } else {
        NotifyFault(ANotifier,
                    EExternalException("External exception SIG" + std::string(sigabbrev_np(AFault.Signal)) +
                                       " at address " + Hex(AFault.Instruction)),
                    AFault);
    }
}

void WatchFaults() {
    for (;;) {
        char request = 0;
        const ssize_t got = read(GRequest[0], &request, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1 || request == 0) return;
        if (const TRaiseNotifier notifier = GNotifier.load()) NotifyFault(notifier, GFault);
        const char reply = 1;
        (void)!write(GReply[1], &reply, 1);
    }
}

void ClosePipe(int (&APipe)[2]) {
    for (int& end : APipe) {
        if (end >= 0) close(end);
        end = -1;
    }
}

// Not inlined: the frames it skips are its own and the wrapper's.
[[gnu::noinline]] void NotifyThrow(void* AObject, const std::type_info* AType) {
    const TRaiseNotifier notifier = GNotifier.load();
    if (notifier == nullptr || GInsideNotifier) return;
    // Skips this routine and the wrapper: the first frame is the routine that threw.
    const boost::stacktrace::stacktrace trace(2, kMaxFrames);
    std::vector<const void*> frames;
    frames.reserve(trace.size());
    for (const boost::stacktrace::frame& frame : trace) frames.push_back(frame.address());
    Notify(notifier, {AType, AObject, false, frames});
}

}  // namespace

std::string StackTraceText(std::span<const void* const> AFrames) {
    std::string text;
    for (const void* address : AFrames) {
        const boost::stacktrace::frame frame(address);
        std::string line = frame.name();
        if (const std::size_t sourceLine = frame.source_line(); sourceLine != 0) {
            line += " at " + frame.source_file() + ":" + std::to_string(sourceLine);
        } else {
            // Without a source line the offset in the module tells two places of one routine apart.
            Dl_info info{};
            char offset[32] = "+0x?";
            if (dladdr(address, &info) != 0)
                std::snprintf(offset, sizeof offset, "+0x%tx",
                              static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase));
            line += line.empty() ? offset : std::string(" ") + offset;
        }
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

TRaiseHook::TRaiseHook(TRaiseNotifier ANotifier) {
    TRaiseNotifier none = nullptr;
    if (ANotifier == nullptr || !GNotifier.compare_exchange_strong(none, ANotifier))
        throw EArgumentException("A raise notifier is already installed");
    if (pipe2(GRequest, O_CLOEXEC) != 0 || pipe2(GReply, O_CLOEXEC) != 0) {
        ClosePipe(GRequest);
        GNotifier = nullptr;
        throw EOSError("Cannot create the pipes of the fault watcher", 0);
    }
    GProcess = getpid();
    // The watcher takes no asynchronous signal: they belong to the threads that wait for them.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    FWatcher = std::thread(WatchFaults);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    struct sigaction action {};
    action.sa_sigaction = FaultHandler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t index = 0; index < kFaultSignals.size(); ++index)
        sigaction(kFaultSignals[index], &action, &GPrevious[index]);
}

TRaiseHook::~TRaiseHook() {
    for (std::size_t index = 0; index < kFaultSignals.size(); ++index)
        sigaction(kFaultSignals[index], &GPrevious[index], nullptr);
    GNotifier = nullptr;
    const char stop = 0;
    (void)!write(GRequest[1], &stop, 1);
    FWatcher.join();
    ClosePipe(GRequest);
    ClosePipe(GReply);
}

}  // namespace win

// The runtime's throw entry point, wrapped: libstdc++'s own __cxa_throw runs after the
// notification. The program defines the symbol, so every library's throw reaches it first.
extern "C" [[noreturn]] void __cxa_throw(void* AObject, void* AType, void (*ADestructor)(void*)) {
    using TCxaThrow = void (*)(void*, void*, void (*)(void*));
    static const auto original = reinterpret_cast<TCxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (original == nullptr) std::abort();
    win::NotifyThrow(AObject, static_cast<const std::type_info*>(AType));
    original(AObject, AType, ADestructor);
    __builtin_unreachable();
}
