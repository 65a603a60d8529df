#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "numerics/VXVector.h"

// Paths in a character's ground space: way points, the path data a strategy fills them with, and the
// path itself, which answers location, direction and heading by distance travelled.
namespace nVXSceneDBAnim {

class cIPath;
class cIPathStrategy;
class cIWayPoint;

// One piece of a path's curve, owned by a way point: where along the path it begins and a table from
// distance along the piece to the curve parameter. Operations are in slot order after cIVXUnknown's.
class cIPathData : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3C3878C7;

    // The way point is borrowed; the way point that owns this piece sets it.
    virtual void SetWayPoint(cIWayPoint* wayPoint) = 0;
    virtual void SetWayPointDistance(float distance) = 0;
    virtual void RemoveAllDistanceParams() = 0;
    virtual void PushBackDistanceParam(float distance, float param) = 0;
    virtual cIWayPoint* WayPoint() const = 0;
    // The path distance at which this piece begins.
    virtual float WayPointInfluenceDistance() const = 0;
    // The distance of the last pair; 0 with fewer than two pairs.
    virtual float SubpathLength() const = 0;
    // The distance at a curve parameter and the parameter at a distance: 0 with fewer than two pairs,
    // else the line through the pair whose key first reaches the argument and the pair before it (the
    // earlier value when their keys are equal), so arguments past the last key are extrapolated.
    virtual float Distance(float param) const = 0;
    virtual float Param(float distance) const = 0;

protected:
    ~cIPathData() = default;
};

// A straight piece.
class cIPathDataLinear : public virtual cIPathData {
public:
    static constexpr uint32_t kIID = 0x1C38B79B;

protected:
    ~cIPathDataLinear() = default;
};

// A cubic piece: per equation (0 x, 1 y, 2 z) the coefficients c0 to c3 of c0 + c1·t + c2·t² + c3·t³.
class cIPathDataCubic : public virtual cIPathData {
public:
    static constexpr uint32_t kIID = 0xBC38D2C6;

    // `equation` below 3.
    virtual void SetCoefs(uint32_t equation, float c0, float c1, float c2, float c3) = 0;
    // Four coefficients; `equation` below 3.
    virtual const float* Coefs(uint32_t equation) const = 0;

protected:
    ~cIPathDataCubic() = default;
};

// A point a path passes through. The path is borrowed; the path data are held. Type 1 marks a way point
// that LocationOnLinearPath may skip; other types and the user data belong to the code that builds paths.
class cIWayPoint : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3C1D30C7;

    virtual void SetPath(cIPath* path) = 0;
    virtual void SetLocation(const nVXNumerics::cVector3f& location) = 0;
    virtual void SetType(uint32_t type) = 0;
    virtual void SetDistanceAlongPath(float distance) = 0;
    virtual void SetUserData(uint32_t userData) = 0;
    // Holds the piece and makes this way point its owner.
    virtual void AddPathData(cIPathData* data) = 0;
    // Clears that piece's way point and lets it go.
    virtual void RemovePathData(uint32_t index) = 0;
    virtual cIPath* Path() const = 0;
    virtual const nVXNumerics::cVector3f& Location() const = 0;
    virtual uint32_t Type() const = 0;
    virtual float DistanceAlongPath() const = 0;
    virtual uint32_t UserData() const = 0;
    // `index` below NumPathData; not checked.
    virtual cIPathData* PathData(uint32_t index) const = 0;
    // From `start`, the piece holding `distance`: the index before the first whose start distance reaches
    // it, the last index when none does, −1 when it is at or before the first start.
    virtual int32_t IndexOfPathData(float distance, int32_t start) const = 0;
    // −1 when absent.
    virtual int32_t IndexOfPathData(const cIPathData* data) const = 0;
    virtual uint32_t NumPathData() const = 0;

protected:
    ~cIWayPoint() = default;
};

