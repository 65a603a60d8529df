/*
 * Holds a path as an ordered list of way points, each carrying pieces of path data that begin at a
 * distance along the path. A path strategy builds those pieces and answers location, direction and
 * heading; the path itself finds which way point a distance falls after. Edits made through the
 * path clear a valid flag, and UpdatePathData has the strategy rebuild and then copies each way
 * point's starting distance into a flat array for fast searching. Until that succeeds, distance
 * searches read the way points one by one. Path data also keeps a table of distance and parameter
 * pairs that converts either way by interpolation.
 */
#include "anim/runtime/VXPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/runtime/VXPathStrategy.h"
#include "framework/VXCOM.h"
#include "system/KJFastAlloc.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

// The blocks hold the whole object on this host, whatever the original's 32-bit sizes were.
cKJFastFixedAllocator2<sizeof(cWayPoint)> sWayPointAllocator;
cKJFastFixedAllocator2<sizeof(cPathDataCubic)> sPathDataCubicAllocator;
// The size tests in the operator new functions compare against the object's size, so the build
// must stop if a block has another size.
static_assert(decltype(sWayPointAllocator)::kSize == sizeof(cWayPoint));
static_assert(decltype(sPathDataCubicAllocator)::kSize == sizeof(cPathDataCubic));

using nVXNumerics::cVector3f;

float Dot(const cVector3f& a, const cVector3f& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The float's bits as an integer that orders as the floats do.
int64_t OrderedBits(float value) {
    // Negative floats have their magnitude negated, so −0 and +0 both become 0 and neighbouring
    // floats differ by 1. The 64-bit result leaves room to subtract any two of them without
    // overflow.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & 0x80000000u) != 0 ? -static_cast<int64_t>(bits & 0x7FFFFFFFu) : static_cast<int64_t>(bits);
}

bool NearlySame(float given, float stored) {
    const int64_t difference = OrderedBits(given) - OrderedBits(stored);
    return difference >= -32 && difference <= 31;
}

// T must be the interface that was asked for, because a void pointer keeps no type and the
// interfaces of one object may lie at different addresses. The caller receives a reference of its
// own.
template <class T> bool Answer(T* self, void** out) {
    *out = self;
    self->AddRef();
    return true;
}

// A lookup in a table of pairs, keyed by one member and answering the other.
template <float tDistanceParam::*Key, float tDistanceParam::*Value>
float Lookup(const std::vector<tDistanceParam>& table, float argument, bool ordered) {
    // A single pair has no slope to follow, so it answers 0 just as an empty table does.
    if (table.size() < 2) {
        return 0.0f;
    }
    size_t upper = 0;
    if (ordered) {
        // By halves without branches on the data, over every pair but the last, which is the answer when
        // no earlier key reaches the argument.
        const tDistanceParam* base = table.data();
        size_t length = table.size() - 1;
        while (length > 1) {
            const size_t half = length / 2;
            base = base[half - 1].*Key < argument ? base + half : base;
            length -= half;
        }
        // The halving leaves one candidate; if its key is still below the argument, the next pair
        // is the upper one. Because the last pair was left out of the search, that step cannot run
        // past the table.
        upper = static_cast<size_t>(base - table.data()) + (base->*Key < argument ? 1 : 0);
    } else {
        while (upper + 1 < table.size() && table[upper].*Key < argument) {
            ++upper;
        }
    }
    // Arguments before the first key get the first value, while arguments past the last key follow
    // the slope of the last two pairs. With pairs (0, 0), (10, 1) and (20, 2), 15 gives 1.5, 25
    // gives 2.5 and −5 gives 0.
    const size_t lower = upper == 0 ? 0 : upper - 1;
    const tDistanceParam& a = table[lower];
    const tDistanceParam& b = table[upper];
    // Covers lower and upper being the same pair as well as two pairs with equal keys; either
    // would divide by zero below.
    if (a.*Key == b.*Key) {
        return a.*Value;
    }
    return a.*Value + (b.*Value - a.*Value) * (argument - a.*Key) / (b.*Key - a.*Key);
}

// Asks the class registry first and constructs the object directly when there is no registry or it
// hands nothing back.
cKJAutoRefCount<cIWayPoint> NewWayPoint() {
    cKJAutoRefCount<cIWayPoint> wayPoint;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(cWayPoint::kCLSID, cIWayPoint::kIID, wayPoint.AsPPVoidParam());
    }
    if (wayPoint == nullptr) {
        wayPoint = new cWayPoint();
    }
    return wayPoint;
}

} // namespace

