#include <cmath>

#include "numerics/VXCompGeomSolidIntersect.h"

namespace nVXCompGeom {

namespace {

// Rows of r belong to B's axes (half extents b), columns to A's axes (half extents a); t is A's centre
// relative to B's in B's axes. The face axes come first because they separate most pairs cheaply.
bool SeparatingAxisTest(const tVector3& a, const tVector3& b, const tMatrix3& r, const tVector3& t) {
    const float epsilon = nVXNumerics::cFloatTraits<float>::Epsilon();
    float abs[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            abs[i][j] = std::fabs(r(i, j)) + epsilon;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(t[i]) > b[i] + (a[0] * abs[i][0] + a[1] * abs[i][1] + a[2] * abs[i][2])) {
            return false;
        }
    }
    float u[3];
    for (int j = 0; j < 3; ++j) {
        u[j] = t[0] * r(0, j) + t[1] * r(1, j) + t[2] * r(2, j);
        if (std::fabs(u[j]) > a[j] + (b[0] * abs[0][j] + b[1] * abs[1][j] + b[2] * abs[2][j])) {
            return false;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const int j1 = (j + 1) % 3;
        const int j2 = (j + 2) % 3;
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3;
            const int i2 = (i + 2) % 3;
            const float distance = std::fabs(u[j2] * r(i, j1) - u[j1] * r(i, j2));
            const float radius =
                a[j1] * abs[i][j2] + a[j2] * abs[i][j1] + b[i1] * abs[i2][j] + b[i2] * abs[i1][j];
            if (distance > radius) {
                return false;
            }
        }
    }
    return true;
}

// The unit basis vectors of a placement, with its scale moved into the half extents.
void UnitAxes(tVector3 axes[3], tVector3& halfExtents, const cAffineTransform& placement) {
    for (int i = 0; i < 3; ++i) {
        axes[i] = tVector3(placement.Basis().RowSlice(i));
    }
    if ((placement.Flags() & kAffineScaled) != 0) {
        const tVector3 scales = placement.Scales();
        for (int i = 0; i < 3; ++i) {
            halfExtents[i] *= scales[i];
            axes[i] /= scales[i];
        }
    }
}

} // namespace

bool Intersect(const cCuboid& cuboidA, const cAffineTransform& placementA, const cCuboid& cuboidB,
               const cAffineTransform& placementB) {
    tVector3 a = cuboidA.HalfExtents();
    tVector3 b = cuboidB.HalfExtents();
    tVector3 axesA[3];
    tVector3 axesB[3];
    UnitAxes(axesA, a, placementA);
    UnitAxes(axesB, b, placementB);
    const tVector3 d = placementA.Translation() - placementB.Translation();
    tVector3 t;
    tMatrix3 r;
    for (int i = 0; i < 3; ++i) {
        t[i] = Dot(axesB[i], d);
        for (int j = 0; j < 3; ++j) {
            r(i, j) = Dot(axesB[i], axesA[j]);
        }
    }
    return SeparatingAxisTest(a, b, r, t);
}

} // namespace nVXCompGeom
