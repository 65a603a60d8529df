/*
 * Turns way points into measured curve pieces and answers location, direction and heading by
 * distance along them, for three shapes: straight segments, a smoothed cubic curve, and a path
 * that keeps its location at the first way point. UpdatePathData gives each way point pieces with
 * a start distance and a table from distance to curve parameter, and must run before the queries.
 * A query finds the way point and then the piece holding the distance, reads the parameter from
 * the table and evaluates the piece. Each shape has one shared strategy object, remembered in a
 * file-level pointer until its destructor clears it.
 */
#include "anim/runtime/VXPathStrategy.h"

#include <cmath>
#include <typeinfo>

#include "framework/VXCOM.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cVector3f;

// Within this distance of either end, Direction asks BeginDirection or EndDirection instead of a
// piece.
constexpr float kEndTolerance = 0.0001f;
// Chord length per base step of the cubic sampling, the spacing of the table marks, the longest step
// taken without halving, and the step below which halving stops.
constexpr float kCubicStepChord = 0.03f;
// The spacing also sets the memory a path needs: a curve 2 units long has about 200 marks.
constexpr float kCubicMarkSpacing = 0.01f;
// Being below the mark spacing, it lets at most one mark fall into a step accepted for its chord.
constexpr float kCubicLongestChord = 0.005f;
// Just below 1, neighbouring floats lie about 6e-8 apart, so much smaller steps would no longer
// move the parameter there.
constexpr float kCubicShortestStep = 1e-7f;
// More pairs than this in one table, and the path is not built.
constexpr double kCubicMostPairs = 1000000.0;

// Borrowed pointers, which hold no reference. The strategy's destructor sets its pointer back to
// null, so the next GetPathStrategy makes a new object.
cPathStrategyLinear* spPathStrategyLinear = nullptr;
cPathStrategyCubic* spPathStrategyCubic = nullptr;
cPathStrategyInPlace* spPathStrategyInPlace = nullptr;

float Length(const cVector3f& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The unit direction from way point `first` to the next; false where the two coincide.
template <class P> bool SegmentDirection(const P* path, uint32_t first, cVector3f& out) {
    // Reads way point `first` + 1, so callers keep `first` at most the number of way points less
    // 2.
    const cVector3f v = path->WayPointLocation(first + 1) - path->WayPointLocation(first);
    const float length = Length(v);
    if (length == 0.0f) {
        return false;
    }
    out = v / length;
    return true;
}

// An exact comparison: way points that differ by the least amount still give a direction.
bool IsZero(const cVector3f& v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// Made by class id through VXCOM, or directly while no COM object runs.
template <class tClass, class tInterface> cKJAutoRefCount<tInterface> NewPathData() {
    // A failed class lookup leaves the pointer null, so the direct construction below covers that
    // case as well as a missing COM object.
    cKJAutoRefCount<tInterface> data;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(tClass::kCLSID, tInterface::kIID, data.AsPPVoidParam());
    }
    if (data == nullptr) {
        data = new tClass();
    }
    return data;
}

bool IsLinear(cIPathData* data) {
    // The smart pointer gives back the reference QueryInterface took, so asking leaves the piece's
    // count unchanged.
    cKJAutoRefCount<cIPathDataLinear> linear;
    return data->QueryInterface(cIPathDataLinear::kIID, linear.AsPPVoidParam());
}

void RemoveAllPathData(cIWayPoint* wayPoint) {
    // Runs from the last piece down, so that a removal does not shift the indexes still to come.
    for (uint32_t i = wayPoint->NumPathData(); i > 0; --i) {
        wayPoint->RemovePathData(i - 1);
    }
}

// The straight-segment data of the linear and in-place strategies; the linear one also places the way
// points along the path.
void UpdateStraightPathData(cIPath* path, bool setDistances) {
    const uint32_t count = path->NumWayPoints();
    float distance = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        cIWayPoint* wayPoint = path->WayPoint(i);
        // A way point last shaped by the cubic strategy holds cubic pieces and loses them here; a
        // linear piece is kept and only has its table refilled.
        if (wayPoint->NumPathData() > 0 && !IsLinear(wayPoint->PathData(0))) {
            RemoveAllPathData(wayPoint);
        }
        if (wayPoint->NumPathData() == 0) {
            wayPoint->AddPathData(NewPathData<cPathDataLinear, cIPathDataLinear>());
        }
        if (setDistances) {
            wayPoint->SetDistanceAlongPath(distance);
        }
        cIPathData* data = wayPoint->PathData(0);
        // `distance` is the sum of the segments before this way point. Way points (0,0,0), (3,4,0)
        // and (3,4,2) get the start distances 0, 5 and 7.
        data->SetWayPointDistance(distance);
        data->RemoveAllDistanceParams();
        data->PushBackDistanceParam(0.0f, 0.0f);
        // The last way point has no segment after it. Its table keeps the single pair, for which
        // SubpathLength and Param answer 0.
        if (i + 1 < count) {
            const float length = Length(path->WayPointLocation(i + 1) - wayPoint->Location());
            data->PushBackDistanceParam(length, 1.0f);
            distance += length;
        }
    }
}

