#include "engine/component_pool.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

#include "engine/invariant.h"

namespace rb {

namespace {

constexpr std::size_t granule = alignof(std::max_align_t);  // every block is aligned like new's
constexpr std::size_t largest = 1024;                        // bigger components use new itself
constexpr std::size_t slab_bytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Pools {
    std::array<FreeBlock*, largest / granule + 1> free{};
    std::vector<std::unique_ptr<std::byte[]>> slabs;
};

Pools& pools() {
    static Pools instance;
    return instance;
}

std::size_t size_class(std::size_t size) { return (size + granule - 1) / granule; }

}  // namespace

// Under AddressSanitizer every component gets memory of its own, so a use after removal is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool pooled = false;
#else
constexpr bool pooled = true;
#endif

void* ComponentPool::allocate(std::size_t size) {
    if (!pooled || size > largest) return ::operator new(size);
    Pools& p = pools();
    const std::size_t cls = size_class(size);
    RB_INVARIANT(cls < p.free.size(), "a pooled block's size class is one of the pools");
    if (!p.free[cls]) {
        // A new slab, carved so that blocks are handed out at rising addresses.
        const std::size_t block = cls * granule;
        auto slab = std::make_unique<std::byte[]>(slab_bytes);
        const std::size_t count = slab_bytes / block;
        for (std::size_t i = count; i-- > 0;) {
            auto* b = reinterpret_cast<FreeBlock*>(slab.get() + i * block);
            b->next = p.free[cls];
            p.free[cls] = b;
        }
        p.slabs.push_back(std::move(slab));
    }
    FreeBlock* b = p.free[cls];
    p.free[cls] = b->next;
    return b;
}

void ComponentPool::release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (!pooled || size > largest) {
        ::operator delete(block, size);
        return;
    }
    Pools& p = pools();
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[size_class(size)];
    p.free[size_class(size)] = b;
}

}  // namespace rb
