/*
 * Loads libcurl at run time on first need and fills a table of its function pointers. LoadCurl and
 * Curl both reach the one static LoadedLibrary through Library(), whose call_once makes the first
 * caller do the loading while others wait. The outcome is kept in status and returned unchanged on
 * every later call. global_init runs only when every function was found.
 */
#include "notify/CurlLibrary.h"

#include <mutex>

#include "platform/DynamicLibrary.h"

namespace pv {

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

// Lives for the whole process as a function-local static.
struct LoadedLibrary {
    platform::DynamicLibrary library;
    CurlFunctions functions;
    Status status;
};

// Every function is looked up; the failure names the first one missing.
template <class Function>
void Resolve(const platform::DynamicLibrary& library, const char* name, Function& function, Status& status) {
    function = reinterpret_cast<Function>(library.Symbol(name));
    // Sets status only while it is still ok, so only the first missing name is reported; later
    // lookups still run and leave their pointers null.
    if (!function && status.ok()) status = Status::NotFound(std::string(kCurlLibrary) + " has no " + name);
}

Status ResolveAll(const platform::DynamicLibrary& l, CurlFunctions& f) {
    Status s;
    Resolve(l, "curl_global_init", f.global_init, s);
    Resolve(l, "curl_easy_init", f.easy_init, s);
    Resolve(l, "curl_easy_cleanup", f.easy_cleanup, s);
    Resolve(l, "curl_easy_setopt", f.easy_setopt, s);
    Resolve(l, "curl_easy_getinfo", f.easy_getinfo, s);
    Resolve(l, "curl_easy_perform", f.easy_perform, s);
    Resolve(l, "curl_easy_strerror", f.easy_strerror, s);
    Resolve(l, "curl_slist_append", f.slist_append, s);
    Resolve(l, "curl_slist_free_all", f.slist_free_all, s);
    Resolve(l, "curl_mime_init", f.mime_init, s);
    Resolve(l, "curl_mime_free", f.mime_free, s);
    Resolve(l, "curl_mime_addpart", f.mime_addpart, s);
    Resolve(l, "curl_mime_data", f.mime_data, s);
    Resolve(l, "curl_mime_type", f.mime_type, s);
    Resolve(l, "curl_mime_encoder", f.mime_encoder, s);
    Resolve(l, "curl_mime_filedata", f.mime_filedata, s);
    Resolve(l, "curl_mime_headers", f.mime_headers, s);
    return s;
}

// Loaded once and never unloaded: the TLS libraries behind it do not
// survive being unloaded.
LoadedLibrary& Library() {
    static LoadedLibrary loaded;
    static std::once_flag once;
    // Exits early if loading fails, so the table stays all null and status says why.
    std::call_once(once, [] {
        loaded.status = loaded.library.Load(platform::HostFiles{}, kCurlLibrary, true);
        if (!loaded.status.ok()) return;
        loaded.status = ResolveAll(loaded.library, loaded.functions);
        // A failed global init turns an otherwise complete table into a failure, so callers never
        // use curl without it.
        if (loaded.status.ok() && loaded.functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            loaded.status = Status::IoError(std::string(kCurlLibrary) + " could not be initialised");
    });
    return loaded;
}

}  // namespace

Status LoadCurl() { return Library().status; }

// Returns the table even after a failed load, when its pointers may be null; check LoadCurl first.
const CurlFunctions& Curl() { return Library().functions; }

}  // namespace pv
