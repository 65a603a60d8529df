// Animation resources and scenes on real segments, with the persistence system running over the sample game.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimScene.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

namespace {

namespace fs = std::filesystem;
using namespace nVXSceneDBAnim;

// The persistence system as the framework's resource manager, the scene-graph factory registered for the
// animation and scene types (the animation system does that once it exists) and a folder in the user
// data for the test's segments.
class AnimPersistence : public ::testing::Test {
protected:
    // RegisterTypes has to follow StartPersistence because it registers with the running system it
    // gets from mSample.Persistence(). A failed ASSERT here ends SetUp at that step; GoogleTest
    // then skips the test body but still calls TearDown.
    void SetUp() override {
        animtest::RegisterAnimResourceClasses();
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        RegisterTypes();
        // The parts are joined without adding a separator, so userDataDir has to end in one. The
        // slash at the end lets tests append a subfolder directly, as in mFolder + "Scenes/".
        mFolder = mSample.Layout().userDataDir + "Downloads/";
        fs::create_directories(mFolder);
    }
    void TearDown() override { mSample.Stop(); }

    // One factory serves all three class IDs. The registration is made on the current persistence
    // system, so it has to be repeated for each new one; without it a fresh system would not know
    // who makes these types.
    void RegisterTypes() {
        cIVXPersistResourceFactory* factory =
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        for (uint32_t type : {cAnimResource::kCLSID, cAnimScene::kCLSID, cCinematicScene::kCLSID}) {
            ASSERT_TRUE(mSample.Persistence()->RegisterObjectFactory(
                nVXSceneGraph::cSceneGraphFactory::kCLSID, type, factory));
        }
    }

    // Replaces the persistence system by a new one that knows nothing of what the old one loaded.
    void RestartPersistence() {
        // The pointer is taken first because it is needed twice: to shut the system down and to
        // take it off the framework. Both happen before StartPersistence, so the old and the new
        // system do not serve side by side. Segments opened on the old system have to be opened
        // again on the new one.
        cQVPersistSystem* old = mSample.Persistence();
        old->Shutdown();
        mFramework.RemoveSystemService(old);
        ASSERT_TRUE(mSample.StartPersistence());
        RegisterTypes();
    }

    // A failure is recorded with EXPECT because ASSERT returns without a value and cannot be used
    // in a function that returns one. Callers that depend on the segment check it against null
    // themselves.
    cKJAutoRefCount<cIVXPersistDBSegment> Segment(const char* name, int32_t type) {
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        EXPECT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, mFolder.c_str(), name, type, true));
        return segment;
    }

    // The result of GetResource is not passed on, so a failed load shows only as a null pointer.
    // That lets the same helper serve loads that must succeed and the load with the wrong
    // interface that must not. Interface gives both the kIID asked for and the pointer type, which
    // keeps the two in step.
    template <class Interface> cKJAutoRefCount<Interface> Load(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<Interface> resource;
        mSample.Persistence()->GetResource(key, Interface::kIID, resource.AsPPVoidParam(), 0, nullptr);
        return resource;
    }

    // Declared before mSample, which is built from it. Members are constructed in this order and
    // destroyed in reverse, so the framework is there for the sample's whole life.
    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    std::string mFolder;
};

