/*
 * Checks how attribute and camera animations play channels onto named entries of a node's array
 * attribute. A test hangs stub nodes below the character, wraps channels in a target whose tag
 * names a group, and gives the request to a running animation; setting up its channel network then
 * places an outlet on the node that was found. Updating the animation and then the outlet carries
 * the value to the node. Expected values are read from the shared channel at the request's own
 * position, and networks set up by hand are shut down before their request is dropped.
 */
#include "anim/runtime/VXActiveAnimAttribute.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "event/VXEventHeader.h"
#include "framework/KJMemPtrIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXSceneGraph::cArrayAttributeEntryName;
using runtimetest::cTestCharacter;
using runtimetest::tPlay;

constexpr uint32_t kTint = 0x6E3A1105;
// A name whose hash id is the one attribute channel that mirroring flips.
constexpr const char* kFlippedName = "mirror_glk0lvz";

// A node below the character with one array attribute of named (group, name) entries; counts its writes.
class cAttributeNode final : public nVXSceneGraph::cCompositionTreeNode {
public:
    using tEntries = std::vector<std::pair<std::string, std::string>>;

    // The entry pointers are taken from the member's strings, not from the argument, so they stay
    // valid as long as mTexts is left unchanged.
    explicit cAttributeNode(tEntries entries) : mTexts(std::move(entries)) {
        for (const auto& [group, name] : mTexts) {
            mEntries.push_back(cArrayAttributeEntryName{group.c_str(), name.c_str()});
        }
    }

    // The array size is the number of entries, so the second node reports 5, and the value type is
    // the two-float event that matches the F2 channels. Without entries, or for another id, the
    // base class answers.
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        if (attribute == kTint && !mEntries.empty()) {
            return nVXEvent::cAttributeInfo(
                kTint, "Tint", static_cast<uint32_t>(mEntries.size()), nVXEvent::cVector2fEvent::kTypeID,
                nVXEvent::cAttributeInfo::kValue, nVXEvent::cAttributeInfo::kFlowIn);
        }
        return cCompositionTreeNode::AttributeInfo(attribute);
    }
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override {
        const cArrayAttributeEntryName* first = attribute == kTint ? mEntries.data() : nullptr;
        const size_t count = attribute == kTint ? mEntries.size() : 0;
        constexpr uint32_t stride = sizeof(cArrayAttributeEntryName);
        return {new cKJMemPtrIterator<cArrayAttributeEntryName>(first, stride),
                new cKJMemPtrIterator<cArrayAttributeEntryName>(first + count, stride)};
    }
    // Neither the entry index nor the value is looked at; tests read values from the outlet and
    // use the count to see that the write reached the node.
    void WriteAttribute(uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader&) override {
        writes += attribute == kTint ? 1 : 0;
    }

    int writes = 0;

private:
    std::vector<std::pair<std::string, std::string>> mTexts;
    std::vector<cArrayAttributeEntryName> mEntries;
};

// Lists the attribute outlets among a node's extensions, in list order. The counted reference ends
// with each loop step, so the returned pointers are good while the node keeps its outlets.
std::vector<cChannelUberOutletAttribute*> Outlets(nVXSceneGraph::cICompositionTreeNode* node) {
    std::vector<cChannelUberOutletAttribute*> found;
    for (nVXSceneGraph::cIExtension* e = node->Extensions(); e != nullptr; e = e->NextExtension()) {
        cKJAutoRefCount<cIChannelUberOutletAttribute> outlet;
        if (e->QueryInterface(cIChannelUberOutletAttribute::kIID, outlet.AsPPVoidParam())) {
            found.push_back(dynamic_cast<cChannelUberOutletAttribute*>(outlet.operator->()));
        }
    }
    return found;
}

// The two-float value the shared channel itself gives at the tick.
std::vector<float> ChannelValue(const cISharedChannel* channel, float ticks) {
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    data->Init(cChannelTypeF2::GetChannelType());
    uint32_t hints[4] = {0, 0, 0, 0};
    EXPECT_TRUE(channel->ChannelData(ticks, hints, data));
    return {data->Data(0), data->Data(1)};
}

// The two components move differently, from 0.25 to 0.75 and from 0.5 to -1, so a mix-up between
// them shows. With `constant` the second key repeats the first and the channel counts as static.
cKJAutoRefCount<cSharedChannelCubicKeys> Tint(const char* name, bool constant = false) {
    return runtimetest::Channel(
        cChannelTypeF2::GetChannelType(), kTint, name,
        {{0.0f, {0.25f, 0.5f}}, {1000.0f, {constant ? 0.25f : 0.75f, constant ? 0.5f : -1.0f}}});
}

