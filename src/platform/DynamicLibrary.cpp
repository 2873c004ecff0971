/*
 * Owns one handle from the system loader. Load maps the path and opens it, Symbol looks names up
 * in it, and Unload or destruction closes it. A move hands the handle over and leaves the source
 * empty, so the handle is closed once.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <utility>

#include "platform/HostPath.h"

namespace pv::platform {

namespace {

bool IsBareName(const std::string& path) { return path.find_first_of("/\\:") == std::string::npos; }

std::string LoaderError() {
    const char* text = ::dlerror();
    // dlerror can return null when no error was recorded; the fallback keeps the failure message
    // readable.
    return text ? text : "unknown error";
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { Unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Status DynamicLibrary::Load(const HostFiles& files, const std::string& path, bool keepMapped) {
    // Unloading first means a failed load leaves nothing loaded.
    Unload();
    std::string host = path;
    if (!IsBareName(path)) {
        if (Status mapped = files.ToHostPath(path, host); !mapped.ok())
            return Status::InvalidArgument("cannot load " + path + ": " + mapped.message());
    }
    // RTLD_NOW resolves every symbol at load, RTLD_LOCAL keeps them out of the global symbol
    // table, and RTLD_NODELETE leaves the library mapped after dlclose.
    m_handle = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
    if (m_handle) return Status::OK();
    return Status::NotFound("cannot load " + path + ": " + LoaderError());
}

void DynamicLibrary::Unload() {
    if (m_handle) ::dlclose(std::exchange(m_handle, nullptr));
}

void* DynamicLibrary::Symbol(const std::string& name) const {
    return m_handle ? ::dlsym(m_handle, name.c_str()) : nullptr;
}

}  // namespace pv::platform
