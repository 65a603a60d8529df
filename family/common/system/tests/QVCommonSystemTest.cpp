// The common system on a test framework over the sample installation, with the recording effects
// manager: its effects set-up, colliders, ids, registry answers and game versions.

#include "family/common/system/QVCommonSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryResource.h"
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include "shell/Win32Registry.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestEffects.h"

namespace {

using vx::testing::cTestEffectsManager;

// Buffered bytes may fail to reach the disk until the file is closed, so the result of closing
// counts as well. The close stands first in the return, so it also happens after a short write.
bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Makes a real package without entries. Each step runs only if the one before it worked, but Close
// and Shutdown run in either case, and success needs both the opening and the closing.
bool WriteEmptyPackage(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    const bool written =
        package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, true);
    const bool closed = package->Close();
    package->Shutdown();
    return written && closed;
}

// Gives each test a framework with a captured log, a property manager, a sample installation and a
// command parser. The common system is not started here: a test calls Start itself, after it has
// put in place the files, manager or parser it wants the start to find.
class QVCommonSystem : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        // Gives captured lines the form group, level and message, as in "QVCommon|ERROR|Could not
        // read ...", which the test of a broken package searches for.
        mLog->AddPreset("GroupLevelAndMessage", "%G|%L|%M");
        mLog->SetFormatterPreset("Capture", 7, "GroupLevelAndMessage");
        mFramework.AddSystemService(mLog);
        mLog->SetServiceRunning(true);
        nQVSampleGame::tOptions options;
        // Has the installation include the game's "ContentRegistry" file, which the game version
        // tests read or remove.
        options.contentRegistries = true;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        Framework().SetApplication(mApp.get());
        ASSERT_TRUE(Framework().AddSystemService(mProperties));
        // Both directory names end in a slash, so file names can be appended to them directly.
        effects = mHome->Layout().resDir + "Effects/";
        // mkdir also fails for a directory that exists, so this holds only while the sample
        // installation comes without an Effects folder of its own.
        ASSERT_EQ(::mkdir(effects.c_str(), 0755), 0);
        mParser->Init(false);
        // The system gets the parser by asking the manager, so a test that wants to do without it
        // clears this field before Start.
        manager.commandParser = mParser;
    }
    // Undoes the set-up roughly in reverse. GoogleTest calls it even when an assertion in SetUp
    // has failed. The application pointer and the service caches are cleared here because they
    // would otherwise still refer to objects that go with this fixture.
    void TearDown() override {
        mParser->Shutdown();
        Framework().RemoveSystemService(mProperties);
        Framework().SetApplication(nullptr);
        QV::ResetServiceCaches();
        mLog->SetServiceRunning(false);
        mFramework.RemoveSystemService(mLog);
        // Only a test that brought its own registry needs this: the preferences object is
        // destroyed with the fixture and must not stay the current one.
        if (mOwnRegistry) {
            SetMacRegistryPreferences(nullptr);
        }
    }

    // Replaces the sample's registry with one of the test's own: the game's "App Paths" entry (optional)
    // and the game's key without "Region", with "Language" in "\1.0".
    void UseRegistryWithoutRegion(bool withAppPaths) {
        // The current registry is unset before the old object can be replaced, so the global
        // pointer does not refer to a destroyed one when this is called twice.
        SetMacRegistryPreferences(nullptr);
        mOwnRegistry = std::make_unique<vx::host::Preferences>("CommonSystemTests");
        SetMacRegistryPreferences(mOwnRegistry.get());
        HKEY key = nullptr;
        DWORD disposition = 0;
        // Each successful call overwrites the shared key handle, so the caller closes it before
        // creating the next key.
        auto create = [&](const std::string& path) {
            return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &key, &disposition) == 0;
        };
        const std::string game = nQVSampleGame::kGameRegistryKey;
        if (withAppPaths) {
            ASSERT_TRUE(create(nQVSampleGame::kAppPathsKey));
            // This value holds the path of the game's own key; the machine readers find that key
            // through it. The size includes the terminating zero, as the registry expects for
            // REG_SZ.
            ASSERT_EQ(RegSetValueExA(key, "Game Registry", 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(game.c_str()), DWORD(game.size() + 1)),
                      0);
            RegCloseKey(key);
        }
        // Creating the subkey also creates the game's key above it, which then exists without a
        // "Region" value.
        ASSERT_TRUE(create(game + "\\1.0"));
        const uint32_t language = 1;
        ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), 4),
                  0);
        RegCloseKey(key);
    }

    vx::testing::FakeFrameWork& Framework() { return mFramework; }
    // Starts a common system over the fixture's framework and hands its owner to the test; the
    // system is shut down when that owner is destroyed. A null manager stands for an installation
    // without effects.
    std::unique_ptr<vx::testing::CommonSystemWith> Start(cTestEffectsManager* withManager) {
        auto started = std::make_unique<vx::testing::CommonSystemWith>(Framework(), withManager);
        EXPECT_TRUE(started->started);
        return started;
    }
    // The value is written even if the key is missing, and then it is just the holder's initial
    // one, so callers have to look at the result first.
    bool Property(const char* key, bool* value) {
        AnyBoolean holder;
        const bool found = mProperties->AsPropertySet()->Value(cIVXPropertySetString::tKey(key), &holder);
        *value = holder.Get();
        return found;
    }
    void SetProperty(const char* key, bool value) {
        mProperties->AsPropertySet()->SetValue(cIVXPropertySetString::tKey(key), AnyBoolean(value));
    }

    // Declared first and so destroyed last, after the log, application and property manager that
    // were registered with it.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<vx::testing::CaptureStream> mCapture{new vx::testing::CaptureStream()};
    // The initializer uses the capture stream, so that member has to be declared before this one.
    cKJAutoRefCount<nVXLog::cService> mLog = vx::testing::CapturingLog(mCapture);
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
    cKJAutoRefCount<nVXCommandParser::cBaseParser> mParser{new nVXCommandParser::cBaseParser()};
    cTestEffectsManager manager;
    std::string effects;
    // Empty unless a test replaced the registry, which is also how TearDown knows that there is
    // something to reset.
    std::unique_ptr<vx::host::Preferences> mOwnRegistry;
};

