#pragma once

#include <dlfcn.h>

namespace piptub {

// Sets `function` to the symbol `name` of a library opened with dlopen;
// whether it was there. The libraries that only some runs need (printing,
// the calendar export) are loaded this way instead of being linked.
template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace piptub
