#pragma once
// The coroutine types under one name, rb::co, whichever header the C++ library ships: the
// standard <coroutine>, or <experimental/coroutine> in C++ libraries that predate it (the web
// toolchain's), whose types are the same apart from their namespace.

#if __has_include(<coroutine>)
#include <coroutine>
namespace rb::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace rb::co
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace rb::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace rb::co
#else
#error "this C++ library has no coroutine header"
#endif