// The recorded calls are compared as one list, which checks the order and also that there are no
// further calls.
TEST_F(QVCommonSystem, HandsTheEffectsManagerItsFilesCollidersConstraintAndParserInOrder) {
    // Both files have to exist before Start, since the system reads them while it starts.
    ASSERT_TRUE(WriteEmptyPackage(effects + "effects.package"));
    ASSERT_TRUE(WriteFile(effects + "config.pfx", "effects config\n"));
    cKJString pluginDir;
    KJ::PDir(pluginDir);
    {
        auto common = Start(&manager);
        EXPECT_EQ(common->system->EffectsManager(), static_cast<cIQVEffectsManager*>(&manager));
        // "(null)" marks an argument passed as null: the configuration file and main.fx go in
        // through two calls, each leaving the other argument out. The last number of
        // SetBinaryEffects is 1 because the package opened.
        const std::vector<std::string> expected = {"Init",
                                                   "SetBinaryEffects 0 1",
                                                   "LoadEffects " + effects + "config.pfx (null)",
                                                   "LoadEffects (null) " + std::string(pluginDir) + "main.fx",
                                                   "RegisterConstraint pinToFloor",
                                                   "RegisterCollider wallsAndFloors",
                                                   "RegisterCollider walls",
                                                   "RegisterCollider floors",
                                                   "CommandParser"};
        EXPECT_EQ(manager.calls, expected);
        // The property commands run in the manager's parser, on the global property manager.
        mParser->ParseCommand("boolProp k 1");
        bool value = false;
        EXPECT_TRUE(Property("k", &value));
        EXPECT_TRUE(value);
        // Leaves the list empty, so that what is recorded when the block ends comes from the
        // shutdown alone.
        manager.calls.clear();
    }
    EXPECT_EQ(manager.calls, std::vector<std::string>{"Shutdown"});
}

