#pragma once
// Owning pointers for Recast's and Detour's objects, which come from their own allocation calls
// and go back through the matching free call.

#include <memory>

namespace rb {

template <auto free_fn>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        free_fn(p);
    }
};

template <class T, auto free_fn>
using NavPtr = std::unique_ptr<T, FreeWith<free_fn>>;

}  // namespace rb