uint32_t cPathData::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cPathData::RemoveAllDistanceParams() {
    mTable.clear();
    mDistancesOrdered = true;
    mParamsOrdered = true;
}

// The two keys are tracked apart, so one lookup may search by halves while the other has to walk.
// Equal neighbours still count as ordered; distances 0, 5, 3 do not, and the flag then stays false
// until the table is emptied.
void cPathData::PushBackDistanceParam(float distance, float param) {
    if (!mTable.empty()) {
        // A NaN key orders with nothing, so it turns the search into the walk.
        mDistancesOrdered = mDistancesOrdered && mTable.back().distance <= distance;
        mParamsOrdered = mParamsOrdered && mTable.back().param <= param;
    } else {
        mDistancesOrdered = distance == distance;
        mParamsOrdered = param == param;
    }
    mTable.push_back({distance, param});
}

float cPathData::Distance(float param) const {
    return Lookup<&tDistanceParam::param, &tDistanceParam::distance>(mTable, param, mParamsOrdered);
}

float cPathData::Param(float distance) const {
    return Lookup<&tDistanceParam::distance, &tDistanceParam::param>(mTable, distance, mDistancesOrdered);
}

bool cPathDataLinear::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIPathData::kIID:
        return Answer(static_cast<cIPathData*>(this), out);
    case cIPathDataLinear::kIID:
        return Answer(static_cast<cIPathDataLinear*>(this), out);
    default:
        return false;
    }
}

// Being noexcept, a null result here makes the new expression yield null without running the
// constructor.
void* cPathDataCubic::operator new(std::size_t size) noexcept {
    return size <= sizeof(cPathDataCubic) ? sPathDataCubicAllocator.New()
                                          : KJFastMalloc(static_cast<uint32_t>(size));
}

void cPathDataCubic::operator delete(void* block) noexcept {
    sPathDataCubicAllocator.Delete(block);
}

bool cPathDataCubic::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIPathData::kIID:
        return Answer(static_cast<cIPathData*>(this), out);
    case cIPathDataCubic::kIID:
        return Answer(static_cast<cIPathDataCubic*>(this), out);
    default:
        return false;
    }
}

// The row number is not checked, so it must be a valid row of mCoefs.
void cPathDataCubic::SetCoefs(uint32_t equation, float c0, float c1, float c2, float c3) {
    float* coefs = mCoefs[equation];
    coefs[0] = c0;
    coefs[1] = c1;
    coefs[2] = c2;
    coefs[3] = c3;
}

void* cWayPoint::operator new(std::size_t size) noexcept {
    return size <= sizeof(cWayPoint) ? sWayPointAllocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

void cWayPoint::operator delete(void* block) noexcept {
    sWayPointAllocator.Delete(block);
}

bool cWayPoint::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIWayPoint::kIID)) {
        return false;
    }
    return Answer(static_cast<cIWayPoint*>(this), out);
}

uint32_t cWayPoint::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Links both ways: the list gets the piece, and the piece learns which way point it belongs to.
void cWayPoint::AddPathData(cIPathData* data) {
    if (data == nullptr) {
        return;
    }
    mPathData.emplace_back(data);
    data->SetWayPoint(this);
}