// An ordered list of way points and the strategy that shapes the route between them. The distance queries
// need up-to-date path data: callers run UpdatePathData after changing way points or the strategy.
class cIPath : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFC1D06A9;

    virtual void AddWayPoint(const nVXNumerics::cVector3f& location, uint32_t type, uint32_t userData) = 0;
    // Before `index`; an index past the end appends.
    virtual void InsertWayPoint(const nVXNumerics::cVector3f& location, uint32_t index, uint32_t type,
                                uint32_t userData) = 0;
    // Indexes below NumWayPoints; others are ignored.
    virtual void RemoveWayPoint(uint32_t index) = 0;
    virtual void RemoveAllWayPoints() = 0;
    virtual void SetWayPointLocation(uint32_t index, const nVXNumerics::cVector3f& location) = 0;
    // Held; clears the valid flag even for the strategy already held.
    virtual void SetPathStrategy(cIPathStrategy* strategy) = 0;
    // Rebuilds the path data through the strategy when they are not valid; nothing without a strategy.
    virtual void UpdatePathData() = 0;
    // Indexes below NumWayPoints for these four.
    virtual cIWayPoint* WayPoint(uint32_t index) = 0;
    virtual const cIWayPoint* WayPoint(uint32_t index) const = 0;
    virtual const nVXNumerics::cVector3f& WayPointLocation(uint32_t index) const = 0;
    // The start distance of the way point's first piece; 0 when it has none.
    virtual float WayPointInfluenceDistance(uint32_t index) const = 0;
    virtual float WayPointDistanceAlongPath(uint32_t index) const = 0;
    // The first way point, from the last down when `reverse` is set, whose distance from `location` is
    // above `radius`; −1 when every way point lies within it.
    virtual int32_t IndexOfClosestWayPoint(const nVXNumerics::cVector3f& location, float radius,
                                           bool reverse) const = 0;
    // From `start`, the first way point whose components each lie within 32 units in the last place of
    // the given ones (given minus stored between −32 and 31); −1 when none does.
    virtual int32_t IndexOfWayPoint(const nVXNumerics::cVector3f& location, int32_t start) const = 0;
    // From `start`, the way point whose stretch holds `distance`, as cIWayPoint::IndexOfPathData does
    // for pieces.
    virtual int32_t IndexOfWayPoint(float distance, int32_t start) const = 0;
    // −1 when absent.
    virtual int32_t IndexOfWayPoint(const cIWayPoint* wayPoint) const = 0;
    virtual uint32_t NumWayPoints() const = 0;
    // The point of the straight segment around `distance` nearest to Location (distance); with
    // `skipType1` way points of type 1 are passed over.
    virtual nVXNumerics::cVector3f LocationOnLinearPath(float distance, bool skipType1) const = 0;
    virtual nVXNumerics::cVector3f Location(float distance) const = 0;
    // Not normalised.
    virtual nVXNumerics::cVector3f Direction(float distance) const = 0;
    // Radians in the X-Y plane, 0 along +Y, positive towards −X.
    virtual float Heading(float distance) const = 0;
    // 0 with fewer than two way points.
    virtual float PathLength() const = 0;
    virtual cIPathStrategy* PathStrategy() const = 0;
    virtual bool IsPathDataValid() const = 0;

protected:
    ~cIPath() = default;
};

// The shape of a path between its way points. Operations are in slot order after cIVXUnknown's; the
// destructors and then BeginDirection and EndDirection follow them.
class cIPathStrategy : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xBC1E2FEA;

    // Rebuilds the path data of every way point when they are not valid. False when nothing could be
    // built, so that the path keeps its data marked not valid.
    virtual bool UpdatePathData(cIPath* path) = 0;
    virtual nVXNumerics::cVector3f Location(const cIPath* path, float distance) = 0;
    virtual nVXNumerics::cVector3f Direction(const cIPath* path, float distance) = 0;
    virtual float Heading(const cIPath* path, float distance) = 0;
    // The point and the direction of a piece at a curve parameter; false, leaving `out` as it was, for
    // missing objects and zero-length directions. The piece is held by its way point or the caller.
    virtual bool PathDataLocation(const cIPathData* data, float param, nVXNumerics::cVector3f& out) = 0;
    virtual bool PathDataDirection(const cIPathData* data, float param, nVXNumerics::cVector3f& out) = 0;

