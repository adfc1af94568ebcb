// Benchmark of the registry file (not a test): the reads a backup makes of HKEY_LOCAL_MACHINE
// (the Firebird instance in the 32-bit view, missing, then in the 64-bit view) and the subkeys
// of SOFTWARE\Classes, on a system.reg of 10,000 keys and on one of 100,000 keys. Every read
// parses the whole file, as every TRegistry call reads it afresh, so the time of a read follows
// the size of the file: the goal is that ten times the keys take about ten times as long.
//
// The two machines are measured side by side in one run: a warm-up pair, then pairs in strict
// alternation (small, large, small, large, ...). Prints each pair, the median time of each size
// and the median of the pairs' ratios. The goal is a ratio of at most 1.5 times the ratio of the
// sizes, 15 for the default sizes: a reader whose time grows with the square of the file gives
// about 100, a linear one 11 to 13 on a 2-core machine (merely reading and splitting the 12 MB
// file into lines does no better, as it no longer fits the caches that the 1 MB file fits).
// Times are the CPU time of the thread, so that other work on the machine does not blur them.
// Exit code 0 when the goal is met, 1 otherwise.
//
//   bench_registry [small keys=10000] [large keys=100000] [pairs=7]

#include "platform/win/Win.Registry.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kSlack = 1.5;  // the goal is this times the ratio of the sizes
const std::string kInstances = "SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// A machine of `keys` keys in the shape of a real one: half of them file types directly under
// SOFTWARE\Classes (one key with many subkeys, written in no order and in both cases), half
// programs' keys with a few values of several types, every hundredth key written again in
// another section, and the Firebird instance last, in the 64-bit view.
void WriteMachine(const fs::path& prefix, int keys) {
    fs::create_directories(prefix);
    std::ofstream file(prefix / "system.reg", std::ios::binary);
    file << "Windows Registry Editor Version 5.00\n\n";
    for (int k = 0; k + 1 < keys; ++k) {
        const int shuffled = static_cast<int>(static_cast<long long>(k) * 7919 % keys);
        if (k % 2 == 0) {
            file << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\" << (shuffled % 3 == 0 ? ".EXT" : ".ext") << shuffled
                 << "]\n@=\"file" << shuffled << "\"\n\n";
            continue;
        }
        const std::string key = "SOFTWARE\\Vendor" + std::to_string(k % 1000) + "\\Product" + std::to_string(k);
        file << "[HKEY_LOCAL_MACHINE\\" << key << "]\n"
             << "\"Version\"=\"1.0." << k << "\"\n"
             << "\"Path\"=\"C:\\\\Program Files\\\\Vendor\\\\Product" << k << "\\\\\"\n"
             << "\"Count\"=dword:" << std::hex << k << std::dec << "\n"
             << "\"Data\"=hex:01,02,03,\\\n  04,05\n\n";
        if (k % 100 == 1) file << "[HKEY_LOCAL_MACHINE\\" << key << "]\n\"Later\"=\"merged\"\n\n";
    }
    file << "[HKEY_LOCAL_MACHINE\\" << kInstances << "]\n"
         << "\"DefaultInstance\"=\"C:\\\\Program Files\\\\Firebird\\\\Firebird_3_0\\\\\"\n\n";
    if (!file.flush()) throw std::runtime_error("cannot write " + (prefix / "system.reg").string());
}

// CPU time of the calling thread, in seconds.
double CpuTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The reads of one backup on the machine in `prefix`; checks what they find. Returns their time.
double Read(const fs::path& prefix, int keys) {
    ::setenv("RR_PREFIX", prefix.c_str(), 1);
    const double start = CpuTime();
    win::TRegistry view32(win::KEY_READ | win::KEY_WOW64_32KEY);
    const bool found32 = view32.OpenKeyReadOnly(kInstances);
    win::TRegistry view64(win::KEY_READ | win::KEY_WOW64_64KEY);
    const bool found64 = view64.OpenKeyReadOnly(kInstances);
    const std::string folder = found64 ? view64.ReadString("DefaultInstance") : "";
    const bool classes = view64.OpenKeyReadOnly("\\SOFTWARE\\Classes");
    const std::size_t types = view64.GetKeyNames().size();
    const double time = CpuTime() - start;
    if (found32 || folder != "C:\\Program Files\\Firebird\\Firebird_3_0\\" || !classes ||
        types != static_cast<std::size_t>(keys / 2))
        throw std::runtime_error("the reads did not find what the machine of " + std::to_string(keys) + " keys holds");
    return time;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int small = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int pairs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 7);
    try {
        const testing_support::ScratchDir scratch("rr-registry-bench");
        const fs::path smallPrefix = scratch.Path() / "small";
        const fs::path largePrefix = scratch.Path() / "large";
        WriteMachine(smallPrefix, small);
        WriteMachine(largePrefix, large);
        std::printf("registry: system.reg of %d keys (%ju bytes) and of %d keys (%ju bytes)\n", small,
                    static_cast<std::uintmax_t>(fs::file_size(smallPrefix / "system.reg")), large,
                    static_cast<std::uintmax_t>(fs::file_size(largePrefix / "system.reg")));

        Read(smallPrefix, small);  // warm-up pair
        Read(largePrefix, large);
        std::vector<double> smallTimes, largeTimes, ratios;
        for (int pair = 1; pair <= pairs; ++pair) {
            smallTimes.push_back(Read(smallPrefix, small));
            largeTimes.push_back(Read(largePrefix, large));
            ratios.push_back(largeTimes.back() / smallTimes.back());
            std::printf("  pair %d: %d keys %.4f s, %d keys %.4f s, ratio %.2f\n", pair, small, smallTimes.back(), large,
                        largeTimes.back(), ratios.back());
        }
        const double ratio = Median(ratios);
        const double sizes = static_cast<double>(large) / small;
        std::printf("registry: median %d keys %.4f s, %d keys %.4f s (CPU); median ratio %.2f for %.0fx the keys "
                    "(goal <= %.1f)\n",
                    small, Median(smallTimes), large, Median(largeTimes), ratio, sizes, kSlack * sizes);
        return ratio <= kSlack * sizes ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_registry: %s\n", e.what());
        return 1;
    }
}