// The path of a piece through its way point, or null.
const cIPath* PathOf(const cIPathData* data, const cIWayPoint*& wayPoint) {
    // Null data leave `wayPoint` untouched, so callers test the returned path before using it.
    if (data == nullptr) {
        return nullptr;
    }
    wayPoint = data->WayPoint();
    return wayPoint != nullptr ? wayPoint->Path() : nullptr;
}

// Horner's form of the polynomial. It must agree with PathDataLocation, since the distance tables
// are measured on the points computed here.
cVector3f CubicPoint(const float (&c)[3][4], float t) {
    cVector3f point;
    for (int e = 0; e < 3; ++e) {
        point[e] = c[e][0] + t * (c[e][1] + t * (c[e][2] + t * c[e][3]));
    }
    return point;
}

// The cubic piece behind the interface, or null for another kind. Asked through QueryInterface, which
// costs less than a cast across the virtual bases; the piece stays held by its way point.
const cIPathDataCubic* AsCubic(const cIPathData* data) {
    if (data == nullptr) {
        return nullptr;
    }
    // The void pointer is cast back to the very interface that was asked for; with virtual bases,
    // another interface of the same object may lie at another address.
    void* out = nullptr;
    if (!const_cast<cIPathData*>(data)->QueryInterface(cIPathDataCubic::kIID, &out)) {
        return nullptr;
    }
    auto* cubic = static_cast<cIPathDataCubic*>(out);
    // Gives back the reference from QueryInterface at once, so the returned pointer is borrowed
    // and must not outlive the way point's hold on the piece.
    cubic->Release();
    return cubic;
}

// T must already be the interface asked for, because its address goes into a void pointer and the
// caller casts it back unadjusted.
template <class T> bool Answer(T* self, void** out) {
    *out = self;
    self->AddRef();
    return true;
}

} // namespace

uint32_t cPathStrategy::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// `own` is this object already cast to the strategy's specific interface, matched by `ownIID`. An
// answered query adds a reference the caller must release; an unknown id leaves `out` as it was.
bool cPathStrategy::AnswerQuery(uint32_t iid, void** out, uint32_t ownIID, void* own) {
    if (out == nullptr) {
        return false;
    }
    if (iid == ownIID) {
        *out = own;
        AddRef();
        return true;
    }
    if (iid == cIVXUnknown::kIID || iid == cIPathStrategy::kIID) {
        return Answer(static_cast<cIPathStrategy*>(this), out);
    }
    return false;
}

