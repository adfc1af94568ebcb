#pragma once
// Processor topology as GetLogicalProcessorInformation reports it, and IsWow64Process.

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

// IsWow64Process of the current process: whether it is a 32-bit program on a 64-bit machine (a
// 32-bit x86 build on an x86-64 kernel). A 64-bit build never is.
bool IsWow64Process();

}  // namespace win
