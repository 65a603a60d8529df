/*
 * These tests drive the effects extension through its public calls and check three results: the
 * effects in its table, the calls each test effect recorded, and the exact text logged. A fixture
 * builds the node tree, the log capture and the common system, then attaches one extension to the
 * root node. An effect travels from the manager into the table under effect name, bone name and
 * key id, gets bound to a bone's node, and leaves by removal, flush or destruction. Reference
 * counts show who still holds it at each stage. The stream tests write the table to bytes, read it
 * back, and feed hand-made bad blocks to the reader.
 */
#include "family/cameras/QVEffectsExtension.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "files/KJSerializableStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "testing/VXTestEffects.h"

// The visual-effects extension on a real branch of transform nodes ("kivo" with the bones "spine" and
// "head" below it, and "hidden" under a child with mask bit 14), with the test effects manager behind
// the real common system and a log service that keeps every record as "group|level|message".
namespace {

using vx::testing::cTestEffectsManager;
using vx::testing::cTestVisualEffect;
using tTable = cQVEffectsExtension::tEffectTable;
using tBytes = std::vector<uint8_t>;

// Eight digits with leading zeros, as the status dump prints owners and keys: 9 becomes
// 0x00000009. The text takes 10 characters and a terminator, so 16 bytes are enough.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Copies the content out, so the result stays valid when the stream changes or goes. A stream
// without data gives an empty vector.
tBytes Bytes(cKJSerializableStream& stream) {
    const uint8_t* data = stream.GetDataStart();
    return data == nullptr ? tBytes() : tBytes(data, data + stream.GetCurrentSize());
}

// Fills a new stream by writing the bytes into it. Nothing rewinds it, so the tests count on
// reading to begin at the first byte written. An empty vector skips the write and leaves a stream
// with nothing to read.
cKJAutoRefCount<cKJSerializableStream> Reader(const tBytes& bytes) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    if (!bytes.empty()) {
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return stream;
}

// A stored block written by hand: version, count, then each entry.
struct cBlock {
    tBytes bytes;
    // Low byte first, so version 1 is stored as 01 00.
    cBlock& U16(uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    // Four bytes, lowest first: key 0x11 is stored as 11 00 00 00.
    cBlock& U32(uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    // The length goes first, in groups of seven bits with the lowest group first and the high bit
    // set while more groups follow. Length 5 is the single byte 05; length 1024 leaves a low group
    // of 0 and then 8, so it is 80 08.
    cBlock& Text(const std::string& text) {
        uint32_t length = static_cast<uint32_t>(text.size());
        // The loop body runs at least once, so that an empty text still writes its length as one
        // zero byte.
        do {
            const uint8_t group = length & 0x7F;
            length >>= 7;
            bytes.push_back(static_cast<uint8_t>(group | (length != 0 ? 0x80 : 0)));
        } while (length != 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The stored order is effect, bone, key, owner, while AddEffect takes the owner first.
    // Swapping the last two here would still compile, since both are 32-bit numbers.
    cBlock& Entry(const std::string& effect, const std::string& bone, uint32_t key, uint32_t owner) {
        return Text(effect).Text(bone).U32(key).U32(owner);
    }
};

// Member order matters in this fixture. Members are destroyed in reverse, so the extension and the
// nodes go while the manager that made their effects still exists, and the capture stream must be
// declared before the log service that is built from it.
class QVEffectsExtension : public ::testing::Test {
protected:
    void SetUp() override {
        nVXSGBlockTest::UseProcessStringPool();
        // The preset gives each record as group, level and message with bars between them, and the
        // expected strings in the tests repeat that form exactly.
        mLogService->AddPreset("GroupLevelAndMessage", "%G|%L|%M");
        mLogService->SetFormatterPreset("Capture", 7, "GroupLevelAndMessage");
        mFramework.AddSystemService(mLogService);
        mLogService->SetServiceRunning(true);
        // The common system is what leads the extension to the test manager. Resetting this
        // pointer cuts that path, which one test does on purpose.
        mCommon = std::make_unique<vx::testing::CommonSystemWith>(mFramework, &manager);
        ASSERT_TRUE(mCommon->started);
        owner->SetTag("kivo");
        spine->SetTag("spine");
        head->SetTag("head");
        // This child carries the mask bit, and "hidden" hangs below it, so a bone search that
        // ignored the bit would find "hidden" and fail the missing-bone checks.
        masked->SetMaskBit(14, true);
        hidden->SetTag("hidden");
        owner->AddChild(spine);
        spine->AddChild(head);
        owner->AddChild(masked);
        masked->AddChild(hidden);
        // Attached last, when the whole branch and its tags are in place.
        extension = Attach(owner);
    }
    // Undoes SetUp in reverse: the common system first, then the log service is stopped before it
    // is removed from the framework. Resetting an already empty mCommon does nothing, so a test
    // may have dropped it earlier. The extension still exists here and goes later with the
    // members.
    void TearDown() override {
        mCommon.reset();
        mLogService->SetServiceRunning(false);
        mFramework.RemoveSystemService(mLogService);
    }

    // The extension joins its node before Init is called, and callers get it ready for use. A
    // failed Init marks the test as failed but still returns the object.
    cKJAutoRefCount<cQVEffectsExtension> Attach(nVXSceneGraph::cTransformNode* node) {
        cKJAutoRefCount<cQVEffectsExtension> made(new cQVEffectsExtension());
        node->AddExtension(made);
        EXPECT_TRUE(made->Init());
        return made;
    }
    // The downcast holds because the effects come from the test manager; a null result stays null.
    // The pointer owns nothing, yet tests may still read it after removal, since the manager keeps
    // a reference of its own to each effect it made.
    cTestVisualEffect* Add(uint32_t ownerID, const char* effect, const char* bone, uint32_t key) {
        return static_cast<cTestVisualEffect*>(extension->AddEffect(ownerID, effect, bone, key));
    }
    // What was logged since the last call, each record without its final line break.
    std::string Logged() {
        std::string text = mCapture->mText;
        // Clearing lets the next comparison see only new records. Tests also call this and drop
        // the result, to discard what their preparation logged.
        mCapture->mText.clear();
        return text;
    }
    // Gives each entry as effect/bone/key/owner with decimal numbers, so key 0x11 of owner 3 on
    // "head" reads spark/head/17/3. The list is sorted because the table's own order is not
    // something a test can rely on.
    static std::vector<std::string> Keys(const cQVEffectsExtension& table) {
        std::vector<std::string> keys;
        for (const auto& [key, info] : table.Table()) {
            keys.push_back(std::string(key.effectName) + "/" + std::string(key.boneName) + "/" +
                           std::to_string(key.keyID) + "/" + std::to_string(info.ownerID));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Declared first and so destroyed last, after the services and the common system that were set
    // up with it.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<vx::testing::CaptureStream> mCapture{new vx::testing::CaptureStream()};
    cKJAutoRefCount<nVXLog::cService> mLogService = vx::testing::CapturingLog(mCapture);
    // Must outlive mCommon, which was given its address, and so is declared before it.
    cTestEffectsManager manager;
    std::unique_ptr<vx::testing::CommonSystemWith> mCommon;
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> owner{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> spine{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> head{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> masked{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> hidden{new nVXSceneGraph::cTransformNode()};
    cKJAutoRefCount<cQVEffectsExtension> extension;
};

// Goes through cIObjectGraphNode so that the pointer compared is always the same base of the node.
// With several bases, another path could give a different address for the same object.
cIVXUnknown* AsUnknown(nVXSceneGraph::cTransformNode* node) {
    return static_cast<nVXSceneGraph::cIObjectGraphNode*>(node);
}

TEST_F(QVEffectsExtension, IsMadeByClassIdAndAnswersItsInterfaceBesideTheExtension) {
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        return true;
    }();
    (void)sChained;
    // The class lookup below needs COM started. The static above it adds the director once per
    // process, even when the test is repeated.
    ASSERT_TRUE(mFramework.COM().RealInit());
    void* out = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xABB263DA, 0x0BB263D5, &out));
    cKJAutoRefCount<cIQVEffectsExtension> made(static_cast<cIQVEffectsExtension*>(out));
    // GetClassObject hands over a reference of its own and the smart pointer has taken another, so
    // one is given back. Without this the object would never be destroyed.
    made->Release();
    EXPECT_EQ(VXCOM_cQVEffectsExtensionCLSID(), 0xABB263DAu);
    EXPECT_TRUE(made->Supports(0x0BB263D5));
    EXPECT_TRUE(made->Supports(nVXSceneGraph::cIExtension::kIID));
    EXPECT_FALSE(made->Supports(0x12345678));
    EXPECT_STREQ(made->ExtensionName(), "effectActions");
    EXPECT_FALSE(made->IsNativeToSceneDB());
    EXPECT_EQ(made->Clone(), nullptr);
    ASSERT_TRUE(made->QueryInterface(nVXSceneGraph::cIExtension::kIID, &out));
    // QueryInterface also added a reference, which is returned at once because only its success is
    // of interest.
    static_cast<nVXSceneGraph::cIExtension*>(out)->Release();
    EXPECT_FALSE(made->EffectsAreBound());
    EXPECT_FALSE(made->HasActiveEffects());

    // A node without a tag labels the lines with its address.
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> untagged(new nVXSceneGraph::cTransformNode());
    untagged->AddExtension(made);
    ASSERT_TRUE(made->Init());
    // A bone that does not exist is the simplest way to get a line logged, and the line shows the
    // label.
    EXPECT_EQ(made->AddEffect(0, "spark", "nothere", 1), nullptr);
    char label[32];
    std::snprintf(label, sizeof label, "node 0x%08" PRIxPTR,
                  reinterpret_cast<uintptr_t>(static_cast<nVXSceneGraph::cIObjectGraphNode*>(untagged)));
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. The rest of the message is left unchecked.
    EXPECT_EQ(Logged().rfind(std::string("EffectsAction|WARNING|") + label + ": AddEffect:", 0), 0u);
    // The node was declared after the extension's pointer and so is destroyed before it. Detaching
    // first ends their link while both still exist.
    untagged->RemoveExtension(made);
}

TEST_F(QVEffectsExtension, WithoutTheCommonSystemNoEffectCanBeMade) {
    mCommon.reset();
    EXPECT_EQ(Add(3, "spark", "spine", 9), nullptr);
    // The expected text has three spaces after the label's colon where other AddEffect outcomes
    // have one. The comparison is exact, so the spacing has to stay as it is.
    EXPECT_EQ(Logged(), "EffectsAction|WARNING|kivo:   AddEffect:\n  spark/spine/0x00000003/0x00000009:\n"
                        "  no such effect.");
    EXPECT_TRUE(extension->Table().empty());
    EXPECT_FALSE(extension->EffectsAreBound());
    EXPECT_FALSE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionFireOnce, "spark", "", 0, 0));
    // The bone exists, so the failure comes from the absent common system, and the request never
    // gets as far as the manager.
    EXPECT_TRUE(manager.asked.empty());
}

TEST_F(QVEffectsExtension, AddAttachesToTheBoneOnceAndFirstMarksTheEffectsBound) {
    // Set before the table has any effect: the state is remembered and handed to effects added
    // later, which is why the new effect records SetHidden 1.
    extension->SetEffectsHidden(true);
    cTestVisualEffect* spark = Add(3, "spark", "head", 9);
    ASSERT_NE(spark, nullptr);
    EXPECT_TRUE(extension->EffectsAreBound());
    // The number after @ in a recorded call follows the effect's reference count at that moment: 2
    // for manager and table, 3 when a test holds one as well.
    EXPECT_EQ(spark->node, AsUnknown(head));
    // Made with the manager's reference and the caller's, the latter now the table's.
    EXPECT_EQ(spark->calls,
              (std::vector<std::string>{"SetUnknownParam 2 @2", "SetPaused 0 @2", "SetHidden 1 @2"}));
    EXPECT_EQ(spark->RefCount(), 2u);
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: AddEffect:\n  spark/head/0x00000003/0x00000009:\n"
                        "  successfully added.");

    // The same key again: nothing is made.
    EXPECT_EQ(Add(4, "spark", "head", 9), nullptr);
    // The line shows owner 4, the one asked for, although the stored entry keeps owner 3. The
    // owner is not part of the key, so a second owner cannot add the same effect, bone and key id.
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: AddEffect:\n  spark/head/0x00000004/0x00000009:\n"
                        "  already exists.");
    // The duplicate is found before the manager is asked, so only the first add reached it.
    EXPECT_EQ(manager.asked.size(), 1u);

    // Locator in capitals and an empty name stand for the owning node.
    for (const char* bone : std::vector<const char*>{"LOCATOR", "", nullptr}) {
        SCOPED_TRACE(bone != nullptr ? bone : "(null)");
        cTestVisualEffect* glow = Add(3, "glow", bone, 1);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->node, AsUnknown(owner));
        // Removed in each round, so that the later check of the table finds only the first effect.
        EXPECT_TRUE(extension->RemoveEffect(glow));
    }

    // Missing bones, and bones under a child with mask bit 14, are no bones.
    for (const char* bone : {"tail", "hidden"}) {
        SCOPED_TRACE(bone);
        // Drops the records of the previous steps; in the first round these come from the glow
        // effects added and removed above.
        Logged();
        EXPECT_EQ(Add(3, "spark", bone, 2), nullptr);
        EXPECT_EQ(Logged(), std::string("EffectsAction|WARNING|kivo: AddEffect:\n  spark/") + bone +
                                "/0x00000003/0x00000002:\n  no such bone.");
    }
    EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"spark/head/9/3"}));

