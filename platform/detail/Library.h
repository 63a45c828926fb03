#pragma once
// A library opened with dlopen when a run first needs it, instead of being
// linked, and the functions bound from it; never closed (glib and ICU keep
// threads, types and caches of their own once used). When the library
// cannot be opened, or lacks a function, `missing()` says why in the
// loader's words, for the caller to report; nothing here ends the run.

#include <dlfcn.h>

#include <string>

namespace platform::detail {

class Library {
public:
    explicit Library(const char* fileName) : fileName_(fileName) {
        handle_ = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            const char* why = ::dlerror();
            missing_ = why ? why : std::string(fileName) + " could not be opened";
        }
    }

    // Binds `name` into `into` (a pointer of the function's own type); once
    // something is missing, later binds leave their pointers null.
    template <class Function>
    Library& bind(const char* name, Function& into) {
        into = nullptr;
        if (!missing_.empty()) return *this;
        ::dlerror();
        into = reinterpret_cast<Function>(::dlsym(handle_, name));
        if (!into) missing_ = std::string(fileName_) + " has no " + name;
        return *this;
    }

    bool whole() const { return missing_.empty(); }
    // Why the library or one of its functions is not at hand; empty when all are.
    const std::string& missing() const { return missing_; }

private:
    std::string fileName_;
    void* handle_ = nullptr;
    std::string missing_;
};

}  // namespace platform::detail
