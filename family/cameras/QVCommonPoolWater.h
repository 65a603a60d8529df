#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/KJRefCount.h"
#include "framework/VXMessage2.h"
#include "framework/VXUnknown.h"

namespace nVXGraphic4 {
class cIVertexFormat;
} // namespace nVXGraphic4

namespace nVXSceneGraph {
class cIShapeRefNode;
} // namespace nVXSceneGraph

// One height field of the pool's surface: samples row-major (x + y × width) over a grid of square cells.
class cHeightField : public cKJRefCount {
public:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<float> mSamples;
    float mCellSize = 0.0f;
    float mInverseCellSize = 0.0f;

    float At(int32_t x, int32_t y) const { return mSamples[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(mWidth)]; }
    float& At(int32_t x, int32_t y) { return mSamples[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(mWidth)]; }
};

// The water of a rectangular pool: a height field advanced by a damped wave equation at 30 steps a
// second, raised by water blobs where something touches it, and the pool's scene node whose surface
// follows the field when drawn. Main thread only.
class cIQVCommonPoolWater : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C18151D;

    struct cSimulationParams {
        float mWaveSpeed = 30.0f;
        float mDamping = 0.01f;
        float mDampingFalloff = 100.0f;
        float mRestThreshold = 0.01f;
        float mBlobScale = 0.25f;
    };

    // False when already initialised; makes the two (empty) fields and listens for the blob message.
    virtual bool Init() = 0;
    // False when not initialised; drops the node and the fields and stops listening.
    virtual bool Shutdown() = 0;
    // The pool's size in world units; used by the next BuildMesh.
    virtual void SetSize(int32_t x, int32_t y) = 0;
    // The mesh style of the next BuildMesh: 0 a tessellated rectangle that does not move, 1 the moving grid
    // over four layer quads, 2 and 4 to 7 the moving grid alone, 3 the moving centre-split grid, any other
    // no surface geometry.
    virtual void SetStyle(int32_t style) = 0;
    virtual void SetSimulationParams(const cSimulationParams& params) = 0;
    // Makes the pool node (or empties the one there is) and its shapes; for every style but 0 it then sets
    // up the height fields, which also stills the water.
    virtual void BuildMesh() = 0;
    // Advances the water by `elapsed` seconds while it moves.
    virtual void Update(float elapsed) = 0;
    // Raises a stepped pyramid of `radius` rings centred on the grid sample (x, y) whose top rises by
    // height × blob scale, clipped to the interior samples; sets the water moving.
    virtual void AddWaterBlob(int32_t x, int32_t y, float height, int32_t radius) = 0;
    // Borrowed; null before BuildMesh.
    virtual nVXSceneGraph::cIShapeRefNode* PoolNode() = 0;

protected:
    ~cIQVCommonPoolWater() = default;
};

class cQVCommonPoolWater final : public cIQVCommonPoolWater, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kCLSID = 0x4C181525;
    // A touch in world coordinates: data 1 and 2 the point's x and y in hundredths (unsigned), data 3 the
    // blob's height in hundredths and data 4 its radius in hundredths of a world unit (both signed).
    static constexpr uint32_t kBlobMessageType = 0x4C8EDBE5;
    // Grid samples per world unit.
    static constexpr int32_t kResolution = 4;
    // The largest number of samples a field may hold.
    static constexpr int64_t kMaxSamples = 16777216;

    cQVCommonPoolWater();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void SetSize(int32_t x, int32_t y) override;
    void SetStyle(int32_t style) override;
    void SetSimulationParams(const cSimulationParams& params) override;
    void BuildMesh() override;
    void Update(float elapsed) override;
    void AddWaterBlob(int32_t x, int32_t y, float height, int32_t radius) override;
    nVXSceneGraph::cIShapeRefNode* PoolNode() override;

    // Handles the blob message while there is a pool node; always false.
    bool DoMessage(cIVXMessage2* message) override;

    // Sizes both fields to the sample counts, zeroes them and empties the step accumulator.
    void SetupHeightField();
    // Adds `elapsed` to the accumulator and runs a step for every 1/30 s it holds.
    void UpdatePelhamWater(float elapsed);
    // One step of the wave equation over the interior samples.
    void UpdatePelhamWaterSingleStep(float dt);

    // What the tests and the surface read.
    bool Active() const { return mActive; }
    float Accumulator() const { return mAccumulator; }
    int32_t SamplesX() const { return mSamplesX; }
    int32_t SamplesY() const { return mSamplesY; }
    float CellSize() const { return mCellSize; }
    cHeightField* CurrentField() const { return mCurrent; }
    cHeightField* PreviousField() const { return mPrevious; }
    const cSimulationParams& SimulationParams() const { return mParams; }

private:
    ~cQVCommonPoolWater();

    // The surface geometry and layer count of the style (BuildMesh's table); the mesh building of
    // QVPoolWaterMeshes.cpp.
    void BuildShapes();

    bool mInitialised = false;
    uint32_t mReferenceCount = 0;
    cKJAutoMsg2Notification mNotifications;
    int32_t mSizeX = 4;
    int32_t mSizeY = 4;
    int32_t mResolution = kResolution;
    float mCellSize = 1.0f;
    int32_t mSamplesX = 0;
    int32_t mSamplesY = 0;
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> mPoolNode;
    bool mActive = false;
    int32_t mStyle = 1;
    cKJAutoRefCount<cHeightField> mCurrent;
    cKJAutoRefCount<cHeightField> mPrevious;
    float mAccumulator = 0.0f;
    cSimulationParams mParams;
};

// Writes `count` vertices of `vertexSize` bytes from `source` to `destination`, each raised by its sample of
// the field (vertex i is sample i, row-major) with the normal of the field's slope there, not normalised.
// Only when the count is width × height of the field; otherwise the destination is left as it is. The
// format must hold a three-float position; a format without a normal gets positions only.
void CopyVertexMapToVertices2X(const cHeightField& field, const uint8_t* source, uint8_t* destination,
                               uint32_t vertexSize, uint32_t count, const nVXGraphic4::cIVertexFormat* format);
// The same for the centre-split grid: each row's corners with a centre vertex after every corner but the
// last, the last row corners only (height × (2 × width − 1) + 1 − width vertices).
void CopyVertexMapToVertices4X(const cHeightField& field, const uint8_t* source, uint8_t* destination,
                               uint32_t vertexSize, uint32_t count, const nVXGraphic4::cIVertexFormat* format);

cIVXUnknown* VXCOM_CreatecQVCommonPoolWater();
uint32_t VXCOM_cQVCommonPoolWaterCLSID();