void cWayPoint::RemovePathData(uint32_t index) {
    if (index >= mPathData.size()) {
        return;
    }
    // The link back must be cut before the erase, after which this index would name the next piece
    // or none.
    mPathData[index]->SetWayPoint(nullptr);
    mPathData.erase(mPathData.begin() + index);
}

// Answers the last piece that begins strictly before the distance. With pieces at 0, 2 and 4,
// distance 3 gives 1, 2 gives 0, 0 gives −1 and 9 gives 2. The search stops at the first piece
// that reaches the distance, so it relies on ascending starts.
int32_t cWayPoint::IndexOfPathData(float distance, int32_t start) const {
    const int32_t count = static_cast<int32_t>(mPathData.size());
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
        if (mPathData[i]->WayPointInfluenceDistance() >= distance) {
            return i - 1;
        }
    }
    return count - 1;
}

int32_t cWayPoint::IndexOfPathData(const cIPathData* data) const {
    for (size_t i = 0; i < mPathData.size(); ++i) {
        if (mPathData[i] == data) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Way points may be held elsewhere and outlive the path, so each must have its link back cleared
// first.
cPath::~cPath() {
    RemoveAllWayPoints();
    mPathStrategy = nullptr;
}

bool cPath::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIPath::kIID)) {
        return false;
    }
    return Answer(static_cast<cIPath*>(this), out);
}

uint32_t cPath::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cPath::AddWayPoint(const cVector3f& location, uint32_t type, uint32_t userData) {
    InsertWayPoint(location, NumWayPoints(), type, userData);
}

void cPath::InsertWayPoint(const cVector3f& location, uint32_t index, uint32_t type, uint32_t userData) {
    cKJAutoRefCount<cIWayPoint> wayPoint = NewWayPoint();
    // An index past the end appends instead of failing.
    if (index > mWayPoints.size()) {
        index = NumWayPoints();
    }
    mWayPoints.insert(mWayPoints.begin() + index, wayPoint);
    wayPoint->SetPath(this);
    wayPoint->SetLocation(location);
    wayPoint->SetType(type);
    wayPoint->SetUserData(userData);
    mPathDataValid = false;
}

void cPath::RemoveWayPoint(uint32_t index) {
    if (index >= mWayPoints.size()) {
        return;
    }
    mWayPoints[index]->SetPath(nullptr);
    mWayPoints.erase(mWayPoints.begin() + index);
    mPathDataValid = false;
}

void cPath::RemoveAllWayPoints() {
    // Going from the end means no remaining way point has to shift, and using RemoveWayPoint
    // clears each link back to the path.
    for (uint32_t i = NumWayPoints(); i > 0; --i) {
        RemoveWayPoint(i - 1);
    }
}

void cPath::SetWayPointLocation(uint32_t index, const cVector3f& location) {
    if (index >= mWayPoints.size()) {
        return;
    }
    mWayPoints[index]->SetLocation(location);
    mPathDataValid = false;
}

// A null strategy is allowed: location and direction then answer zero vectors, heading answers 0,
// and UpdatePathData does nothing.
void cPath::SetPathStrategy(cIPathStrategy* strategy) {
    mPathStrategy = strategy;
    mPathDataValid = false;
}

// Does no work while the data is still valid, so it can be called before each use. After an edit
// it must run again before the fast search is available.
void cPath::UpdatePathData() {
    if (!mPathDataValid && mPathStrategy != nullptr) {
        // The searches walk the way points while the flag is clear.
        mPathDataValid = false;
        const bool built = mPathStrategy->UpdatePathData(this);
        mStarts.resize(mWayPoints.size());
        mStartsOrdered = true;
        for (uint32_t i = 0; i < mStarts.size(); ++i) {
            mStarts[i] = WayPointInfluenceDistance(i);
            // Comparing a start with itself fails only for NaN. One NaN or one descending step is
            // enough to send the distance search back to walking, as halving needs sorted values.
            mStartsOrdered = mStartsOrdered && mStarts[i] == mStarts[i] && (i == 0 || mStarts[i - 1] <= mStarts[i]);
        }
        // If the strategy reports failure the flag stays clear, so the copied starts go unused and
        // the next call tries again.
        mPathDataValid = built;
    }
}