TEST_F(AnimPersistence, AnAnimationSavedInAPackageReadsBackInAFreshSystem) {
    // The first part is a class ID that RegisterTypes registers. The last two numbers are expected
    // back as the AnimID {0x51, 0x52}.
    const cVXPersistResourceKey key(cAnimResource::kCLSID, 0x7F001234, 0x51, 0x52);
    {
        // The enclosing block drops the local references to the package and the resource before
        // the restart, so the checks below do not look at these objects.
        cKJAutoRefCount<cIVXPersistDBSegment> package =
            Segment("Animations", cIQVPersistSystem::kSegmentTypePackage);
        ASSERT_NE(package, nullptr);
        cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
        resource->SetKey(key);
        resource->SetSkeletonTag("adult");
        resource->SetField("sound", "step");
        resource->SetDurationTicks(2000.0f);
        resource->SetLocoType(11);
        resource->SetLocoStrideLength(0.7f);
        resource->SetLocoStrideVelocityMPT(0.0013f);
        resource->SetTurnRotation(-1.2f);
        resource->SetPriority(3);
        resource->SetNewIKSkeleton(true);
        cKJAutoRefCount<cEventChannel> events(new cEventChannel());
        cKJAutoRefCount<cEventKey> key500(new cEventKey());
        key500->SetTicks(500.0f);
        events->AddEventKey(key500);
        resource->SetEventChannel(events);
        cKJAutoRefCount<cAnimTarget> target = animtest::Target(1, "skeleton");
        auto channel =
            animtest::KeyedChannel(cChannelTypeQ::GetChannelType(), "thigh_l", animtest::kBoneOrientation);
        // The 10.0 is the value the last checks read back with KeyFrameData(0, 0).
        channel->AddKeyFrame(0.0f, 10.0f, 0.0f, 0.0f, 0, false);
        // The channel names its chain, and the target gets a chain of the same name below. After
        // loading, the link is checked as an index: "leg_l" is the target's only chain, so
        // IKChainIndex() has to be 0.
        channel->SetIKChainName("leg_l");
        target->AddSharedChannel(channel);
        target->AddIKChain(animtest::Chain("leg_l"));
        resource->AddAnimTarget(target);
        ASSERT_TRUE(mSample.Persistence()->SaveResource(resource, package));
    }
    RestartPersistence();
    // Opens the same package on the new system. The returned reference is gone at the end of this
    // statement, so the load below relies on the system keeping the segment itself.
    ASSERT_NE(Segment("Animations", cIQVPersistSystem::kSegmentTypePackage), nullptr);

    cKJAutoRefCount<cIAnimResource> back = Load<cIAnimResource>(key);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->SkeletonTag(), "adult");
    cKJString sound;
    EXPECT_TRUE(back->GetField("sound", sound));
    EXPECT_STREQ(sound.ToChar(), "step");
    // Floats are compared exactly, here and below, since storing must give back the same value and
    // not one close to it.
    EXPECT_EQ(back->DurationTicks(), 2000.0f);
    EXPECT_EQ(back->LocoType(), 11u);
    EXPECT_EQ(back->LocoStrideLength(), 0.7f);
    EXPECT_EQ(back->LocoStrideVelocityMPT(), 0.0013f);
    EXPECT_EQ(back->TurnRotation(), -1.2f);
    EXPECT_EQ(back->Priority(), 3u);
    EXPECT_TRUE(back->IsNewIKSkeleton());
    // This flag was not set before saving; it has to stay false beside the new-IK flag, which was.
    EXPECT_FALSE(back->IsFullBodySkeletal());
    EXPECT_EQ(back->AnimID(), (tAnimID{0x51, 0x52}));
    ASSERT_NE(back->EventChannel(), nullptr);
    ASSERT_EQ(back->EventChannel()->NumEventKeys(), 1u);
    EXPECT_EQ(back->EventChannel()->EventKey(0)->Ticks(), 500.0f);
    ASSERT_EQ(back->NumAnimTargets(), 1u);
    cIAnimTarget* target = back->AnimTarget(0);
    EXPECT_STREQ(target->TargetTag(), "skeleton");
    ASSERT_EQ(target->NumSharedChannels(), 1u);
    cKJAutoRefCount<cISharedChannelCubicKeys> channel;
    // The target hands out its channels by a general interface, so the key values have to be
    // reached through the cubic-keys one.
    ASSERT_TRUE(
        target->SharedChannel(0)->QueryInterface(cISharedChannelCubicKeys::kIID, channel.AsPPVoidParam()));
    EXPECT_EQ(channel->KeyFrameData(0, 0), 10.0f);
    EXPECT_EQ(channel->IKChainIndex(), 0);
}

// Writes the record the scene-graph factory makes for `resource` as a loose file.
void WriteLooseFile(cVXPersistResource* resource, const std::string& path) {
    const std::vector<uint8_t> bytes = animtest::FactoryRecord(resource);
    // Binary mode keeps the stream from translating line-end bytes inside the record on platforms
    // that do so.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

TEST_F(AnimPersistence, LooseSceneFilesInAFolderLoadAsTheirTypes) {
    // The folder's files name their resources; their keys come from those names.
    cVXPersistResourceKey sceneKey;
    cVXPersistResourceKey cinematicKey;
    // Both keys come from the name "x" and differ by class ID, just as the two files below differ
    // only by extension.
    ASSERT_TRUE(nKJSceneGraph::CreateKeyFromName(&sceneKey, "x", cAnimScene::kCLSID, nullptr));
    ASSERT_TRUE(nKJSceneGraph::CreateKeyFromName(&cinematicKey, "x", cCinematicScene::kCLSID, nullptr));
    const std::string folder = mFolder + "Scenes/";
    // The folder has to exist before WriteLooseFile runs, because an ofstream creates files but
    // not directories.
    fs::create_directories(folder);
    {
        cKJAutoRefCount<cAnimScene> scene(new cAnimScene());
        scene->SetKey(sceneKey);
        scene->AddAnimRequest(100.0f, "wave", "hero", "", "", "");
        WriteLooseFile(scene, folder + "x.5as");
        cKJAutoRefCount<cCinematicScene> cinematic(new cCinematicScene());
        cinematic->SetKey(cinematicKey);
        cinematic->AddActor("obj", "bob", 1, true, false, false, nullptr, nullptr);
        WriteLooseFile(cinematic, folder + "x.5cs");
    }
    mSample.Persistence()->SetDefaultSegmentType(cIQVPersistSystem::kSegmentTypeFolder);
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    // The files are already on disk when the segment is made, and mFolder with "Scenes" names the
    // folder they were written to. The segment therefore has to find records that did not pass
    // through SaveResource.
    ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
        cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, mFolder.c_str(), "Scenes",
        cIQVPersistSystem::kSegmentTypeFixedFolder, false));
    // Checking for the records first tells a file that was not recognised from one that was found
    // but failed to load.
    ASSERT_TRUE(segment->TestForRecord(sceneKey));
    ASSERT_TRUE(segment->TestForRecord(cinematicKey));

    cKJAutoRefCount<cIAnimScene> scene = Load<cIAnimScene>(sceneKey);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->NumAnimRequests(), 1u);
    EXPECT_STREQ(scene->AnimName(0), "wave");
    cKJAutoRefCount<cICinematicScene> cinematic = Load<cICinematicScene>(cinematicKey);
    ASSERT_NE(cinematic, nullptr);
    ASSERT_EQ(cinematic->NumActors(), 1u);
    EXPECT_STREQ(cinematic->ActorName(0), "bob");
    // Each file is its own type: the scene's key does not give the cinematic.
    cKJAutoRefCount<cICinematicScene> wrong = Load<cICinematicScene>(sceneKey);
    EXPECT_EQ(wrong, nullptr);
}

} // namespace
