/*
 * Exercises an animation scene and a cinematic scene in memory, as stored blocks and as factory
 * records. Hand-written blocks start with the type head from one shared helper, followed by a body
 * laid out for a given version, so old layouts can be read without files on disk. Several of those
 * blocks end in a marker value that is read after the scene, which shows that the scene consumed
 * its own bytes exactly. Other tests write a scene, read it into a second object and compare
 * through the getters. The last test repeats the trip with the scene-graph factory creating the
 * objects and filling the records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/resources/VXAnimScene.h"
#include "anim/resources/tests/BlockTestSupport.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"

namespace {

using namespace nVXSceneDBAnim;

// Collects the times in index order, so one vector comparison checks the count, the order and the
// values together.
std::vector<float> Ticks(const cIAnimScene& scene) {
    std::vector<float> ticks;
    for (uint32_t i = 0; i < scene.NumAnimRequests(); ++i) {
        ticks.push_back(scene.Ticks(i));
    }
    return ticks;
}

// Writes what precedes the body in both scene blocks: the scene's own type info with the version
// under test, then the nested cSGResource type info at version 2 and its string. The caller must
// append the body fields directly after it. The && chain stops at the first failed write and hands
// that failure back.
bool WriteHead(cIVXPersistWriter* writer, const char* name, uint32_t type, uint32_t version) {
    return writer->WriteTypeInfo({animtest::TypeName(name), type, version}) &&
           writer->WriteTypeInfo({animtest::TypeName("cSGResource"), 0, 2}) && writer->SWriteString("stage");
}

class Scenes : public animtest::AnimFixture {
protected:
    // Wraps the new object at once, so the reference is given back even when a failed ASSERT
    // leaves the test early.
    template <class Scene> cKJAutoRefCount<Scene> Make() { return cKJAutoRefCount<Scene>(new Scene()); }
};

TEST_F(Scenes, RequestsArePlacedFromTheEndAndTimesAdjusted) {
    cKJAutoRefCount<cAnimScene> scene = Make<cAnimScene>();
    // The times are added out of order on purpose: 500, 100, 300 must end up as 100, 300, 500.
    for (float t : {500.0f, 100.0f, 300.0f}) {
        scene->AddAnimRequest(t, "a", "o", "", "", "");
    }
    // This ties with the 300 already held. Searching from the end passes 500, which is greater,
    // and stops at 300, which is not, so the new request goes behind it at index 2. Equal times
    // therefore keep the order in which they were added.
    scene->AddAnimRequest(300, "late", "o", "p", "b", "x");
    EXPECT_EQ(Ticks(*scene), (std::vector<float>{100, 300, 300, 500}));
    EXPECT_STREQ(scene->AnimName(2), "late");
    EXPECT_STREQ(scene->ParentName(2), "p");
    EXPECT_STREQ(scene->BoneName(2), "b");
    EXPECT_STREQ(scene->OtherObjectName(2), "x");
    // Removing the late request leaves 100, 300, 500. The shift is the first request's time, so
    // subtracting 100 gives 0, 200, 400.
    scene->RemoveAnimRequest(2);
    scene->AdjustTimes();
    EXPECT_EQ(Ticks(*scene), (std::vector<float>{0, 200, 400}));

    // Out of order (as a stored block may be), the first request still sets the shift, and a new
    // request goes after the last one from the end whose ticks are not greater.
    const std::vector<uint8_t> bytes = animtest::WriteBlock([](cIVXPersistWriter* w) {
        // A version 1 request holds just the time, the animation name and the object name, so
        // three writes per request complete the body.
        bool ok = WriteHead(w, "cAnimScene", cAnimScene::kCLSID, 1) && w->SWriteUint32(2);
        for (float t : {300.0f, 100.0f}) {
            ok = ok && w->SWriteFloat32(t) && w->SWriteString("a") && w->SWriteString("o");
        }
        return ok;
    });
    cKJAutoRefCount<cAnimScene> unordered = Make<cAnimScene>();
    EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) { return unordered->ReadFrom(r); }));
    // The last request is at 100, which is not greater than 200, so the search ends at once and
    // 200 is appended. The 300 at the front is never reached and the list stays unsorted.
    unordered->AddAnimRequest(200, "a", "o", "", "", "");
    EXPECT_EQ(Ticks(*unordered), (std::vector<float>{300, 100, 200}));
    // With 200 gone, the first time of 300 is subtracted from both: 300 becomes 0 and 100 becomes
    // -200. Using the smallest time instead would give 200 and 0.
    unordered->RemoveAnimRequest(2);
    unordered->AdjustTimes();
    EXPECT_EQ(Ticks(*unordered), (std::vector<float>{0, -200}));
    // With no requests there is no first time to take the shift from, so the call must leave the
    // scene empty without reading one.
    cKJAutoRefCount<cAnimScene> empty = Make<cAnimScene>();
    empty->AdjustTimes();
    EXPECT_EQ(empty->NumAnimRequests(), 0u);
}

TEST_F(Scenes, AnimSceneBlocksOfEveryVersion) {
    // Holds the strings expected after reading. A field that the version does not store is
    // expected as an empty string, not as null.
    struct Case {
        uint32_t version;
        const char* parent;
        const char* other;
        const char* cinematic;
    };
    // Version 2 adds the parent and bone, version 3 the other object, and version 4 the cinematic
    // scene name. Version 5 has the same body as version 4 in this test.
    const Case cases[] = {{1, "", "", ""}, {2, "p", "", ""}, {3, "p", "x", ""}, {4, "p", "x", "cine"}, {5, "p", "x", "cine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<uint8_t> bytes = animtest::WriteBlock([&](cIVXPersistWriter* w) {
            bool ok = WriteHead(w, "cAnimScene", cAnimScene::kCLSID, c.version) && w->SWriteUint32(2);
            for (float t : {200.0f, 100.0f}) {
                ok = ok && w->SWriteFloat32(t) && w->SWriteString("walk") && w->SWriteString("hero");
                // The added fields belong to each request, so they are written inside the loop.
                // Placing them after it would shift the second request's time and names.
                if (c.version >= 2) {
                    ok = ok && w->SWriteString("p") && w->SWriteString("bone");
                }
                if (c.version >= 3) {
                    ok = ok && w->SWriteString("x");
                }
            }
            // The cinematic name is stored once, behind the last request. The marker after it is
            // not part of the scene.
            return ok && (c.version < 4 || w->SWriteString("cine")) && w->SWriteUint32(0xABCD);
        });
        cKJAutoRefCount<cAnimScene> scene = Make<cAnimScene>();
        // A request held before the read shows whether ReadFrom appends or replaces. Its time of
        // 900 is later than both stored ones, so sorting during the read would also show.
        scene->AddAnimRequest(900, "old", "o", "", "", "");
        uint32_t after = 0;
        EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* reader) {
            const bool read = scene->ReadFrom(reader);
            // Reads the marker from where ReadFrom stopped. One field too many or too few for the
            // version would make this value differ from 0xABCD.
            after = reader->SReadUint32();
            return read;
        }));
        EXPECT_EQ(after, 0xABCDu);
        // Appended in stored order, after the request already held.
        EXPECT_EQ(Ticks(*scene), (std::vector<float>{900, 200, 100}));
        EXPECT_STREQ(scene->AnimName(1), "walk");
        EXPECT_STREQ(scene->ObjectName(2), "hero");
        EXPECT_STREQ(scene->ParentName(1), c.parent);
        EXPECT_STREQ(scene->BoneName(1), c.version >= 2 ? "bone" : "");
        EXPECT_STREQ(scene->OtherObjectName(2), c.other);
        EXPECT_STREQ(scene->CinematicSceneName(), c.cinematic);
    }
}

TEST_F(Scenes, CountsPastTheDataKeepWhatWasRead) {
    // The count claims 0xFFFFFFFF requests but the data holds one. The read has to fail when the
    // bytes run out, yet the complete request with time 5 stays in the scene.
    const std::vector<uint8_t> scene = animtest::WriteBlock([](cIVXPersistWriter* w) {
        return WriteHead(w, "cAnimScene", cAnimScene::kCLSID, 1) && w->SWriteUint32(0xFFFFFFFFu) &&
               w->SWriteFloat32(5) && w->SWriteString("a") && w->SWriteString("o");
    });
    cKJAutoRefCount<cAnimScene> anim = Make<cAnimScene>();
    EXPECT_FALSE(animtest::ReadBlock(scene, [&](cIVXPersistReader* reader) { return anim->ReadFrom(reader); }));
    EXPECT_EQ(Ticks(*anim), (std::vector<float>{5}));

    // The same rule for actors: a version 2 actor is a name and a flag, and one complete actor
    // follows a count of 0x7FFFFFFF.
    const std::vector<uint8_t> cine = animtest::WriteBlock([](cIVXPersistWriter* w) {
        return WriteHead(w, "cCinematicScene", cCinematicScene::kCLSID, 2) && w->SWriteString("cam") &&
               w->SWriteUint32(0x7FFFFFFFu) && w->SWriteString("bob") && w->SWriteBool(true);
    });
    cKJAutoRefCount<cCinematicScene> cinematic = Make<cCinematicScene>();
    EXPECT_FALSE(animtest::ReadBlock(cine, [&](cIVXPersistReader* reader) { return cinematic->ReadFrom(reader); }));
    // An ASSERT, because the next line indexes actor 0 and may run only if that actor was kept.
    ASSERT_EQ(cinematic->NumActors(), 1u);
    EXPECT_STREQ(cinematic->ActorName(0), "bob");
}

// A cinematic block of `version` with two actors, name first as the block stores them.
std::vector<uint8_t> CinematicBlock(uint32_t version) {
    return animtest::WriteBlock([version](cIVXPersistWriter* w) {
        bool ok = WriteHead(w, "cCinematicScene", cCinematicScene::kCLSID, version) && w->SWriteString("cam");
        // Version 3 alone has two more strings between the camera name and the actor count. The
        // reader must step over them, or it would take string data for the count.
        if (version == 3) {
            ok = ok && w->SWriteString("skip1") && w->SWriteString("skip2");
        }
        ok = ok && w->SWriteUint32(2);
        for (const char* actor : {"bob", "ann"}) {
            // The flag is derived from the first letter, so bob is required and ann is not.
            // Differing values reveal actors that are swapped or share one value.
            ok = ok && w->SWriteString(actor) && w->SWriteBool(actor[0] == 'b');
            // From version 3 each actor also carries its object name, render groups, auto-create
            // flag, auto-origin flag, model and animation list. The auto-origin flag is true for
            // ann only, the reverse of the required flag, so mixing up the two would be noticed.
            if (version >= 3) {
                ok = ok && w->SWriteString(actor[0] == 'b' ? "bob_obj" : "ann_obj") && w->SWriteUint32(6) &&
                     w->SWriteBool(true) && w->SWriteBool(actor[0] == 'a') && w->SWriteString("model") &&
                     w->SWriteString("idle");
            }
        }
        // This is the origin actor index. The sequenced animation count follows it from version 2
        // on.
        ok = ok && w->SWriteUint32(1);
        if (version >= 2) {
            ok = ok && w->SWriteUint32(3);
        }
        return ok && w->SWriteUint32(0xABCD);
    });
}

TEST_F(Scenes, CinematicBlocksOfEveryVersion) {
    // The expected sequenced count is 1 for version 1, which stores none, and 3 afterwards. The
    // full flag marks the versions whose actors carry the longer set of fields.
    struct Case {
        uint32_t version;
        uint32_t sequenced;
        bool full;
    };
    const Case cases[] = {{1, 1, false}, {2, 3, false}, {3, 3, true}, {4, 3, true}, {5, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        cKJAutoRefCount<cCinematicScene> scene = Make<cCinematicScene>();
        // An actor held beforehand shows that stored actors are appended: bob lands at index 1 and
        // ann at index 2.
        scene->AddActor("first_obj", "first", 1, false, false, false, nullptr, nullptr);
        uint32_t after = 0;
        EXPECT_TRUE(animtest::ReadBlock(CinematicBlock(c.version), [&](cIVXPersistReader* reader) {
            const bool read = scene->ReadFrom(reader);
            after = reader->SReadUint32();
            return read;
        }));
        EXPECT_EQ(after, 0xABCDu);
        EXPECT_STREQ(scene->CameraAnimationName(), "cam");
        EXPECT_EQ(scene->NumSequencedAnimations(), c.sequenced);
        // The stored index is expected back as written, with no offset for the actor already held.
        EXPECT_EQ(scene->OriginActorIndex(), 1u);
        ASSERT_EQ(scene->NumActors(), 3u);
        EXPECT_STREQ(scene->ActorName(0), "first");
        EXPECT_STREQ(scene->ActorName(1), "bob");
        EXPECT_STREQ(scene->ActorName(2), "ann");
        EXPECT_TRUE(scene->IsActorRequired(1));
        EXPECT_FALSE(scene->IsActorRequired(2));
        // Below version 3 the actor fields missing from the block must read as empty strings, 0
        // and false.
        EXPECT_STREQ(scene->ActorSGObjectName(1), c.full ? "bob_obj" : "");
        EXPECT_EQ(scene->ActorCinematicRenderGroups(2), c.full ? 6u : 0u);
        EXPECT_EQ(scene->IsActorAutoCreate(2), c.full);
        EXPECT_EQ(scene->IsActorAutoOrigin(2), c.full);
        // False for every version here: the early blocks lack the flag, and the later ones store
        // false for bob.
        EXPECT_FALSE(scene->IsActorAutoOrigin(1));
        EXPECT_STREQ(scene->ActorAutoModel(2), c.full ? "model" : "");
        EXPECT_STREQ(scene->ActorAutoAnimationList(2), c.full ? "idle" : "");
    }
}

TEST_F(Scenes, ActorsEditAndBothScenesRoundTrip) {
    cKJAutoRefCount<cCinematicScene> cine = Make<cCinematicScene>();
    // Null is accepted for the model and the animation list, and both getters then return an empty
    // string.
    cine->AddActor("obj", "actor", 9, true, false, true, nullptr, nullptr);
    EXPECT_STREQ(cine->ActorAutoModel(0), "");
    EXPECT_STREQ(cine->ActorAutoAnimationList(0), "");
    cine->AddActor("obj2", "actor2", 0, false, true, false, "m", "l");
    // Replaces the list that was given as null, so the block written below must carry the edited
    // value and not the one passed to AddActor.
    cine->SetActorAutoAnimationList(0, "wave");
    cine->SetCameraAnimationName("camera");
    cine->SetNumSequencedAnimations(4);
    cine->SetOriginActorIndex(1);
    cKJAutoRefCount<cCinematicScene> back(new cCinematicScene());
    const std::vector<uint8_t> bytes = animtest::WriteBlock([&](cIVXPersistWriter* w) { return cine->WriteTo(w); });
    EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) { return back->ReadFrom(r); }));
    ASSERT_EQ(back->NumActors(), 2u);
    EXPECT_STREQ(back->ActorSGObjectName(0), "obj");
    EXPECT_STREQ(back->ActorName(0), "actor");
    EXPECT_EQ(back->ActorCinematicRenderGroups(0), 9u);
    EXPECT_TRUE(back->IsActorAutoOrigin(0));
    EXPECT_STREQ(back->ActorAutoAnimationList(0), "wave");
    EXPECT_STREQ(back->ActorAutoModel(1), "m");
    EXPECT_EQ(back->NumSequencedAnimations(), 4u);
    EXPECT_EQ(back->OriginActorIndex(), 1u);
    EXPECT_STREQ(back->CameraAnimationName(), "camera");
    // Done after the block was written, so it affects only this scene. The later actor moves down
    // to index 0.
    cine->RemoveActor(0);
    EXPECT_STREQ(cine->ActorName(0), "actor2");

    cKJAutoRefCount<cAnimScene> anim = Make<cAnimScene>();
    anim->AddAnimRequest(7, "a", "o", "p", "b", "x");
    anim->SetCinematicSceneName("c");
    cKJAutoRefCount<cAnimScene> animBack(new cAnimScene());
    const std::vector<uint8_t> animBytes = animtest::WriteBlock([&](cIVXPersistWriter* w) { return anim->WriteTo(w); });
    EXPECT_TRUE(animtest::ReadBlock(animBytes, [&](cIVXPersistReader* r) { return animBack->ReadFrom(r); }));
    ASSERT_EQ(animBack->NumAnimRequests(), 1u);
    EXPECT_STREQ(animBack->OtherObjectName(0), "x");
    EXPECT_STREQ(animBack->CinematicSceneName(), "c");

    struct Case {
        cIVXUnknown* scene;
        uint32_t iid;
    };
    // The casts choose the interface through which each object is seen as cIVXUnknown. Every scene
    // is asked for its own interface and for one more general interface.
    const Case cases[] = {{static_cast<cIAnimScene*>(anim.operator->()), cIAnimScene::kIID},
                          {static_cast<cIAnimScene*>(anim.operator->()), nVXSceneGraph::cISGResource::kIID},
                          {static_cast<cICinematicScene*>(cine.operator->()), cICinematicScene::kIID},
                          {static_cast<cICinematicScene*>(cine.operator->()), cIVXPersistSerializable2::kIID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        cIVXUnknown* out = nullptr;
        ASSERT_TRUE(c.scene->QueryInterface(c.iid, reinterpret_cast<void**>(&out)));
        // A successful QueryInterface hands out a reference, which has to be given back here to
        // keep the count balanced.
        out->Release();
    }
    EXPECT_STREQ(anim->NameSuffix(), "_ansc");
    EXPECT_STREQ(static_cast<cIAnimScene*>(anim.operator->())->NameExtension(), "5as");
    EXPECT_STREQ(cine->NameSuffix(), "_cine");
    EXPECT_STREQ(static_cast<cICinematicScene*>(cine.operator->())->NameExtension(), "5cs");
}

} // namespace

namespace {

using namespace nVXSceneDBAnim;

class SceneRecords : public animtest::AnimFixture {};

// Both scenes travel through the scene-graph factory's records and come back by class id as their type.
TEST_F(SceneRecords, ScenesWriteAndReadThroughTheSceneGraphFactory) {
    nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
    cKJAutoRefCount<cAnimScene> anim(new cAnimScene());
    // The key names the class as well as the instance, and the record made from it below carries
    // the same key.
    anim->SetKey(cVXPersistResourceKey(cAnimScene::kCLSID, 1, 2));
    anim->AddAnimRequest(40, "walk", "hero", "", "", "");
    cKJAutoRefCount<cCinematicScene> cine(new cCinematicScene());
    cine->SetKey(cVXPersistResourceKey(cCinematicScene::kCLSID, 1, 3));
    cine->AddActor("obj", "bob", 2, true, false, false, nullptr, nullptr);

    // The record starts with no bytes, and the factory's Write fills it from the scene.
    cKJAutoRefCount<cVXMemoryRecord> animRecord(new cVXMemoryRecord(anim->GetKey(), nullptr, {}));
    ASSERT_TRUE(factory->Write(anim, animRecord));
    cKJAutoRefCount<cVXMemoryRecord> cineRecord(new cVXMemoryRecord(cine->GetKey(), nullptr, {}));
    ASSERT_TRUE(factory->Write(cine, cineRecord));

    cKJAutoRefCount<cIAnimScene> animBack;
    // Only the class id selects the concrete type, and the result is held through its interface.
    // This checks that the factory knows the class.
    ASSERT_TRUE(factory->CreateInstance(cAnimScene::kCLSID, cIAnimScene::kIID, animBack.AsPPVoidParam()));
    // A fresh record built from the written bytes, so the read depends on nothing but the key and
    // the stored data.
    cKJAutoRefCount<cVXMemoryRecord> animIn(new cVXMemoryRecord(anim->GetKey(), nullptr, animRecord->GetBytes()));
    ASSERT_TRUE(factory->Read(animBack->AsIVXPersistResource(), animIn));
    ASSERT_EQ(animBack->NumAnimRequests(), 1u);
    EXPECT_STREQ(animBack->ObjectName(0), "hero");

    cKJAutoRefCount<cICinematicScene> cineBack;
    ASSERT_TRUE(factory->CreateInstance(cCinematicScene::kCLSID, cICinematicScene::kIID, cineBack.AsPPVoidParam()));
    cKJAutoRefCount<cVXMemoryRecord> cineIn(new cVXMemoryRecord(cine->GetKey(), nullptr, cineRecord->GetBytes()));
    ASSERT_TRUE(factory->Read(cineBack->AsIVXPersistResource(), cineIn));
    ASSERT_EQ(cineBack->NumActors(), 1u);
    EXPECT_STREQ(cineBack->ActorName(0), "bob");
}

} // namespace
