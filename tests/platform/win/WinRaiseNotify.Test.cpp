/*
 * Tests the raise hook: while a win::TRaiseHook is alive, its callback receives each thrown object
 * as a win::TRaisedException before any handler catches it, whether the throw is in this code, in
 * the standard library or on another thread. Notifiers append TNotified records to a mutex-guarded
 * global vector, and each test drains it with TakeNotified so the vector holds only the throws of
 * that test. As<T>() gives the thrown object as T, or null when T could not catch it, and Frames
 * becomes a trace through StackTraceText. The death tests run a child process that reports
 * processor faults on standard error and then dies by the fault's own signal.
 */
#include "platform/win/Win.RaiseNotify.h"

#include "platform/rtl/Rtl.Exceptions.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One record per notification, copied out of the TRaisedException so the checks can run after the
// hook is gone.
struct TNotified {
    std::string Type;
    std::string Message;  // what() of a std::exception, else ""
    bool OSException;
    std::string Trace;
    std::thread::id Thread;
};

// Both are shared by notifiers that may run on any throwing thread, so every access takes GMutex.
std::mutex GMutex;
std::vector<TNotified> GNotified;

void Record(const win::TRaisedException& ARaised) {
    // Null when the thrown object is not a std::exception, which leaves Message empty.
    const auto* error = ARaised.As<std::exception>();
    TNotified notified{ARaised.Type->name(), error ? error->what() : "", ARaised.OSException,
                       win::StackTraceText(ARaised.Frames), std::this_thread::get_id()};
    const std::lock_guard lock(GMutex);
    GNotified.push_back(std::move(notified));
}

// A raise inside the notifier, caught there.
void RecordAfterRaisingInside(const win::TRaisedException& ARaised) {
    try {
        throw std::runtime_error("inside");
    } catch (const std::exception&) {
    }
    Record(ARaised);
}

std::vector<TNotified> TakeNotified() {
    const std::lock_guard lock(GMutex);
    // Swapping in an empty vector hands back the records and clears them under one lock.
    return std::exchange(GNotified, {});
}

// Trace lines end in CR LF; with no CR LF, find returns npos and substr keeps the whole text.
std::string FirstLine(const std::string& AText) { return AText.substr(0, AText.find("\r\n")); }

// noinline keeps this frame in the trace under its own name; a negative value returns without
// throwing.
[[gnu::noinline]] void RaiseHere(int AValue) {
    if (AValue >= 0) throw EOSError("raised here", static_cast<unsigned>(AValue));
}

[[gnu::noinline]] void RaiseThere() { throw EOSError("raised there", 0); }

// Swallows anything derived from std::exception so a test can go on after a throw that only the
// notifier needs to see.
template <class TAction>
void Catching(TAction AAction) {
    try {
        AAction();
    } catch (const std::exception&) {
    }
}

TEST(WinRaiseNotify, EveryThrowIsNotifiedWithItsObjectAndTheTraceOfItsPlace) {
    const win::TRaiseHook hook(Record);
    bool caught = false;
    try {
        RaiseHere(7);
    } catch (const EOSError& e) {
        caught = e.ErrorCode() == 7;
    }
    EXPECT_TRUE(caught);  // the raise goes on as if nothing had seen it
    const auto notified = TakeNotified();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].Type, typeid(EOSError).name());
    EXPECT_EQ(notified[0].Message, "raised here");
    EXPECT_FALSE(notified[0].OSException);
    EXPECT_EQ(notified[0].Thread, std::this_thread::get_id());
    // The first frame must name RaiseHere(int) and end in either a source file and line or a "+0x"
    // offset, the two forms the trace may take.
    EXPECT_TRUE(std::regex_search(FirstLine(notified[0].Trace),
                                  std::regex(R"(RaiseHere\(int\).*( at .*WinRaiseNotify\.Test\.cpp:[0-9]+| \+0x[0-9a-f]+)$)")))
        << notified[0].Trace;
    EXPECT_FALSE(std::regex_search(notified[0].Trace, std::regex("[0-9a-fA-F]{10}"))) << "no virtual addresses: " << notified[0].Trace;
}

// The record's fields are reused as flags: Type marks an EOSError view, Message an Exception view,
// OSException an EAbort view; so an EInOutError is seen as EOSError and Exception but not EAbort,
// and an EAbort is not an EOSError.
TEST(WinRaiseNotify, TheObjectIsSeenAsEachClassThatWouldCatchIt) {
    const win::TRaiseHook hook([](const win::TRaisedException& ARaised) {
        const std::lock_guard lock(GMutex);
        GNotified.push_back({ARaised.As<EOSError>() ? "EOSError" : "", ARaised.As<Exception>() ? "Exception" : "",
                             ARaised.As<EAbort>() != nullptr, "", {}});
    });
    Catching([] { throw EInOutError("x", 1); });
    Catching([] { throw EAbort(); });
    const auto notified = TakeNotified();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0].Type, "EOSError");
    EXPECT_EQ(notified[0].Message, "Exception");
    EXPECT_FALSE(notified[0].OSException);
    EXPECT_EQ(notified[1].Type, "");
    EXPECT_TRUE(notified[1].OSException);
}

