#pragma once
// libcurl, loaded when the first mail goes out rather than with the program:
// it pulls in some thirty libraries (TLS, Kerberos, LDAP, ...) whose loading
// and set-up every start of the service would otherwise pay, mail or not.
#include <curl/curl.h>
#include <string>

#include "platform/Status.h"

namespace pv {

// The libcurl functions mail needs.
struct CurlFunctions {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;
    decltype(&curl_mime_encoder) mime_encoder = nullptr;
    decltype(&curl_mime_filedata) mime_filedata = nullptr;
    decltype(&curl_mime_headers) mime_headers = nullptr;
};

// Loads and initialises the library at the first call (once per process);
// a failure says why it cannot be loaded (the same on every call).
Status LoadCurl();
// The functions; only once LoadCurl succeeded.
const CurlFunctions& Curl();

}  // namespace pv
