// Animated, skinned and drawn characters on llvmpipe (the emulation's device on the X server of xvfb-run),
// in one run. Twenty characters of 60 bones (the shared benchmark character), each playing two keyed
// animations blended by weight through its choreography queue, each showing the same skin of 2,000 vertices
// with four bone weights a vertex, prepared by the process-deformations builder and skinned by a vertex
// program of a material script (through the real material manager) from the pose transforms the display
// list makes of the bones the runtime writes:
// - BM_AnimateSkinDraw20: one frame a iteration (the twenty queues' update, then the viewer's RenderScene and
//   glFinish); the median frame, the median animation part and its share are the counters.
// - BM_SkinDraw20: the drawing alone (the poses held), the skinning's own path; BM_RigidDraw20: the same
//   draws by a program that moves every vertex by its first bone only, for the share the blending takes.
// - BM_SkinCal3D20: Cal3D 0.11's CalPhysique::calculateVertices over the same twenty meshes (same vertices,
//   bones and weights) on a skeleton in the same pose; BM_SkinGLM20: a plain GLM linear-blend loop over the
//   same vertices with the same bone matrices. The peers of BM_SkinDraw20.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cal3d/cal3d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/glm.hpp>

#include "bench/VXBenchAnimCharacter.h"
#include "bench/VXBenchSceneGraphDevice.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXBenchAnim;
using nVXNumerics::cVector3f;

constexpr int kCharacters = 20;
constexpr int kChains = 5;
constexpr int kRings = 20;
constexpr int kRingVertices = 20;
constexpr int kVertices = kChains * kRings * kRingVertices;
constexpr int kInfluences = 4;
constexpr int32_t kSide = 320;
constexpr int kAnimations = 2;
constexpr float kDuration = 2000.0f;
constexpr int kKeys = static_cast<int>(kDuration / kKeySpacing) + 1;
constexpr float kWeights[kAnimations] = {0.6f, 0.4f};

// The skinning program: four bones a vertex (the fourth weight is what the three stored ones leave), the
// bone word's four slots read from the last component down (the emulation hands a colour element's bytes to
// programs in memory order) and scaled by 255.001953 to its slot values, three registers a pose from c8; the
// relative reads give the translated program an array of every vertex constant of the device, so no pose
// register needs naming. The rigid one moves each vertex by its first bone only.
const char* const kScript = R"(
define Skin ()
  material
    shader
      pass
        cullmode none
        shaderProgram
          shaderSource
            vs_1_1
            dcl_position v0
            dcl_blendweight v1
            dcl_blendindices v2
            def c0, 765.005859, 1, 0, 174
            mul r0, v2.wzyx, c0.x
            min r0, r0, c0.w
            dp3 r1.w, v1.xyz, c0.yyy
            add r1.w, c0.y, -r1.w
            mov a0.x, r0.x
            m4x3 r2.xyz, v0, c[8 + a0.x]
            mul r2.xyz, r2.xyz, v1.x
            mov a0.x, r0.y
            m4x3 r3.xyz, v0, c[8 + a0.x]
            mad r2.xyz, r3.xyz, v1.y, r2.xyz
            mov a0.x, r0.z
            m4x3 r3.xyz, v0, c[8 + a0.x]
            mad r2.xyz, r3.xyz, v1.z, r2.xyz
            mov a0.x, r0.w
            m4x3 r3.xyz, v0, c[8 + a0.x]
            mad r2.xyz, r3.xyz, r1.w, r2.xyz
            mov r2.w, c0.y
            m4x4 oPos, r2, c1
            mul oD0, v1.xyzz, c5
          endShaderSource
          bindConstants 1 -bindingID cameraToClip -constantCount 4
          bindConstants 5 -data (1, 0.8, 0.6, 1)
          bindConstants 8 -bindingID posesToCamera -constantCount 177
        end
      end
    end
  end
enddef