    // An unknown effect name.
    manager.known = {"spark"};
    // Once the manager has a list of known names it makes only those. The bone is valid here, so
    // the message has to name the effect as the cause.
    EXPECT_EQ(Add(3, "smoke", "spine", 2), nullptr);
    EXPECT_EQ(Logged(), "EffectsAction|WARNING|kivo:   AddEffect:\n  smoke/spine/0x00000003/0x00000002:\n"
                        "  no such effect.");
}

TEST_F(QVEffectsExtension, AddIntoAnEmptyTableBindsOnlyWhenNothingIsStored) {
    cTestVisualEffect* first = Add(2, "spark", "spine", 1);
    ASSERT_NE(first, nullptr);
    // Held outside, so that unbinding, which flushes unused effects first, keeps it.
    cKJAutoRefCount<cIQVVisualEffect> hold(first);
    // Without the outside reference, the flush inside this call would empty the table and the next
    // add would bind again.
    extension->UnbindEffects();
    EXPECT_FALSE(extension->EffectsAreBound());
    // The table still holds the first effect: the second does not bind.
    ASSERT_NE(Add(2, "glow", "spine", 1), nullptr);
    // An add marks the effects bound only if the table was empty before it. Here one unbound entry
    // was left, so the state stays unbound.
    EXPECT_FALSE(extension->EffectsAreBound());
    // Owner 0 stands for every owner: the entries belong to owner 2 and still all go.
    extension->RemoveEffects(0);
    ASSERT_NE(Add(2, "glow", "spine", 1), nullptr);
    EXPECT_TRUE(extension->EffectsAreBound());
}

