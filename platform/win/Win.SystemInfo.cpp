/*
 * Builds the processor topology from sysfs: the topology ids in each cpuN folder group processor
 * numbers into bit masks per (package, core) pair and per package. Each map entry then becomes one
 * record of the matching relationship. IsWow64Process reports whether a 32-bit x86 build is
 * running on an x86_64 kernel.
 */
#include "platform/win/Win.SystemInfo.h"

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>

#include <sys/utsname.h>

namespace fs = std::filesystem;

namespace win {
namespace {

std::optional<long> ReadNumber(const fs::path& file) {
    std::ifstream in(file);
    long value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

// Processors numbered 64 or above get no bit, since one 64-bit mask cannot hold them.
std::uint64_t Bit(long processor) { return processor < 64 ? std::uint64_t{1} << processor : 0; }

}  // namespace

std::optional<std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION>> GetLogicalProcessorInformation(
    const fs::path& sysfsCpuFolder) {
    // regex_match needs the whole name to match, so folders such as cpufreq and cpuidle are
    // skipped.
    static const std::regex cpuName("cpu([0-9]+)");
    std::map<std::pair<long, long>, std::uint64_t> cores;  // (package, core) -> processors
    std::map<long, std::uint64_t> packages;
    std::error_code ec;
    for (fs::directory_iterator it(sysfsCpuFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch match;
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, match, cpuName)) continue;
        const fs::path topology = it->path() / "topology";
        const auto package = ReadNumber(topology / "physical_package_id");
        const auto core = ReadNumber(topology / "core_id");
        if (!package || !core) continue;  // offline processors have no topology
        const std::uint64_t bit = Bit(std::stol(match[1].str()));
        cores[{*package, *core}] |= bit;
        packages[*package] |= bit;
    }
    // An unreadable folder, or no processor with a topology, gives nullopt rather than an empty
    // list.
    if (ec || cores.empty()) return std::nullopt;

    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> entries;
    // The maps are ordered by key, so core records come sorted by (package, core), and all of them
    // come before the package records.
    for (const auto& [id, mask] : cores)
        entries.push_back({mask, LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore});
    for (const auto& [id, mask] : packages)
        entries.push_back({mask, LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorPackage});
    return entries;
}

bool IsWow64Process() {
#if defined(__i386__)
    utsname system{};
    return ::uname(&system) == 0 && std::string_view(system.machine) == "x86_64";
#else
    return false;
#endif
}

}  // namespace win
