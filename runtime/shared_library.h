// A library opened only when first needed (dlopen): its functions are
// looked up one by one into typed pointers.
#pragma once

#include <dlfcn.h>

namespace rt {

// Sets `f` to the function `name` of the opened library `lib`; false
// (and `f` null) when the library has none.
template <class F>
bool resolve(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

}  // namespace rt
