#pragma once

#include <cstdint>

#include "resdb/VXDBSegmentDirectoryFiles.h"

// Tells a folder segment how the loose files of scene-graph resources are named: the base name is the
// resource's name (its key by the scene graph's naming rule), the extension stands for the type through
// the folder's type-to-extension map. The count is plain, starts at 0, and Release destroys the converter
// when it finds the count below 2.
class cQVSceneGraphFileNameToResKeyConverter : public cIVXFileNameToResKeyConverter {
public:
    static constexpr uint32_t kIID = 0x489B753D;

    cQVSceneGraphFileNameToResKeyConverter() = default;
    virtual ~cQVSceneGraphFileNameToResKeyConverter() = default;
    cQVSceneGraphFileNameToResKeyConverter(const cQVSceneGraphFileNameToResKeyConverter&) = delete;
    cQVSceneGraphFileNameToResKeyConverter& operator=(const cQVSceneGraphFileNameToResKeyConverter&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // True when the folder has a type-to-extension map.
    bool IsFileNameValid(const cIVXString& fileName, cIVXPersistDBSegment* segment) override;
    // False when the folder's map does not know the extension.
    bool FileNameToKey(const cIVXString& fileName, cVXPersistResourceKey& key,
                       cIVXPersistDBSegment* segment) override;
    // The name of the loaded resource: only resources that the resource manager can load get a name.
    bool CreateFileNameFromKey(const cVXPersistResourceKey& key, cIVXString& name, cIVXString& extension,
                               cIVXPersistDBSegment* segment) override;

private:
    uint32_t mRefCount = 0;
};
