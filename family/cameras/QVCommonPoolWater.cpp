/*
 * Simulates the surface of a rectangular pool with two height fields, the current and the previous
 * state, whose samples change places at each step. SetSize and SetStyle only record values;
 * BuildMesh turns them into sample counts, shapes and zeroed fields, so it has to follow Init
 * before the water can move. AddWaterBlob, called directly or through DoMessage, raises the
 * current field and sets mActive. Update then advances the fields in fixed steps until the motion
 * left is small enough to clear mActive.
 */
#include "family/cameras/QVCommonPoolWater.h"

#include <algorithm>
#include <cfenv>
#include <limits>
#include <cmath>
#include <utility>

#include "scenegraph/geometry/VXSGShapeRefNode.h"

namespace {

// The fixed step of the simulation, in single precision as every frame adds up to it.
constexpr float kStep = 1.0f / 30.0f;

// Rounds to the nearest integer, halfway cases to the even one; kept within the 32-bit range (such a point
// lies far outside any grid and is clipped all the same).
int32_t RoundHalfEven(float value) {
    // nearbyint follows the current rounding mode, so the mode is set and then put back: 2.5 gives
    // 2 and 3.5 gives 4 whatever mode the caller runs in.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(static_cast<double>(value));
    std::fesetround(previous);
    return static_cast<int32_t>(std::clamp(rounded, double{std::numeric_limits<int32_t>::min()},
                                           double{std::numeric_limits<int32_t>::max()}));
}

} // namespace

cQVCommonPoolWater::cQVCommonPoolWater() {
    mNotifications.AddMessageType(kBlobMessageType);
}

cQVCommonPoolWater::~cQVCommonPoolWater() = default;