define Rigid ()
  material
    shader
      pass
        cullmode none
        shaderProgram
          shaderSource
            vs_1_1
            dcl_position v0
            dcl_blendweight v1
            dcl_blendindices v2
            def c0, 765.005859, 1, 0, 174
            mul r0, v2.wzyx, c0.x
            min r0, r0, c0.w
            mov a0.x, r0.x
            m4x3 r2.xyz, v0, c[8 + a0.x]
            mov r2.w, c0.y
            m4x4 oPos, r2, c1
            mul oD0, v1.xyzz, c5
          endShaderSource
          bindConstants 1 -bindingID cameraToClip -constantCount 4
          bindConstants 5 -data (0.6, 0.8, 1, 1)
          bindConstants 8 -bindingID posesToCamera -constantCount 177
        end
      end
    end
  end
enddef

materialDefinition bench_skin
  setDefinition Skin
end

materialDefinition bench_rigid
  setDefinition Rigid
end
)";

// The scene-graph service: the real material manager and parser and the real display list.
class cSkinSystem : public cKJSystemService, public cISceneGraphSystem {
public:
    cSkinSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override { return tSceneSequence(nullptr, nullptr); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return materials; }
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return list; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return files; }
    cIMaterialParser* MaterialParser() override { return parser; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cKJAutoRefCount<cMaterialManager> materials;
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;
    cKJAutoRefCount<cDisplayList> list;
};

// Where bone b of the character stands at rest: the first 0.1 above the object, each chain bone 0.1 above
// its parent.
float BindHeight(int bone) {
    return bone == 0 ? 0.1f : 0.1f * static_cast<float>((bone - 1) % 12 + 2);
}

// The skin: per chain a tube of kRings rings up the chain, each vertex on the four chain bones nearest its
// height, weighted by closeness.
struct tSkinVertex {
    cVector3f position;
    int bones[kInfluences];
    float weights[kInfluences];
};

const std::vector<tSkinVertex>& SkinVertices() {
    static const std::vector<tSkinVertex> sVertices = [] {
        std::vector<tSkinVertex> made;
        for (int chain = 0; chain < kChains; ++chain) {
            const float x = 0.25f * static_cast<float>(chain - kChains / 2);
            for (int ring = 0; ring < kRings; ++ring) {
                const float y = 0.1f + 1.2f * static_cast<float>(ring) / static_cast<float>(kRings - 1);
                // The chain bones by distance from the ring's height.
                std::vector<std::pair<float, int>> near;
                for (int k = 0; k < 12 && 1 + 12 * chain + k < kBones; ++k) {
                    const int bone = 1 + 12 * chain + k;
                    near.emplace_back(std::fabs(BindHeight(bone) - y), bone);
                }
                near.emplace_back(std::fabs(BindHeight(0) - y), 0);
                std::sort(near.begin(), near.end());
                float weights[kInfluences];
                float total = 0.0f;
                for (int i = 0; i < kInfluences; ++i) {
                    weights[i] = 1.0f / (0.02f + near[i].first);
                    total += weights[i];
                }
                for (int v = 0; v < kRingVertices; ++v) {
                    const float angle = 6.2831853f * static_cast<float>(v) / kRingVertices;
                    tSkinVertex vertex;
                    vertex.position = cVector3f(x + 0.06f * std::cos(angle), y, 0.06f * std::sin(angle));
                    for (int i = 0; i < kInfluences; ++i) {
                        vertex.bones[i] = near[i].second;
                        vertex.weights[i] = weights[i] / total;
                    }
                    made.push_back(vertex);
                }
            }
        }
        return made;
    }();
    return sVertices;
}

