// The geometry library's triangle-set tree against CGAL's AABB_tree (Epick kernel) on the same meshes and
// rays, in one run:
// - first-hit ray queries (our Intersection on a ray against AABB_tree::first_intersection) on meshes of
//   about 1k, 10k and 100k triangles, with the brute-force loop over all triangles for reference;
// - building the tree (BuildHierarchy against constructing and building the AABB_tree).
// The meshes are bumpy closed spheres; the rays start outside and aim near the centre, so most hit and
// some miss. Each query benchmark walks the same 1024 rays and reports rays per second.

#include <benchmark/benchmark.h>

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numerics/VXCompGeomTriangleSetIntersect.h"

using namespace nVXCompGeom;

namespace {

using tKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using tCgalTriangle = tKernel::Triangle_3;
using tCgalPrimitive = CGAL::AABB_triangle_primitive<tKernel, std::vector<tCgalTriangle>::const_iterator>;
using tCgalTree = CGAL::AABB_tree<CGAL::AABB_traits<tKernel, tCgalPrimitive>>;

// Casts one fixed set of rays at bumpy spheres through two trees and a plain loop, and times
// building both trees. MakeMesh stores each sphere as a triangle set and as CGAL triangles with
// the same corners. Mesh and Rays keep their results in statics that are filled on first use,
// before any timed loop, so the benchmarks share the same input and must not change it.
constexpr size_t kRayCount = 1024;

// CGAL's primitives hold iterators into this vector, so a mesh must stay in place and unchanged
// while a tree over it exists.
struct cMesh {
    cTriangleSet set;
    std::vector<tCgalTriangle> triangles;
};

// A UV sphere of (n + 1) x n vertices with a bumpy radius: 2 n (n - 1) triangles, closed at the poles.
cMesh MakeMesh(int n) {
    cMesh mesh;
    const int rings = n;
    const int segments = n;
    std::vector<cPoint> vertices;
    // The rows include both poles, but the columns stop before the full turn, as the index code
    // wraps the seam. For n = 23 this makes 24 * 23 = 552 vertices.
    for (int i = 0; i <= rings; ++i) {
        const float theta = nVXNumerics::kPi * static_cast<float>(i) / static_cast<float>(rings);
        for (int j = 0; j < segments; ++j) {
            const float phi = nVXNumerics::kTwoPi * static_cast<float>(j) / static_cast<float>(segments);
            // The radius stays between 0.95 and 1.05, so rays that start at distance 3 begin
            // outside.
            const float r = 1.0f + 0.05f * std::sin(7.0f * theta) * std::cos(5.0f * phi);
            vertices.emplace_back(r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                                  r * std::cos(theta));
        }
    }
    std::vector<uint16_t> indices;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const uint16_t a = static_cast<uint16_t>(i * segments + j);
            // The remainder joins the last column to the first. With n = 23, i = 1 and j = 22 the
            // corners are a = 45, b = 23, c = 68 and d = 46.
            const uint16_t b = static_cast<uint16_t>(i * segments + (j + 1) % segments);
            const uint16_t c = static_cast<uint16_t>((i + 1) * segments + j);
            const uint16_t d = static_cast<uint16_t>((i + 1) * segments + (j + 1) % segments);
            // In the first row a and b both lie on the pole, so this triangle would have no area.
            // The last row leaves out the other triangle for the same reason, as c and d meet
            // there.
            if (i != 0) {
                indices.insert(indices.end(), {a, b, d});
            }
            if (i != rings - 1) {
                indices.insert(indices.end(), {a, d, c});
            }
        }
    }
    const uint32_t triangleCount = static_cast<uint32_t>(indices.size() / 3);
    mesh.set.AllocateMemory(static_cast<uint32_t>(vertices.size()), triangleCount);
    for (size_t i = 0; i < vertices.size(); ++i) {
        mesh.set.SetVertex(static_cast<uint16_t>(i), vertices[i]);
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        mesh.set.SetTriangle(t, indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
        // Reads the triangle back from the set, so CGAL gets exactly the stored corners. Its
        // kernel uses doubles, which hold each float without rounding.
        const cTriangle3 tri = mesh.set.Triangle(t);
        auto point = [](const cPoint& p) { return tKernel::Point_3(p[0], p[1], p[2]); };
        mesh.triangles.emplace_back(point(tri.P0()), point(tri.P1()), point(tri.P2()));
    }
    // Must come after all vertices and triangles are in place, since the tree is built from them.
    mesh.set.BuildHierarchy();
    return mesh;
}

// n for about 1k, 10k and 100k triangles (2 n (n - 1)); the largest stays within 65,536 vertices.
int GridFor(int64_t triangles) {
    // 23 gives 1,012 triangles, 71 gives 9,940 and 224 gives 99,904. The largest has 225 * 224 =
    // 50,400 vertices, so its numbers fit 16 bits.
    return triangles <= 1000 ? 23 : (triangles <= 10000 ? 71 : 224);
}

