#pragma once
// A per-class answer about components, worked out once per class and remembered: a view or a hit
// test meets many components of few classes every frame, and a cast per component was most of
// their cost. Keyed by the class's type description, which all its components share.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/component.h"

namespace tq {

template <unsigned (*Compute)(const Component&)>
unsigned RememberedForClass(const Component& c) {
    struct Slot {
        const TypeInfo* type = nullptr;
        unsigned value = 0;
    };
    static constexpr std::size_t kSlots = 512;
    thread_local std::array<Slot, kSlots> memo{};
    const TypeInfo* type = &c.typeInfo();
    const std::size_t start = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = memo[(start + i) % kSlots];
        if (slot.type == type) return slot.value;
        if (slot.type == nullptr) {
            slot.type = type;
            slot.value = Compute(c);
            return slot.value;
        }
    }
    return Compute(c);  // more classes than slots: no memo for the rest
}

}  // namespace tq