bool cQVCommonPoolWater::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == 1 || iid == cIQVCommonPoolWater::kIID) {
        *out = static_cast<cIQVCommonPoolWater*>(this);
    } else if (iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cQVCommonPoolWater::AddRef() {
    return ++mReferenceCount;
}

uint32_t cQVCommonPoolWater::Release() {
    // A new object starts at count 0; a release at 0 or 1 destroys it, so the unsigned count does
    // not wrap.
    if (mReferenceCount <= 1) {
        mReferenceCount = 0;
        delete this;
        return 0;
    }
    return --mReferenceCount;
}

bool cQVCommonPoolWater::Init() {
    if (mInitialised) {
        return false;
    }
    mInitialised = true;
    mCurrent = new cHeightField();
    mPrevious = new cHeightField();
    mNotifications.AddAllNotifications(this, nullptr);
    return true;
}

bool cQVCommonPoolWater::Shutdown() {
    if (!mInitialised) {
        return false;
    }
    mInitialised = false;
    if (mPoolNode != nullptr) {
        mPoolNode = nullptr;
        mCurrent = nullptr;
        mPrevious = nullptr;
    }
    mNotifications.RemoveAllNotifications(this, nullptr);
    return true;
}

void cQVCommonPoolWater::SetSize(int32_t x, int32_t y) {
    // The fields hold (resolution × size + 1) samples per axis: sizes that would make no grid, or one too
    // large to allocate, keep the size there is.
    if (x < 1 || y < 1) {
        return;
    }
    const int64_t samplesX = int64_t{mResolution} * x + 1;
    const int64_t samplesY = int64_t{mResolution} * y + 1;
    // Each axis is tested before the product so that the 64-bit multiplication cannot overflow. At
    // 4 samples per unit, 1023 × 1023 needs 4093 × 4093 = 16752649 samples and passes; 1024 × 1024
    // needs 16785409 and is refused.
    if (samplesX > kMaxSamples || samplesY > kMaxSamples || samplesX * samplesY > kMaxSamples) {
        return;
    }
    mSizeX = x;
    mSizeY = y;
}

void cQVCommonPoolWater::SetStyle(int32_t style) {
    mStyle = style;
}

void cQVCommonPoolWater::SetSimulationParams(const cSimulationParams& params) {
    mParams = params;
}

void cQVCommonPoolWater::BuildMesh() {
    // Both edges carry samples, hence one more than there are cells: size 4 at resolution 4 gives
    // cells of 0.25 and 17 samples per axis. SetupHeightField reads these values, so they are set
    // first.
    mCellSize = 1.0f / static_cast<float>(mResolution);
    mSamplesX = mResolution * mSizeX + 1;
    mSamplesY = mResolution * mSizeY + 1;
    BuildShapes();
    if (mStyle != 0) {
        SetupHeightField();
    }
}

void cQVCommonPoolWater::SetupHeightField() {
    for (cHeightField* field : {mCurrent.operator->(), mPrevious.operator->()}) {
        if (field == nullptr) {
            continue;
        }
        field->mWidth = mSamplesX;
        field->mHeight = mSamplesY;
        field->mSamples.assign(static_cast<size_t>(mSamplesX) * static_cast<size_t>(mSamplesY), 0.0f);
        field->mCellSize = mCellSize;
        field->mInverseCellSize = 1.0f / mCellSize;
    }
    // mActive is left as it is: if set, the next step finds flat fields, sums an energy of 0 and
    // clears it, given a positive rest threshold.
    mAccumulator = 0.0f;
}

void cQVCommonPoolWater::Update(float elapsed) {
    // A NaN would stay in the accumulator and stop the water for good; time does not run backwards.
    if (!mActive || !std::isfinite(elapsed) || elapsed < 0.0f) {
        return;
    }
    UpdatePelhamWater(elapsed);
}

void cQVCommonPoolWater::UpdatePelhamWater(float elapsed) {
    mAccumulator += elapsed;
    // An elapsed time of 0.05 s runs one step and leaves about 0.0167 s for the next call, so the
    // result does not depend on the frame rate.
    while (mAccumulator >= kStep) {
        mAccumulator -= kStep;
        UpdatePelhamWaterSingleStep(kStep);
    }
}

void cQVCommonPoolWater::UpdatePelhamWaterSingleStep(float dt) {
    if (mCurrent == nullptr || mPrevious == nullptr) {
        return;
    }
    // After the swap the previous field holds the newest heights and the current one those a step
    // older. The loop reads each old q[i] before writing over it, so no third buffer is needed.
    std::swap(mCurrent->mSamples, mPrevious->mSamples);
    const cHeightField& previous = *mPrevious;
    cHeightField& current = *mCurrent;
    const int32_t width = current.mWidth;
    const int32_t height = current.mHeight;
    if (previous.mSamples.size() != current.mSamples.size() ||
        current.mSamples.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    const float speed = mParams.mWaveSpeed * dt;
    // With the default parameters and cells of 0.25, speed is 1, c is 0.0625 and centre is 1.75.
    // As centre + 4c is 2, water that was level in both fields stays level before damping.
    const float c = speed * speed * (mCellSize * mCellSize);
    const float centre = 2.0f - 4.0f * c;
    const float damping = mParams.mDamping;
    const float falloff = mParams.mDampingFalloff;
    float energy = 0.0f;
    const float* p = previous.mSamples.data();
    float* q = current.mSamples.data();
    // The border samples are written neither here nor by AddWaterBlob, so they stay 0 and throw
    // the waves back.
    for (int32_t y = 1; y < height - 1; ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 1; x < width - 1; ++x) {
            const size_t i = row + static_cast<size_t>(x);
            const float next = centre * p[i] + c * (p[i + width] + p[i - width] + p[i + 1] + p[i - 1]) - q[i];
            const float d = next - q[i];
            energy += d * d;
            // Damping weakens as the change d grows: with the defaults a sample loses 1% of its
            // height at d = 0 and 0.5% at d = 0.1.
            q[i] = next * (1.0f - damping / (falloff * d * d + 1.0f));
        }
    }
    // Both fields are cleared, since heights left in either would turn into motion at the next
    // blob.
    if (energy < mParams.mRestThreshold) {
        std::fill(current.mSamples.begin(), current.mSamples.end(), 0.0f);
        std::fill(mPrevious->mSamples.begin(), mPrevious->mSamples.end(), 0.0f);
        mActive = false;
    }
}

void cQVCommonPoolWater::AddWaterBlob(int32_t x, int32_t y, float height, int32_t radius) {
    if (mCurrent == nullptr || mCurrent->mSamples.empty()) {
        return;
    }
    // The amount divides by the radius.
    if (radius < 1) {
        return;
    }
    cHeightField& field = *mCurrent;
    const float amount = height * mParams.mBlobScale / static_cast<float>(radius);
    const int32_t lastX = field.mWidth - 2;
    const int32_t lastY = field.mHeight - 2;
    int64_t left = x;
    int64_t right = x;
    int64_t top = y;
    int64_t bottom = y;
    // Ring 0 is one sample and each later ring a square one sample wider on every side, so the
    // rings stack up. Height 1, radius 2 and scale 0.25 add 0.125 twice to the centre and once to
    // its eight neighbours. A centre outside the interior ends the loop at ring 0 and raises
    // nothing.
    for (int32_t ring = 0; ring < radius; ++ring) {
        if (right < 1 || left > lastX || bottom < 1 || top > lastY) {
            break;
        }
        left = std::max<int64_t>(left, 1);
        right = std::min<int64_t>(right, lastX);
        top = std::max<int64_t>(top, 1);
        bottom = std::min<int64_t>(bottom, lastY);
        for (int64_t row = top; row <= bottom; ++row) {
            for (int64_t column = left; column <= right; ++column) {
                field.At(static_cast<int32_t>(column), static_cast<int32_t>(row)) += amount;
            }
        }
        --left;
        ++right;
        --top;
        ++bottom;
    }
    mActive = true;
}

nVXSceneGraph::cIShapeRefNode* cQVCommonPoolWater::PoolNode() {
    return mPoolNode;
}

bool cQVCommonPoolWater::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kBlobMessageType || mPoolNode == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) || standard == nullptr) {
        return false;
    }
    const nVXCompGeom::cOrthogonalTransform transform = mPoolNode->Transform();
    const auto translation = transform.Translation();
    // Data 1 of 250 with the pool at x = 1 gives dx = 1.5, which is sample 6 at 4 samples per
    // unit. Only the upper bounds are tested below; AddWaterBlob's clipping drops a negative
    // offset.
    const float dx = static_cast<float>(static_cast<uint32_t>(standard->GetData1())) / 100.0f - translation[0];
    const float dy = static_cast<float>(static_cast<uint32_t>(standard->GetData2())) / 100.0f - translation[1];
    if (!(dx < static_cast<float>(mSizeX)) || !(dy < static_cast<float>(mSizeY))) {
        return false;
    }
    const float height = static_cast<float>(static_cast<int32_t>(standard->GetData3())) / 100.0f;
    const float radius = std::ceil(static_cast<float>(static_cast<int32_t>(standard->GetData4())) / 100.0f);
    // A blob without rings raises nothing.
    if (!(radius >= 1.0f)) {
        return false;
    }
    AddWaterBlob(RoundHalfEven(dx * static_cast<float>(mResolution)),
                 RoundHalfEven(dy * static_cast<float>(mResolution)), height, static_cast<int32_t>(radius));
    return false;
}

cIVXUnknown* VXCOM_CreatecQVCommonPoolWater() {
    return static_cast<cIQVCommonPoolWater*>(new cQVCommonPoolWater());
}

uint32_t VXCOM_cQVCommonPoolWaterCLSID() {
    return cQVCommonPoolWater::kCLSID;
}