TEST_F(QVCommonSystem, ABinaryPackageThatDoesNotOpenIsLoggedAndReportedAsNotLoaded) {
    const std::string path = effects + "effects.package";
    // Ten plain bytes: the file is there but is no package, which is a different case from a
    // missing file.
    ASSERT_TRUE(WriteFile(path, "0123456789"));
    // Drops what the set-up has logged, so the search below sees only messages from the start.
    mCapture->mText.clear();
    auto common = Start(&manager);
    ASSERT_GE(manager.calls.size(), 2u);
    EXPECT_EQ(manager.calls[1], "SetBinaryEffects 0 0");
    EXPECT_NE(mCapture->mText.find("QVCommon|ERROR|Could not read binary effects from '" + path + "'!"),
              std::string::npos)
        << mCapture->mText;
}

// No package is written here, so the result is the same "0 0" as for one that does not open. The
// parser is still asked for as the last step and comes back null, and the three colliders are
// registered all the same.
TEST_F(QVCommonSystem, WithoutABinaryPackageOrParserTheSetUpGoesOn) {
    manager.commandParser = nullptr;
    auto common = Start(&manager);
    ASSERT_GE(manager.calls.size(), 3u);
    EXPECT_EQ(manager.calls[1], "SetBinaryEffects 0 0");
    EXPECT_EQ(manager.calls.back(), "CommandParser");
    EXPECT_EQ(manager.colliders.size(), 3u);
}

TEST_F(QVCommonSystem, WithoutAnEffectsManagerTheOtherManagersStillStart) {
    auto common = Start(nullptr);
    EXPECT_EQ(common->system->EffectsManager(), nullptr);
    EXPECT_TRUE(manager.calls.empty());
    // Ticks without colliders or after Shutdown change nothing and do not fail.
    EXPECT_TRUE(common->system->OnTick(1));
    // Shutdown lets go of the managers, so the getters below give null while the object itself can
    // still be called.
    EXPECT_TRUE(common->system->Shutdown());
    EXPECT_TRUE(common->system->OnTick(2));
    EXPECT_EQ(common->system->CameraControllerManager(), nullptr);
    EXPECT_EQ(common->system->RenderTargetTextureManager(), nullptr);
}

TEST_F(QVCommonSystem, ARegisteredColliderThatTheManagerDropsIsFreed) {
    auto common = Start(&manager);
    for (auto& [name, collider] : manager.colliders) {
        SCOPED_TRACE(name);
        // The manager's holder is the only reference left.
        EXPECT_EQ(collider->AddRef(), 2u);
        EXPECT_EQ(collider->Release(), 1u);
    }
    EXPECT_EQ(manager.constraints.at(0).second->AddRef(), 2u);
    EXPECT_EQ(manager.constraints.at(0).second->Release(), 1u);
}

