/*
 * Checks that the material options end up in three places: as values in the property manager, as
 * parameter overrides in the material parser, and as requests to reparse the shaders. The fixture
 * wires a fake framework, a real manager and a parser together and counts the requests through a
 * watcher on the reparse key. Most tests run Init first, then change properties through the
 * manager and compare the request count and the parser's override list. Others call the settings
 * directly, with the parser or the manager taken away.
 */
#include "family/config/QVConfigMaterialSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "family/config/tests/QVCountingTarget.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// The material options: their defaults, the overrides they decide, the shader requests and the watching
// through the property manager.
namespace {

using tKey = cIVXPropertySetString::tKey;
using tSettings = cQVConfigMaterialSettings;

using nQVConfigTest::CountingTarget;

// Searches the option table by exact key, so the tests need not repeat message numbers. An unknown
// key records a failure without ending the test, and the returned 0 then goes on to the caller.
uint32_t TypeOf(const char* key) {
    for (uint32_t index = 0; index < tSettings::kOptionCount; ++index) {
        if (std::strcmp(tSettings::Options()[index].key, key) == 0) {
            return tSettings::Options()[index].messageType;
        }
    }
    ADD_FAILURE() << "no option " << key;
    return 0;
}

class MaterialSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The service getters cache what they find, and every test has its own framework and
        // manager. Without the reset a getter could still hand out an object of the previous test.
        KJ::ResetServiceCaches();
        mManager = new cVXPropertyManager();
        mFramework.AddSystemService(mManager);
        mWatcher = new CountingTarget();
        // The watcher sits on the reparse key before Init runs, so the requests made during Init
        // are counted too.
        mManager->AddNotification(mWatcher, 0x5EA7, tKey(tSettings::kReparseShadersKey), nullptr);
        mSettings = new cQVConfigMaterialSettings();
        // The material parser the scene graph would hand out, over the process's string pool.
        nVXSceneGraph::cStringPool::Instance()->Init();
        // The scene graph getters are fed by storing plain pointers in their cache, with no scene
        // graph running. The fixture's own reference in mParser keeps the parser alive while the
        // cache points at it.
        nKJSceneGraph::nManagerCache::gStringPool.store(nVXSceneGraph::cStringPool::Instance());
        mParser = new nVXSceneGraph::cMaterialParser();
        nKJSceneGraph::nManagerCache::gMaterialParser.store(mParser);
    }
    void TearDown() override {
        // The settings unregister while the manager is still a service. A test may already have
        // called Shutdown, so this can be the second call.
        mSettings->Shutdown();
        // The cached pointer is cleared before mParser gives up its reference, so the cache does
        // not point at a released parser. The string pool pointer goes after that, in the reverse
        // order of SetUp.
        nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
        mParser = nullptr;
        nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
        mManager->RemoveAllNotifications(mWatcher);
        mFramework.RemoveSystemService(mManager);
        KJ::ResetServiceCaches();
    }

    // Goes through the manager and not through a setter of the settings, so a change takes the
    // same way as one made by other code: stored first, then notified to whoever watches the key.
    void Set(const char* key, const cIVXAny& value) { EXPECT_TRUE(mManager->SetValue(tKey(key), value)); }

    // Declared first and therefore destroyed last, so the framework outlives the references held
    // by the members below.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXPropertyManager> mManager;
    cKJAutoRefCount<CountingTarget> mWatcher;
    cKJAutoRefCount<cQVConfigMaterialSettings> mSettings;
    cKJAutoRefCount<nVXSceneGraph::cMaterialParser> mParser;

    // The parser's overrides for every material, as name=value in the parser's order.
    std::map<std::string, std::string> GlobalOverrides() const {
        std::map<std::string, std::string> overrides;
        for (const auto& [name, value] : mParser->mGlobalParameterOverrides) {
            // A null value is stored as empty text, because a std::string cannot be built from a
            // null pointer.
            overrides[name.String()] = value.String() != nullptr ? value.String() : "";
        }
        return overrides;
    }
};

