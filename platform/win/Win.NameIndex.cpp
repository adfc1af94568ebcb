/*
 * Open-addressing hash table with linear probing. Add stores (hash, owner, item) slots, growing
 * the array first. Find walks from the hash's slot to the next free one, checking the stored hash
 * and owner before asking nameOf for the name.
 */
#include "platform/win/Win.NameIndex.h"

#include "platform/win/Win.Paths.h"

#include <algorithm>

namespace win {

std::optional<std::size_t> NameIndex::Find(std::size_t owner, std::string_view name, const NameOf& nameOf) const {
    if (FSlots.empty()) return std::nullopt;
    const std::size_t mask = FSlots.size() - 1;
    const std::size_t hash = Hash(owner, name);
    for (std::size_t i = hash & mask; FSlots[i].item != kEmpty; i = (i + 1) & mask) {
        const Slot& slot = FSlots[i];
        if (slot.hash == hash && slot.owner == owner && SameNameIgnoringCase(nameOf(slot.item), name)) return slot.item;
    }
    return std::nullopt;
}

void NameIndex::Add(std::size_t owner, std::string_view name, std::size_t item) {
    // Grows before more than half the slots would be used: with 16 slots the 8th item fits, and
    // the 9th doubles the array to 32 and re-places every old slot.
    if (2 * (FUsed + 1) > FSlots.size()) {
        std::vector<Slot> old(std::max<std::size_t>(16, 2 * FSlots.size()), Slot{0, 0, kEmpty});
        old.swap(FSlots);
        for (const Slot& slot : old)
            if (slot.item != kEmpty) Place(slot);
    }
    Place({Hash(owner, name), owner, item});
    ++FUsed;
}

void NameIndex::Clear() {
    FSlots.clear();
    FUsed = 0;
}

void NameIndex::Place(const Slot& slot) {
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (FSlots[i].item != kEmpty) i = (i + 1) & mask;
    FSlots[i] = slot;
}

std::size_t NameIndex::Hash(std::size_t owner, std::string_view name) {
    const std::size_t hash = HashNameIgnoringCase(name) ^ (owner * 0x9E3779B97F4A7C15ULL);
    // Folds the high half into the low bits, which alone choose the slot through the mask.
    return hash ^ (hash >> 32);
}

}  // namespace win
