#pragma once
// One function of a library opened with dlopen, into a pointer of its own
// type; false when the library lacks it. For the libraries a program opens
// only when a run first needs them.

#include <dlfcn.h>

namespace platform::detail {

template <class Function>
bool bindSymbol(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

}  // namespace platform::detail