TEST_F(QVEffectsExtension, RemoveByKeyLogsOneOutcome) {
    cTestVisualEffect* spark = Add(3, "spark", "spine", 0x2A);
    ASSERT_NE(spark, nullptr);
    // Started, so that the removal has a running effect to stop; the recorded calls are then
    // cleared to leave only what the removal does.
    spark->Start(false);
    spark->calls.clear();
    Logged();
    EXPECT_FALSE(extension->RemoveEffect("spark", "spine", 0x2B));
    EXPECT_EQ(Logged(),
              "EffectsAction|DEBUG|kivo:   RemoveEffect:\n  spark/spine/0x0000002b:\n  no such effect.");
    EXPECT_TRUE(extension->RemoveEffect("spark", "spine", 0x2A));
    EXPECT_EQ(Logged(),
              "EffectsAction|DEBUG|kivo:   RemoveEffect:\n  spark/spine/0x0000002a:\n  effect removed.");
    // The count of 2 shows that the stop comes while the table still holds its reference, and the
    // release follows.
    EXPECT_EQ(spark->calls, (std::vector<std::string>{"Stop immediate @2"}));
    // Only the manager holds it now.
    EXPECT_EQ(spark->RefCount(), 1u);
    EXPECT_TRUE(extension->Table().empty());
    // By effect: only an effect the table holds.
    EXPECT_FALSE(extension->RemoveEffect(spark));
    // A null effect matches no entry and is answered with false as well.
    EXPECT_FALSE(extension->RemoveEffect(static_cast<cIQVVisualEffect*>(nullptr)));
}