namespace {

// The piece search over a path and way points of type P and W. With this module's own classes, which
// are final, the calls are resolved at compile time.
template <class W> const cIPathData* PieceOf(const W* wayPoint, float distance, float* param) {
    // Picks the piece of this way point that holds the path distance. The parameter comes from the
    // distance within the piece, so the piece's start is subtracted first. A null `param` skips
    // that table lookup.
    const uint32_t pieces = wayPoint->NumPathData();
    if (pieces == 0) {
        return nullptr;
    }
    // With one piece the search can only answer it or −1, which means it too.
    const int32_t piece = pieces == 1 ? 0 : wayPoint->IndexOfPathData(distance, 0);
    const cIPathData* data = wayPoint->PathData(piece < 0 ? 0u : static_cast<uint32_t>(piece));
    if (param != nullptr) {
        *param = data->Param(distance - data->WayPointInfluenceDistance());
    }
    return data;
}

template <class P>
const cIPathData* FindPiece(const P* path, float distance, float* param, const cIWayPoint*& wayPoint,
                            uint32_t& found) {
    // Needs at least one way point. With starts 0, 5 and 7 and distance 6, the first start to
    // reach 6 is that of index 2, so way point 1 is found; its straight piece gives the parameter
    // (6 − 5) / 2 = 0.5.
    const uint32_t count = path->NumWayPoints();
    const int32_t index = path->IndexOfWayPoint(distance, 0);
    // At or before the first start there is no piece: the first way point itself is the answer.
    if (index < 0) {
        wayPoint = path->WayPoint(0);
        return nullptr;
    }
    // From the last way point on there is no stretch left, so that way point stands for every
    // greater distance. `found` is set only when a piece is looked up.
    if (static_cast<uint32_t>(index) + 1 >= count) {
        wayPoint = path->WayPoint(count - 1);
        return nullptr;
    }
    found = static_cast<uint32_t>(index);
    wayPoint = path->WayPoint(found);
    // Only an exact type match allows the static cast. Another implementation of the interface
    // goes through virtual calls with the same result.
    if (typeid(*wayPoint) == typeid(cWayPoint)) {
        return PieceOf(static_cast<const cWayPoint*>(wayPoint), distance, param);
    }
    return PieceOf(wayPoint, distance, param);
}

// Null for any other implementation of cIPath, for which callers fall back to the interface.
const cPath* OwnPath(const cIPath* path) {
    return typeid(*path) == typeid(cPath) ? static_cast<const cPath*>(path) : nullptr;
}

} // namespace

// Sets `wayPoint` on every return, also when the answer is null, and Location relies on that.
const cIPathData* cPathStrategy::PieceAt(const cIPath* path, float distance, float* param,
                                         const cIWayPoint*& wayPoint, uint32_t& found) {
    if (const cPath* own = OwnPath(path)) {
        return FindPiece(own, distance, param, wayPoint, found);
    }
    return FindPiece(path, distance, param, wayPoint, found);
}

cVector3f cPathStrategy::Location(const cIPath* path, float distance) {
    if (path == nullptr || path->NumWayPoints() == 0) {
        return cVector3f(0.0f);
    }
    float param = 0.0f;
    const cIWayPoint* wayPoint = nullptr;
    uint32_t index = 0;
    const cIPathData* data = PieceAt(path, distance, &param, wayPoint, index);
    // Copied first as the default: it is the answer beyond either end, and it remains when the
    // piece cannot be evaluated.
    cVector3f location = wayPoint->Location();
    if (data != nullptr) {
        PieceLocation(path, index, data, param, location);
    }
    return location;
}

cVector3f cPathStrategy::Direction(const cIPath* path, float distance) {
    if (path == nullptr || path->NumWayPoints() == 0) {
        return cVector3f(0.0f);
    }
    // A cubic path begins and ends with a piece of four equal control points, whose derivative is
    // zero, so directions at the ends do not come from the pieces. The start is tested first:
    // distance 0 on a path of length 0 asks BeginDirection.
    if (distance <= kEndTolerance) {
        return BeginDirection(path);
    }
    if (distance >= path->PathLength() - kEndTolerance) {
        return EndDirection(path);
    }
    float param = 0.0f;
    const cIWayPoint* wayPoint = nullptr;
    uint32_t index = 0;
    // Strategies whose direction does not depend on the parameter are spared the table lookup, and
    // `param` then stays 0.
    const cIPathData* data = PieceAt(path, distance, DirectionReadsParam() ? &param : nullptr, wayPoint, index);
    cVector3f direction(0.0f);
    if (data != nullptr) {
        PieceDirection(path, index, data, param, direction);
    }
    return direction;
}

float cPathStrategy::Heading(const cIPath* path, float distance) {
    const cVector3f v = Direction(path, distance);
    // Negating x makes the angle grow towards −X: direction (0,1,0) gives 0 and (−1,0,0) gives
    // π/2. The z component is ignored.
    return std::atan2(-v[0], v[1]);
}

// Way points that coincide with the first are passed over, so doubled points at the start still
// give a direction. The zero vector means that all coincide or that there is only one.
cVector3f cPathStrategy::BeginDirection(const cIPath* path) {
    const uint32_t count = path->NumWayPoints();
    for (uint32_t i = 1; i < count; ++i) {
        const cVector3f v = path->WayPointLocation(i) - path->WayPointLocation(0);
        if (!IsZero(v)) {
            return v;
        }
    }
    return cVector3f(0.0f);
}

