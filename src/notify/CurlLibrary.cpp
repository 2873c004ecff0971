#include "notify/CurlLibrary.h"

#include <mutex>

#include "platform/DynamicLibrary.h"

namespace pv {

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct LoadedLibrary {
    platform::DynamicLibrary library;
    CurlFunctions functions;
    std::string error;
    bool ok = false;
};

template <class Function>
bool Resolve(const platform::DynamicLibrary& library, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    if (!function && error.empty()) error = std::string(kCurlLibrary) + " has no " + name;
    return function != nullptr;
}

bool ResolveAll(const platform::DynamicLibrary& l, CurlFunctions& f, std::string& e) {
    bool ok = Resolve(l, "curl_global_init", f.global_init, e);
    ok = Resolve(l, "curl_easy_init", f.easy_init, e) && ok;
    ok = Resolve(l, "curl_easy_cleanup", f.easy_cleanup, e) && ok;
    ok = Resolve(l, "curl_easy_setopt", f.easy_setopt, e) && ok;
    ok = Resolve(l, "curl_easy_getinfo", f.easy_getinfo, e) && ok;
    ok = Resolve(l, "curl_easy_perform", f.easy_perform, e) && ok;
    ok = Resolve(l, "curl_easy_strerror", f.easy_strerror, e) && ok;
    ok = Resolve(l, "curl_slist_append", f.slist_append, e) && ok;
    ok = Resolve(l, "curl_slist_free_all", f.slist_free_all, e) && ok;
    ok = Resolve(l, "curl_mime_init", f.mime_init, e) && ok;
    ok = Resolve(l, "curl_mime_free", f.mime_free, e) && ok;
    ok = Resolve(l, "curl_mime_addpart", f.mime_addpart, e) && ok;
    ok = Resolve(l, "curl_mime_data", f.mime_data, e) && ok;
    ok = Resolve(l, "curl_mime_type", f.mime_type, e) && ok;
    ok = Resolve(l, "curl_mime_encoder", f.mime_encoder, e) && ok;
    ok = Resolve(l, "curl_mime_filedata", f.mime_filedata, e) && ok;
    return Resolve(l, "curl_mime_headers", f.mime_headers, e) && ok;
}

// Loaded once and never unloaded: the TLS libraries behind it do not
// survive being unloaded.
LoadedLibrary& Library() {
    static LoadedLibrary loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!loaded.library.Load(platform::HostFiles{}, kCurlLibrary, &loaded.error, true)) return;
        if (!ResolveAll(loaded.library, loaded.functions, loaded.error)) return;
        loaded.ok = loaded.functions.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!loaded.ok) loaded.error = std::string(kCurlLibrary) + " could not be initialised";
    });
    return loaded;
}

}  // namespace

const CurlFunctions* LoadedCurl(std::string* error) {
    LoadedLibrary& loaded = Library();
    if (!loaded.ok && error) *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace pv