TEST_F(MaterialSettings, InitStoresTheDefaultsAndAsksForShadersOncePerOptionAndOnceMore) {
    ASSERT_TRUE(mSettings->Init());
    // Twelve options ask once each and Init asks once more at its end or start, which makes 13.
    EXPECT_EQ(mWatcher->mCount, 13);

    struct Default {
        const char* key;
        bool isBool;
        bool value;
    };
    const Default defaults[] = {
        {"specHighlights", true, true},
        {"useShaders", true, true},
        {"reduceBoneWeights", true, false},
        {"morph", true, true},
        {"vs2LoopsFunctional", true, false},
        {"simpleTerrain", true, false},
        {"flagSkinnedObjects", true, false},
        {"gpuCompositing", true, false},
        {"imageDataSizeReductionOnLoad", false, false},
        {"bumpMapping", true, true},
        {"causticsEnabled", true, true},
        {"useLODs", true, false},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.key);
        if (d.isBool) {
            // Starts as the opposite of the expected value, so a lookup that leaves it untouched
            // fails the comparison. The 7 in the unsigned branch serves the same purpose against
            // the expected 0.
            AnyBoolean value(!d.value);
            EXPECT_TRUE(mManager->Value(tKey(d.key), &value));
            EXPECT_EQ(value.Get(), d.value);
        } else {
            AnyUint32 value(7);
            EXPECT_TRUE(mManager->Value(tKey(d.key), &value));
            EXPECT_EQ(value.Get(), 0u);
        }
    }
    EXPECT_EQ(mManager->NumValues(), 13u) << "the twelve options and the shader request";

    // The overrides the defaults decide, applied in table order.
    std::map<std::string, std::string> overrides;
    // Replays the decisions without the parser. Of the twelve defaults six set a parameter, five
    // remove one and imageDataSizeReductionOnLoad has none, so six entries remain. For example
    // gpuCompositing defaults to false, which sets useCPUCompositingTextures to "true".
    for (uint32_t index = 0; index < tSettings::kOptionCount; ++index) {
        const tSettings::tOption& option = tSettings::Options()[index];
        const tSettings::tOverride decided = tSettings::OverrideFor(option.messageType, option.defaultValue);
        // A null parameter means the option has no override at all, while a null value with a
        // parameter means the override is to be removed.
        if (decided.parameter == nullptr) {
            continue;
        }
        if (decided.value == nullptr) {
            overrides.erase(decided.parameter);
        } else {
            overrides[decided.parameter] = decided.value;
        }
    }
    const std::map<std::string, std::string> expected = {
        {"vs2LoopsFunctional", "false"},       {"simpleTerrain", "false"}, {"flagSkinnedObjects", "false"},
        {"useCPUCompositingTextures", "true"}, {"bumpMapping", "true"},    {"causticsEnabled", "true"},
    };
    EXPECT_EQ(overrides, expected);
}

TEST_F(MaterialSettings, InitKeepsValuesAlreadySet) {
    Set("specHighlights", AnyBoolean(false));
    Set("imageDataSizeReductionOnLoad", AnyUint32(3));
    ASSERT_TRUE(mSettings->Init());
    // Values that are already there do not save any requests: the count is the same 13 as with an
    // empty manager.
    EXPECT_EQ(mWatcher->mCount, 13);
    // Starts as true, so the false read back must come from the manager. Init fills in a default
    // only where the key has no value yet.
    AnyBoolean spec(true);
    EXPECT_TRUE(mManager->Value(tKey("specHighlights"), &spec));
    EXPECT_FALSE(spec.Get());
    AnyUint32 reduction;
    EXPECT_TRUE(mManager->Value(tKey("imageDataSizeReductionOnLoad"), &reduction));
    EXPECT_EQ(reduction.Get(), 3u);
}

TEST_F(MaterialSettings, OptionsDecideTheirOverrides) {
    struct Case {
        const char* key;
        bool on;
        const char* parameter;
        const char* value; // null: removed
    };
    const Case cases[] = {
        {"specHighlights", false, "stdMatSpecPower", "0"},
        {"specHighlights", true, "stdMatSpecPower", nullptr},
        {"useShaders", false, "kUseShaderPrograms", "0"},
        {"reduceBoneWeights", true, "stdMatReduceBoneWeights", "true"},
        {"morph", false, "stdMatMorphState", "false"},
        {"gpuCompositing", true, "useCPUCompositingTextures", nullptr},
        {"useLODs", true, "eyeGizmoEnable", "false"},
        {"useLODs", false, "eyeGizmoEnable", nullptr},
        {"imageDataSizeReductionOnLoad", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.on ? " on" : " off"));
        const tSettings::tOverride decided = tSettings::OverrideFor(TypeOf(c.key), c.on);
        EXPECT_STREQ(decided.parameter, c.parameter);
        EXPECT_STREQ(decided.value, c.value);
    }
    // A message type outside the table yields no parameter, the same answer as for an option
    // without an override.
    EXPECT_EQ(tSettings::OverrideFor(0x12345678, true).parameter, nullptr);
}

TEST_F(MaterialSettings, ChangesReachTheSettingsUntilShutdown) {
    ASSERT_TRUE(mSettings->Init());
    // Taken after Init, so it includes the one reference per option key that the manager holds for
    // its notifications.
    const uint32_t held = mSettings->RefCount();
    // Drops the 13 requests of Init, so that only the four changes below are counted. Each of them
    // differs from the value before it: true to false, back to true, false to true, and 0 to 2.
    mWatcher->mCount = 0;
    Set("specHighlights", AnyBoolean(false));
    Set("specHighlights", AnyBoolean(true));
    Set("useLODs", AnyBoolean(true));
    Set("imageDataSizeReductionOnLoad", AnyUint32(2));
    // One shader request per change.
    EXPECT_EQ(mWatcher->mCount, 4);

    ASSERT_TRUE(mSettings->Shutdown());
    EXPECT_EQ(mSettings->RefCount(), held - tSettings::kOptionCount) << "the manager let go of every key";
    mWatcher->mCount = 0;
    // The manager still accepts the values, as Set expects, but nobody turns them into shader
    // requests any more.
    Set("specHighlights", AnyBoolean(false));
    Set("imageDataSizeReductionOnLoad", AnyUint32(4));
    EXPECT_EQ(mWatcher->mCount, 0);
}

