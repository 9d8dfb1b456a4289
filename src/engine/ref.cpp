#include "engine/ref.h"

#include <vector>

#include "engine/invariant.h"

namespace rb {

namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Main thread only, like every scene object. Slots are reused with a new generation, never shrunk.
struct HandleTable {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> free;
};

HandleTable& table() {
    static HandleTable instance;
    return instance;
}

}  // namespace

Object::Object() {
    HandleTable& t = table();
    std::uint32_t slot;
    if (!t.free.empty()) {
        slot = t.free.back();
        t.free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot].object = this;
    handle_ = {slot, t.slots[slot].generation};
}

Object::~Object() {
    HandleTable& t = table();
    RB_INVARIANT(handle_.slot < t.slots.size() && t.slots[handle_.slot].object == this,
                 "a live object holds the slot its handle names");
    Slot& s = t.slots[handle_.slot];
    s.object = nullptr;
    // A generation that wraps would revive stale refs; retire such a slot instead of reusing it.
    if (++s.generation != 0) t.free.push_back(handle_.slot);
}

Object* Object::resolve(Handle handle) {
    const HandleTable& t = table();
    if (handle.generation == 0 || handle.slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[handle.slot];
    return s.generation == handle.generation ? s.object : nullptr;
}

}  // namespace rb
