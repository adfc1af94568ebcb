#pragma once
// Processor topology as GetLogicalProcessorInformation reports it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace win {

enum class LOGICAL_PROCESSOR_RELATIONSHIP { RelationProcessorCore = 0, RelationProcessorPackage = 3 };

struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
    std::uint64_t ProcessorMask;  // the logical processors of the entry (bit n = processor n)
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
};

// One RelationProcessorCore entry per physical core and one RelationProcessorPackage entry per
// package, read from the kernel's CPU topology under `sysfsCpuFolder`. nullopt when the topology
// cannot be read (the call failed). Processors above 63 are counted but left out of the masks.
std::optional<std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION>> GetLogicalProcessorInformation(
    const std::filesystem::path& sysfsCpuFolder = "/sys/devices/system/cpu");

}  // namespace win