// The first piece of path data marks where the way point begins; without any, it counts as 0. The
// index is not checked.
float cPath::WayPointInfluenceDistance(uint32_t index) const {
    const cIWayPoint* wayPoint = mWayPoints[index];
    return wayPoint->NumPathData() == 0 ? 0.0f : wayPoint->PathData(0)->WayPointInfluenceDistance();
}

int32_t cPath::IndexOfClosestWayPoint(const cVector3f& location, float radius, bool reverse) const {
    const int32_t count = static_cast<int32_t>(mWayPoints.size());
    const float limit = radius * radius;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = reverse ? count - 1 - k : k;
        const cVector3f offset = mWayPoints[i]->Location() - location;
        if (Dot(offset, offset) > limit) {
            return i;
        }
    }
    return -1;
}

// Compares with a small tolerance on each axis, so a location that went through slight rounding
// still finds its way point.
int32_t cPath::IndexOfWayPoint(const cVector3f& location, int32_t start) const {
    const int32_t count = static_cast<int32_t>(mWayPoints.size());
    for (int32_t i = start < 0 ? 0 : start; i < count; ++i) {
        const cVector3f& stored = mWayPoints[i]->Location();
        if (NearlySame(location[0], stored[0]) && NearlySame(location[1], stored[1]) &&
            NearlySame(location[2], stored[2])) {
            return i;
        }
    }
    return -1;
}

// Answers the last way point that begins strictly before the distance, never lower than start − 1.
// With starts 0, 5 and 10, distance 7 gives 1, 5 gives 0, 0 gives −1 and 12 gives 2.
int32_t cPath::IndexOfWayPoint(float distance, int32_t start) const {
    const int32_t count = static_cast<int32_t>(mWayPoints.size());
    // Clamping to count keeps the base pointer below within the array; a start at or past the end
    // answers count − 1.
    const int32_t first = start < 0 ? 0 : (start > count ? count : start);
    int32_t found = count;
    if (mPathDataValid && mStartsOrdered) {
        if (first < count) {
            // By halves without branches on the data: random distances would mispredict every step.
            const float* base = mStarts.data() + first;
            size_t length = static_cast<size_t>(count - first);
            while (length > 1) {
                const size_t half = length / 2;
                base = base[half - 1] < distance ? base + half : base;
                length -= half;
            }
            found = static_cast<int32_t>(base - mStarts.data()) + (*base < distance ? 1 : 0);
        }
    } else {
        for (int32_t i = first; i < count; ++i) {
            const float begins = mPathDataValid ? mStarts[static_cast<size_t>(i)]
                                                : WayPointInfluenceDistance(static_cast<uint32_t>(i));
            if (begins >= distance) {
                found = i;
                break;
            }
        }
    }
    mLastIndex = found - 1;
    return found - 1;
}

