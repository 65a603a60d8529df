/*
 * Computes the range that a bounding box covers after a 4x4 matrix and the division by w. The
 * calculator projects the eight corners at once, then takes one of several paths: no division for
 * an affine matrix, plain division when all corners are in front of w = kNearW, or edge clipping
 * when the box straddles that plane. The two depth functions skip all this and project points one
 * by one for a single z value.
 */
#include "scenegraph/util/KJSceneGraphExtents.h"

#include <algorithm>
#include <cmath>

namespace nKJSceneGraph {

using nVXNumerics::cSqMatrix4f;
using nVXNumerics::cVector3f;

namespace {

// Applied to points where an edge crosses w = kNearW, in place of a division by their w.
constexpr float kCrossingScale = 100000.0f;
// Corner pairs that differ in a single bit, hence along one axis. Each of the eight corners also
// stands first in at least one pair, which the clipping loop relies on.
constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                               {7, 6}, {6, 4}, {4, 0}, {5, 1}, {7, 3}, {6, 2}};

// Output coordinate k of the row vector (p, 1) x M: the dot product with column k.
float Column(const cSqMatrix4f& m, int k, const cVector3f& p) {
    return m(0, k) * p[0] + m(1, k) * p[1] + m(2, k) * p[2] + m(3, k);
}

struct cClipPoint {
    float x, y, z, w;
};

cClipPoint Project(const cSqMatrix4f& m, const cVector3f& p) {
    return {Column(m, 0, p), Column(m, 1, p), Column(m, 2, p), Column(m, 3, p)};
}

// The eight projected corners as one array of eight per output coordinate, in the box's corner order (bit 0 the
// maximum x, bit 1 y, bit 2 z), laid out so that each coordinate is computed, and each corner divided, eight
// at a time.
struct cProjectedCorners {
    alignas(32) float rows[4][8];
};

void ProjectCorners(const nVXCompGeom::cBoundingBox& box, const cSqMatrix4f& m, cProjectedCorners* out) {
    const cVector3f& low = box.Minimum();
    const cVector3f& high = box.Maximum();
    // Each output coordinate is a sum of one x, one y and one z product plus the offset, so six
    // products serve all eight corners. Corner 5, binary 101, takes x1, y0 and z1.
    for (int r = 0; r < 4; ++r) {
        const float x0 = m(0, r) * low[0];
        const float x1 = m(0, r) * high[0];
        const float y0 = m(1, r) * low[1];
        const float y1 = m(1, r) * high[1];
        const float z0 = m(2, r) * low[2];
        const float z1 = m(2, r) * high[2];
        const float offset = m(3, r);
        const float xs[8] = {x0, x1, x0, x1, x0, x1, x0, x1};
        const float ys[8] = {y0, y0, y1, y1, y0, y0, y1, y1};
        const float zs[8] = {z0, z0, z0, z0, z1, z1, z1, z1};
        for (int i = 0; i < 8; ++i) {
            out->rows[r][i] = xs[i] + ys[i] + zs[i] + offset;
        }
    }
}

// The smallest and largest of eight values, pairwise, so that the comparisons do not wait on each other.
inline float Smallest(const float* v) {
    float a[4];
    for (int k = 0; k < 4; ++k) {
        a[k] = v[k + 4] < v[k] ? v[k + 4] : v[k];
    }
    const float b0 = a[2] < a[0] ? a[2] : a[0];
    const float b1 = a[3] < a[1] ? a[3] : a[1];
    return b1 < b0 ? b1 : b0;
}

inline float Largest(const float* v) {
    float a[4];
    for (int k = 0; k < 4; ++k) {
        a[k] = v[k + 4] > v[k] ? v[k + 4] : v[k];
    }
    const float b0 = a[2] > a[0] ? a[2] : a[0];
    const float b1 = a[3] > a[1] ? a[3] : a[1];
    return b1 > b0 ? b1 : b0;
}

} // namespace

