#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGRenderFrame.h"
#include "scenegraph/core/tests/VXSGSceneTestSupport.h"

namespace {

using namespace nVXSGSceneTest;
using nVXSGRecordTest::tBytes;

uint32_t gFrame = 0;

// The frame source is installed as a pointer to this function, so the number it returns has to
// live in a global.
uint32_t Frame() {
    return gFrame;
}

std::vector<std::string> NamesOf(const cIRenderableNode& node) {
    std::vector<std::string> names;
    // The sequence is tested for its end before each Current, so a node in no group gives an empty
    // list.
    for (cIRenderableNode::tRenderGroupNameSequence s = node.RenderGroupNames(); !s.AtEnd(); s.Next()) {
        names.emplace_back(s.Current());
    }
    return names;
}

tBytes BlocksOf(const cTestRenderable* node) {
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    // The lambda holds the bare pointer; the node has to outlive the write, which ends before this
    // function returns.
    resource->mWrite = [node](cIVXPersistWriter* writer) { return node->WriteTo(writer); };
    return nVXSGBlockTest::WrittenBlocks(resource);
}

// Answers whether the node accepted the blocks, so a refused record shows as false.
bool ReadInto(cTestRenderable* into, const tBytes& blocks) {
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    resource->mRead = [into](cIVXPersistReader* reader) { return into->ReadFrom(reader); };
    return nVXSGBlockTest::ReadBlocks(resource, blocks);
}

// The renderable fields that close the block: the all-groups flag, the names, the id and bit 10.
tBytes Tail(bool all, const std::vector<std::string>& names, uint32_t id, bool shown) {
    // Without names the tail is the flag byte, a four-byte count of 0, the four-byte id and the
    // last byte: 10 bytes.
    tBytes tail = {static_cast<uint8_t>(all)};
    nVXSGRecordTest::AppendWord(tail, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        // The length takes one byte, so a name here must not exceed 255 characters.
        tail.push_back(static_cast<uint8_t>(name.size()));
        nVXSGRecordTest::AppendText(tail, name);
    }
    nVXSGRecordTest::AppendWord(tail, id);
    tail.push_back(static_cast<uint8_t>(shown));
    return tail;
}

bool EndsWith(const tBytes& bytes, const tBytes& tail) {
    // The size test comes first; without it a tail longer than the bytes would move the iterator
    // before their beginning.
    return bytes.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

class VXSGRenderableNode : public cSceneFixture {
protected:
    void SetUp() override {
        cSceneFixture::SetUp();
        // The global outlives each test, so a frame left by an earlier one would otherwise stamp
        // the nodes of the next.
        gFrame = 0;
        nVXSceneGraph::SetFrameNumberSource(&Frame);
    }
    void TearDown() override {
        nVXSceneGraph::SetFrameNumberSource(nullptr);
        cSceneFixture::TearDown();
    }

    // Shared by all nodes of the program; the expected bits count on "Practical" holding bit 0
    // when a test begins.
    cStandInRenderGroupManager& mGroups = cStandInRenderGroupManager::Instance();
};

TEST_F(VXSGRenderableNode, ANewNodeIsInThePracticalGroupOnly) {
    cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
    EXPECT_EQ(node->RenderGroupInfo(), (cIRenderableNode::tRenderGroupInfo{1, 0}));
    EXPECT_EQ(node->NumRenderGroups(), 1u);
    EXPECT_EQ(NamesOf(*node), std::vector<std::string>{"Practical"});
    EXPECT_EQ(node->RenderGroupIDCompareMode(), 2u);
    EXPECT_EQ(node->LastModifiedFrame(), 0u);
    // Bits 0, 1, 5, 10 and 11.
    EXPECT_EQ(node->Mask(), 0xC23u);
    EXPECT_TRUE(node->Supports(cIRenderableNode::kIID));
    cKJAutoRefCount<cIRenderableNode> asked;
    EXPECT_TRUE(node->QueryInterface(cIRenderableNode::kIID, asked.AsPPVoidParam()));
}

TEST_F(VXSGRenderableNode, OnlyAnEffectiveChangeStampsTheFrame) {
    // Gives "Lights" bit 1, so that adding it by name to a new node turns 1 into 3.
    mGroups.RenderGroupBit("Lights");
    struct Case {
        const char* name;
        void (*change)(cIRenderableNode&);
        uint32_t bits;
        bool stamped;
    };
    const Case cases[] = {
        {"adding a bit already set", [](cIRenderableNode& n) { n.AddToRenderGroups(1); }, 1, false},
        {"adding a group by its name, in another case",
         [](cIRenderableNode& n) { n.AddToRenderGroup("PRACTICAL"); }, 1, false},
        {"removing a bit not set", [](cIRenderableNode& n) { n.RemoveFromRenderGroups(4); }, 1, false},
        {"setting the id", [](cIRenderableNode& n) { n.SetRenderGroupID(9); }, 1, false},
        {"adding a new bit", [](cIRenderableNode& n) { n.AddToRenderGroups(4); }, 5, true},
        {"adding a known name", [](cIRenderableNode& n) { n.AddToRenderGroup("lights"); }, 3, true},
        {"removing a set bit", [](cIRenderableNode& n) { n.RemoveFromRenderGroup("Practical"); }, 0, true},
        {"an update of the cached data",
         [](cIRenderableNode& n) {
             // Stamps the frame although the group bits stay at 1: the stamp covers more than
             // group changes.
             n.UpdateCachedSpatialData(nVXCompGeom::cOrthogonalTransform(), nullptr, 0);
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
        // Set after the node is made, so 41 can only come from the change under test and 0 means
        // no stamp.
        gFrame = 41;
        c.change(*node);
        EXPECT_EQ(node->RenderGroupInfo().first, c.bits);
        EXPECT_EQ(node->LastModifiedFrame(), c.stamped ? 41u : 0u);
    }
    // A new name is registered by the call.
    cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
    node->AddToRenderGroup("Shadows");
    // "Shadows" is the third name and gets bit 2: 1 | 4 = 5.
    EXPECT_EQ(node->RenderGroupInfo().first, 5u);
    EXPECT_EQ(mGroups.names, (std::vector<std::string>{"Practical", "Lights", "Shadows"}));
}

TEST_F(VXSGRenderableNode, ItsBlockNamesTheGroupsAndReadsThemBack) {
    mGroups.RenderGroupBit("Lights");
    mGroups.RenderGroupBit("Shadows");
    struct Case {
        const char* name;
        uint32_t bits;
        bool all;
        std::vector<std::string> names;
    };
    // 0x105 is bits 0, 2 and 8. Bit 1 is the gap and bit 8 has no name, so two names are written
    // and the node read back has 0x105 & 0x7 = 5.
    const Case cases[] = {
        {"every group", 0xFFFFFFFF, true, {"Practical", "Lights", "Shadows"}},
        {"two groups, a gap and one the manager cannot name", 0x105, false, {"Practical", "Shadows"}},
        {"no group", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
        // A new node already has bit 0; clearing everything first makes the bits exactly those of
        // the case.
        node->RemoveFromRenderGroups(0xFFFFFFFF);
        node->AddToRenderGroups(c.bits);
        node->SetRenderGroupID(7);
        node->SetMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit, false);
        // Unnamed bits count too: 0x105 gives 3 although its block holds two names. With every bit
        // set the count is that of the registered names instead.
        EXPECT_EQ(node->NumRenderGroups(), c.all ? 3u : static_cast<uint32_t>(__builtin_popcount(c.bits)));
        const tBytes blocks = BlocksOf(node);
        EXPECT_TRUE(EndsWith(blocks, Tail(c.all, c.names, 7, false)));

        cKJAutoRefCount<cTestRenderable> read(new cTestRenderable());
        ASSERT_TRUE(ReadInto(read, blocks));
        // With the all-groups flag the node regains all 32 bits, where the three names alone would
        // give 0x7.
        EXPECT_EQ(read->RenderGroupInfo().first, c.all ? 0xFFFFFFFF : c.bits & 0x7);
        EXPECT_EQ(read->RenderGroupInfo().second, 7u);
        EXPECT_FALSE(read->TestMaskBit(cICompositionTreeNode::kAddToDisplayListMaskBit));
    }
}

TEST_F(VXSGRenderableNode, ReadingRegistersUnknownNamesInReadOrder) {
    mGroups.RenderGroupBit("Zeta");
    mGroups.RenderGroupBit("Alpha");
    cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
    // Together with the initial bit 0 this makes 0x7, all three registered groups.
    node->AddToRenderGroups(0x6);
    const tBytes blocks = BlocksOf(node);

    // Forgets "Zeta" and "Alpha", so the read has to register them again; their order, which is
    // not alphabetical, shows that they are taken as they come in the block.
    mGroups.Reset();
    cKJAutoRefCount<cTestRenderable> read(new cTestRenderable());
    ASSERT_TRUE(ReadInto(read, blocks));
    EXPECT_EQ(mGroups.names, (std::vector<std::string>{"Practical", "Zeta", "Alpha"}));
    EXPECT_EQ(read->RenderGroupInfo().first, 0x7u);

    // A name count beyond the record's bytes is refused.
    tBytes broken = BlocksOf(node);
    // The read above put the names back on their old bits, so the node writes the same three.
    // Going back by the tail's size reaches the flag byte, and one further is the first byte of
    // the name count.
    const size_t count = broken.size() - Tail(false, {"Practical", "Zeta", "Alpha"}, 0, true).size() + 1;
    for (size_t i = 0; i < 4; ++i) {
        // Four bytes of 0xFF make the count 0xFFFFFFFF, far more names than the record can hold.
        broken[count + i] = 0xFF;
    }
    cKJAutoRefCount<cTestRenderable> refused(new cTestRenderable());
    EXPECT_FALSE(ReadInto(refused, broken));
}

TEST_F(VXSGRenderableNode, AClonesGroupsAndIdAreTheSources) {
    cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
    node->RemoveFromRenderGroups(1);
    node->AddToRenderGroups(0x6);
    node->SetRenderGroupID(7);
    // The source was changed at frame 0, so a stamp of 12 on the clone shows that it is set when
    // cloning and not copied.
    gFrame = 12;
    cKJAutoRefCount<cIRenderableNode> clone;
    node->Clone(nVXSceneGraph::kCloneShallow, cIRenderableNode::kIID, clone.AsPPVoidParam(), nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->RenderGroupInfo(), (cIRenderableNode::tRenderGroupInfo{0x6, 7}));
    EXPECT_EQ(clone->LastModifiedFrame(), 12u);
}

// The render group manager, once found, is kept for the rest of the program, so a node that finds none
// runs in a fresh copy of it (a death test in the "threadsafe" style runs this test alone from the start).
TEST_F(VXSGRenderableNode, WithoutARenderGroupManagerItsGroupsStayAsTheyAre) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Has to be set before the first node asks for the manager, since one that was found would be
    // kept.
    mSystem->withoutGroups = true;
    const auto changeWithoutManager = [this] {
        cKJAutoRefCount<cTestRenderable> node(new cTestRenderable());
        // A nonzero frame, so that a stamp made in spite of the missing manager would show.
        gFrame = 5;
        node->AddToRenderGroup("Lights");
        node->RemoveFromRenderGroup("Practical");
        const cIRenderableNode::tRenderGroupInfo practicalOnly{1, 0};
        const bool unchanged = node->RenderGroupInfo() == practicalOnly && node->LastModifiedFrame() == 0 &&
                               mGroups.names == std::vector<std::string>{"Practical"};
        // The death test matches its pattern against stderr; "changed" does not contain
        // "unchanged", so the wrong outcome fails on the text as well as on the exit code.
        std::fprintf(stderr, unchanged ? "unchanged\n" : "changed\n");
        // Ends the child process at once, without running destructors or the fixture's TearDown.
        std::_Exit(unchanged ? 0 : 1);
    };
    EXPECT_EXIT(changeWithoutManager(), ::testing::ExitedWithCode(0), "unchanged");
}

} // namespace
