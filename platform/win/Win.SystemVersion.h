#pragma once
// The version of Windows that this machine presents, as GetVersionEx (with a manifest that
// declares Windows 10) or Delphi's TOSVersion report it: 10.0 build 19045, the NT family.
// The environment variable RR_WINDOWS_VERSION ("major.minor" or "major.minor.build") makes the
// machine present another version, so that callers' choices per version can be tried; a
// malformed value is ignored.

#include <cstdint>

namespace win {

struct SystemVersion {
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
    std::uint32_t build = 19045;
};

// Read on every call; never raises.
SystemVersion GetSystemVersion();

}  // namespace win