void cKJExtentCalculator::AddPoint(float x, float y, float z, float scale) {
    // A scale of 1 marks a point that needs no division, as on the affine path.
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
    cProjectedCorners projected;
    ProjectCorners(box, matrix, &projected);
    // Depth is the projected z for an affine matrix and w otherwise.
    const float* depths = projected.rows[mAffine ? 2 : 3];
    const float minimumDepth = std::min(kExtentLimit, Smallest(depths));
    const float maximumDepth = std::max(-kExtentLimit, Largest(depths));
    // Stored before the paths part, so the depth range is set even when the function returns
    // false.
    mMinimumDepth = minimumDepth;
    mMaximumDepth = maximumDepth;
    // The range starts inverted, so the first point replaces both ends; if no point is added it
    // stays inverted, which the test at the end detects.
    mMinimum = cVector3f(kExtentLimit, kExtentLimit, kExtentLimit);
    mMaximum = cVector3f(-kExtentLimit, -kExtentLimit, -kExtentLimit);

    bool result = true;
    if (mAffine) {
        for (int i = 0; i < 8; ++i) {
            AddPoint(projected.rows[0][i], projected.rows[1][i], projected.rows[2][i], 1.0f);
        }
    } else if (!(maximumDepth > kNearW)) {
        // No corner has w above kNearW, so there is nothing in front to measure.
        result = false;
    } else if (minimumDepth > kNearW) {
        // Every corner in front: the common case, kept to plain arithmetic.
        alignas(32) float scale[8];
        // One reciprocal per corner is shared by its three coordinates.
        for (int i = 0; i < 8; ++i) {
            scale[i] = 1.0f / projected.rows[3][i];
        }
        float low[3];
        float high[3];
        for (int k = 0; k < 3; ++k) {
            alignas(32) float values[8];
            for (int i = 0; i < 8; ++i) {
                values[i] = projected.rows[k][i] * scale[i];
            }
            low[k] = std::min(kExtentLimit, Smallest(values));
            high[k] = std::max(-kExtentLimit, Largest(values));
        }
        mMinimum = cVector3f(low[0], low[1], low[2]);
        mMaximum = cVector3f(high[0], high[1], high[2]);
    } else {
        cClipPoint corners[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] = {projected.rows[0][i], projected.rows[1][i], projected.rows[2][i],
                          projected.rows[3][i]};
        }
        for (const auto& edge : kEdges) {
            const cClipPoint& a = corners[edge[0]];
            const cClipPoint& b = corners[edge[1]];
            const bool aInFront = a.w > kNearW;
            // Only the first corner of the edge is added, since every corner comes first in some
            // edge. Repeats do not change a minimum or maximum.
            if (aInFront) {
                AddPoint(a.x, a.y, a.z, 1.0f / a.w);
            }
            // Exactly one end is in front, so the edge crosses the plane. With a.w at kNearW + 3
            // and b.w at kNearW - 1, the span is -4 and t is -3 / -4 = 0.75 of the way from a to
            // b.
            if (aInFront != (b.w > kNearW)) {
                const float span = b.w - a.w;
                float t = (kNearW - a.w) / span;
                // For a very short span the quotient is unreliable, so the end that lies in front
                // is used: t = 0 gives a and t = 1 gives b.
                if (std::fabs(span) <= kNearW) {
                    t = aInFront ? 0.0f : 1.0f;
                }
                AddPoint(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), kCrossingScale);
            }
        }
    }

    // Testing x is enough, because the three axes are always filled together.
    if (result && mMinimum[0] <= mMaximum[0]) {
        for (int k = 0; k < 3; ++k) {
            mMinimum[k] = std::max(mMinimum[k], -kExtentLimit);
            mMaximum[k] = std::min(mMaximum[k], kExtentLimit);
        }
        return true;
    }
    // On failure both ends are the point (-1, -1, -1), which looks like a valid range, so callers
    // must go by the return value.
    mMinimum = cVector3f(-1.0f, -1.0f, -1.0f);
    mMaximum = cVector3f(-1.0f, -1.0f, -1.0f);
    return false;
}

bool ComputePostClipSpaceExtents(cVector3f* minimum, cVector3f* maximum, const nVXCompGeom::cBoundingBox& box,
                                 const cSqMatrix4f& matrix) {
    // The path without division is chosen when neither y nor z contributes to the output w.
    cKJExtentCalculator calculator(matrix(2, 3) == 0.0f && matrix(1, 3) == 0.0f);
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
        // A corner that is not in front counts as depth 0, so a box with corner depths from 0.4 up
        // and one corner behind gives 0.
        nearest = std::min(nearest, c.w > kNearW ? c.z / c.w : 0.0f);
    }
    *depth = nearest;
}

void ComputePostClipSpaceCenterZExtent(float* depth, const nVXCompGeom::cBoundingBox& box,
                                       const cSqMatrix4f& matrix) {
    const cVector3f& low = box.Minimum();
    const cVector3f& high = box.Maximum();
    // The middle of the box is taken before projection; after a perspective division it is
    // generally not the middle of the projected depths.
    const cVector3f centre(low[0] + (high[0] - low[0]) / 2.0f, low[1] + (high[1] - low[1]) / 2.0f,
                           low[2] + (high[2] - low[2]) / 2.0f);
    const cClipPoint c = Project(matrix, centre);
    *depth = c.w > kNearW ? c.z / c.w : 0.0f;
}

} // namespace nKJSceneGraph