// Positions and normals are compared component by component.
void ExpectVector(const tQVEffectVector& actual, const tQVEffectVector& expected) {
    // Results pass through float transforms and back, so they are compared within a small
    // tolerance and not for equality.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Zeroing leaves the rotation flag unset, so the all-zero matrix is not applied. The scale has to
// be set, because a scale of 0 makes the transform unusable.
tQVEffectTransform Identity() {
    tQVEffectTransform transform{};
    transform.scale = 1.0f;
    return transform;
}

// The radius is 0.25 times 2, so 0.5. A height of 0.2 is lifted to 0.5, and 2.7 is lowered to 2.5,
// which puts the ceiling at 3. One call resolves one surface: from (-1, -1, 1) only y moves to
// 0.5, and the next row starts from there and moves x.
TEST_F(QVCommonSystem, TheCollidersMovePositionsOutOfTheFloorCeilingAndWalls) {
    auto common = Start(&manager);
    const tQVEffectParticle particle{0.25f};
    const tQVEffectTransform identity = Identity();
    struct Case {
        const char* name;
        const char* collider;
        tQVEffectVector position;
        bool hit;
        tQVEffectVector moved;
        tQVEffectVector normal;
    } cases[] = {
        {"below the floor radius", "floors", {1, 1, 0.2f}, true, {1, 1, 0.5f}, {0, 0, 1}},
        {"above the ceiling less the radius", "floors", {1, 1, 2.7f}, true, {1, 1, 2.5f}, {0, 0, -1}},
        {"between floor and ceiling", "floors", {1, 1, 1.0f}, false, {1, 1, 1.0f}, {}},
        {"behind both walls: y first", "walls", {-1, -1, 1}, true, {-1, 0.5f, 1}, {0, 1, 0}},
        {"behind the second wall", "walls", {-1, 0.5f, 1}, true, {0.5f, 0.5f, 1}, {1, 0, 0}},
        {"the floor before the walls", "wallsAndFloors", {-1, -1, 0.2f}, true, {-1, -1, 0.5f}, {0, 0, 1}},
        {"the walls when the floor misses", "wallsAndFloors", {-1, 1, 1}, true, {0.5f, 1, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIQVEffectsCollider* collider = manager.Collider(c.collider);
        ASSERT_NE(collider, nullptr);
        tQVEffectVector position = c.position;
        // Nines are no result a collision could give, so they show whether a miss has left the
        // normal alone.
        tQVEffectVector normal{9, 9, 9};
        // The particle's size times the scale argument is the radius.
        EXPECT_EQ(collider->Collide(&particle, &identity, nullptr, c.position, position, normal, 2.0f),
                  c.hit);
        // Checked after a miss as well; the expected position is then the one that went in.
        ExpectVector(position, c.moved);
        ExpectVector(normal, c.hit ? c.normal : tQVEffectVector{9, 9, 9});
    }
    cIQVEffectsCollider* floors = manager.Collider("floors");
    // A transform holds 13 floats (nine of rotation, three of translation and the scale), which is
    // 52 bytes beside its flags; CopyData below copies such a transform.
    EXPECT_EQ(floors->DataSize(), 56u);
    EXPECT_FALSE(floors->ReservedQuery());
    tQVEffectTransform copy{};
    tQVEffectTransform source = Identity();
    // A value other than zero, so that it can be told apart from the zeroed target.
    source.translation[1] = 4.0f;
    floors->CopyData(nullptr, nullptr, &source, &copy);
    EXPECT_EQ(copy.translation[1], 4.0f);
    EXPECT_EQ(copy.scale, 1.0f);
}

// A local point is rotated, scaled and then shifted into the world, tested there, and the result
// taken back the other way. The radius is not multiplied by the transform's scale of 2: world y
// moves from -1 to 0.5, the particle's own size, and not to 1.
TEST_F(QVCommonSystem, CollisionsHappenInTheRotatedScaledWorldAndComeBackInLocalSpace) {
    auto common = Start(&manager);
    // 90 degrees about z: local x goes to world y, local y to world -x; scale 2, lifted by 1.
    tQVEffectTransform transform{};
    transform.flags = tQVEffectTransform::kRotationFlag;
    // Row by row: world x is minus local y, world y is local x, and z stays as it is.
    const float rows[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    std::memcpy(transform.rotation, rows, sizeof rows);
    transform.scale = 2.0f;
    transform.translation[0] = 5.0f;
    transform.translation[1] = 5.0f;
    transform.translation[2] = 1.0f;
    const tQVEffectParticle particle{0.5f};
    // Local (-3, 0, 0): world x = 5 - 0 = 5, y = 5 - 6 = -1, behind the first wall.
    tQVEffectVector position{-3, 0, 0.5f};
    tQVEffectVector normal{};
    // The same variable is passed as the input and the output position, so the collider has to
    // have read the one before it writes the other.
    ASSERT_TRUE(
        manager.Collider("walls")->Collide(&particle, &transform, nullptr, position, position, normal, 1.0f));
    // World y becomes 0.5: local x = (0.5 - 5) / 2 = -2.25; the normal (0, 1, 0) comes back as (1, 0, 0).
    ExpectVector(position, {-2.25f, 0, 0.5f});
    // The normal is only rotated back; scale and shift are left out, so its length stays 1.
    ExpectVector(normal, {1, 0, 0});

    // The constraint keeps the place over the floor and drops the world height to 0.
    tQVEffectVector pinned{1, 2, 3};
    manager.Constraint("pinToFloor")->Apply(nullptr, &transform, pinned);
    // Local z 3 is at 2 * 3 + 1 = 7 in the world. Pinned to 0 it comes back as (0 - 1) / 2 = -0.5,
    // while x and y return to where they were.
    ExpectVector(pinned, {1, 2, -0.5f});
}

TEST_F(QVCommonSystem, UnusableTransformsAndPositionsGiveNoHitAndLeaveTheOutputsAlone) {
    auto common = Start(&manager);
    const tQVEffectParticle particle{0.5f};
    const float nan = std::nanf("");
    // In the rows with a bad scale the height 0.2 lies under the radius 0.5 and would hit the
    // floor with a usable transform, so the miss is due to the scale.
    struct Case {
        const char* name;
        float transformScale;
        tQVEffectVector position;
    } cases[] = {
        {"scale 0", 0.0f, {1, 1, 0.2f}},
        {"infinite scale", INFINITY, {1, 1, 0.2f}},
        {"NaN scale", nan, {1, 1, 0.2f}},
        {"NaN position", 1.0f, {nan, 1, 0.2f}},
        {"infinite position", 1.0f, {1, 1, -INFINITY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tQVEffectTransform transform = Identity();
        transform.scale = c.transformScale;
        tQVEffectVector position = c.position;
        tQVEffectVector normal{7, 7, 7};
        EXPECT_FALSE(manager.Collider("wallsAndFloors")
                         ->Collide(&particle, &transform, nullptr, c.position, position, normal, 1.0f));
        // Compares the bytes, because a NaN is not equal to itself and a comparison by value would
        // fail on an unchanged position.
        EXPECT_EQ(std::memcmp(&position, &c.position, sizeof position), 0);
        ExpectVector(normal, {7, 7, 7});
        // The constraint follows the same rule: with a transform or position it cannot use, it
        // leaves the height alone instead of pinning it.
        manager.Constraint("pinToFloor")->Apply(nullptr, &transform, position);
        EXPECT_EQ(std::memcmp(&position, &c.position, sizeof position), 0);
    }
}

// The property does not act by itself: OnTick reads it and sets the switch that the colliders look
// at. That is why the first check after the change still hits.
TEST_F(QVCommonSystem, TheTickSwitchesFloorCollisionsOffAndOn) {
    auto common = Start(&manager);
    const tQVEffectParticle particle{0.5f};
    const tQVEffectTransform identity = Identity();
    // Each call starts from a fresh position at height 0.2, under the radius 0.5, because a hit
    // moves the position out of the floor.
    auto floorsHit = [&] {
        tQVEffectVector position{1, 1, 0.2f};
        tQVEffectVector normal{};
        return manager.Collider("floors")->Collide(&particle, &identity, nullptr, position, position, normal,
                                                   1.0f);
    };
    EXPECT_TRUE(floorsHit());
    SetProperty("floorCollisions", false);
    EXPECT_TRUE(floorsHit()) << "read on the next tick";
    EXPECT_TRUE(common->system->OnTick(1));
    EXPECT_FALSE(floorsHit());
    // The combined collider then only tests walls.
    tQVEffectVector position{-1, 1, 0.2f};
    tQVEffectVector normal{};
    // This point is both under the floor radius and behind a wall. With floor collisions on, the
    // floor would win with the normal (0, 0, 1); getting (1, 0, 0) shows that the floor test was
    // left out.
    EXPECT_TRUE(manager.Collider("wallsAndFloors")
                    ->Collide(&particle, &identity, nullptr, position, position, normal, 1.0f));
    ExpectVector(normal, {1, 0, 0});
    // The switch belongs to the whole process, so turning it on again, with the tick that carries
    // it over, also restores it for the tests that follow.
    SetProperty("floorCollisions", true);
    EXPECT_TRUE(common->system->OnTick(2));
    EXPECT_TRUE(floorsHit());
}

// An id counts as valid when it is above 0 and below the last one handed out. After 2 is given, 1
// is valid and 2 is not yet; once 3 is given, 2 is valid too.
TEST_F(QVCommonSystem, IdsCountFromTwo) {
    auto common = Start(nullptr);
    EXPECT_EQ(common->system->GetNextID(), 2u);
    EXPECT_FALSE(common->system->IsValidID(2));
    EXPECT_TRUE(common->system->IsValidID(1));
    EXPECT_FALSE(common->system->IsValidID(0));
    EXPECT_EQ(common->system->GetNextID(), 3u);
    EXPECT_TRUE(common->system->IsValidID(2));
}

TEST_F(QVCommonSystem, DependentKeysNeedATreeNodeResource) {
    auto common = Start(nullptr);
    cVXPersistResourceKeyList keys(1, cVXPersistResourceKey(1, 2, 3));
    EXPECT_FALSE(common->system->GetDependentResourceKeyList(nullptr, keys));
    // A real resource that is no tree node: it gets past a null check and is refused for its kind.
    // In both cases the list keeps its single key.
    cKJAutoRefCount<cVXPersistBinaryResource> notANode(new cVXPersistBinaryResource());
    EXPECT_FALSE(common->system->GetDependentResourceKeyList(notANode, keys));
    EXPECT_EQ(keys.size(), 1u);
}

// The registry of the sample installation.
TEST_F(QVCommonSystem, TheEditionCodeComesFromTheGamesKeyOrTheDefault) {
    auto common = Start(nullptr);
    cKJString sku;
    EXPECT_TRUE(common->system->GetSku(sku));
    EXPECT_STREQ(sku.ToChar(), "1");
    EXPECT_EQ(common->system->GetSkuNumber(), 1u);

    // From here on the game's key exists but has no "Region", so the default is used.
    UseRegistryWithoutRegion(true);
    for (const char* before : {"", "x"}) {
        SCOPED_TRACE(before);
        cKJString text(before);
        // False means that the default was used, not that there is no text. The code is appended,
        // so "x" becomes "x14726", and a caller who wants the code alone has to pass an empty
        // string.
        EXPECT_FALSE(common->system->GetSku(text));
        EXPECT_EQ(std::string(text.ToChar()), std::string(before) + "14726");
    }
}

TEST_F(QVCommonSystem, RegistryValuesAreReadByTypeUnderTheGamesKey) {
    auto common = Start(nullptr);
    uint32_t language = 0;
    EXPECT_TRUE(common->system->ReadKivos2RegValue("Language", language, "\\1.0"));
    EXPECT_EQ(language, 1u);
    cKJString text("kept");
    // A value of the wrong type counts as a failed read, and the caller's variable keeps what it
    // had; the number read from "DisplayName" below follows the same rule.
    EXPECT_FALSE(common->system->ReadKivos2RegValue("Language", text, "\\1.0")) << "a number is not text";
    EXPECT_STREQ(text.ToChar(), "kept");
    EXPECT_TRUE(common->system->ReadKivos2RegValue("DisplayName", text, nullptr));
    EXPECT_STREQ(text.ToChar(), "The Kivos 2");
    uint32_t number = 7;
    EXPECT_FALSE(common->system->ReadKivos2RegValue("DisplayName", number, nullptr));
    EXPECT_EQ(number, 7u);
    EXPECT_FALSE(common->system->ReadKivos2RegValue(static_cast<const char*>(nullptr), text, nullptr));
    EXPECT_FALSE(common->system->ReadKivos2RegValue("Missing", text, nullptr));

    // The key path's size with its terminator plus the subkey must stay below 259.
    const std::string base = nQVSampleGame::kGameRegistryKey;
    // The subkey is one backslash and enough letters to make the path, its terminator and the
    // subkey add up to the total exactly. A sum of 258 is read and 259 is refused.
    for (size_t total : {258u, 259u}) {
        SCOPED_TRACE(total);
        const std::string subkey = "\\" + std::string(total - (base.size() + 1) - 1, 'k');
        HKEY key = nullptr;
        DWORD disposition = 0;
        // Created directly through the registry for both lengths, so the value exists each time
        // and the refusal comes from the reader's own limit.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, (base + subkey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  0);
        const uint32_t stored = 5;
        ASSERT_EQ(RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored), 4), 0);
        RegCloseKey(key);
        uint32_t read = 0;
        EXPECT_EQ(common->system->ReadKivos2RegValue("Value", read, subkey.c_str()), total == 258);
        // The variable started at 0 and keeps it when the path is too long.
        EXPECT_EQ(read, total == 258 ? 5u : 0u);
    }
}

TEST_F(QVCommonSystem, MachineReadersNeedTheGamesEntry) {
    auto common = Start(nullptr);
    // Without the "App Paths" entry the machine readers have no path to the game's key, although
    // the key itself exists.
    UseRegistryWithoutRegion(false);
    uint32_t number = 3;
    // The key path alone would read "Language" of a "\\1.0" under the root of HKEY_LOCAL_MACHINE.
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "\\1.0", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              0);
    const uint32_t language = 4;
    RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), 4);
    RegCloseKey(key);
    EXPECT_FALSE(common->system->ReadKivos2RegValue("Language", number, "\\1.0"));
    // The game's key holds 1 and the key under the root holds 4, so a 3 shows that neither was
    // read.
    EXPECT_EQ(number, 3u);
    cKJString text("kept");
    EXPECT_FALSE(common->system->ReadKivos2RegValue("DisplayName", text, nullptr));
    EXPECT_STREQ(text.ToChar(), "kept");
    // The user's side falls back to the game's own key.
    EXPECT_TRUE(common->system->WriteKivos2UserRegValue("Name", cKJString("kivo"), nullptr));
    HKEY user = nullptr;
    // Opens the key by its full path, which shows where the write has put the value when no entry
    // names the game's key.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VE Rovev\\The Kivos 2", 0, KEY_READ, &user), 0);
    RegCloseKey(user);
}

TEST_F(QVCommonSystem, UserValuesRoundTripAlsoAfterTheRegistryReloads) {
    auto common = Start(nullptr);
    // A null name is refused before anything is written.
    EXPECT_FALSE(common->system->WriteKivos2UserRegValue(nullptr, cKJString("x"), nullptr));
    ASSERT_TRUE(common->system->WriteKivos2UserRegValue("Name", cKJString("Kivo Smith"), "\\Users"));
    cKJString read("old");
    ASSERT_TRUE(common->system->ReadKivos2UserRegValue("Name", read, "\\Users"));
    EXPECT_STREQ(read.ToChar(), "Kivo Smith");

    // A second object over the same stored domain sees only what was saved, so finding the name
    // again shows that the write reached the store and did not stay in memory.
    vx::host::Preferences reloaded(vx::testing::SampleGameHome::kRegistryDomain);
    reloaded.Load();
    SetMacRegistryPreferences(&reloaded);
    cKJString again;
    EXPECT_TRUE(common->system->ReadKivos2UserRegValue("Name", again, "\\Users"));
    EXPECT_STREQ(again.ToChar(), "Kivo Smith");
    // The user reader takes any type; an empty value gives no text.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\VE Rovev\\The Kivos 2\\Users", 0, KEY_ALL_ACCESS, &key),
        0);
    const uint32_t number = 0x34333231; // "1234"
    // In little-endian order the four bytes are the characters 1, 2, 3 and 4. The reader takes the
    // last byte as the place of the terminator, so "123" is left.
    ASSERT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), 0);
    // A value of zero length is still found: the read returns true and clears the "123" from the
    // read before.
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, reinterpret_cast<const BYTE*>(""), 0), 0);
    RegCloseKey(key);
    EXPECT_TRUE(common->system->ReadKivos2UserRegValue("Number", again, "\\Users"));
    EXPECT_STREQ(again.ToChar(), "123");
    EXPECT_TRUE(common->system->ReadKivos2UserRegValue("Empty", again, "\\Users"));
    EXPECT_STREQ(again.ToChar(), "");
    EXPECT_FALSE(common->system->ReadKivos2UserRegValue("Missing", again, "\\Users"));
    // The reloaded preferences are local to this test, so they are unset before they go out of
    // scope.
    SetMacRegistryPreferences(nullptr);
}

