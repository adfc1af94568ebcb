#pragma once
// A hash index of names compared as Windows compares them (SameNameIgnoringCase), for readers
// of files that may hold many names: the registry file's keys and values, the connection
// definitions. It maps (owner, name) to an item, an index into the caller's own list, and keeps
// no names: `nameOf` reads the name of an item from that list. So finding a name among many
// takes the time of the name, and an index of 100,000 names is one array, not 100,000
// allocations. Items cannot be removed; rebuild the index instead (Clear, then Add).
//
// A value; not thread-safe.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace win {

class NameIndex {
public:
    using NameOf = std::function<std::string_view(std::size_t item)>;

    // The item added with this owner and a name equal to `name` ignoring case; nullopt when none.
    std::optional<std::size_t> Find(std::size_t owner, std::string_view name, const NameOf& nameOf) const;
    void Add(std::size_t owner, std::string_view name, std::size_t item);
    void Clear();

private:
    static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t hash;
        std::size_t owner;
        std::size_t item;  // kEmpty: a free slot
    };
    static std::size_t Hash(std::size_t owner, std::string_view name);
    void Place(const Slot& slot);

    std::vector<Slot> FSlots;  // open addressing; a power of two in size, at most half used
    std::size_t FUsed = 0;
};

}  // namespace win