std::vector<int32_t> SkinTriangles() {
    std::vector<int32_t> triangles;
    for (int chain = 0; chain < kChains; ++chain) {
        for (int ring = 0; ring + 1 < kRings; ++ring) {
            for (int v = 0; v < kRingVertices; ++v) {
                const int32_t a = (chain * kRings + ring) * kRingVertices + v;
                const int32_t b = (chain * kRings + ring) * kRingVertices + (v + 1) % kRingVertices;
                const int32_t c = a + kRingVertices;
                const int32_t d = b + kRingVertices;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
        }
    }
    return triangles;
}

// The skin as a geometry node: the indexed-mesh builder with the pose transforms (each bone's rest place
// undone) and the influences, then the process-deformations builder.
cKJAutoRefCount<cGeometryNode> SkinGeometry() {
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    cKJAutoRefCount<cProcessDeformationsBuilder> deform(new cProcessDeformationsBuilder());
    geometry->AddGeometryBuilder(builder);
    geometry->AddGeometryBuilder(deform);
    builder->Begin(false);
    builder->SetNumPoseTransforms(kBones);
    const nVXNumerics::cQuaternionf unit(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    for (int bone = 0; bone < kBones; ++bone) {
        builder->SetPoseTransform(static_cast<uint32_t>(bone),
                                  nVXCompGeom::cOrthogonalTransform(cVector3f(0.0f, -BindHeight(bone), 0.0f), unit));
    }
    const std::vector<tSkinVertex>& vertices = SkinVertices();
    for (const tSkinVertex& vertex : vertices) {
        builder->AddPosition(vertex.position);
    }
    for (int32_t v = 0; v < static_cast<int32_t>(vertices.size()); ++v) {
        for (int i = 0; i < kInfluences; ++i) {
            builder->AddBoneInfluences(static_cast<uint32_t>(vertices[v].bones[i]), 1, &v, &vertices[v].weights[i]);
        }
    }
    builder->SetSubset("skin");
    const std::vector<int32_t> triangles = SkinTriangles();
    for (size_t t = 0; t < triangles.size(); t += 3) {
        builder->BeginPolygon();
        builder->AddPositionIndices(3, &triangles[t], 0);
        builder->EndPolygon();
    }
    builder->End();
    geometry->BuildGeometry();
    return geometry;
}

// A benchmark character whose bones are the skeleton the skin follows.
struct cSkinnedCharacter : cCharacter {
    cSkinnedCharacter(cShape* shape, const cVector3f& at) : cCharacter(true) {
        for (int bone = 0; bone < kBones; ++bone) {
            bones[bone]->SetBoneID(static_cast<uint32_t>(bone));
        }
        object->SetTranslation(at);
        skin = new cShapeRefNode();
        // In the skeleton's pass without being a bone of its own.
        skin->SetBoneID(0x7FFFFFFF);
        skin->AddShape(shape);
        // Drawn whatever the skin's rest bounds say.
        skin->SetGeomDisplayListFlags(0x0100);
        bones[0]->AddChild(skin);
    }
    cKJAutoRefCount<cShapeRefNode> skin;
};

struct cWorld {
    // The animation classes and the string pool first: the graphics framework made next stays current.
    bool environment = (Env(), true);
    vx::bench::SceneGraphDevice graphics{Director(), kSide, kSide, nVXGraphic4::kDeviceConfigNoPureDevice};
    cKJAutoRefCount<cSkinSystem> system;
    cKJAutoRefCount<cGeometryNode> geometry;
    cKJAutoRefCount<cShape> skinShape;
    cKJAutoRefCount<cShape> rigidShape;
    cKJAutoRefCount<cSceneNode> scene;
    cKJAutoRefCount<cViewerRefNode> viewer;
    std::vector<std::unique_ptr<cSkinnedCharacter>> characters;
    std::vector<cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource>> animations;
    int32_t ticks = 0;
    bool ready = false;

    static vx::bench::SceneGraphClassesDirector& Director() {
        static vx::bench::SceneGraphClassesDirector sDirector({GeometryClasses()}, 0x7E5C0D61);
        return sDirector;
    }

    cWorld() {
        if (!graphics.ready) {
            return;
        }
        system = new cSkinSystem();
        system->materials = new cMaterialManager();
        graphics.framework->AddSystemService(system);
        KJ::ResetServiceCaches();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(system->materials);
        cTextureManager::Instance()->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
        system->materials->Init();
        system->parser = new cMaterialParser();
        system->files = new nVXCommandParser::cFileParser();
        system->files->Init();
        system->files->SetParser(static_cast<cIMaterialParser*>(system->parser), true);
        nKJSceneGraph::nManagerCache::gMaterialParser.store(system->parser);
        const std::filesystem::path script =
            std::filesystem::temp_directory_path() / ("bench-animskinning-" + std::to_string(getpid()) + ".matscript");
        std::ofstream(script) << kScript;
        system->files->AddInputFilePath(script.c_str(), nVXCommandParser::cIFileParser::kMustSucceed);
        const bool parsed = system->files->ParseFiles();
        std::filesystem::remove(script);
        if (!parsed || !system->materials->HasRegisteredMaterialDefinitionByName("bench_skin")) {
            return;
        }
        system->list = new cDisplayList();
        system->list->SetMaterialManager(system->materials);
        system->list->SetDynamicVertexBufferSizesInKB(256, 64);
        InstallPartitioningSupport();

        geometry = SkinGeometry();
        skinShape = new cShape();
        skinShape->AddGeometry(geometry, 0);
        skinShape->SetMaterialBinding("bench_skin", "skin");
        rigidShape = new cShape();
        rigidShape->AddGeometry(geometry, 0);
        rigidShape->SetMaterialBinding("bench_rigid", "skin");

        scene = new cSceneNode();
        viewer = new cViewerRefNode();
        viewer->SetNumberOfViews(1);
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        clear.color[0] = 1.0f;
        clear.color[1] = clear.color[2] = clear.color[3] = 0.1f;
        clear.z = 1.0f;
        viewer->SetClearValues(clear);
        viewer->SetNearFarClipPlanes(0, 0.1f, 100.0f);
        viewer->SetFieldOfView(0, 0.9f);
        // The characters' chains grow along +y: the camera looks down -z at five by four of them.
        const float half = 0.70710678f;
        viewer->SetTransform(nVXCompGeom::cOrthogonalTransform(
            cVector3f(0.0f, 0.0f, 8.0f), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(-half, 0.0f, 0.0f, half))));
        scene->AddChild(viewer);
        for (int a = 0; a < kAnimations; ++a) {
            animations.push_back(KeyedAnimation(a, kDuration, kKeys));
        }
        for (int i = 0; i < kCharacters; ++i) {
            const cVector3f at(1.6f * static_cast<float>(i % 5 - 2), 1.5f * static_cast<float>(i / 5) - 2.6f, 0.0f);
            characters.push_back(std::make_unique<cSkinnedCharacter>(skinShape, at));
            for (int a = 0; a < kAnimations; ++a) {
                PlayWeighted(characters.back()->queue, animations[a], kWeights[a]);
            }
            scene->AddChild(characters.back()->object);
        }
        ready = system->list->BuffersReady();
    }

    void Animate() {
        ticks += kFrameTicks;
        for (const auto& character : characters) {
            character->queue->AnimUpdate(ticks, 0, true, false, 0);
        }
    }
    void Draw() {
        system->list->NextFrame(static_cast<float>(ticks) * 0.001f);
        viewer->RenderScene();
        glFinish();
    }
    void UseShape(cShape* shape) {
        for (const auto& character : characters) {
            character->skin->RemoveShape(shape == skinShape ? rigidShape : skinShape);
            character->skin->RemoveShape(shape);
            character->skin->AddShape(shape);
        }
    }
};

cWorld& World() {
    static cWorld* sWorld = new cWorld();
    return *sWorld;
}

// The pixels of the colour buffer that differ from the clear colour (the skins drawn); with
// VX_BENCH_PICTURE naming a file, the buffer is also written there as a binary PPM for review.
double DrawnPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    double drawn = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i] > 0x30 || pixels[i + 1] > 0x30 || pixels[i + 2] > 0x30) {
            drawn += 1;
        }
    }
    if (const char* path = std::getenv("VX_BENCH_PICTURE")) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << kSide << " " << kSide << "\n255\n";
        for (int row = kSide - 1; row >= 0; --row) {
            for (int column = 0; column < kSide; ++column) {
                out.write(reinterpret_cast<const char*>(&pixels[(static_cast<size_t>(row) * kSide + column) * 4]), 3);
            }
        }
    }
    return drawn;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_AnimateSkinDraw20(benchmark::State& state) {
    cWorld& world = World();
    if (!world.ready) {
        state.SkipWithError("no device or material");
        return;
    }
    std::vector<double> frames;
    std::vector<double> animation;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Animate();
        const auto animated = std::chrono::steady_clock::now();
        world.Draw();
        const auto end = std::chrono::steady_clock::now();
        animation.push_back(std::chrono::duration<double, std::milli>(animated - start).count());
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const double frame = Median(frames);
    const double animate = Median(animation);
    state.counters["median_frame_ms"] = frame;
    state.counters["median_anim_ms"] = animate;
    state.counters["anim_share_pct"] = frame > 0.0 ? 100.0 * animate / frame : 0.0;
    state.SetItemsProcessed(state.iterations() * kCharacters * kVertices);
}
BENCHMARK(BM_AnimateSkinDraw20)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void DrawWith(benchmark::State& state, bool skinned) {
    cWorld& world = World();
    if (!world.ready) {
        state.SkipWithError("no device or material");
        return;
    }
    world.UseShape(skinned ? world.skinShape : world.rigidShape);
    world.Animate();
    world.system->list->Statistics(true);
    for (auto _ : state) {
        world.Draw();
    }
    const cIDisplayList::tDisplayListStatistics statistics = world.system->list->Statistics(true);
    state.counters["parts"] = static_cast<double>(statistics.partsRendered) / static_cast<double>(state.iterations());
    state.counters["drawn"] = DrawnPixels();
    world.UseShape(world.skinShape);
    state.SetItemsProcessed(state.iterations() * kCharacters * kVertices);
}
void BM_SkinDraw20(benchmark::State& state) {
    DrawWith(state, true);
}
BENCHMARK(BM_SkinDraw20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_RigidDraw20(benchmark::State& state) {
    DrawWith(state, false);
}
BENCHMARK(BM_RigidDraw20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The bone matrices of the skin (bone global times the pose transform) of one benchmark character's pose.
std::vector<glm::mat4> SkinMatrices(const cCharacter& character) {
    std::vector<glm::mat4> matrices;
    for (int bone = 0; bone < kBones; ++bone) {
        nVXCompGeom::cOrthogonalTransform pose(cVector3f(0.0f, -BindHeight(bone), 0.0f),
                                                nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
        pose *= character.bones[bone]->GlobalTransform();
        const nVXNumerics::cSqMatrix4f m = pose.AsMatrix();
        glm::mat4 g;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Row vectors here, column vectors in GLM.
                g[r][c] = m.Elements()[r * 4 + c];
            }
        }
        matrices.push_back(g);
    }
    return matrices;
}

void BM_SkinGLM20(benchmark::State& state) {
    cWorld& world = World();
    if (!world.ready) {
        state.SkipWithError("no device or material");
        return;
    }
    world.Animate();
    std::vector<std::vector<glm::mat4>> matrices;
    for (const auto& character : world.characters) {
        matrices.push_back(SkinMatrices(*character));
    }
    const std::vector<tSkinVertex>& vertices = SkinVertices();
    std::vector<glm::vec3> out(vertices.size());
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c) {
            const std::vector<glm::mat4>& bones = matrices[c];
            for (size_t v = 0; v < vertices.size(); ++v) {
                const tSkinVertex& vertex = vertices[v];
                const glm::vec4 p(vertex.position[0], vertex.position[1], vertex.position[2], 1.0f);
                glm::vec4 sum(0.0f);
                for (int i = 0; i < kInfluences; ++i) {
                    sum += vertex.weights[i] * (bones[vertex.bones[i]] * p);
                }
                out[v] = glm::vec3(sum);
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * kVertices);
}
BENCHMARK(BM_SkinGLM20)->Unit(benchmark::kMillisecond);

void BM_SkinCal3D20(benchmark::State& state) {
    std::vector<int> ids;
    std::unique_ptr<CalCoreModel> core = Cal3DCharacter(0, kDuration, kKeys, ids);
    CalCoreSkeleton* skeleton = core->getCoreSkeleton();
    skeleton->calculateState();
    // Each bone's rest place undone, as the pose transforms do.
    for (int bone = 0; bone < kBones; ++bone) {
        CalCoreBone* coreBone = skeleton->getCoreBone(bone);
        CalVector rest = coreBone->getTranslationAbsolute();
        rest *= -1.0f;
        coreBone->setTranslationBoneSpace(rest);
        coreBone->setRotationBoneSpace(CalQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    }
    CalCoreMesh* mesh = new CalCoreMesh();
    CalCoreSubmesh* submesh = new CalCoreSubmesh();
    const std::vector<tSkinVertex>& vertices = SkinVertices();
    const std::vector<int32_t> triangles = SkinTriangles();
    submesh->reserve(static_cast<int>(vertices.size()), 0, static_cast<int>(triangles.size() / 3), 0);
    for (size_t v = 0; v < vertices.size(); ++v) {
        CalCoreSubmesh::Vertex vertex;
        vertex.position = CalVector(vertices[v].position[0], vertices[v].position[1], vertices[v].position[2]);
        vertex.normal = CalVector(0.0f, 1.0f, 0.0f);
        vertex.collapseId = -1;
        vertex.faceCollapseCount = 0;
        for (int i = 0; i < kInfluences; ++i) {
            CalCoreSubmesh::Influence influence;
            influence.boneId = vertices[v].bones[i];
            influence.weight = vertices[v].weights[i];
            vertex.vectorInfluence.push_back(influence);
        }
        submesh->setVertex(static_cast<int>(v), vertex);
    }
    for (size_t t = 0; t < triangles.size(); t += 3) {
        CalCoreSubmesh::Face face;
        face.vertexId[0] = triangles[t];
        face.vertexId[1] = triangles[t + 1];
        face.vertexId[2] = triangles[t + 2];
        submesh->setFace(static_cast<int>(t / 3), face);
    }
    mesh->addCoreSubmesh(submesh);
    const int meshID = core->addCoreMesh(mesh);
    std::vector<std::unique_ptr<CalModel>> models;
    for (int c = 0; c < kCharacters; ++c) {
        models.push_back(std::make_unique<CalModel>(core.get()));
        models.back()->attachMesh(meshID);
        // A pose: every bone turned by the benchmark's key pattern at one key.
        for (int bone = 0; bone < kBones; ++bone) {
            const glm::quat q = KeyRotation(0, bone, c);
            models.back()->getSkeleton()->getBone(bone)->setRotation(CalQuaternion(q.x, q.y, q.z, q.w));
        }
        models.back()->getSkeleton()->calculateState();
    }
    std::vector<float> out(vertices.size() * 3);
    for (auto _ : state) {
        for (const auto& model : models) {
            CalSubmesh* skin = model->getMesh(meshID)->getSubmesh(0);
            model->getPhysique()->calculateVertices(skin, out.data());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters * kVertices);
}
BENCHMARK(BM_SkinCal3D20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
