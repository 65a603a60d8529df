/*
 * Looks for an axis on which the projections of a triangle and an origin-centred box leave a gap.
 * The nine edge axes come first, then the box axes, then the triangle's plane; the first gap found
 * ends the search with false.
 */
#include <algorithm>
#include <cmath>

#include "numerics/VXCompGeomTriangle.h"

namespace nVXCompGeom {

bool Intersect(const cTriangle3& tri, const cCuboid& box) {
    const tVector3& h = box.HalfExtents();
    const tVector3 p[3] = {tri.P0(), tri.P1(), tri.P2()};
    const tVector3 edges[3] = {p[1] - p[0], p[2] - p[1], p[0] - p[2]};

    // The nine axes edge x unit axis. The edge's two corners project alike, so its start and the
    // remaining corner suffice.
    for (int edge = 0; edge < 3; ++edge) {
        const tVector3& e = edges[edge];
        const tVector3& start = p[edge];
        const tVector3& other = p[(edge + 2) % 3];
        const tVector3 axes[3] = {tVector3(0.0f, e[2], -e[1]), tVector3(-e[2], 0.0f, e[0]),
                                  tVector3(e[1], -e[0], 0.0f)};
        // The box projects onto each axis as [-r, r]. A zero-length edge gives r = 0 and zero
        // projections, so it never separates.
        const float radii[3] = {h[1] * std::fabs(e[2]) + h[2] * std::fabs(e[1]),
                                h[0] * std::fabs(e[2]) + h[2] * std::fabs(e[0]),
                                h[0] * std::fabs(e[1]) + h[1] * std::fabs(e[0])};
        for (int k = 0; k < 3; ++k) {
            const float a = Dot(axes[k], start);
            const float b = Dot(axes[k], other);
            const float minimum = std::min(a, b);
            const float maximum = std::max(a, b);
            if (minimum > radii[k] || maximum < -radii[k]) {
                return false;
            }
        }
    }

    for (int k = 0; k < 3; ++k) {
        const float minimum = std::min({p[0][k], p[1][k], p[2][k]});
        const float maximum = std::max({p[0][k], p[1][k], p[2][k]});
        if (minimum > h[k] || maximum < -h[k]) {
            return false;
        }
    }

    const cPlane plane(tri.P0(), tri.P1(), tri.P2());
    tVector3 m;
    for (int k = 0; k < 3; ++k) {
        // Picks the box corner furthest against the normal, which makes -m the one furthest along
        // it. The plane misses the box when both lie strictly on one side.
        m[k] = plane.Normal()[k] > 0.0f ? -h[k] : h[k];
    }
    return plane.Evaluate(m) <= 0.0f && plane.Evaluate(-m) >= 0.0f;
}

} // namespace nVXCompGeom