// Edits can leave the remembered index out of date, so it is used only after a check of its range
// and of the way point found there.
int32_t cPath::IndexOfWayPoint(const cIWayPoint* wayPoint) const {
    // A way point is in the list once, so the index the last search answered is the one when it matches.
    if (mLastIndex >= 0 && static_cast<size_t>(mLastIndex) < mWayPoints.size() && mWayPoints[mLastIndex] == wayPoint &&
        wayPoint != nullptr) {
        return mLastIndex;
    }
    for (size_t i = 0; i < mWayPoints.size(); ++i) {
        if (mWayPoints[i] == wayPoint) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Takes the strategy's location and moves it onto the straight line between two neighbouring way
// points. With skipType1, way points of type 1 are passed over: for types 0, 1, 0 and a distance
// falling after the middle one, the line runs from the first to the third.
cVector3f cPath::LocationOnLinearPath(float distance, bool skipType1) const {
    const int32_t count = static_cast<int32_t>(mWayPoints.size());
    if (count == 0) {
        return cVector3f(0.0f);
    }
    const int32_t last = count - 1;
    const int32_t found = IndexOfWayPoint(distance, 0);
    int32_t i = found < 0 ? 0 : found;
    auto skipped = [&](int32_t index) { return skipType1 && mWayPoints[index]->Type() == 1; };
    // Looks backwards first so that the line starts before the distance where possible, and goes
    // forward only when everything back to the first way point is skipped.
    if (skipType1) {
        while (i > 0 && skipped(i)) {
            --i;
        }
        while (i < last && skipped(i)) {
            ++i;
        }
        // Reached only when every way point is of type 1, so the one the distance falls after is
        // answered as it stands.
        if (skipped(i)) {
            return mWayPoints[found < 0 ? 0 : found]->Location();
        }
    }
    int32_t j = i < last ? i + 1 : i;
    while (j < last && skipped(j)) {
        ++j;
    }
    const cVector3f& a = mWayPoints[i]->Location();
    // No usable way point follows, so there is no line to project on.
    if (skipped(j)) {
        return a;
    }
    const cVector3f v = mWayPoints[j]->Location() - a;
    const float lengthSquared = Dot(v, v);
    float f = 0.0f;
    // The length is zero when i is the last way point, since j is then the same one, or when two
    // locations coincide; f stays 0 and the start is answered.
    if (lengthSquared > 0.0f) {
        // Projects onto the line and clamps to its ends. From (0, 0, 0) to (10, 0, 0), a strategy
        // location of (4, 3, 0) gives f = 40 / 100 = 0.4 and the answer (4, 0, 0).
        f = Dot(Location(distance) - a, v) / lengthSquared;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    }
    return a + v * f;
}

cVector3f cPath::Location(float distance) const {
    return mPathStrategy != nullptr ? mPathStrategy->Location(this, distance) : cVector3f(0.0f);
}

cVector3f cPath::Direction(float distance) const {
    return mPathStrategy != nullptr ? mPathStrategy->Direction(this, distance) : cVector3f(0.0f);
}

float cPath::Heading(float distance) const {
    return mPathStrategy != nullptr ? mPathStrategy->Heading(this, distance) : 0.0f;
}

// The length is the distance at which the last way point begins, so it is 0 if that way point
// carries no path data.
float cPath::PathLength() const {
    if (mWayPoints.size() < 2) {
        return 0.0f;
    }
    return mPathDataValid ? mStarts.back() : WayPointInfluenceDistance(NumWayPoints() - 1);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPath() {
    return static_cast<nVXSceneDBAnim::cIPath*>(new nVXSceneDBAnim::cPath());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathCLSID() {
    return nVXSceneDBAnim::cPath::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecWayPoint() {
    return static_cast<nVXSceneDBAnim::cIWayPoint*>(new nVXSceneDBAnim::cWayPoint());
}

uint32_t VXCOM_nVXSceneDBAnim_cWayPointCLSID() {
    return nVXSceneDBAnim::cWayPoint::kCLSID;
}

// Goes through cIPathData, the same interface that QueryInterface answers for cIVXUnknown.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathDataLinear() {
    return static_cast<nVXSceneDBAnim::cIPathData*>(new nVXSceneDBAnim::cPathDataLinear());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathDataLinearCLSID() {
    return nVXSceneDBAnim::cPathDataLinear::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecPathDataCubic() {
    return static_cast<nVXSceneDBAnim::cIPathData*>(new nVXSceneDBAnim::cPathDataCubic());
}

uint32_t VXCOM_nVXSceneDBAnim_cPathDataCubicCLSID() {
    return nVXSceneDBAnim::cPathDataCubic::kCLSID;
}