protected:
    ~cIPathStrategy() = default;
};

// A table pair of a piece: distance along the piece and curve parameter.
struct tDistanceParam {
    float distance;
    float param;
};

// The common part of the two kinds of piece.
class cPathData : public virtual cIPathData {
public:
    cPathData() = default;
    cPathData(const cPathData&) = delete;
    cPathData& operator=(const cPathData&) = delete;

    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    void SetWayPoint(cIWayPoint* wayPoint) override { mWayPoint = wayPoint; }
    void SetWayPointDistance(float distance) override { mWayPointDistance = distance; }
    void RemoveAllDistanceParams() override;
    void PushBackDistanceParam(float distance, float param) override;
    cIWayPoint* WayPoint() const override { return mWayPoint; }
    float WayPointInfluenceDistance() const override { return mWayPointDistance; }
    float SubpathLength() const override { return mTable.size() < 2 ? 0.0f : mTable.back().distance; }
    float Distance(float param) const override;
    float Param(float distance) const override;

    size_t NumDistanceParams() const { return mTable.size(); }
    const tDistanceParam& DistanceParam(size_t index) const { return mTable[index]; }
    // Room for `count` pairs, so that a table built pair by pair grows once.
    void ReserveDistanceParams(size_t count) { mTable.reserve(count); }

    virtual ~cPathData() = default;

private:
    uint32_t mCount = 0;
    cIWayPoint* mWayPoint = nullptr;
    float mWayPointDistance = 0.0f;
    std::vector<tDistanceParam> mTable;
    // Whether the distances and the parameters never decrease along the table, which lets the lookups
    // search by halves with the same answer as a walk.
    bool mDistancesOrdered = true;
    bool mParamsOrdered = true;
};

class cPathDataLinear final : public cPathData, public cIPathDataLinear {
public:
    static constexpr uint32_t kCLSID = 0x1C38B7A0;

    bool QueryInterface(uint32_t iid, void** out) override;
};

// Taken from a class allocator of its size.
class cPathDataCubic final : public cPathData, public cIPathDataCubic {
public:
    static constexpr uint32_t kCLSID = 0x5C38D2D4;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    void SetCoefs(uint32_t equation, float c0, float c1, float c2, float c3) override;
    const float* Coefs(uint32_t equation) const override { return mCoefs[equation]; }

private:
    float mCoefs[3][4] = {};
};

// Taken from a class allocator of its size. Destroying it lets its pieces go without clearing their
// way point.
class cWayPoint final : public cIWayPoint {
public:
    static constexpr uint32_t kCLSID = 0xDC1D30CB;

    cWayPoint() = default;
    cWayPoint(const cWayPoint&) = delete;
    cWayPoint& operator=(const cWayPoint&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    void SetPath(cIPath* path) override { mPath = path; }
    void SetLocation(const nVXNumerics::cVector3f& location) override { mLocation = location; }
    void SetType(uint32_t type) override { mType = type; }
    void SetDistanceAlongPath(float distance) override { mDistanceAlongPath = distance; }
    void SetUserData(uint32_t userData) override { mUserData = userData; }
    void AddPathData(cIPathData* data) override;
    void RemovePathData(uint32_t index) override;
    cIPath* Path() const override { return mPath; }
    const nVXNumerics::cVector3f& Location() const override { return mLocation; }
    uint32_t Type() const override { return mType; }
    float DistanceAlongPath() const override { return mDistanceAlongPath; }
    uint32_t UserData() const override { return mUserData; }
    cIPathData* PathData(uint32_t index) const override { return mPathData[index]; }
    int32_t IndexOfPathData(float distance, int32_t start) const override;
    int32_t IndexOfPathData(const cIPathData* data) const override;
    uint32_t NumPathData() const override { return static_cast<uint32_t>(mPathData.size()); }

    ~cWayPoint() = default;

private:
    uint32_t mCount = 0;
    cIPath* mPath = nullptr;
    nVXNumerics::cVector3f mLocation{0.0f};
    uint32_t mType = 0;
    float mDistanceAlongPath = 0.0f;
    uint32_t mUserData = 0;
    std::vector<cKJAutoRefCount<cIPathData>> mPathData;
};

// Way points are made by class id through VXCOM, or directly while no COM object runs. Destroying the
// path clears each way point's path before letting it go, then lets the strategy go.
class cPath final : public cIPath {
public:
    static constexpr uint32_t kCLSID = 0x1C1D06AD;

