#pragma once

#include <cstdint>

#include "anim/runtime/VXPath.h"

// The three shapes of a path: straight segments, a uniform cubic B-spline sampled into distance tables,
// and turning on the spot at the first way point. Each class has one shared instance, made on first
// request and destroyed with its last reference; a later request makes a new one.
namespace nVXSceneDBAnim {

class cIPathStrategyLinear : public virtual cIPathStrategy {
public:
    static constexpr uint32_t kIID = 0x3C1E3416;

protected:
    ~cIPathStrategyLinear() = default;
};

class cIPathStrategyCubic : public virtual cIPathStrategy {
public:
    static constexpr uint32_t kIID = 0x7C27C50D;

protected:
    ~cIPathStrategyCubic() = default;
};

class cIPathStrategyInPlace : public virtual cIPathStrategy {
public:
    static constexpr uint32_t kIID = 0x3D110371;

protected:
    ~cIPathStrategyInPlace() = default;
};

// The sampling common to the strategies. When the piece cannot answer, Location gives the location of
// the way point that owns it and Direction the zero vector.
class cPathStrategy : public virtual cIPathStrategy {
public:
    cPathStrategy() = default;
    cPathStrategy(const cPathStrategy&) = delete;
    cPathStrategy& operator=(const cPathStrategy&) = delete;

    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    nVXNumerics::cVector3f Location(const cIPath* path, float distance) override;
    nVXNumerics::cVector3f Direction(const cIPath* path, float distance) override;
    float Heading(const cIPath* path, float distance) override;

    virtual ~cPathStrategy() = default;
    // The first non-zero vector from way point 0 to a later one, and from an earlier one to the last; the
    // zero vector when there is none. Not normalised.
    virtual nVXNumerics::cVector3f BeginDirection(const cIPath* path);
    virtual nVXNumerics::cVector3f EndDirection(const cIPath* path);

protected:
    // Answers 1, 0xBC1E2FEA and `ownIID` (as `own`).
    bool AnswerQuery(uint32_t iid, void** out, uint32_t ownIID, void* own);
    // Whether PathDataDirection reads its parameter; when not, Direction skips looking it up.
    virtual bool DirectionReadsParam() const { return true; }
    // PathDataLocation and PathDataDirection of the piece `data` of way point `index` of `path`, called
    // by Location and Direction, which have found the way point already; a strategy may answer from the
    // index what it would otherwise search for.
    virtual bool PieceLocation(const cIPath*, uint32_t, const cIPathData* data, float param,
                               nVXNumerics::cVector3f& out) {
        return PathDataLocation(data, param, out);
    }
    virtual bool PieceDirection(const cIPath*, uint32_t, const cIPathData* data, float param,
                                nVXNumerics::cVector3f& out) {
        return PathDataDirection(data, param, out);
    }

private:
    // The piece of `path` holding `distance` and, when `param` is given, the curve parameter there; null
    // before way point 0 or at or past the last one, with `wayPoint` then set to that way point.
    const cIPathData* PieceAt(const cIPath* path, float distance, float* param, const cIWayPoint*& wayPoint,
                              uint32_t& index);

    uint32_t mCount = 0;
};

// Straight segments; way point distances are the sums of the segment lengths.
class cPathStrategyLinear final : public cPathStrategy, public cIPathStrategyLinear {
public:
    static constexpr uint32_t kCLSID = 0xFC1E349A;

    // The shared instance, made when there is none; no reference is added.
    static cPathStrategyLinear* GetPathStrategy();

    bool QueryInterface(uint32_t iid, void** out) override;
    bool UpdatePathData(cIPath* path) override;
    bool PathDataLocation(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;
    bool PathDataDirection(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;

    ~cPathStrategyLinear() override;

protected:
    bool DirectionReadsParam() const override { return false; }
    bool PieceLocation(const cIPath* path, uint32_t index, const cIPathData* data, float param,
                       nVXNumerics::cVector3f& out) override;
    bool PieceDirection(const cIPath* path, uint32_t index, const cIPathData* data, float param,
                        nVXNumerics::cVector3f& out) override;
};

// A uniform cubic B-spline through the way points, the first and last taken four times, with one cubic
// piece per span and a pair in its table every 0.01 of distance. A path with a non-finite way point, or
// long enough to need more than 1,000,000 pairs in a table, gets no pieces and length 0.
class cPathStrategyCubic final : public cPathStrategy, public cIPathStrategyCubic {
public:
    static constexpr uint32_t kCLSID = 0xBC27C513;

    static cPathStrategyCubic* GetPathStrategy();

    bool QueryInterface(uint32_t iid, void** out) override;
    bool UpdatePathData(cIPath* path) override;
    bool PathDataLocation(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;
    // The tangent, not normalised.
    bool PathDataDirection(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;

    ~cPathStrategyCubic() override;

private:
    // The control points, kept between updates only for their storage.
    std::vector<nVXNumerics::cVector3f> mControlPoints;
};

// The character stays on way point 0 and faces way point 1; way point distances are left as they are.
class cPathStrategyInPlace final : public cPathStrategy, public cIPathStrategyInPlace {
public:
    static constexpr uint32_t kCLSID = 0x1D110377;

    static cPathStrategyInPlace* GetPathStrategy();

    bool QueryInterface(uint32_t iid, void** out) override;
    bool UpdatePathData(cIPath* path) override;
    bool PathDataLocation(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;
    bool PathDataDirection(const cIPathData* data, float param, nVXNumerics::cVector3f& out) override;

    ~cPathStrategyInPlace() override;

protected:
    bool DirectionReadsParam() const override { return false; }
};

} // namespace nVXSceneDBAnim

// Each factory hands out the class's shared instance.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyLinear();
uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyLinearCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyCubic();
uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyCubicCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyInPlace();
uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyInPlaceCLSID();