cVector3f cPathStrategy::EndDirection(const cIPath* path) {
    const uint32_t count = path->NumWayPoints();
    // Walks back from the last way point to the nearest one that differs from it. `k` is one above
    // the index read, which lets the unsigned counter stop at 0; with fewer than two way points
    // the loop does not run.
    for (uint32_t k = count < 2 ? 0 : count - 1; k > 0; --k) {
        const cVector3f v = path->WayPointLocation(count - 1) - path->WayPointLocation(k - 1);
        if (!IsZero(v)) {
            return v;
        }
    }
    return cVector3f(0.0f);
}

// Made on first use and returned without a reference added here. The object deletes itself when
// its count falls to 0, so whoever keeps the pointer must hold a reference.
cPathStrategyLinear* cPathStrategyLinear::GetPathStrategy() {
    if (spPathStrategyLinear == nullptr) {
        spPathStrategyLinear = new cPathStrategyLinear();
    }
    return spPathStrategyLinear;
}

cPathStrategyLinear::~cPathStrategyLinear() {
    // Without this the next GetPathStrategy would hand out a deleted object. The test keeps the
    // pointer when some other instance is destroyed.
    if (spPathStrategyLinear == this) {
        spPathStrategyLinear = nullptr;
    }
}

bool cPathStrategyLinear::QueryInterface(uint32_t iid, void** out) {
    return AnswerQuery(iid, out, cIPathStrategyLinear::kIID, static_cast<cIPathStrategyLinear*>(this));
}

bool cPathStrategyLinear::UpdatePathData(cIPath* path) {
    if (path == nullptr) {
        return false;
    }
    // Valid data are left alone, so repeated calls cost nothing until the path's valid flag is
    // cleared.
    if (!path->IsPathDataValid()) {
        UpdateStraightPathData(path, true);
    }
    return true;
}

bool cPathStrategyLinear::PathDataLocation(const cIPathData* data, float param, cVector3f& out) {
    const cIWayPoint* wayPoint = nullptr;
    const cIPath* path = PathOf(data, wayPoint);
    if (path == nullptr) {
        return false;
    }
    const cVector3f& a = wayPoint->Location();
    // The piece knows only its own way point, so the path is searched for the index in order to
    // reach the next one.
    const int32_t index = path->IndexOfWayPoint(wayPoint);
    if (index < 0 || static_cast<uint32_t>(index) + 1 >= path->NumWayPoints()) {
        // The last way point, or one no longer in the path, has no segment ahead and answers its
        // own location.
        out = a;
    } else {
        // `param` is not clamped; values outside 0 to 1 run on along the segment's line.
        out = a + (path->WayPointLocation(static_cast<uint32_t>(index) + 1) - a) * param;
    }
    return true;
}

namespace {

// The same answer as PathDataLocation, but with the index already known from the piece search, so
// no search through the path is needed.
template <class P>
bool LinearPieceLocation(const P* path, uint32_t index, const cIWayPoint* wayPoint, float param, cVector3f& out) {
    const cVector3f& a = wayPoint->Location();
    out = index + 1 >= path->NumWayPoints() ? a : a + (path->WayPointLocation(index + 1) - a) * param;
    return true;
}

template <class P> bool LinearPieceDirection(const P* path, uint32_t index, cVector3f& out) {
    const uint32_t count = path->NumWayPoints();
    // The last way point borrows the segment that ends at it. `count` must be at least 2, which
    // PieceDirection checks, or the subtraction would wrap.
    const uint32_t c = index + 1 >= count ? count - 2 : index;
    return SegmentDirection(path, c, out);
}

} // namespace

bool cPathStrategyLinear::PieceLocation(const cIPath* path, uint32_t index, const cIPathData* data, float param,
                                        cVector3f& out) {
    // The piece found for way point `index` belongs to it unless someone moved it; then the search runs.
    const cIWayPoint* wayPoint = data->WayPoint();
    if (wayPoint != path->WayPoint(index) || wayPoint->Path() != path) {
        return PathDataLocation(data, param, out);
    }
    if (const cPath* own = OwnPath(path)) {
        return LinearPieceLocation(own, index, wayPoint, param, out);
    }
    return LinearPieceLocation(path, index, wayPoint, param, out);
}

