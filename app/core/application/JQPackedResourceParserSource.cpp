#include "app/core/application/JQPackedResourceParserSource.h"

#include <cstring>
#include <string>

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
    std::string name(path + kPrefixLength);
    // A '.' in a folder name is no extension: "d.x/name" keeps its whole name.
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        name.erase(dot);
    }
    return nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), kScriptType, nullptr);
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
    // Sized in size_t, so that the added zero byte never wraps a 32-bit size.
    const size_t size = record->GetSize();
    bool read = false;
    if (size <= kLargestRecord) {
        ivector<char> bytes;
        bytes.resize(size + 1, '\0');
        read = size == 0 || record->GetFieldVoid(bytes.data(), uint32_t(size));
        if (read) {
            out.swap(bytes);
        }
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