TEST_F(QVEffectsExtension, GroupOperationsReachTheMatchingEffects) {
    cTestVisualEffect* a = Add(7, "spark", "spine", 1);
    cTestVisualEffect* b = Add(7, "glow", "head", 1);
    cTestVisualEffect* c = Add(8, "smoke", "locator", 1);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // Two effects run and b does not, so the calls below tell which operations look at the started
    // state and which reach every effect.
    a->Start(false);
    c->Start(false);
    for (cTestVisualEffect* effect : {a, b, c}) {
        effect->calls.clear();
    }
    EXPECT_TRUE(extension->HasActiveEffects());

    // Stop without removal: the started effects only, all entries stay.
    extension->StopEffects(false, 0);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Stop @2"}));
    EXPECT_TRUE(b->calls.empty());
    EXPECT_EQ(c->calls, (std::vector<std::string>{"Stop @2"}));
    EXPECT_EQ(extension->Table().size(), 3u);
    // Active means started. The entries are all still there, but none of them runs.
    EXPECT_FALSE(extension->HasActiveEffects());
    for (cTestVisualEffect* effect : {a, b, c}) {
        effect->calls.clear();
    }

    // Hidden twice: one call per effect; paused likewise.
    extension->SetEffectsHidden(true);
    // The repeated value changes nothing, so it is not passed on to the effects. The second pause
    // below is dropped in the same way, while the return to false is a change and goes through.
    extension->SetEffectsHidden(true);
    extension->SetEffectsPaused(true);
    extension->SetEffectsPaused(true);
    extension->SetEffectsPaused(false);
    const float values[] = {0.5f, 2.0f};
    extension->SetFloatParams(4, values, 2);
    // A null array with a count would be read through null: nothing is passed on.
    extension->SetFloatParams(5, nullptr, 3);
    // A null array with a count of 0 has nothing to read, so this call is passed on and recorded
    // without values, unlike the one before it.
    extension->SetFloatParams(6, nullptr, 0);
    extension->SetUnknownParam(9, AsUnknown(spine));
    for (cTestVisualEffect* effect : {a, b}) {
        EXPECT_EQ(effect->calls, (std::vector<std::string>{"SetHidden 1 @2", "SetPaused 1 @2",
                                                           "SetPaused 0 @2", "SetFloatParams 4 0.5 2 @2",
                                                           "SetFloatParams 6 @2", "SetUnknownParam 9 @2"}));
    }

    // Removal by owner: only owner 7's entries go, their effects released by the table.
    a->Start(false);
    a->calls.clear();
    // Here the owner selects the entries: a and b belong to 7 and c to 8. When an entry goes, the
    // table's reference goes with it, so the counts of a and b fall from 2 to 1 and c stays at 2.
    extension->StopEffects(true, 7);
    EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"smoke/locator/1/8"}));
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Stop immediate @2"}));
    EXPECT_EQ(a->RefCount(), 1u);
    EXPECT_EQ(b->RefCount(), 1u);
    EXPECT_EQ(c->RefCount(), 2u);
}