bool cPathStrategyLinear::PieceDirection(const cIPath* path, uint32_t index, const cIPathData* data, float param,
                                         cVector3f& out) {
    const cIWayPoint* wayPoint = data->WayPoint();
    // With fewer than two way points there is no segment; PathDataDirection then answers false and
    // leaves `out` alone.
    if (wayPoint != path->WayPoint(index) || wayPoint->Path() != path || path->NumWayPoints() < 2) {
        return PathDataDirection(data, param, out);
    }
    if (const cPath* own = OwnPath(path)) {
        return LinearPieceDirection(own, index, out);
    }
    return LinearPieceDirection(path, index, out);
}

bool cPathStrategyLinear::PathDataDirection(const cIPathData* data, float, cVector3f& out) {
    const cIWayPoint* wayPoint = nullptr;
    const cIPath* path = PathOf(data, wayPoint);
    if (path == nullptr || path->NumWayPoints() < 2) {
        return false;
    }
    const uint32_t count = path->NumWayPoints();
    const int32_t index = path->IndexOfWayPoint(wayPoint);
    // A way point that is last or not found takes the final segment: with four way points, the one
    // from index 2 to 3.
    const uint32_t c = index < 0 || static_cast<uint32_t>(index) + 1 >= count ? count - 2
                                                                              : static_cast<uint32_t>(index);
    return SegmentDirection(path, c, out);
}

cPathStrategyInPlace* cPathStrategyInPlace::GetPathStrategy() {
    if (spPathStrategyInPlace == nullptr) {
        spPathStrategyInPlace = new cPathStrategyInPlace();
    }
    return spPathStrategyInPlace;
}

cPathStrategyInPlace::~cPathStrategyInPlace() {
    if (spPathStrategyInPlace == this) {
        spPathStrategyInPlace = nullptr;
    }
}

bool cPathStrategyInPlace::QueryInterface(uint32_t iid, void** out) {
    return AnswerQuery(iid, out, cIPathStrategyInPlace::kIID, static_cast<cIPathStrategyInPlace*>(this));
}

bool cPathStrategyInPlace::UpdatePathData(cIPath* path) {
    if (path == nullptr) {
        return false;
    }
    if (!path->IsPathDataValid()) {
        // The pieces get the same starts and tables as on a linear path, so searches by distance
        // still work; the way points' own distances along the path are left as they are.
        UpdateStraightPathData(path, false);
    }
    return true;
}

bool cPathStrategyInPlace::PathDataLocation(const cIPathData* data, float, cVector3f& out) {
    const cIWayPoint* wayPoint = nullptr;
    const cIPath* path = PathOf(data, wayPoint);
    if (path == nullptr || path->NumWayPoints() == 0) {
        return false;
    }
    // Neither the piece nor the parameter matters: every piece answers the first way point.
    out = path->WayPointLocation(0);
    return true;
}

bool cPathStrategyInPlace::PathDataDirection(const cIPathData* data, float, cVector3f& out) {
    const cIWayPoint* wayPoint = nullptr;
    const cIPath* path = PathOf(data, wayPoint);
    if (path == nullptr || path->NumWayPoints() < 2) {
        return false;
    }
    // Every piece faces along the first segment; false when its two way points coincide.
    return SegmentDirection(path, 0, out);
}

cPathStrategyCubic* cPathStrategyCubic::GetPathStrategy() {
    if (spPathStrategyCubic == nullptr) {
        spPathStrategyCubic = new cPathStrategyCubic();
    }
    return spPathStrategyCubic;
}

cPathStrategyCubic::~cPathStrategyCubic() {
    if (spPathStrategyCubic == this) {
        spPathStrategyCubic = nullptr;
    }
}

bool cPathStrategyCubic::QueryInterface(uint32_t iid, void** out) {
    return AnswerQuery(iid, out, cIPathStrategyCubic::kIID, static_cast<cIPathStrategyCubic*>(this));
}