// std::stoi("abc") throws inside the standard library; the second throw runs on a thread that is
// joined before the records are taken, so the order is fixed and the recorded thread id shows the
// notifier ran on the throwing thread.
TEST(WinRaiseNotify, ThrowsOfTheRuntimeLibraryAndOfOtherThreadsAreNotifiedOnTheirThread) {
    const win::TRaiseHook hook(Record);
    Catching([] { (void)std::stoi("abc"); });
    std::thread::id other;
    std::thread([&other] {
        other = std::this_thread::get_id();
        Catching([] { (void)std::string().at(3); });
    }).join();
    const auto notified = TakeNotified();
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[0].Type, typeid(std::invalid_argument).name());
    EXPECT_EQ(notified[1].Type, typeid(std::out_of_range).name());
    EXPECT_EQ(notified[1].Thread, other);
}

TEST(WinRaiseNotify, TheSameFailureAtTheSamePlaceGivesTheSameText) {
    const win::TRaiseHook hook(Record);
    const volatile int times = 2;  // not unrolled: one place of the call
    // Both throws come from the same call with different error codes, yet their traces must be
    // equal, while RaiseThere, thrown from another place, must give a different trace.
    for (int value = 0; value < times; ++value) Catching([value] { RaiseHere(value); });
    Catching(RaiseThere);
    const auto notified = TakeNotified();
    ASSERT_EQ(notified.size(), 3u);
    EXPECT_EQ(notified[0].Trace, notified[1].Trace);
    EXPECT_NE(notified[0].Trace, notified[2].Trace);
}

TEST(WinRaiseNotify, ARaiseInsideTheNotifierIsNotNotifiedAgain) {
    const win::TRaiseHook hook(RecordAfterRaisingInside);
    Catching(RaiseThere);
    const auto notified = TakeNotified();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].Message, "raised there");
}

// Constructing a second hook while one is alive throws EArgumentException; the first hook may
// record that throw, which is why TakeNotified discards it before checking that a throw after the
// hook's scope records nothing.
TEST(WinRaiseNotify, OneNotifierAtATimeAndNoneOnceItsHookIsGone) {
    {
        const win::TRaiseHook hook(Record);
        EXPECT_THROW(win::TRaiseHook second(Record), EArgumentException);
    }
    TakeNotified();
    Catching(RaiseThere);
    EXPECT_TRUE(TakeNotified().empty());
}

// Faults: the child program of the death test installs the hook, reports what the notifier saw
// on standard error and ends by the fault's own signal.
void ReportToStandardError(const win::TRaisedException& ARaised) {
    // EExternal is the class expected for a processor fault; "?" shows when the object is anything
    // else.
    const auto* error = ARaised.As<EExternal>();
    // std::endl flushes standard error before the process is killed by the signal, or the death
    // test could see no output.
    std::cerr << "notified " << (ARaised.OSException ? "OS " : "") << (error ? error->Message() : "?") << "\n"
              << "first frame " << FirstLine(win::StackTraceText(ARaised.Frames)) << std::endl;
}

// noinline and the volatile pointer keep the faulting read as a real load inside its own named
// frame.
[[gnu::noinline]] int ReadThrough(volatile int* APointer) { return *APointer; }
// Storing the quotient in a volatile global keeps the division from being dropped as unused.
volatile int GQuotient = 0;
[[gnu::noinline]] int Divide(const volatile int* ADividend, const volatile int* ADivisor) { return *ADividend / *ADivisor; }

TEST(WinRaiseNotifyDeathTest, FaultsOfTheProcessorReachTheNotifierThenEndTheProgramWithTheirSignal) {
    // The threadsafe style starts the child by running the test program again, so the hook is
    // installed fresh in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const win::TRaiseHook hook(ReportToStandardError);
            ReadThrough(nullptr);
        },
        testing::KilledBySignal(SIGSEGV),
        "notified OS Access violation at address [0-9A-F]{16} in module 'test_platform_win_WinRaiseNotify'\\. "
        "Read of address 0000000000000000\n"
        "first frame .*ReadThrough\\(int volatile\\*\\).*( at .*WinRaiseNotify\\.Test\\.cpp:| \\+0x)");
    EXPECT_EXIT(
        {
            const win::TRaiseHook hook(ReportToStandardError);
            std::thread([] {
                // The operands go through pointers to volatile so the compiler cannot work out the
                // division by zero before run time.
                const int one = 1, zero = 0;
                GQuotient = Divide(&one, &zero);
            }).join();
        },
        testing::KilledBySignal(SIGFPE), "notified OS Division by zero\nfirst frame .*Divide\\(int const volatile\\*, int const volatile\\*\\).*( at | \\+0x)");
}

// std::raise delivers SIGSEGV as a sent signal rather than a fault of a read or write, so the
// notifier must not run: standard error stays empty, yet the process still dies by SIGSEGV.
TEST(WinRaiseNotifyDeathTest, ASignalSentByAnotherProcessIsNoFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const win::TRaiseHook hook(ReportToStandardError);
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGSEGV), "^$");
}

}  // namespace