// Calls DoMessage directly, without Init. The return value tells whether the type belongs to an
// option, not whether the value was usable: a bool option with a missing or wrongly typed value is
// handled but asks for nothing. The unsigned option asks even without a value.
TEST_F(MaterialSettings, MessagesAreCheckedBeforeTheirValueIsRead) {
    struct Case {
        const char* name;
        uint32_t type;
        const cIVXAny* value; // null: no second data item
        bool handled;
        int requests;
    };
    const AnyBoolean off(false);
    const AnyUint32 number(1);
    const Case cases[] = {
        {"a bool option with its value", TypeOf("morph"), &off, true, 1},
        {"a bool option without a value", TypeOf("morph"), nullptr, true, 0},
        {"a bool option holding a number", TypeOf("morph"), &number, true, 0},
        {"the unsigned option without a value", TypeOf("imageDataSizeReductionOnLoad"), nullptr, true, 1},
        {"another type", 0x12345678, &off, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard);
        message->SetType(c.type);
        if (c.value != nullptr) {
            // The message takes an untyped, non-const pointer, hence the cast. The values are
            // locals of the test and outlive each message.
            message->SetVoid2(const_cast<cIVXAny*>(c.value));
        }
        mWatcher->mCount = 0;
        EXPECT_EQ(mSettings->DoMessage(message), c.handled);
        EXPECT_EQ(mWatcher->mCount, c.requests);
    }
    // A null message is refused with false and is not dereferenced.
    EXPECT_FALSE(mSettings->DoMessage(nullptr));
}

TEST_F(MaterialSettings, TheOverridesReachTheMaterialParserForEveryMaterial) {
    ASSERT_TRUE(mSettings->Init());
    const std::map<std::string, std::string> defaults = {
        {"vs2LoopsFunctional", "false"},        {"simpleTerrain", "false"}, {"flagSkinnedObjects", "false"},
        {"useCPUCompositingTextures", "true"}, {"bumpMapping", "true"},    {"causticsEnabled", "true"},
    };
    EXPECT_EQ(GlobalOverrides(), defaults) << "the defaults leave the other five absent";
    EXPECT_TRUE(mParser->mMaterialParameterOverrides.empty()) << "no material's own overrides";

    Set("specHighlights", AnyBoolean(false));
    Set("useLODs", AnyBoolean(true));
    Set("bumpMapping", AnyBoolean(false));
    // Starts from the defaults, so the comparison also shows that unrelated overrides are left
    // alone. bumpMapping was already present and changes its text, while the other two parameters
    // are new.
    std::map<std::string, std::string> changed = defaults;
    changed["stdMatSpecPower"] = "0";
    changed["eyeGizmoEnable"] = "false";
    changed["bumpMapping"] = "false";
    EXPECT_EQ(GlobalOverrides(), changed);

    Set("specHighlights", AnyBoolean(true));
    Set("useLODs", AnyBoolean(false));
    // Only these two leave the list when switched back. bumpMapping is not switched back and stays
    // at "false".
    changed.erase("stdMatSpecPower");
    changed.erase("eyeGizmoEnable");
    EXPECT_EQ(GlobalOverrides(), changed) << "switching back removes the override";
}

TEST_F(MaterialSettings, WithoutAMaterialParserTheShadersAreStillAskedFor) {
    // Only the cached pointer is cleared. The fixture still holds the parser, so the test can
    // check at the end that nothing was written to it.
    nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
    KJ::ResetServiceCaches();
    ASSERT_TRUE(mSettings->Init());
    mWatcher->mCount = 0;
    // Calls the setter itself, so the single request comes from the setter and not from a property
    // notification.
    mSettings->SetSpecHighlights(false);
    EXPECT_EQ(mWatcher->mCount, 1);
    EXPECT_TRUE(mParser->mGlobalParameterOverrides.empty());
}

TEST_F(MaterialSettings, WithoutTheGlobalSetNothingIsAsked) {
    // The fixture keeps its reference to the manager, so its values and the watcher on it can
    // still be read after the service is gone. Init and Shutdown succeed all the same and leave
    // the manager empty.
    mFramework.RemoveSystemService(mManager);
    KJ::ResetServiceCaches();
    EXPECT_TRUE(mSettings->Init());
    mSettings->SetSpecHighlights(false);
    EXPECT_TRUE(mSettings->Shutdown());
    EXPECT_EQ(mWatcher->mCount, 0);
    EXPECT_EQ(mManager->NumValues(), 0u);
}

} // namespace
