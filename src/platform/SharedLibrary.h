#pragma once

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <string>

namespace evolve {

// A shared library mapped when it is first needed (dlopen) rather than at process start, and
// its functions looked up by name. Loaded() turns false when the library, or any function
// bound from it so far, is missing; Error() says which. It is never unloaded: its functions
// stay callable until the process ends.
//
// The browser build links every library into the page: there the functions are bound to the
// linked ones and nothing is loaded.
#if defined(__EMSCRIPTEN__)
class SharedLibrary {
public:
    explicit SharedLibrary(const char*) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    bool Loaded() const { return true; }
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
#else
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_) {
            const char* why = dlerror();
            error_ = std::string("cannot load ") + soname + ": " + (why ? why : "not found");
        }
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    template <class F>
    void Bind(const char* name, F& f) {
        f = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
        if (!f && error_.empty()) error_ = std::string("no ") + name + " in the loaded library";
    }
    bool Loaded() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    void* handle_;
    std::string error_;
};
#endif

// A library's functions as members of an Api struct, listed once as F(prefix, name) pairs:
// EVOLVE_DECLARE_FUNCTION makes the member, EVOLVE_BIND_FUNCTION (with `lib` and `api` in
// scope) looks it up.
#define EVOLVE_DECLARE_FUNCTION(prefix, name) decltype(&prefix##name) name = nullptr;
#if defined(__EMSCRIPTEN__)
#define EVOLVE_BIND_FUNCTION(prefix, name) \
    (void)lib;                             \
    api.name = &prefix##name;
#else
#define EVOLVE_BIND_FUNCTION(prefix, name) lib.Bind(#prefix #name, api.name);
#endif

// The Api for the library, loaded and bound by bind(lib, api) at the first call (from any
// thread), then kept.
template <class Api, class Bind>
const Api& LoadOnce(const char* soname, Bind bind) {
    static const Api api = [&] {
        Api loaded;
        SharedLibrary lib(soname);
        bind(lib, loaded);
        return loaded;
    }();
    return api;
}

}  // namespace evolve
