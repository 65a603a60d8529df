#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGRenderGroupManager.h"

// The render group manager of Part 20.115 (its interface cIRenderGroupManager is in
// scenegraph/core/VXSGRenderGroupManager.h); the iterator over the names of a mask's groups,
// cRenderGroupNameIterator, is the renderable nodes' (scenegraph/core/VXSGRenderableNodeT.h).
namespace nVXSceneGraph {

// Construction registers "Practical" as group 0. Names compare without ASCII case; the first spelling is
// kept. A 33rd distinct name gets 0 and is not remembered. Created with count 0; QueryInterface answers 1
// and cIRenderGroupManager::kIID. Main thread only.
class cRenderGroupManager : public cIRenderGroupManager {
public:
    static constexpr uint32_t kCLSID = 0x4973819D;
    static constexpr uint32_t kMaxGroups = 32;

    // Case-insensitive comparison of whole names, as stricmp.
    struct cLessStringNoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    cRenderGroupManager();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    uint32_t RenderGroupBit(const char* groupName) override;
    uint32_t NumRenderGroups() override;
    const char* GroupName(uint32_t bit) override;

    virtual ~cRenderGroupManager() = default;

private:
    uint32_t mReferenceCount = 0;
    std::vector<std::string> mNames;
    std::map<std::string, uint32_t, cLessStringNoCase> mIndexByName;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecRenderGroupManager();
