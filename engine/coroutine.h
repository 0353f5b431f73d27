#pragma once
// The C++20 coroutine names, from <coroutine> where the standard library has it. The C++ library
// of the WebAssembly build (emscripten 3.1.6's libc++) has only <experimental/coroutine>, whose
// names are brought into std here so that the routines compile the same on both targets.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
