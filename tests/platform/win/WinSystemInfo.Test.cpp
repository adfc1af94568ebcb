/*
 * Tests building logical processor information from a CPU topology folder laid out like the
 * kernel's, made in a scratch directory. Topology writes package and core ids for each cpuN, plus
 * a folder that is not a processor, and Count tallies the returned records by relationship.
 */
#include "platform/win/Win.SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using win::LOGICAL_PROCESSOR_RELATIONSHIP;

// A CPU topology folder like the kernel's: logical processor n on (package, core).
fs::path Topology(const fs::path& root, const std::vector<std::pair<int, int>>& processors) {
    // The index n gives the folder name cpu<n>, so list position n is the processor whose bit is n
    // in the masks.
    for (std::size_t n = 0; n < processors.size(); ++n) {
        const fs::path topology = root / ("cpu" + std::to_string(n)) / "topology";
        fs::create_directories(topology);
        std::ofstream(topology / "physical_package_id") << processors[n].first << "\n";
        std::ofstream(topology / "core_id") << processors[n].second << "\n";
    }
    fs::create_directories(root / "cpufreq");  // not a processor
    return root;
}

long Count(const std::vector<win::SYSTEM_LOGICAL_PROCESSOR_INFORMATION>& entries, LOGICAL_PROCESSOR_RELATIONSHIP r) {
    return std::count_if(entries.begin(), entries.end(), [r](const auto& e) { return e.Relationship == r; });
}

TEST(SystemInfo, OneCoreEntryPerPhysicalCore) {
    const testing_support::ScratchDir dir("rr-cpu");
    // two packages, two cores each, two threads per core: core ids repeat across packages
    const auto entries = win::GetLogicalProcessorInformation(
        Topology(dir.Path(), {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 0}, {1, 1}, {1, 1}}));
    ASSERT_TRUE(entries.has_value());
    // Core ids 0 and 1 occur in both packages; counting distinct (package, core) pairs gives 4,
    // where grouping by core id alone would give 2.
    EXPECT_EQ(Count(*entries, LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorCore), 4);
    EXPECT_EQ(Count(*entries, LOGICAL_PROCESSOR_RELATIONSHIP::RelationProcessorPackage), 2);
    // The first core is processors 0 and 1, so its mask has bits 0 and 1 set.
    EXPECT_EQ(entries->front().ProcessorMask, 0b11u);
}

TEST(SystemInfo, AnUnreadableTopologyIsAFailedCall) {
    const testing_support::ScratchDir dir("rr-cpu");
    EXPECT_FALSE(win::GetLogicalProcessorInformation(dir.Path() / "missing").has_value());
    // A folder that exists but holds no cpuN entries fails like a missing one.
    EXPECT_FALSE(win::GetLogicalProcessorInformation(dir.Path()).has_value());  // no processors
    EXPECT_TRUE(win::GetLogicalProcessorInformation().has_value());            // this machine
}

}  // namespace
