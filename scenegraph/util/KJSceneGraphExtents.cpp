#include "scenegraph/util/KJSceneGraphExtents.h"

#include <algorithm>
#include <cmath>

namespace nKJSceneGraph {

using nVXNumerics::cSqMatrix4f;
using nVXNumerics::cVector3f;

namespace {

constexpr float kCrossingScale = 100000.0f;
constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                               {7, 6}, {6, 4}, {4, 0}, {5, 1}, {7, 3}, {6, 2}};

float Row(const cSqMatrix4f& m, int row, const cVector3f& p) {
    return m(row, 0) * p[0] + m(row, 1) * p[1] + m(row, 2) * p[2] + m(row, 3);
}

struct cClipPoint {
    float x, y, z, w;
};

cClipPoint Project(const cSqMatrix4f& m, const cVector3f& p) {
    return {Row(m, 0, p), Row(m, 1, p), Row(m, 2, p), Row(m, 3, p)};
}

} // namespace

void cKJExtentCalculator::AddPoint(float x, float y, float z, float scale) {
    if (scale != 1.0f) {
        x *= scale;
        y *= scale;
        z *= scale;
    }
    const float point[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        mMinimum[k] = std::min(mMinimum[k], point[k]);
        mMaximum[k] = std::max(mMaximum[k], point[k]);
    }
}

bool cKJExtentCalculator::TransformBoxImpl(const nVXCompGeom::cBoundingBox& box, const cSqMatrix4f& matrix) {
    mMinimum = cVector3f(kExtentLimit, kExtentLimit, kExtentLimit);
    mMaximum = cVector3f(-kExtentLimit, -kExtentLimit, -kExtentLimit);
    mMinimumDepth = kExtentLimit;
    mMaximumDepth = -kExtentLimit;

    cClipPoint corners[8];
    const int depthRow = mAffine ? 2 : 3;
    for (int i = 0; i < 8; ++i) {
        corners[i] = Project(matrix, box.Corner(static_cast<uint32_t>(i)));
        const float depth = depthRow == 2 ? corners[i].z : corners[i].w;
        mMinimumDepth = std::min(mMinimumDepth, depth);
        mMaximumDepth = std::max(mMaximumDepth, depth);
    }

    bool result = true;
    if (mAffine) {
        for (const cClipPoint& c : corners) {
            AddPoint(c.x, c.y, c.z, 1.0f);
        }
    } else if (!(mMaximumDepth > kNearW)) {
        result = false;
    } else {
        bool inFront[8];
        bool allInFront = true;
        for (int i = 0; i < 8; ++i) {
            inFront[i] = corners[i].w > kNearW;
            allInFront = allInFront && inFront[i];
        }
        if (allInFront) {
            for (const cClipPoint& c : corners) {
                AddPoint(c.x, c.y, c.z, 1.0f / c.w);
            }
        } else {
            for (const auto& edge : kEdges) {
                const cClipPoint& a = corners[edge[0]];
                const cClipPoint& b = corners[edge[1]];
                const bool aInFront = inFront[edge[0]];
                if (aInFront) {
                    AddPoint(a.x, a.y, a.z, 1.0f / a.w);
                }
                if (aInFront != inFront[edge[1]]) {
                    const float span = b.w - a.w;
                    float t = (kNearW - a.w) / span;
                    if (std::fabs(span) <= kNearW) {
                        t = aInFront ? 0.0f : 1.0f;
                    }
                    AddPoint(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                             kCrossingScale);
                }
            }
        }
    }

    if (result && mMinimum[0] <= mMaximum[0]) {
        for (int k = 0; k < 3; ++k) {
            mMinimum[k] = std::max(mMinimum[k], -kExtentLimit);
            mMaximum[k] = std::min(mMaximum[k], kExtentLimit);
        }
        return true;
    }
    mMinimum = cVector3f(-1.0f, -1.0f, -1.0f);
    mMaximum = cVector3f(-1.0f, -1.0f, -1.0f);
    return false;
}

bool ComputePostClipSpaceExtents(cVector3f* minimum, cVector3f* maximum, const nVXCompGeom::cBoundingBox& box,
                                 const cSqMatrix4f& matrix) {
    cKJExtentCalculator calculator(matrix(3, 2) == 0.0f && matrix(3, 1) == 0.0f);
    const bool result = calculator.TransformBoxImpl(box, matrix);
    *minimum = calculator.Minimum();
    *maximum = calculator.Maximum();
    return result;
}

void ComputePostClipSpaceMinZExtent(float* depth, const nVXCompGeom::cBoundingBox& box,
                                    const cSqMatrix4f& matrix) {
    float nearest = kExtentLimit;
    for (uint32_t i = 0; i < 8; ++i) {
        const cClipPoint c = Project(matrix, box.Corner(i));
        nearest = std::min(nearest, c.w > kNearW ? c.z / c.w : 0.0f);
    }
    *depth = nearest;
}

void ComputePostClipSpaceCenterZExtent(float* depth, const nVXCompGeom::cBoundingBox& box,
                                       const cSqMatrix4f& matrix) {
    const cVector3f& low = box.Minimum();
    const cVector3f& high = box.Maximum();
    const cVector3f centre(low[0] + (high[0] - low[0]) / 2.0f, low[1] + (high[1] - low[1]) / 2.0f,
                           low[2] + (high[2] - low[2]) / 2.0f);
    const cClipPoint c = Project(matrix, centre);
    *depth = c.w > kNearW ? c.z / c.w : 0.0f;
}

} // namespace nKJSceneGraph
