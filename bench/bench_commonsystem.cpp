// The common system's hot paths, each against its bound in one run:
// - Collide of the "wallsAndFloors" collider over 1,000,000 particles with a rotated, scaled transform,
//   against the same arithmetic (to world space, floor, ceiling and wall tests, back to local space) in GLM.
// - The texture keys of a 200-shape branch, against the bare texture hint plus a CreateKeyFromName loop.
// The collider is the one the real common system registers with the test effects manager.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "family/common/system/QVCommonSystem.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeHolder.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphTextureHints.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestEffects.h"
#include "testing/VXTextureHintWorld.h"

namespace {

// Times two paths of the common system, each beside a hand-written bound given identical input, so
// the two times of a pair can be compared directly. The collision pair shares one constant
// particle set, built on first use. The key pair builds its own scene-graph world and branch for
// each benchmark run, with the world set up first because the materials the branch names are
// defined there. Setup stays outside the timed loops, and the key benchmarks check their result
// count afterwards, so a path that found nothing is reported as an error.
constexpr size_t kParticles = 1000000;

struct cParticles {
    std::vector<tQVEffectVector> previous;
    std::vector<tQVEffectVector> positions;
    tQVEffectTransform transform{};
    tQVEffectParticle particle{0.1f};

    // The fixed seed gives the same particles in each run. The previous position is the current
    // one pulled a tenth of the way towards the local origin.
    cParticles() {
        std::mt19937 random(11);
        // Local positions around the effect, many of them beyond its world's floor, ceiling and walls.
        std::uniform_real_distribution<float> place(-1.5f, 1.5f);
        for (size_t i = 0; i < kParticles; ++i) {
            const tQVEffectVector p{place(random), place(random), place(random)};
            positions.push_back(p);
            previous.push_back({p.x * 0.9f, p.y * 0.9f, p.z * 0.9f});
        }
        // 30 degrees about z, scale 1.5, moved into the room.
        const float c = 0.8660254f;
        const float s = 0.5f;
        // Stored by rows, as the GLM bound reads them: local (1, 0, 0) turns to (0.866, 0.5, 0),
        // and with scale and translation lands at about (2.30, 1.75, 1.5).
        const float rows[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
        transform.flags = tQVEffectTransform::kRotationFlag;
        std::memcpy(transform.rotation, rows, sizeof rows);
        transform.scale = 1.5f;
        transform.translation[0] = 1.0f;
        transform.translation[1] = 1.0f;
        // The turn about z leaves z alone, so local -1.5 to 1.5 becomes world -0.75 to 3.75, which
        // passes both the floor at 0 and the ceiling at 3.
        transform.translation[2] = 1.5f;
    }
};

const cParticles& Particles() {
    // Built by the first caller, before its timed loop, and const, so neither benchmark can alter
    // the other's input.
    static const cParticles sParticles;
    return sParticles;
}

void BM_WallsAndFloorsCollide(benchmark::State& state) {
    vx::testing::FakeFrameWork framework;
    vx::testing::cTestEffectsManager manager;
    // Declared after the framework and the manager it is given, so it is destroyed before them. It
    // must also exist before the collider is looked up by name.
    vx::testing::CommonSystemWith common(framework, &manager);
    cIQVEffectsCollider* collider = manager.Collider("wallsAndFloors");
    if (collider == nullptr) {
        state.SkipWithError("no collider");
        return;
    }
    const cParticles& particles = Particles();
    std::vector<tQVEffectVector> positions = particles.positions;
    for (auto _ : state) {
        uint32_t hits = 0;
        for (size_t i = 0; i < kParticles; ++i) {
            // Copied afresh from the constant set, so each round starts from the same positions
            // and not from ones already pushed back into the room.
            tQVEffectVector position = particles.positions[i];
            tQVEffectVector normal;
            hits += collider->Collide(&particles.particle, &particles.transform, nullptr,
                                      particles.previous[i], position, normal, 1.0f);
            positions[i] = position;
        }
        // Keeps the compiler from dropping the loop's work as unused.
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_WallsAndFloorsCollide)->Unit(benchmark::kMillisecond);

// The same tests written with GLM's vectors and matrices.
bool GlmCollide(const glm::mat3& rotation, float scale, const glm::vec3& translation, float radius,
                glm::vec3& position, glm::vec3& normal) {
    glm::vec3 world = rotation * position * scale + translation;
    glm::vec3 worldNormal;
    // The tests form one chain, so only the first match acts. With radius 0.1, world (-0.5, 1,
    // -0.2) becomes (-0.5, 1, 0.1) with an upward normal, and its x is left beyond the wall. A
    // particle exactly one radius from a surface is no hit.
    if (radius > world.z) {
        world.z = radius;
        worldNormal = {0, 0, 1};
    } else if (world.z > 3.0f - radius) {
        world.z = 3.0f - radius;
        worldNormal = {0, 0, -1};
    } else if (radius > world.y) {
        world.y = radius;
        worldNormal = {0, 1, 0};
    } else if (radius > world.x) {
        world.x = radius;
        worldNormal = {1, 0, 0};
    } else {
        // A miss leaves the caller's position and normal untouched.
        return false;
    }
    // For a pure rotation the transpose is the inverse. The steps are undone in reverse order, so
    // the scale must not be zero.
    const glm::mat3 back = glm::transpose(rotation);
    position = back * ((world - translation) / scale);
    // The normal is a direction, so it is only rotated and keeps its unit length.
    normal = back * worldNormal;
    return true;
}

void BM_GlmCollideBound(benchmark::State& state) {
    const cParticles& particles = Particles();
    // Binds to the whole 3 by 3 array without copying it.
    const float(&r)[3][3] = particles.transform.rotation;
    // GLM's constructor takes columns: the rows given as columns, transposed.
    const glm::mat3 rotation = glm::transpose(
        glm::mat3(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]));
    const glm::vec3 translation(particles.transform.translation[0], particles.transform.translation[1],
                                particles.transform.translation[2]);
    std::vector<glm::vec3> positions(kParticles);
    for (auto _ : state) {
        uint32_t hits = 0;
        for (size_t i = 0; i < kParticles; ++i) {
            const tQVEffectVector& p = particles.positions[i];
            glm::vec3 position(p.x, p.y, p.z);
            glm::vec3 normal;
            hits += GlmCollide(rotation, particles.transform.scale, translation, particles.particle.size,
                               position, normal);
            positions[i] = position;
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_GlmCollideBound)->Unit(benchmark::kMillisecond);

// 20 shape holders of 10 shapes each below a resource node; the shapes use 50 materials.
struct cBranch {
    cKJAutoRefCount<nVXSceneGraph::cResourceNode> root{new nVXSceneGraph::cResourceNode()};
    std::vector<cKJAutoRefCount<nVXSGShapeTest::cShapeHolder>> holders;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cShape>> shapes;

    cBranch() {
        for (int h = 0; h < 20; ++h) {
            holders.emplace_back(new nVXSGShapeTest::cShapeHolder());
            for (int s = 0; s < 10; ++s) {
                cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
                // Shape numbers run from 0 to 199, so four shapes share each material: shapes 0,
                // 50, 100 and 150 all take material_0.
                const std::string material = "material_" + std::to_string((h * 10 + s) % 50);
                shape->SetMaterialBinding(material.c_str(), "bench_subset");
                holders.back()->AddShape(shape);
                shapes.push_back(shape);
            }
            root->AddChild(holders.back());
        }
    }
    // Detaches the holders while the root and the holders are still referenced, since members are
    // released only after this body.
    ~cBranch() {
        for (auto& holder : holders) {
            root->RemoveChild(holder);
        }
    }
};

// The framework with the scene-graph system above, for the two key benchmarks.
struct cKeysWorld {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::testing::cHintSceneGraphSystem> system{new vx::testing::cHintSceneGraphSystem()};
    cKeysWorld() {
        framework.AddSystemService(system);
        nVXSceneGraph::cStringPool::Instance()->Init();
        // This pointer is global and outlives a world, so it is cleared here and again on
        // teardown, lest one benchmark use the material manager of another's world.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        // 50 materials, each depending on two textures.
        for (int i = 0; i < 50; ++i) {
            const std::string name = "material_" + std::to_string(i);
            // The joined names are temporaries that last until this call returns.
            system->materials.Define(name.c_str(), {(name + "_diffuse").c_str(), (name + "_bump").c_str()});
        }
    }
    ~cKeysWorld() {
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        framework.RemoveSystemService(system);
    }
};

void BM_DependentKeys(benchmark::State& state) {
    cKeysWorld world;
    // Declared after the world, so the branch is taken down while the scene-graph system is still
    // registered.
    const cBranch branch;
    cKJAutoRefCount<cQVCommonSystem> common(new cQVCommonSystem());
    cVXPersistResourceKeyList keys;
    cIVXPersistResource* resource = static_cast<nVXSceneGraph::cSGResource*>(branch.root);
    for (auto _ : state) {
        keys.clear();
        common->GetDependentResourceKeyList(resource, keys);
        benchmark::DoNotOptimize(keys.data());
    }
    // 200 shapes with two textures each give 400 keys. Shared materials are not merged, or only
    // 100 would remain. The check sees the last round's list.
    if (keys.size() != 400) {
        state.SkipWithError("the branch did not give 400 keys");
    }
    // Items are shapes, not keys, in both key benchmarks.
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_DependentKeys)->Unit(benchmark::kMicrosecond);

void BM_HintAndKeysBound(benchmark::State& state) {
    cKeysWorld world;
    const cBranch branch;
    cVXPersistResourceKeyList keys;
    std::vector<nKJSceneGraph::cStringHandleRef> names;
    for (auto _ : state) {
        // Both lists are emptied each round, since the keys are appended and would otherwise pile
        // up past 400.
        keys.clear();
        names.clear();
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, branch.root);
        for (const nKJSceneGraph::cStringHandleRef& name : names) {
            char text[128];
            // Longer names would be cut at 127 characters; the longest here, such as
            // material_49_diffuse_txtr, has 24.
            std::snprintf(text, sizeof text, "%s_txtr", name.String());
            cVXPersistResourceKey key;
            nKJSceneGraph::CreateKeyFromName(&key, text, 0, nullptr);
            keys.push_back(key);
        }
        benchmark::DoNotOptimize(keys.data());
    }
    if (keys.size() != 400) {
        state.SkipWithError("the branch did not give 400 keys");
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_HintAndKeysBound)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
