/*
 * Turns a loose file's name into a resource key, and a key back into a name and extension, for
 * segments that are folders. All three questions begin by asking the segment for its
 * directory-files interface and that folder's type-to-extension map; without a map each answers
 * false. Going to a key needs only the map and the naming rule, while going back needs the
 * resource itself, loaded through the resource manager.
 */
#include "family/persist/QVSceneGraphFileNameToResKeyConverter.h"

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "files/KJPathFunctions.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace {

// The folder's type-to-extension map (borrowed), or null.
cIVXPersistRESIDtoExtensionMap* ExtensionMapOf(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return nullptr;
    }
    // The reference taken here ends on return, so the map pointer may be used only while the
    // caller's segment is alive.
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    if (!segment->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam())) {
        return nullptr;
    }
    return folder->ExtensionMap();
}

} // namespace

bool cQVSceneGraphFileNameToResKeyConverter::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != kIID) {
        return false;
    }
    *out = static_cast<cIVXFileNameToResKeyConverter*>(this);
    AddRef();
    return true;
}

uint32_t cQVSceneGraphFileNameToResKeyConverter::AddRef() {
    return ++mRefCount;
}

uint32_t cQVSceneGraphFileNameToResKeyConverter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVSceneGraphFileNameToResKeyConverter::IsFileNameValid(const cIVXString& /*fileName*/,
                                                             cIVXPersistDBSegment* segment) {
    return ExtensionMapOf(segment) != nullptr;
}

bool cQVSceneGraphFileNameToResKeyConverter::FileNameToKey(const cIVXString& fileName,
                                                           cVXPersistResourceKey& key,
                                                           cIVXPersistDBSegment* segment) {
    cIVXPersistRESIDtoExtensionMap* map = ExtensionMapOf(segment);
    if (map == nullptr) {
        return false;
    }
    cKJString name;
    cKJString extension;
    // The two leading parts of the path are not asked for, so files with the same base name and
    // extension in different directories give the same key.
    Splitpath(fileName, nullptr, nullptr, &name, &extension);
    uint32_t type = 0;
    if (!map->ExtensionToRESID(extension, type)) {
        return false;
    }
    return nKJSceneGraph::CreateKeyFromName(&key, name.ToChar(), type, nullptr);
}

bool cQVSceneGraphFileNameToResKeyConverter::CreateFileNameFromKey(const cVXPersistResourceKey& key,
                                                                   cIVXString& name, cIVXString& extension,
                                                                   cIVXPersistDBSegment* segment) {
    cIVXPersistRESIDtoExtensionMap* map = ExtensionMapOf(segment);
    // The extension is filled in before the resource is loaded, so it may have changed even when
    // the result is false.
    if (map == nullptr || !map->RESIDToExtension(key.type, extension)) {
        return false;
    }
    // A key holds no name, so the resource is loaded and asked for its own.
    cIVXPersistResourceManager* manager = KJ::RM();
    cKJAutoRefCount<nVXSceneGraph::cISGResource> resource;
    if (manager == nullptr ||
        !manager->GetResource(key, nVXSceneGraph::cISGResource::kIID, resource.AsPPVoidParam(), 0, nullptr) ||
        resource == nullptr) {
        return false;
    }
    name.FromChar(resource->Name());
    return true;
}
