// The scene factory over a scene resource of the sample installation: lending an idle scene with another
// camera (the resource stays, only the camera changes) against a fresh private copy of the same resource
// from the resource manager, what a scene would cost without the factory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/core/shared/JQScene.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneGraph;

// The scene is written under this name and both benchmarks look it up by it, so the three uses
// have to agree.
constexpr const char* kScene = "benchThumbnailScene";
// As the thumbnail scene of the sample game: two lights and a viewer node for each of its thumbnail cameras.
constexpr int kLights = 2;
// Each viewer gets its own field of view, from 0.5 for the first to 0.5 + 0.01 x 39 = 0.89 for the
// last.
constexpr int kViewers = 40;

// Makes the scene graph's node classes available by class id, which World needs before it can
// write and load scenes.
class cSceneGraphClasses : public cKJCOMDllDirector {
public:
    cSceneGraphClasses() {
        for (auto table : {CoreClasses(), GeometryClasses()}) {
            for (const tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                // Classes marked as persisted are also registered with the binary reader, as they
                // can occur in a stored resource. The others can only be created through the
                // director.
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F32; }
};

// Writes a scene resource with a single viewer node, the smallest thing that can serve as a
// camera. The two cameras differ in name and field of view, so changing from one to the other is a
// real change.
bool WriteCamera(cIVXPersistDBSegment* package, const char* name, float fieldOfView) {
    cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
    cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
    viewer->SetNumberOfViews(1);
    viewer->SetFieldOfView(0, fieldOfView);
    scene->AddChild(viewer);
    return nQVSampleGame::WriteSceneGraphResource(package, scene->AsISGResource(), scene->Resource(), name,
                                                  cResourceNode::kCLSID, true);
}

// The scene: its lights (transform nodes here), its viewer nodes and a camera list of two cameras.
bool WriteScene(cIVXPersistDBSegment* package) {
    cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
    for (int i = 0; i < kLights; ++i) {
        // Plain transform nodes stand in for the lights, so the scene has the node count wanted
        // without any light data.
        cKJAutoRefCount<cTransformNode> light(new cTransformNode());
        scene->AddChild(light);
    }
    for (int i = 0; i < kViewers; ++i) {
        cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
        viewer->SetNumberOfViews(1);
        viewer->SetFieldOfView(0, 0.5F + 0.01F * static_cast<float>(i));
        scene->AddChild(viewer);
    }
    // The keys are the full names under which WriteCamera stores the two cameras. The benchmark
    // asks for them without the ending, as "camA" and "camB".
    cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
    list->SetName("thumbnailExtension");
    list->SetBoolValue("camA_cres", true);
    list->SetBoolValue("camB_cres", true);
    scene->AddExtension(list);
    // The extension is attached before this call, so the camera list is stored with the scene.
    return nQVSampleGame::WriteSceneGraphResource(package, scene->AsISGResource(), scene->Resource(), kScene,
                                                  cResourceNode::kCLSID, true);
}

// The sample installation with the persistence system, the scene graph's classes and the scene package.
struct World {
    // Declared before sample, which takes a reference to it. Members are constructed in this order
    // and destroyed in reverse, so the framework outlives the sample, the package and the factory.
    vx::testing::FakeFrameWork framework;
    nQVPersistTest::SampleGamePersistence sample{framework};
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> factory;
    // True only when the whole setup succeeded. Both benchmarks test it before they touch the
    // package or the factory.
    bool ok = false;

    // Starts the components, the application and the persistence in that order, then readies the
    // string pool and writes the scenes. The factory comes last, since it lends what has been
    // written by then. A failed start returns early with ok still false.
    World() {
        // Static, because the COM director is handed its address and may be asked for classes long
        // after this constructor.
        static cSceneGraphClasses sClasses;
        KJGetCOMDllDirector()->AddDirector(&sClasses);
        if (!sample.StartComponents()) {
            return;
        }
        sample.StartApplication();
        if (!sample.StartPersistence()) {
            return;
        }
        // The pool is ready before the first node is made. Both cache slots receive the same
        // object.
        cStringPool* pool = cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        cQVPersistSystem* persist = sample.Persistence();
        // The chain stops at the first failure, so the writers run only when the package was
        // created. The resource factory is registered first, for the resource type that the
        // benchmarks later request. Flush ends the chain, once both cameras and the scene are in
        // the package.
        ok = persist->RegisterObjectFactory(cSceneGraphFactory::kCLSID, nPendra::cScene::kSceneResourceType,
                                            cSceneGraphFactory::Instance()->AsIVXResourceFactory()) &&
             nQVSampleGame::PrepareSceneGraphWriting() &&
             persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                            sample.Layout().userDataDir.c_str(), "BenchScenes",
                                            cIQVPersistSystem::kSegmentTypePackage, true) &&
             WriteCamera(package, "camA_cres", 0.5F) && WriteCamera(package, "camB_cres", 0.75F) &&
             WriteScene(package) && package->Flush();
        // The object is made in either case, but Init runs only when all the steps before it
        // succeeded.
        factory = new nPendra::cJQSceneFactoryService();
        ok = ok && factory->Init();
    }
};

// Built by whichever benchmark runs first, outside its timing loop, and then shared by both. It is
// never deleted, so nothing is torn down at exit.
World& TheWorld() {
    static World* sWorld = new World();
    return *sWorld;
}

void GetIdleSceneWithAnotherCamera(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    const char* cameras[2] = {"camA", "camB"};
    // Index of the camera to ask for next. It flips between 0 and 1, so successive passes ask for
    // camA, camB, camA and so on, and the camera changes each time.
    int next = 0;
    for (auto _ : state) {
        cKJAutoRefCount<nPendra::cIScene> scene;
        // Before anything has been returned there is no idle scene to lend, so the very first
        // request costs more than the later ones. Over many passes that cost averages out.
        if (!world.factory->GetScene(kScene, cameras[next], scene.AsPPTypeParam())) {
            state.SkipWithError("no scene");
            return;
        }
        // The scene has to go back in each pass, or the next request would find no idle one. The
        // smart pointer drops its own reference after this, at the end of the pass.
        world.factory->ReturnScene(scene);
        next ^= 1;
    }
}
BENCHMARK(GetIdleSceneWithAnotherCamera);

// The bound: a private copy of the scene resource, as a scene without the factory would load it.
void FreshPrivateResource(benchmark::State& state) {
    World& world = TheWorld();
    if (!world.ok) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    // The key is built once, before the loop, from the same name and resource type as the stored
    // scene. Only the loading is timed.
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, kScene, nPendra::cScene::kSceneResourceType, nullptr);
    for (auto _ : state) {
        // Declared inside the loop, so the copy is let go at the end of each pass and the time
        // includes releasing it.
        cKJAutoRefCount<cIResourceNode> resource;
        if (!world.sample.Persistence()->GetPrivateResource(key, cIResourceNode::kIID,
                                                            resource.AsPPVoidParam(), 0, nullptr)) {
            state.SkipWithError("no resource");
            return;
        }
    }
}
BENCHMARK(FreshPrivateResource);

} // namespace

// Benchmarks run in the order of their registration, so in a full run the factory has lent the
// scene before the private copies are made.
BENCHMARK_MAIN();