// AddNodes puts new nodes into mNodes on each call, so a test that loops over several characters
// starts each pass with no outlets and a write count of 0.
class ActiveAnimAttribute : public runtimetest::CharacterFixture {
protected:
    // Three nodes below the object, in the order the search meets them: no entry of the name, the name in
    // group "cloth", the name in group "hair".
    void AddNodes(cTestCharacter& character) {
        mNodes[2] = new cAttributeNode({{"hair", "tint"}, {"skin", kFlippedName}, {"skin", "r_gloss"}});
        // Upper-case "TINT" is what the channel "tint" has to find, which covers matching without
        // regard to case. Both gloss entries are here so that a mirrored name still has an entry
        // to land on.
        mNodes[1] = new cAttributeNode({{"skin", "other"},
                                        {"cloth", "TINT"},
                                        {"skin", kFlippedName},
                                        {"skin", "r_gloss"},
                                        {"skin", "l_gloss"}});
        // Spelling out the type makes this a list with one (group, name) pair; bare braces around
        // a single pair could be read in more than one way.
        mNodes[0] = new cAttributeNode(cAttributeNode::tEntries{{"cloth", "gloss"}});
        // Each new child goes first, so add them last to first.
        for (int i = 2; i >= 0; --i) {
            character.object->AddChild(mNodes[i]);
        }
    }

    cKJAutoRefCount<cAttributeNode> mNodes[3];
};

TEST_F(ActiveAnimAttribute, AnsweredIds) {
    const struct {
        uint32_t clsid;
        uint32_t iid;
    } kinds[] = {{cActiveAnimAttribute::kCLSID, cIActiveAnimAttribute::kIID},
                 {cActiveAnimCamera::kCLSID, cIActiveAnimCamera::kIID}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.clsid);
        cKJAutoRefCount<cIActiveAnim> animation =
            runtimetest::Create<cIActiveAnim>(kind.clsid, cIActiveAnim::kIID);
        ASSERT_NE(animation, nullptr);
        void* answer = nullptr;
        ASSERT_TRUE(animation->QueryInterface(kind.iid, &answer));
        EXPECT_NE(answer, nullptr);
        // QueryInterface added a reference for `answer`, which is a raw pointer, so it is given
        // back by hand; `animation` still holds its own for the check that follows.
        animation->Release();
        EXPECT_EQ(animation->UpdateOrder(), 0u);
    }
}