TEST_F(QVCommonSystem, OnlyTheUsersOwnProductGivesNoGameVersion) {
    auto common = Start(nullptr);
    // Without the directory table the registry finds no game file and keeps the user's product alone.
    Framework().SetApplication(nullptr);
    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    ASSERT_TRUE(registry->Init());
    // Put back only after Init, which had to run without the application; the version query itself
    // then runs in a normal set-up.
    Framework().SetApplication(mApp.get());
    ASSERT_TRUE(Framework().AddSystemService(registry));
    // Makes the next query look the content registry up again, instead of relying on what was
    // cached before it was added. The second reset, after the removal, drops the pointer to it.
    QV::ResetServiceCaches();
    EXPECT_EQ(registry->NumberOfProducts(), 1u);
    cKJString versions("v");
    EXPECT_FALSE(common->system->GetGameVersion(versions));
    EXPECT_STREQ(versions.ToChar(), "v");
    Framework().RemoveSystemService(registry);
    registry->Shutdown();
    QV::ResetServiceCaches();
}

// An installation whose game registry file is missing has the game's product record but no version read
// for it: no version is listed (an archive that named "0.0.0" could be installed nowhere).
TEST_F(QVCommonSystem, AGameWithoutItsRegistryFileGivesNoGameVersion) {
    auto common = Start(nullptr);
    // Succeeds only if the file was there, so it also confirms that the sample had one. It has to
    // go before Init, which reads it.
    ASSERT_EQ(::unlink((mHome->Layout().resDir + "ContentRegistry").c_str()), 0);
    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    ASSERT_TRUE(registry->Init());
    ASSERT_TRUE(Framework().AddSystemService(registry));
    QV::ResetServiceCaches();
    // The user's own product and the game's. Neither gives a version here, so the text stays as it
    // was.
    EXPECT_EQ(registry->NumberOfProducts(), 2u);
    cKJString versions("v");
    EXPECT_FALSE(common->system->GetGameVersion(versions));
    EXPECT_STREQ(versions.ToChar(), "v");
    Framework().RemoveSystemService(registry);
    registry->Shutdown();
    QV::ResetServiceCaches();
}

