#include "app/core/application/JQPackedResourceParserSource.h"

#include <cstring>
#include <string>
#include <string_view>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nPendra {

bool cPackedResourceParserSource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIParserSource::kIID)) {
        return false;
    }
    *out = static_cast<cIParserSource*>(this);
    AddRef();
    return true;
}

uint32_t cPackedResourceParserSource::AddRef() {
    return cKJRefCount::AddRef();
}

uint32_t cPackedResourceParserSource::Release() {
    return cKJRefCount::Release();
}

bool cPackedResourceParserSource::PathSupported(const char* path) {
    return path != nullptr && std::strncmp(path, kPrefix, kPrefixLength) == 0;
}

bool cPackedResourceParserSource::KeyFromPath(const char* path, cVXPersistResourceKey& key) {
    if (path == nullptr || std::strncmp(path, kPrefix, kPrefixLength) != 0) {
        return false;
    }
    const std::string_view name(path + kPrefixLength);
    // A '.' in a folder name is no extension: "d.x/name" keeps its whole name.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    const size_t length =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? dot : name.size();
    // Script names are short; a name that does not fit the stack buffer goes through the heap.
    char local[256];
    std::string heap;
    const char* body = local;
    if (length < sizeof local) {
        std::memcpy(local, name.data(), length);
        local[length] = '\0';
    } else {
        heap.assign(name.data(), length);
        body = heap.c_str();
    }
    return nKJSceneGraph::CreateKeyFromName(&key, body, kScriptType, nullptr);
}

bool cPackedResourceParserSource::Exists(const char* path) {
    cVXPersistResourceKey key;
    cIVXPersistResourceManager* resources = KJ::RM();
    return resources != nullptr && KeyFromPath(path, key) && resources->TestForKey(key);
}

bool cPackedResourceParserSource::LoadResource(const char* path, ivector<char>& out) {
    cVXPersistResourceKey key;
    cIVXPersistResourceManager* resources = KJ::RM();
    cIVXPersistDBRecord* record = nullptr;
    if (resources == nullptr || !KeyFromPath(path, key) || !resources->OpenDBRecord(key, &record, false) ||
        record == nullptr) {
        return false;
    }
    // Sized in size_t, so that the added zero byte never wraps a 32-bit size. The buffer is resized in
    // place, so that a caller's buffer keeps its memory from one script to the next.
    const size_t size = record->GetSize();
    bool read = false;
    if (size <= kLargestRecord) {
        out.resize(size + 1);
        out[size] = '\0';
        read = size == 0 || record->GetFieldVoid(out.data(), uint32_t(size));
    }
    resources->CloseDBRecord(key, record);
    return read;
}

void cPackedResourceParserSource::ResolvePath(const char* name, const char* currentFile, cIVXString& out) {
    std::string resolved;
    if (currentFile != nullptr) {
        const char* slash = std::strrchr(currentFile, '/');
        if (slash != nullptr) {
            resolved.assign(currentFile, size_t(slash - currentFile) + 1);
        }
    }
    if (name != nullptr) {
        resolved += name;
    }
    out = cKJString(resolved.c_str());
}

bool cPackedResourceParserSource::FilePath(const char* /*path*/, cIVXString& /*out*/) {
    return false;
}

} // namespace nPendra