TEST_F(QVEffectsExtension, UnbindDetachesAndRebindAttachesAgain) {
    cTestVisualEffect* a = Add(3, "spark", "head", 1);
    cTestVisualEffect* b = Add(3, "glow", "", 2);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Held outside, so that the flush of the unbinding keeps them.
    cKJAutoRefCount<cIQVVisualEffect> holdA(a);
    cKJAutoRefCount<cIQVVisualEffect> holdB(b);
    a->calls.clear();
    b->calls.clear();
    Logged();

    extension->UnbindEffects();
    EXPECT_FALSE(extension->EffectsAreBound());
    // The stop comes before the node is taken away, so no effect runs without its node. It is sent
    // although this effect was never started, whereas StopEffects without removal skips such
    // effects.
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Stop immediate @3", "SetUnknownParam 2 @3"}));
    EXPECT_EQ(a->node, nullptr);
    EXPECT_EQ(b->node, nullptr);
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: UnbindEffects: unbound 2 effects.");
    // Only when bound.
    extension->UnbindEffects();
    // Still the two calls of the first unbinding, so a second one reaches no effect.
    EXPECT_EQ(a->calls.size(), 2u);

    a->calls.clear();
    extension->RebindEffects();
    EXPECT_TRUE(extension->EffectsAreBound());
    // The reverse order of unbinding: the node is set first and then the effect is started.
    // Rebinding starts each effect whether or not it ran before, as a had not.
    EXPECT_EQ(a->calls, (std::vector<std::string>{"SetUnknownParam 2 @3", "Start immediate @3"}));
    EXPECT_EQ(a->node, AsUnknown(head));
    EXPECT_EQ(b->node, AsUnknown(owner));
    EXPECT_TRUE(a->started);
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: RebindEffects: bound 2 effects.");
    extension->RebindEffects();
    // Already bound, so the second call neither touches the effects nor logs.
    EXPECT_EQ(a->calls.size(), 2u);
    EXPECT_EQ(Logged(), "");
}

TEST_F(QVEffectsExtension, FlushKeepsEffectsHeldElsewhereStartedOnesAndOwnerOne) {
    cTestVisualEffect* held = Add(3, "held", "spine", 1);
    cTestVisualEffect* unused = Add(3, "unused", "spine", 1);
    cTestVisualEffect* running = Add(3, "running", "spine", 1);
    cTestVisualEffect* sticky = Add(3, "sticky", "spine", 1);
    cTestVisualEffect* permanent = Add(1, "permanent", "spine", 1);
    // Each of the five has one reason to stay or go. Without a reason to stay, an effect that only
    // the manager and the table hold is flushed.
    ASSERT_TRUE(held && unused && running && sticky && permanent);
    cKJAutoRefCount<cIQVVisualEffect> outside(held);
    running->Start(false);
    sticky->Start(false);
    // Started like "running", but not flushable, so the two part ways once started effects may go.
    sticky->flushable = false;
    Logged();

    // Started effects stay while they may not go.
    extension->FlushUnusedEffects(false);
    // Only "unused" is gone. "permanent" is neither started nor held elsewhere and stays because
    // its owner is 1.
    EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"held/spine/1/3", "permanent/spine/1/1",
                                                          "running/spine/1/3", "sticky/spine/1/3"}));
    EXPECT_EQ(unused->RefCount(), 1u);
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: Flushed 1 effects.");

    // Now started effects may go as well: "running" is dropped, and "sticky" stays because it
    // refuses to be flushed.
    extension->FlushUnusedEffects(true);
    EXPECT_EQ(Keys(*extension),
              (std::vector<std::string>{"held/spine/1/3", "permanent/spine/1/1", "sticky/spine/1/3"}));
    EXPECT_EQ(running->RefCount(), 1u);
    // Manager, table and the test's own pointer make three. That third reference is what keeps the
    // entry.
    EXPECT_EQ(held->RefCount(), 3u);
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: Flushed 1 effects.");
    extension->FlushUnusedEffects(true);
    // A flush that removes nothing logs nothing.
    EXPECT_EQ(Logged(), "");

    // Once no longer held outside, it goes too.
    outside = nullptr;
    extension->FlushUnusedEffects(true);
    EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"permanent/spine/1/1", "sticky/spine/1/3"}));
}

