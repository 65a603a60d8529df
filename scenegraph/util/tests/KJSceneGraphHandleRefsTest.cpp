#include "scenegraph/util/KJSceneGraphHandleRefs.h"

#include <gtest/gtest.h>

#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/tests/KJSceneGraphStandIns.h"

namespace {

using namespace nKJSceneGraph;
using nKJSceneGraphTest::cCountingTextureManager;
using nKJSceneGraphTest::cStandInSystem;
using nKJSceneGraphTest::ExpectInChild;
using vx::testing::FakeFrameWork;

constexpr bool kWithService = true;
constexpr bool kWithoutService = false;

TEST(KJSceneGraphHandleRefs, WithoutTheSystemServiceEveryReferenceIsNull) {
    ExpectInChild(kWithoutService, [](FakeFrameWork& framework, cStandInSystem* system) {
        EXPECT_EQ(StringPool(), nullptr);
        EXPECT_EQ(MaterialManager(), nullptr);
        cStringHandleRef text("bone", kPoolAsWritten);
        cStringHandleRef fromHandle(0u);
        cStringHandleRef copy(text);
        copy = fromHandle;
        // One reference was made from text, one from handle 0, and one was copied and then
        // assigned over. String() must give an empty text rather than a null pointer, so its
        // result can be read without a check.
        for (const cStringHandleRef* reference : {&text, &fromHandle, &copy}) {
            EXPECT_TRUE(reference->IsNullHandle());
            EXPECT_STREQ(reference->String(), "");
            EXPECT_EQ(reference->Length(), 0u);
        }
        EXPECT_TRUE(MaterialNameToHandle("Skin_TXMT").IsNullHandle());
        EXPECT_TRUE(cMaterialHandleRef("skin").IsNullHandle());
        cTextureHandleRef texture("wood");
        EXPECT_TRUE(texture.IsNullHandle());
        EXPECT_EQ(texture.Texture(), nullptr);
        EXPECT_EQ(system->pool.counts.lookUps, 0);

        // A missing service is not remembered: once it is there, the accessors find it and keep it.
        framework.AddSystemService(system);
        const int lookUps = framework.LookUps();
        EXPECT_EQ(StringPool(), &system->pool);
        EXPECT_EQ(StringPool(), &system->pool);
        // The first StringPool() asks the framework and keeps the pointer; the second is answered
        // from that, so two calls cost one look-up.
        EXPECT_EQ(framework.LookUps(), lookUps + 1);
        EXPECT_FALSE(cStringHandleRef("bone", kPoolAsWritten).IsNullHandle());
    });
}

TEST(KJSceneGraphHandleRefs, ANullAnswerIsAskedForAgain) {
    ExpectInChild(kWithService, [](FakeFrameWork& framework, cStandInSystem* system) {
        // Here the service is found but answers null for its managers, a different failure from a
        // missing service; it must not be remembered either.
        system->withholdManagers = true;
        EXPECT_EQ(MaterialManager(), nullptr);
        EXPECT_EQ(MaterialParser(), nullptr);
        EXPECT_EQ(RenderGroupManager(), nullptr);
        EXPECT_EQ(TextureManager(), nullptr);
        EXPECT_TRUE(cMaterialHandleRef("skin").IsNullHandle());
        // One question came from MaterialManager() and one from the material reference's
        // constructor, since the null answer was not kept between them.
        EXPECT_EQ(system->materialManagerQuestions, 2);
        system->withholdManagers = false;
        const int lookUps = framework.LookUps();
        EXPECT_EQ(MaterialManager(), &system->materials);
        EXPECT_EQ(MaterialManager(), &system->materials);
        EXPECT_EQ(TextureManager(), &system->textures);
        EXPECT_EQ(system->materialManagerQuestions, 3);
        // Two look-ups for three calls: the material and texture accessors each find the service
        // for themselves once, and the repeated MaterialManager() needs none.
        EXPECT_EQ(framework.LookUps(), lookUps + 2);
    });
}

TEST(KJSceneGraphHandleRefs, DefaultReferencesAreNullAndCallNothing) {
    ExpectInChild(kWithService, [](FakeFrameWork&, cStandInSystem* system) {
        cStringHandleRef text;
        cMaterialHandleRef material;
        cTextureHandleRef texture;
        EXPECT_TRUE(text.IsNullHandle());
        EXPECT_EQ(text.Handle(), kNullHandle);
        EXPECT_STREQ(text.String(), "");
        EXPECT_EQ(text.Length(), 0u);
        EXPECT_TRUE(material.IsNullHandle());
        EXPECT_EQ(texture.Texture(), nullptr);
        // Releasing, copying and assigning null references must not reach the pools, which would
        // otherwise be asked to count an entry that does not exist.
        text.Release();
        material.Release();
        texture.Release();
        cStringHandleRef copy(text);
        copy = text;
        EXPECT_EQ(system->pool.counts.duplicates + system->pool.counts.releases, 0);
        EXPECT_EQ(system->materials.names.counts.duplicates + system->materials.names.counts.releases, 0);
        EXPECT_EQ(system->textures.textureQueries, 0);
    });
}

TEST(KJSceneGraphHandleRefs, NamesArePooledFoldedOrAsWritten) {
    ExpectInChild(kWithService, [](FakeFrameWork&, cStandInSystem* system) {
        struct Case {
            const char* name;
            cStringHandleRef (*toHandle)(const char*);
            bool folded;
            // An empty text gives the null reference without asking the pool.
            bool emptyIsNotLookedUp;
        };
        const Case cases[] = {
            {"material", MaterialNameToHandle, true, false},
            {"definition", DefinitionNameToHandle, false, false},
            {"parameter name", ParameterNameToHandle, false, false},
            {"parameter value", ParameterValueToHandle, false, false},
            {"subset", SubsetNameToHandle, true, true},
            {"morph-target group", MorphTargetGroupNameToHandle, true, true},
            {"morph-target channel", MorphTargetChannelNameToHandle, true, true},
            {"texture", TextureNameToHandle, true, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Both references stay alive during the comparison. A temporary would give its entry
            // back, and the next text could then get the same handle, so equal handles would prove
            // nothing.
            const cStringHandleRef mixed = c.toHandle("Skin_TXMT");
            const cStringHandleRef lower = c.toHandle("skin_txmt");
            ASSERT_FALSE(mixed.IsNullHandle());
            EXPECT_EQ(mixed.Handle() == lower.Handle(), c.folded);
            EXPECT_STREQ(mixed.String(), c.folded ? "skin_txmt" : "Skin_TXMT");
            EXPECT_EQ(mixed.Length(), 9u);
            const int lookUps = system->pool.counts.lookUps;
            EXPECT_TRUE(c.toHandle(nullptr).IsNullHandle());
            EXPECT_EQ(system->pool.counts.lookUps, lookUps);
            EXPECT_TRUE(c.toHandle("").IsNullHandle());
            // A null text does not get as far as the pool. An empty one ends as a null handle in
            // both groups, but for "material" the count rises by one on the way, while for
            // "subset" it stays put.
            EXPECT_EQ(system->pool.counts.lookUps, lookUps + (c.emptyIsNotLookedUp ? 0 : 1));
        }
    });
}

TEST(KJSceneGraphHandleRefs, EachReferenceHoldsOneReferenceOfItsEntry) {
    ExpectInChild(kWithService, [](FakeFrameWork&, cStandInSystem* system) {
        nVXSceneGraph::cIStringPool* pool = &system->pool;
        // Made with new so that the test chooses when each reference ends. The look-up by text
        // already counts as the first hold.
        auto* first = new cStringHandleRef("bone", kPoolAsWritten);
        const uint32_t bone = first->Handle();
        ASSERT_NE(bone, kNullHandle);
        EXPECT_EQ(system->pool.counts.held[bone], 1);
        // Assigning a reference to itself keeps the count.
        cStringHandleRef& same = *first;
        *first = same;
        // With a single hold, an assignment that released the old handle before duplicating the
        // new one would free the very entry it is about to keep.
        EXPECT_EQ(system->pool.counts.held[bone], 1);
        EXPECT_STREQ(first->String(), "bone");

        // A copy keeps the entry alive when the first one goes; the last one frees it.
        auto* copy = new cStringHandleRef(*first);
        EXPECT_EQ(copy->Handle(), bone);
        delete first;
        EXPECT_STREQ(pool->StringFromHandle(bone), "bone");
        cStringHandleRef assigned;
        assigned = *copy;
        delete copy;
        EXPECT_STREQ(assigned.String(), "bone");
        assigned = cStringHandleRef();
        EXPECT_TRUE(assigned.IsNullHandle());
        EXPECT_STREQ(pool->StringFromHandle(bone), "");
        EXPECT_EQ(system->pool.counts.held[bone], 0);
        // The freed handle goes to the next new text.
        cStringHandleRef next("tag", kPoolAsWritten);
        // A raw handle is good only while some reference holds it: the number saved as bone now
        // names "tag".
        EXPECT_EQ(next.Handle(), bone);

        // A reference made from a handle takes a reference of its own; Release lets it go at once.
        cStringHandleRef fromHandle(next.Handle());
        EXPECT_EQ(system->pool.counts.held[bone], 2);
        fromHandle.Release();
        EXPECT_TRUE(fromHandle.IsNullHandle());
        EXPECT_EQ(system->pool.counts.held[bone], 1);
    });
}

TEST(KJSceneGraphHandleRefs, ReferencesCountTheSameOnTheProcessPool) {
    ExpectInChild(kWithService, [](FakeFrameWork&, cStandInSystem* system) {
        // Must be set before the first StringPool() call, because a non-null answer is kept and a
        // later change would go unseen.
        system->answerProcessPool = true;
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        ASSERT_EQ(StringPool(), pool);
        ASSERT_TRUE(pool->Init());
        {
            // The inner block ends these references before the pool is checked for leftovers and
            // shut down, since letting go of an entry still needs the pool.
            cStringHandleRef first("Bone", kPoolFolded);
            const uint32_t bone = first.Handle();
            EXPECT_STREQ(first.String(), "bone");
            cStringHandleRef& same = first;
            first = same;
            {
                const cStringHandleRef copy(first);
                first.Release();
                EXPECT_STREQ(copy.String(), "bone");
            }
            // The copy was the last reference.
            EXPECT_STREQ(pool->StringFromHandle(bone), "");
            const cStringHandleRef next("tag", kPoolAsWritten);
            EXPECT_EQ(next.Handle(), bone);
            // A reference to an entry that nobody else holds frees it when it goes.
            const uint32_t unheld =
                pool->HandleFromString("unheld", nVXSceneGraph::cIStringPool::kCaseSensitive);
            cStringHandleRef(unheld).Release();
            EXPECT_STREQ(pool->StringFromHandle(unheld), "");
            EXPECT_STREQ(next.String(), "tag");
        }
        EXPECT_TRUE(pool->AllocatedHandles().AtEnd());
        pool->Shutdown();
    });
}

TEST(KJSceneGraphHandleRefs, MaterialAndTextureReferencesCountOnTheirManagers) {
    ExpectInChild(kWithService, [](FakeFrameWork&, cStandInSystem* system) {
        nKJSceneGraphTest::tPoolCounts& materials = system->materials.names.counts;
        {
            cMaterialHandleRef skin("Skin");
            cMaterialHandleRef same("SKIN");
            EXPECT_EQ(skin.Handle(), same.Handle());
            EXPECT_EQ(materials.held[skin.Handle()], 2);
            cMaterialHandleRef other("hair");
            other = skin;
            cMaterialHandleRef& alias = other;
            other = alias;
            // skin and same hold two; assigning to other gives up "hair" and makes three, and the
            // self-assignment changes nothing.
            EXPECT_EQ(materials.held[skin.Handle()], 3);
            cMaterialHandleRef copy(skin);
            EXPECT_EQ(materials.held[skin.Handle()], 4);
            // Three names were looked up, "Skin", "SKIN" and "hair"; copies and assignments work
            // from the handle alone.
            EXPECT_EQ(materials.lookUps, 3);
            EXPECT_TRUE(cMaterialHandleRef(static_cast<const char*>(nullptr)).IsNullHandle());
            EXPECT_EQ(materials.lookUps, 3);
        }
        // Runs after the block has ended its references, so each recorded count must be back at
        // zero, including that of "hair", which was given up midway.
        for (const auto& [handle, count] : materials.held) {
            EXPECT_EQ(count, 0) << handle;
        }

        nKJSceneGraphTest::tPoolCounts& textures = system->textures.names.counts;
        {
            cTextureHandleRef wood("Wood");
            cTextureHandleRef copy(wood);
            EXPECT_EQ(textures.held[wood.Handle()], 2);
            EXPECT_EQ(wood.Texture(), cCountingTextureManager::TextureOf(wood.Handle()));
            EXPECT_EQ(system->textures.textureQueries, 1);
            cTextureHandleRef fromHandle(wood.Handle());
            fromHandle = cTextureHandleRef();
            EXPECT_EQ(fromHandle.Texture(), nullptr);
            EXPECT_EQ(system->textures.textureQueries, 1);
        }
        for (const auto& [handle, count] : textures.held) {
            EXPECT_EQ(count, 0) << handle;
        }
    });
}

} // namespace