const cMesh& Mesh(int64_t triangles) {
    // The first call builds all three meshes, whichever size is asked for. The thresholds below
    // must agree with those in GridFor.
    static cMesh sMeshes[3] = {MakeMesh(GridFor(1000)), MakeMesh(GridFor(10000)), MakeMesh(GridFor(100000))};
    return sMeshes[triangles <= 1000 ? 0 : (triangles <= 10000 ? 1 : 2)];
}

const std::vector<cRay>& Rays() {
    static const std::vector<cRay> sRays = [] {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<cRay> rays;
        while (rays.size() < kRayCount) {
            const tVector3 v(unit(random), unit(random), unit(random));
            const float length = nVXNumerics::Magnitude(v);
            // Keeping only points inside the unit ball makes the directions even, where a cube
            // would favour its corners. The lower bound avoids dividing by a length near zero.
            if (length < 0.1f || length > 1.0f) {
                continue;
            }
            // Stretches the point to distance 3 from the centre; a length of 0.5 is scaled by 6.
            const tVector3 origin = v * (3.0f / length);
            // The target lies in a cube that reaches about 2.08 from the centre at its corners, so
            // some rays pass the sphere. It can never coincide with the origin at distance 3, so
            // the direction is not zero.
            const tVector3 target(unit(random) * 1.2f, unit(random) * 1.2f, unit(random) * 1.2f);
            rays.emplace_back(cPoint(origin), cDirection(target - origin));
        }
        return rays;
    }();
    return sRays;
}

tKernel::Ray_3 ToCgal(const cRay& ray) {
    const tKernel::Point_3 origin(ray.Origin()[0], ray.Origin()[1], ray.Origin()[2]);
    return tKernel::Ray_3(origin,
                          tKernel::Vector_3(ray.Direction()[0], ray.Direction()[1], ray.Direction()[2]));
}

void FirstHitTree(benchmark::State& state) {
    const cMesh& mesh = Mesh(state.range(0));
    const std::vector<cRay>& rays = Rays();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const cRay& ray : rays) {
            float t;
            hits += Intersection(&t, mesh.set, ray) ? 1 : 0;
            benchmark::DoNotOptimize(t);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
    state.counters["triangles"] = static_cast<double>(mesh.set.TriangleCount());
    // The share over all iterations. FirstHitCgal reports the same counter, so the answers of the
    // two trees can be compared as well as their speed.
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * rays.size());
}

void FirstHitCgal(benchmark::State& state) {
    const cMesh& mesh = Mesh(state.range(0));
    tCgalTree tree(mesh.triangles.begin(), mesh.triangles.end());
    // CGAL otherwise builds the tree at the first query, which would put the build inside the
    // timed loop.
    tree.build();
    std::vector<tKernel::Ray_3> rays;
    // Converts the rays beforehand, so the loop times only queries.
    for (const cRay& ray : Rays()) {
        rays.push_back(ToCgal(ray));
    }
    int64_t hits = 0;
    for (auto _ : state) {
        for (const tKernel::Ray_3& ray : rays) {
            auto hit = tree.first_intersection(ray);
            hits += hit ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * rays.size());
}

void FirstHitBruteForce(benchmark::State& state) {
    const cMesh& mesh = Mesh(state.range(0));
    const std::vector<cRay>& rays = Rays();
    const uint32_t count = mesh.set.TriangleCount();
    for (auto _ : state) {
        for (const cRay& ray : rays) {
            // A line also reports hits behind the origin, so the test below drops negative t.
            // Keeping the smallest t picks the near side of the sphere; a miss leaves best at the
            // maximum.
            const cLine line(ray.Origin(), ray.Direction());
            float best = tTraits::Max();
            for (uint32_t i = 0; i < count; ++i) {
                float t;
                if (Intersection(&t, mesh.set.Triangle(i), line) && t >= 0.0f && t < best) {
                    best = t;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}

void BuildTree(benchmark::State& state) {
    // Works on a copy, because the shared mesh is const and serves the other benchmarks.
    cTriangleSet set = Mesh(state.range(0)).set;
    for (auto _ : state) {
        set.BuildHierarchy();
        benchmark::DoNotOptimize(set.Hierarchy().Nodes().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.TriangleCount()));
}

void BuildCgal(benchmark::State& state) {
    const cMesh& mesh = Mesh(state.range(0));
    for (auto _ : state) {
        // The tree is constructed and destroyed within each iteration, so both are part of the
        // time, along with the build.
        tCgalTree tree(mesh.triangles.begin(), mesh.triangles.end());
        tree.build();
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mesh.triangles.size()));
}

} // namespace

BENCHMARK(FirstHitTree)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(FirstHitCgal)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(FirstHitBruteForce)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BuildTree)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BuildCgal)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