TEST_F(QVEffectsExtension, AnOwnerOneTableIsWrittenAsVersionAndNoEntries) {
    ASSERT_NE(Add(1, "permanent", "spine", 1), nullptr);
    Logged();
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    EXPECT_TRUE(extension->Write(*stream));
    // Two bytes of version 1 and four bytes of count 0. Writing this succeeds, but Read refuses a
    // block with count 0.
    EXPECT_EQ(Bytes(*stream), (tBytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|kivo: Write: wrote 0 effects.");
}

TEST_F(QVEffectsExtension, AWrittenTableIsReadUnattachedUntilRebound) {
    cTestVisualEffect* a = Add(3, "spark", "head", 0x11);
    cTestVisualEffect* b = Add(4, "glow", "locator", 0x22);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // A third entry, of owner 1, which must not appear in the block: the count written below is 2.
    ASSERT_NE(Add(1, "permanent", "spine", 1), nullptr);
    // Held outside so that the flush before writing keeps them.
    cKJAutoRefCount<cIQVVisualEffect> holdA(a);
    cKJAutoRefCount<cIQVVisualEffect> holdB(b);
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    ASSERT_TRUE(extension->Write(*stream));
    const tBytes written = Bytes(*stream);
    // Entries follow the table's order, so the two possible orders are built and one must match.
    const tBytes aFirst =
        cBlock().U16(1).U32(2).Entry("spark", "head", 0x11, 3).Entry("glow", "locator", 0x22, 4).bytes;
    const tBytes bFirst =
        cBlock().U16(1).U32(2).Entry("glow", "locator", 0x22, 4).Entry("spark", "head", 0x11, 3).bytes;
    EXPECT_TRUE(written == aFirst || written == bFirst);
    // Searched for rather than compared, because the records of the three adds were not cleared
    // and stand before it.
    EXPECT_NE(Logged().find("EffectsAction|DEBUG|kivo: Write: wrote 2 effects."), std::string::npos);

    // A fresh extension on a fresh branch of the same bones.
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> other(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> otherHead(new nVXSceneGraph::cTransformNode());
    other->SetTag("other");
    otherHead->SetTag("head");
    other->AddChild(otherHead);
    cKJAutoRefCount<cQVEffectsExtension> fresh = Attach(other);
    // Set before reading, so that the effects made by the read show whether they take over this
    // extension's state.
    fresh->SetEffectsPaused(true);
    // The manager also keeps the effects of the first extension, so those made by the read begin
    // at this index.
    const size_t made = manager.effects.size();
    EXPECT_TRUE(fresh->Read(*Reader(written)));
    EXPECT_EQ(Logged(), "EffectsAction|DEBUG|other: Read: read 2 effects.");
    // The keys in decimal: 0x22 is 34 and 0x11 is 17.
    EXPECT_EQ(Keys(*fresh), (std::vector<std::string>{"glow/locator/34/4", "spark/head/17/3"}));
    ASSERT_EQ(manager.effects.size(), made + 2);
    EXPECT_FALSE(fresh->EffectsAreBound());
    EXPECT_FALSE(fresh->HasActiveEffects());
    for (size_t i = made; i < manager.effects.size(); ++i) {
        cTestVisualEffect* read = manager.effects[i];
        // Only the two states are passed on. No SetUnknownParam call is recorded, as the effect
        // has no node until rebinding looks up its bone.
        EXPECT_EQ(read->calls, (std::vector<std::string>{"SetPaused 1 @2", "SetHidden 0 @2"}));
        EXPECT_EQ(read->node, nullptr);
    }
    fresh->RebindEffects();
    cTestVisualEffect* spark = static_cast<cTestVisualEffect*>(fresh->Effect("spark", "head", 0x11));
    cTestVisualEffect* glow = static_cast<cTestVisualEffect*>(fresh->Effect("glow", "locator", 0x22));
    ASSERT_TRUE(spark != nullptr && glow != nullptr);
    EXPECT_EQ(spark->node, AsUnknown(otherHead));
    EXPECT_EQ(glow->node, AsUnknown(other));
    // Rebinding starts the effects it attaches, so effects that were read run from here on.
    EXPECT_TRUE(spark->started && glow->started);

    // Reading again skips the keys the table has.
    EXPECT_TRUE(fresh->Read(*Reader(written)));
    // The repeated read reports success although it made no effect.
    EXPECT_EQ(manager.effects.size(), made + 2);
    other->RemoveExtension(fresh);
}

TEST_F(QVEffectsExtension, BadBlocksAddNothing) {
    // An entry that is there beforehand shows that a refused block leaves the table as it was,
    // besides adding nothing.
    ASSERT_NE(Add(3, "kept", "spine", 1), nullptr);
    // One byte over the longest name accepted, 1024.
    const std::string longName(1025, 'x');
    struct Case {
        const char* name;
        tBytes bytes;
        const char* logged;
    };
    // Two cases begin with a good entry, and the check after each case shows that it is not added
    // either: a block is taken whole or not at all. An empty stream is reported as version 0,
    // since there is no version to read.
    const Case cases[] = {
        {"version 2", cBlock().U16(2).U32(1).Entry("spark", "head", 1, 3).bytes,
         "EffectsAction|WARNING|kivo: Read: refused a block of version 2."},
        {"count 0", cBlock().U16(1).U32(0).bytes,
         "EffectsAction|WARNING|kivo: Read: refused a block of 0 effects."},
        {"count 1000", cBlock().U16(1).U32(1000).Entry("spark", "head", 1, 3).bytes,
         "EffectsAction|WARNING|kivo: Read: refused a block of 1000 effects."},
        {"long effect name",
         cBlock().U16(1).U32(2).Entry("spark", "head", 1, 3).Entry(longName, "head", 2, 3).bytes,
         "EffectsAction|WARNING|kivo: Read: entry 1 has a name longer than 1024 bytes."},
        {"long bone name", cBlock().U16(1).U32(1).Entry("spark", longName, 2, 3).bytes,
         "EffectsAction|WARNING|kivo: Read: entry 0 has a name longer than 1024 bytes."},
        {"huge stored length", cBlock().U16(1).U32(1).bytes,
         "EffectsAction|WARNING|kivo: Read: entry 0 has a name longer than 1024 bytes."},
        {"ends in an entry", cBlock().U16(1).U32(2).Entry("spark", "head", 1, 3).Text("glow").bytes,
         "EffectsAction|WARNING|kivo: Read: the block ends in entry 1."},
        {"empty", {}, "EffectsAction|WARNING|kivo: Read: refused a block of version 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tBytes bytes = c.bytes;
        // The five bytes added here hold four groups of seven one-bits and a last group of four,
        // 32 bits in all. The message must speak of a long name and not of a block that ends, so
        // the length has to be checked before any name bytes are read.
        if (std::string(c.name) == "huge stored length") {
            // A length of 0xFFFFFFFF in five groups, and nothing behind it.
            bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
        }
        Logged();
        EXPECT_FALSE(extension->Read(*Reader(bytes)));
        EXPECT_EQ(Logged(), c.logged);
        // The same single entry after each case, so one case cannot hide what another left behind.
        EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"kept/spine/1/3"}));
    }
    // A name of exactly 1024 bytes is taken.
    const std::string longest(1024, 'y');
    EXPECT_TRUE(extension->Read(*Reader(cBlock().U16(1).U32(1).Entry(longest, "head", 5, 3).bytes)));
    // The entry from the start and the one just read. The stored length of 1024 takes two bytes,
    // so this also covers a length of more than one group.
    EXPECT_EQ(extension->Table().size(), 2u);
    EXPECT_NE(extension->Effect(longest.c_str(), "head", 5), nullptr);
}

TEST_F(QVEffectsExtension, ActionsStartStopRemoveAndFireOnce) {
    using tAction = cIQVEffectsExtension::tEffectAction;
    // Start adds when absent.
    EXPECT_TRUE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStart, "spark", "spine", 5, 1));
    cTestVisualEffect* spark = static_cast<cTestVisualEffect*>(extension->Effect("spark", "spine", 1));
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(Keys(*extension), (std::vector<std::string>{"spark/spine/1/5"}));
    // Only the last call is looked at, because the add that came with the start recorded its own
    // calls before it.
    EXPECT_EQ(spark->calls.back(), "Start @2");
    EXPECT_TRUE(extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStartImmediate, "spark",
                                               "spine", 6, 1));
    EXPECT_EQ(spark->calls.back(), "Start immediate @2");
    // The entry already existed, so the second start used it. The owner given with that start, 6,
    // made no new effect.
    EXPECT_EQ(manager.effects.size(), 1u);
    EXPECT_TRUE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStop, "spark", "spine", 0, 1));
    EXPECT_EQ(spark->calls.back(), "Stop @2");
    // Stop and remove of absent entries add nothing.
    EXPECT_FALSE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStop, "glow", "spine", 0, 1));
    EXPECT_FALSE(extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStopAndRemove, "glow",
                                                "spine", 0, 1));
    // Unlike the start actions, these two look the entry up and give up when it is absent.
    EXPECT_EQ(extension->Table().size(), 1u);
    // A start whose effect cannot be added.
    EXPECT_FALSE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStart, "spark", "tail", 5, 1));
    // The entry exists and could be started, so the false answer comes from the action value
    // alone.
    EXPECT_FALSE(extension->PerformEffectAction(static_cast<tAction>(5), "spark", "spine", 5, 1));

    spark->calls.clear();
    Logged();
    EXPECT_TRUE(extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionStopAndRemove, "spark",
                                               "spine", 0, 1));
    // The earlier stop action had already ended this effect, yet the removal sends an immediate
    // stop all the same.
    EXPECT_EQ(spark->calls, (std::vector<std::string>{"Stop immediate @2"}));
    EXPECT_TRUE(extension->Table().empty());
    EXPECT_NE(Logged().find("effect removed."), std::string::npos);

    // Fire once: made, attached, started and let go, never in the table.
    extension->SetEffectsPaused(true);
    EXPECT_TRUE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionFireOnce, "flash", "head", 0, 0));
    ASSERT_EQ(manager.effects.size(), 2u);
    cTestVisualEffect* flash = manager.effects.back();
    // The extension's paused and hidden states reach this effect too, after it has its node and
    // before it is started.
    EXPECT_EQ(flash->calls, (std::vector<std::string>{"SetUnknownParam 2 @2", "SetPaused 1 @2",
                                                      "SetHidden 0 @2", "Start @2"}));
    EXPECT_EQ(flash->node, AsUnknown(head));
    // Only the manager's reference is left, so the extension keeps nothing of an effect fired once
    // and cannot stop it later.
    EXPECT_EQ(flash->RefCount(), 1u);
    EXPECT_TRUE(extension->Table().empty());
    EXPECT_FALSE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionFireOnce, "flash", "tail", 0, 0));
    manager.known = {"spark"};
    // This name worked a moment ago with the same bone, so the failure comes from the manager's
    // new list of known names.
    EXPECT_FALSE(
        extension->PerformEffectAction(cIQVEffectsExtension::kEffectActionFireOnce, "flash", "head", 0, 0));
}