bool cPathStrategyCubic::UpdatePathData(cIPath* path) {
    if (path == nullptr) {
        return false;
    }
    const uint32_t n = path->NumWayPoints();
    if (path->IsPathDataValid() || n == 0) {
        return true;
    }
    // The old pieces go before anything is checked, so a path refused below is left without any.
    for (uint32_t i = 0; i < n; ++i) {
        RemoveAllPathData(path->WayPoint(i));
    }

    // A scratch buffer kept in the strategy so that its memory is reused. All paths share it
    // through the one strategy object, so one update must finish before another begins.
    std::vector<cVector3f>& c = mControlPoints;
    c.clear();
    // Three extra copies at each end make the curve start and stop exactly at the end way points;
    // inner way points only pull on it. Way point i sits at index i + 3, and n way points give n +
    // 6 control points.
    c.insert(c.end(), 3, path->WayPointLocation(0));
    double chordTotal = 0.0;
    bool finite = true;
    for (uint32_t i = 0; i < n; ++i) {
        const cVector3f& q = path->WayPointLocation(i);
        finite = finite && std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]);
        if (i > 0) {
            // `c.back()` is still the previous way point here, because `q` is appended afterwards.
            chordTotal += Length(q - c.back());
        }
        c.push_back(q);
    }
    c.insert(c.end(), 3, path->WayPointLocation(n - 1));
    // A span is no longer than the chords of its control points, and no chord longer than the path's
    // chords, so this bounds every table.
    if (!finite || !(chordTotal / kCubicMarkSpacing + 2.0 <= kCubicMostPairs)) {
        // Reached for non-finite coordinates and for chords above about 9,999.98 units in all. The
        // negated comparison also refuses a total that is infinite or not a number. Distances are
        // zeroed so that none remain from an earlier build.
        c.clear();
        for (uint32_t i = 0; i < n; ++i) {
            path->WayPoint(i)->SetDistanceAlongPath(0.0f);
        }
        return false;
    }

    // The uniform cubic B-spline matrix, still to be divided by 6. Its rows run from t³ down to
    // the constant, hence the index 3 − k below.
    static constexpr float kBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
    float arcTotal = 0.0f;
    float chordSum = 0.0f;
    cVector3f previousLocation = path->WayPointLocation(0);
    // n + 6 control points give n + 3 overlapping groups of four, the last being i = n + 2.
    for (uint32_t i = 0; i <= n + 2; ++i) {
        cKJAutoRefCount<cIPathDataCubic> data = NewPathData<cPathDataCubic, cIPathDataCubic>();
        float coefs[3][4];
        for (uint32_t e = 0; e < 3; ++e) {
            for (uint32_t k = 0; k < 4; ++k) {
                float sum = 0.0f;
                for (uint32_t j = 0; j < 4; ++j) {
                    // With x values 0, 6, 12 and 18 the coefficients come out as 6, 6, 0 and 0, so
                    // x = 6 + 6t: the piece runs between its two middle control points.
                    sum += kBasis[3 - k][j] * c[i + j][static_cast<int>(e)];
                }
                coefs[e][k] = (1.0f / 6.0f) * sum;
            }
            data->SetCoefs(e, coefs[e][0], coefs[e][1], coefs[e][2], coefs[e][3]);
        }
        data->SetWayPointDistance(arcTotal);
        data->RemoveAllDistanceParams();

        const float chords = Length(c[i + 1] - c[i]) + Length(c[i + 2] - c[i + 1]) + Length(c[i + 3] - c[i + 2]);
        // Rounded down: chords of 0.95 give 31 base steps. Chords below 0.03 give none, and the
        // piece then has length 0 and only the pairs for parameters 0 and 1.
        const auto steps = static_cast<uint32_t>(chords / kCubicStepChord);
        cVector3f previousPoint = CubicPoint(coefs, 0.0f);
        // A piece of another implementation has no such base class and simply grows its table as
        // it goes. The curve is no longer than its chords, so the marks plus the first and last
        // pair fit.
        if (auto* own = dynamic_cast<cPathData*>(data.operator->())) {
            own->ReserveDistanceParams(static_cast<size_t>(chords / kCubicMarkSpacing) + 2);
        }
        data->PushBackDistanceParam(0.0f, 0.0f);
        float length = 0.0f;
        if (steps > 0) {
            const float baseStep = 1.0f / static_cast<float>(steps);
            float step = baseStep;
            float t = 0.0f;
            float mark = kCubicMarkSpacing;
            while (t < 1.0f) {
                // The last step is cut off at 1, so the sampling ends exactly at the end of the
                // piece.
                const float next = t + step < 1.0f ? t + step : 1.0f;
                const cVector3f q = CubicPoint(coefs, next);
                const float chord = Length(q - previousPoint);
                // Steps are accepted by the chord they cover. If a step of 0.032 covers 0.012, it
                // is halved to about 0.006 and again to about 0.003, which is below 0.005 and
                // accepted.
                if (chord < kCubicLongestChord || step < kCubicShortestStep) {
                    // `mark` stays above `length` between steps, so a chord of 0 does not enter
                    // the loop and is never divided by.
                    for (; mark <= length + chord; mark += kCubicMarkSpacing) {
                        // Linear within the step: with length 0.008, chord 0.004, t 0.2 and step
                        // 0.05, the mark 0.01 gets 0.2 + 0.05 · 0.002 / 0.004 = 0.225.
                        const float param = t + step * (mark - length) / chord;
                        // The step may reach past the cut-off at 1; such marks are dropped,
                        // because the pair for parameter 1 is added after the loop.
                        if (param < 1.0f) {
                            data->PushBackDistanceParam(mark, param);
                        }
                    }
                    length += chord;
                    previousPoint = q;
                    t = next;
                    // Each accepted step starts again from the base length, so one sharp stretch
                    // does not slow the rest of the piece.
                    step = baseStep;
                } else {
                    step *= 0.5f;
                }
            }
        }
        data->PushBackDistanceParam(length, 1.0f);
        arcTotal += length;

        // A piece belongs to the way point that is its first control point. The first four pieces
        // all start with the first way point, which therefore owns four; each later way point owns
        // one.
        cIWayPoint* owner = path->WayPoint(i <= 3 ? 0u : i - 3);
        owner->AddPathData(data);
        chordSum += Length(owner->Location() - previousLocation);
        // For now this is the straight-line distance through the way points; the loop at the end
        // rescales it to the curve.
        owner->SetDistanceAlongPath(chordSum);
        previousLocation = owner->Location();
    }
    c.clear();

    path->WayPoint(0)->SetDistanceAlongPath(0.0f);
    path->WayPoint(n - 1)->SetDistanceAlongPath(arcTotal);
    for (uint32_t i = 1; i + 1 < n; ++i) {
        cIWayPoint* wayPoint = path->WayPoint(i);
        // The curve does not pass through inner way points in general, so their distance is shared
        // out by chord: at 1 of 4 chord units on a curve 3.6 long, a way point gets 0.9. A chord
        // sum of 0 means that all way points coincide.
        wayPoint->SetDistanceAlongPath(chordSum > 0.0f ? arcTotal * wayPoint->DistanceAlongPath() / chordSum
                                                       : 0.0f);
    }
    return true;
}

