#pragma once
// Memory for components. Components of one size come from shared slabs, so the components a
// scene makes one after another lie side by side and the frame steps walk them in cache order.
// Main thread only; freed blocks are reused, slabs are kept for the life of the process.

#include <cstddef>

namespace rb {

class ComponentPool {
public:
    static void* allocate(std::size_t size);
    static void release(void* block, std::size_t size) noexcept;
};

}  // namespace rb