TEST_F(QVEffectsExtension, FindEffectDumpStatusAndDebugMode) {
    // This key needs more than 16 bits. FindEffect gives keys as int16_t, so 0x10001 comes back as
    // 1, its low half.
    ASSERT_NE(Add(3, "spark", "spine", 0x10001), nullptr);
    ASSERT_NE(Add(3, "glow", "spine", 7), nullptr);
    ASSERT_NE(Add(3, "glow", "head", 8), nullptr);
    ivector<int16_t> keys;
    // Bone names must match in case here, unlike the locator name, which is also accepted in
    // capitals when effects are added.
    EXPECT_FALSE(extension->FindEffect("SPINE", keys));
    EXPECT_TRUE(extension->FindEffect("spine", keys));
    std::sort(keys.begin(), keys.end());
    // The third effect, with key 8, sits on "head" and is left out.
    EXPECT_EQ(std::vector<int16_t>(keys.begin(), keys.end()), (std::vector<int16_t>{1, 7}));

    // Debug mode makes "debugEffect" for every add and keeps the asked name in the key.
    extension->SetDebugMode(true);
    // With this level set, the successful add below is logged as ALWAYS, where the earlier tests
    // see DEBUG.
    extension->SetDebugLevel(4);
    Logged();
    cTestVisualEffect* debug = Add(9, "smoke", "head", 2);
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->name, "debugEffect");
    EXPECT_EQ(manager.asked.back(), "debugEffect");
    // The entry is found under the name the caller asked for, so callers need not know that debug
    // mode put another effect in its place.
    EXPECT_EQ(extension->Effect("smoke", "head", 2), debug);
    EXPECT_EQ(Logged().find("EffectsAction|ALWAYS|kivo: AddEffect:"), 0u);
    // One started effect among stopped ones, so that the dump has to show both states.
    debug->Start(false);

    cKJString status;
    extension->DumpStatus(status);
    std::vector<std::string> lines;
    // The expected lines follow the table's own order, as the dump does, so they are not sorted
    // here.
    for (const auto& [key, info] : extension->Table()) {
        lines.push_back("  " + std::string(key.effectName) + "/" + std::string(key.boneName) + "/" +
                        Hex(info.ownerID) + "/" + Hex(key.keyID) +
                        (info.effect->IsStarted() ? " is started\n" : " is stopped\n"));
    }
    std::string expected = "Effects status for 'kivo':\n  Effects are bound.\n";
    for (const std::string& line : lines) {
        expected += line;
    }
    EXPECT_EQ(std::string(status), expected);
    EXPECT_NE(expected.find("  smoke/head/0x00000009/0x00000002 is started\n"), std::string::npos);
    // The dump prints the full 32-bit key, where FindEffect gave only its low half.
    EXPECT_NE(expected.find("  spark/spine/0x00000003/0x00010001 is stopped\n"), std::string::npos);
    // Logged at the debug level as well.
    EXPECT_EQ(Logged().rfind("EffectsAction|ALWAYS|Effects status for 'kivo':\n  Effects are bound.\n", 0),
              0u);

    extension->UnbindEffects();
    extension->DumpStatus(status);
    // The two header lines are exactly 50 characters long: 27 and 23 with their line breaks. The
    // entries after them are not compared, because unbinding flushes unused effects first. The
    // header at the start also shows that the dump replaces the old text instead of adding to it.
    EXPECT_EQ(std::string(status).substr(0, 50), "Effects status for 'kivo':\n  Effects are unbound.\n");
}

TEST_F(QVEffectsExtension, DestroyingTheExtensionReleasesEveryEffect) {
    cTestVisualEffect* a = Add(3, "spark", "spine", 1);
    cTestVisualEffect* b = Add(1, "permanent", "spine", 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    owner->RemoveExtension(extension);
    // The node gave up its reference in the line before, so this drops the last one and the
    // extension is destroyed.
    extension = nullptr;
    EXPECT_EQ(a->RefCount(), 1u);
    // An effect of owner 1 is released as well; that owner protects an entry from a flush, not
    // from the end of the table.
    EXPECT_EQ(b->RefCount(), 1u);
}

} // namespace