TEST_F(ActiveAnimAttribute, AnyGroupTargetBindsTheFirstNodeWithTheNameAndEachKindStoresItsGroup) {
    struct Case {
        const char* name;
        uint32_t animType;
        uint32_t clsid;
        const char* group;
    };
    // The attribute animation keeps the tag as the outlet's group, the camera animation the entry's.
    const Case cases[] = {{"attribute", 7, cActiveAnimAttribute::kCLSID, "*"},
                          {"camera", 10, cActiveAnimCamera::kCLSID, "cloth"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cTestCharacter character(false);
        AddNodes(character);
        auto tint = Tint("tint");
        auto target = runtimetest::Target(c.animType, "*", {tint});
        auto resource = runtimetest::Animation(1000.0f, {target});
        auto request = runtimetest::Play(character.queue, resource);
        cKJAutoRefCount<cIActiveAnim> animation =
            runtimetest::Create<cIActiveAnim>(c.clsid, cIActiveAnim::kIID);
        ASSERT_NE(animation, nullptr);
        animation->SetChoreoRequest(request);
        // The request must be set first: it is the animation's path to the resource, its target
        // and its channels.
        animation->InitChannelNetwork();
        ASSERT_EQ(animation->NumUberChannels(), 1u);
        EXPECT_TRUE(Outlets(mNodes[0]).empty());
        EXPECT_TRUE(Outlets(mNodes[2]).empty());
        std::vector<cChannelUberOutletAttribute*> outlets = Outlets(mNodes[1]);
        ASSERT_EQ(outlets.size(), 1u);
        EXPECT_STREQ(outlets[0]->Name(), "tint");
        EXPECT_STREQ(outlets[0]->Group(), c.group);
        EXPECT_EQ(outlets[0]->NumSourceComponents(), 2u);
        EXPECT_EQ(outlets[0]->AttributeGUID(), kTint);
        EXPECT_EQ(character.queue->IndexOfChannelOutlet(outlets[0]), 0);
        EXPECT_EQ(outlets[0]->IndexOfBaseChannel(animation->UberChannel(0)), 0);

        // Played at weight 1, the node's entry receives the channel's own value.
        for (int32_t ticks : {0, 400}) {
            animation->AnimUpdate(ticks);
            // The outlet takes its value from the animation's channel, so it runs second; one
            // write per pass gives the 2 expected below.
            outlets[0]->AnimUpdate(ticks);
        }
        EXPECT_EQ(mNodes[1]->writes, 2);
        const std::vector<float> expected = ChannelValue(tint, request->CurrentDataSourceParam());
        EXPECT_FLOAT_EQ(outlets[0]->Values()[0], expected[0]);
        EXPECT_FLOAT_EQ(outlets[0]->Values()[1], expected[1]);
        // Shutting down takes the outlet off the node, so the raw pointers in `outlets` must not
        // be used from here on.
        animation->ShutdownChannelNetwork(true);
        EXPECT_TRUE(Outlets(mNodes[1]).empty());
        animation->SetChoreoRequest(nullptr);
    }
}

TEST_F(ActiveAnimAttribute, NamedGroupsStaticChannelsAndNodelessChannels) {
    cTestCharacter character(false);
    AddNodes(character);
    // "hair" matches only the third node; a constant channel is sampled once; a channel of another
    // attribute id finds no node and is skipped.
    auto tint = Tint("tint", true);
    auto elsewhere =
        runtimetest::Channel(cChannelTypeF1::GetChannelType(), 0x6E3A1106, "tint", {{0.0f, {1.0f}}});
    auto target = runtimetest::Target(7, "HAIR", {tint, elsewhere});
    auto resource = runtimetest::Animation(1000.0f, {target});
    auto request = runtimetest::Play(character.queue, resource);
    cKJAutoRefCount<cActiveAnimAttribute> animation(new cActiveAnimAttribute());
    animation->SetChoreoRequest(request);
    animation->InitChannelNetwork();
    ASSERT_EQ(animation->NumUberChannels(), 1u);
    ASSERT_EQ(Outlets(mNodes[2]).size(), 1u);
    EXPECT_TRUE(Outlets(mNodes[1]).empty());
    EXPECT_STREQ(Outlets(mNodes[2])[0]->Group(), "HAIR");
    const cChannelUberAttribute* uber =
        const_cast<cChannelUber*>(animation->UberChannel(0))->AscChannelUberAttribute();
    ASSERT_NE(uber, nullptr);
    // No AnimUpdate has run yet, so these values come from InitChannelNetwork, which samples a
    // static channel on the spot.
    EXPECT_EQ(uber->mInputType, kInputChannelStatic);
    EXPECT_FLOAT_EQ(uber->mValue[0], 0.25f);
    EXPECT_FLOAT_EQ(uber->mValue[1], 0.5f);
    // A second animation of the same target shares the outlet.
    cKJAutoRefCount<cActiveAnimAttribute> second(new cActiveAnimAttribute());
    second->SetChoreoRequest(request);
    second->InitChannelNetwork();
    ASSERT_EQ(Outlets(mNodes[2]).size(), 1u);
    EXPECT_EQ(Outlets(mNodes[2])[0]->NumBaseChannels(), 2u);
    // Each animation takes its own channel off the shared outlet before it lets go of the request,
    // so the loop has to cover both.
    for (cActiveAnimAttribute* a : {animation.operator->(), second.operator->()}) {
        a->ShutdownChannelNetwork(true);
        a->SetChoreoRequest(nullptr);
    }
}

TEST_F(ActiveAnimAttribute, MirroredRequestFlipsComponentOneOfTheOneChannelOnly) {
    // Checked first because the flip is tied to this hash; if the name no longer matched, the
    // mirrored run would have no channel to flip.
    ASSERT_EQ(nKJSceneDBAnim::ComputeHashID(kFlippedName), cActiveAnimAttribute::kMirroredChannelHashID);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        // Handlers are present here, so the queue makes the running animation and updates it and
        // its outlets; the test just steps the queue to 0 and then 600.
        cTestCharacter character;
        AddNodes(character);
        auto flipped = Tint(kFlippedName);
        auto gloss = Tint("l_gloss");
        auto target = runtimetest::Target(7, "skin", {flipped, gloss});
        auto resource = runtimetest::Animation(1000.0f, {target});
        tPlay play;
        play.mirrored = mirrored;
        auto request = runtimetest::Play(character.queue, resource, play);
        character.queue->AnimUpdate(0, 0, true, false, 0);
        character.queue->AnimUpdate(600, 0, true, false, 0);
        // Names are taken mirrored: "l_gloss" plays on the entry "r_gloss".
        std::vector<cChannelUberOutletAttribute*> outlets = Outlets(mNodes[1]);
        ASSERT_EQ(outlets.size(), 2u);
        cChannelUberOutletAttribute* flippedOutlet = outlets[0];
        cChannelUberOutletAttribute* glossOutlet = outlets[1];
        // The order of outlets on the node is not relied on; the flipped channel keeps its name in
        // both runs, so the name tells the two apart.
        if (std::string(flippedOutlet->Name()) != kFlippedName) {
            std::swap(flippedOutlet, glossOutlet);
        }
        EXPECT_STREQ(glossOutlet->Name(), mirrored ? "r_gloss" : "l_gloss");
        const std::vector<float> f = ChannelValue(flipped, request->CurrentDataSourceParam());
        const std::vector<float> g = ChannelValue(gloss, request->CurrentDataSourceParam());
        EXPECT_FLOAT_EQ(flippedOutlet->Values()[0], f[0]);
        // Component 1 alone changes sign: a sample of (0.25, 0.5) plays as (0.25, -0.5) when
        // mirrored, while the gloss values below stay as they are.
        EXPECT_FLOAT_EQ(flippedOutlet->Values()[1], mirrored ? -f[1] : f[1]);
        EXPECT_FLOAT_EQ(glossOutlet->Values()[0], g[0]);
        EXPECT_FLOAT_EQ(glossOutlet->Values()[1], g[1]);
    }
}

} // namespace
