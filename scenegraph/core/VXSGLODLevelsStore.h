#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cKJString;

namespace nVXSceneGraph {

// The scene graph's level-of-detail settings: whether reduced levels are in use, a forced level, and the
// table from sizes to levels read from a configuration script. The scene-graph system service makes the
// store, starts it in its Init and stops it in its Shutdown. Main thread only.
class cILODLevelsStore : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C674B25;

    // Follow the level-of-detail properties and prepare the table; true.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Names the configuration script and reads the table from it.
    virtual void SetConfigPath(const cKJString& path) = 0;
    // Reads the script again when it changed.
    virtual void OncePerFrameUpdate() = 0;
    // Makes every shape of every scene choose its level-of-detail geometry again.
    virtual void RefreshAllShapesLODs() = 0;
    // The level for an object of that size: the first table entry whose size is not below the larger of
    // the two (truncated), or the last entry's level.
    virtual int32_t LOD(float width, float height) const = 0;
    // Levels are in use and the table is not empty.
    virtual bool AreLODsEnabled() const = 0;
    // -1 when no level is forced.
    virtual int32_t LODOverrideLevel() const = 0;

protected:
    ~cILODLevelsStore() = default;
};

} // namespace nVXSceneGraph