bool cPathStrategyCubic::PathDataLocation(const cIPathData* data, float param, cVector3f& out) {
    const cIPathDataCubic* cubic = AsCubic(data);
    if (cubic == nullptr) {
        return false;
    }
    for (uint32_t e = 0; e < 3; ++e) {
        const float* k = cubic->Coefs(e);
        out[static_cast<int>(e)] = k[0] + param * (k[1] + param * (k[2] + param * k[3]));
    }
    return true;
}

bool cPathStrategyCubic::PathDataDirection(const cIPathData* data, float param, cVector3f& out) {
    const cIPathDataCubic* cubic = AsCubic(data);
    if (cubic == nullptr) {
        return false;
    }
    for (uint32_t e = 0; e < 3; ++e) {
        const float* k = cubic->Coefs(e);
        // The derivative of the location polynomial with respect to the parameter, c1 + 2·c2·t +
        // 3·c3·t², so its length varies along the piece.
        out[static_cast<int>(e)] = k[1] + param * (2.0f * k[2] + param * 3.0f * k[3]);
    }
    return true;
}

} // namespace nVXSceneDBAnim

// Class lookups get the shared strategy, not a new object for each request, and no reference is
// added here.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyLinear() {
    return static_cast<nVXSceneDBAnim::cIPathStrategy*>(nVXSceneDBAnim::cPathStrategyLinear::GetPathStrategy());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyLinearCLSID() {
    return nVXSceneDBAnim::cPathStrategyLinear::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyCubic() {
    return static_cast<nVXSceneDBAnim::cIPathStrategy*>(nVXSceneDBAnim::cPathStrategyCubic::GetPathStrategy());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyCubicCLSID() {
    return nVXSceneDBAnim::cPathStrategyCubic::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathStrategyInPlace() {
    return static_cast<nVXSceneDBAnim::cIPathStrategy*>(nVXSceneDBAnim::cPathStrategyInPlace::GetPathStrategy());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathStrategyInPlaceCLSID() {
    return nVXSceneDBAnim::cPathStrategyInPlace::kCLSID;
}