TEST_F(QVCommonSystem, GameVersionsListTheInstalledProductsAfterTheUsersOwn) {
    auto common = Start(nullptr);
    cKJString versions("v");
    // With no registry service the query fails and leaves the text alone.
    EXPECT_FALSE(common->system->GetGameVersion(versions)) << "no content registry";
    EXPECT_STREQ(versions.ToChar(), "v");

    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    ASSERT_TRUE(registry->Init());
    ASSERT_TRUE(Framework().AddSystemService(registry));
    QV::ResetServiceCaches();
    EXPECT_TRUE(common->system->GetGameVersion(versions));
    EXPECT_STREQ(versions.ToChar(), "v1.0.0");
    // Adds a second installed product with the version 1.1.20, so that the list has more than one
    // entry.
    ASSERT_TRUE(
        registry->UpdateRegistryUponAddingNewProduct({1, 1, 20}, cKJString(mHome->Layout().resDir.c_str())));
    cKJString both;
    EXPECT_TRUE(common->system->GetGameVersion(both));
    // The versions are joined by commas, with none before the first, and the user's own product is
    // left out. As the call before shows, the list is appended: "v" became "v1.0.0".
    EXPECT_STREQ(both.ToChar(), "1.0.0,1.1.20");
    Framework().RemoveSystemService(registry);
    registry->Shutdown();
    QV::ResetServiceCaches();
}

} // namespace