    cPath() = default;
    cPath(const cPath&) = delete;
    cPath& operator=(const cPath&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    void AddWayPoint(const nVXNumerics::cVector3f& location, uint32_t type, uint32_t userData) override;
    void InsertWayPoint(const nVXNumerics::cVector3f& location, uint32_t index, uint32_t type,
                        uint32_t userData) override;
    void RemoveWayPoint(uint32_t index) override;
    void RemoveAllWayPoints() override;
    void SetWayPointLocation(uint32_t index, const nVXNumerics::cVector3f& location) override;
    void SetPathStrategy(cIPathStrategy* strategy) override;
    void UpdatePathData() override;
    cIWayPoint* WayPoint(uint32_t index) override { return mWayPoints[index]; }
    const cIWayPoint* WayPoint(uint32_t index) const override { return mWayPoints[index]; }
    const nVXNumerics::cVector3f& WayPointLocation(uint32_t index) const override {
        return mWayPoints[index]->Location();
    }
    float WayPointInfluenceDistance(uint32_t index) const override;
    float WayPointDistanceAlongPath(uint32_t index) const override {
        return mWayPoints[index]->DistanceAlongPath();
    }
    int32_t IndexOfClosestWayPoint(const nVXNumerics::cVector3f& location, float radius,
                                   bool reverse) const override;
    int32_t IndexOfWayPoint(const nVXNumerics::cVector3f& location, int32_t start) const override;
    int32_t IndexOfWayPoint(float distance, int32_t start) const override;
    int32_t IndexOfWayPoint(const cIWayPoint* wayPoint) const override;
    uint32_t NumWayPoints() const override { return static_cast<uint32_t>(mWayPoints.size()); }
    nVXNumerics::cVector3f LocationOnLinearPath(float distance, bool skipType1) const override;
    nVXNumerics::cVector3f Location(float distance) const override;
    nVXNumerics::cVector3f Direction(float distance) const override;
    float Heading(float distance) const override;
    float PathLength() const override;
    cIPathStrategy* PathStrategy() const override { return mPathStrategy; }
    bool IsPathDataValid() const override { return mPathDataValid; }

    ~cPath();

private:
    uint32_t mCount = 0;
    std::vector<cKJAutoRefCount<cIWayPoint>> mWayPoints;
    cKJAutoRefCount<cIPathStrategy> mPathStrategy;
    bool mPathDataValid = false;
    // The start distances as the last update left them, read by the searches while the data are valid;
    // searched by halves when they never decrease.
    std::vector<float> mStarts;
    bool mStartsOrdered = false;
    // The index the last search by distance answered, tried first by the search for a way point.
    mutable int32_t mLastIndex = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPath();
uint32_t VXCOM_nVXSceneDBAnim_cPathCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecWayPoint();
uint32_t VXCOM_nVXSceneDBAnim_cWayPointCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathDataLinear();
uint32_t VXCOM_nVXSceneDBAnim_cPathDataLinearCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathDataCubic();
uint32_t VXCOM_nVXSceneDBAnim_cPathDataCubicCLSID();
