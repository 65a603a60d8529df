/*
 * Exercises the tag, data-list and bone-data extensions of the scene graph: what they hold, what a
 * clone takes over, how they describe themselves as text and which bytes they store. Storage goes
 * through a harness resource whose callback calls WriteTo or ReadFrom, so a block can be compared
 * byte for byte or read into another object. Each test starts with the record fixture's setup
 * followed by the process string pool. The last test starts from the core class table instead,
 * making objects row by row and asking them for their interfaces.
 */
#include <gtest/gtest.h>

#include <string>

#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGBlockTest;
using nVXSceneGraph::cBoneDataExtension;
using nVXSceneGraph::cDataListExtension;
using nVXSceneGraph::cIBoneDataExtension;
using nVXSceneGraph::cIDataListItem;
using nVXSceneGraph::cIExtension;
using nVXSceneGraph::cTagExtension;

// The text starts as "old", so an extension that leaves it alone or appends to it gives a wrong
// answer; even one with nothing to say has to clear it.
std::string DataString(const cIExtension& extension) {
    cKJString text("old");
    extension.ExtensionDataString(text);
    return text;
}

// Clone hands back a plain cIExtension pointer, and the returned holder takes the one reference
// that keeps the copy alive. A copy of some other class would make the cast null.
template <typename T> cKJAutoRefCount<T> Cloned(const T& extension) {
    return cKJAutoRefCount<T>(dynamic_cast<T*>(extension.Clone()));
}

class VXSGExtensions : public nVXSGRecordTest::cRecordFixture {
protected:
    void SetUp() override {
        cRecordFixture::SetUp();
        UseProcessStringPool();
    }
    // The extension's block, and its answer to reading `block` into `into`.
    static tBytes Block(const cIVXPersistSerializable2& extension) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // The extension is captured by reference, so the callback must not run after this call has
        // ended.
        resource->mWrite = [&extension](cIVXPersistWriter* writer) { return extension.WriteTo(writer); };
        return WrittenBlocks(resource);
    }
    static bool Read(const tBytes& block, cIVXPersistSerializable2& into) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        resource->mRead = [&into](cIVXPersistReader* reader) { return into.ReadFrom(reader); };
        return ReadBlocks(resource, block);
    }
};

TEST_F(VXSGExtensions, TheBaseKeepsItsLinksAndACloneHasNone) {
    cKJAutoRefCount<cTagExtension> first(new cTagExtension());
    cKJAutoRefCount<cTagExtension> next(new cTagExtension());
    // The owner is a made-up address that must not be called through, which is why it goes back to
    // null before Resource() is asked.
    first->SetExtensionOwner(reinterpret_cast<nVXSceneGraph::cIObjectGraphNode*>(0x10));
    first->SetNextExtension(next);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(next.operator->())), 2u);
    // Setting the link it already has must not change the count: one reference belongs to `next`
    // here and one to the link in `first`, before and after.
    first->SetNextExtension(next);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(next.operator->())), 2u);

    // `first` has both an owner and a next extension at this point, so the nulls below show that
    // Clone leaves the links out rather than copying empty ones.
    const cKJAutoRefCount<cTagExtension> clone = Cloned(*first);
    EXPECT_EQ(clone->ExtensionOwner(), nullptr);
    EXPECT_EQ(clone->NextExtension(), nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(clone.operator->())), 1u);

    first->SetExtensionOwner(nullptr);
    EXPECT_EQ(first->Resource(), nullptr);
    first->SetNextExtension(nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIExtension*>(next.operator->())), 1u);

    // A class entry is a length byte, the name, a four-byte class ID and a four-byte version. 0x0D
    // is the 13 characters of "cTagExtension" and 0x0A the 10 of "cExtension". The base's entry
    // follows the class's own, and the closing 0x00 is the length of the tag that was not set.
    tBytes expected = {0x0D};
    nVXSGRecordTest::AppendText(expected, "cTagExtension");
    nVXSGRecordTest::AppendWord(expected, cTagExtension::kCLSID);
    nVXSGRecordTest::AppendWord(expected, 2);
    expected.push_back(0x0A);
    nVXSGRecordTest::AppendText(expected, "cExtension");
    nVXSGRecordTest::AppendWord(expected, 0);
    nVXSGRecordTest::AppendWord(expected, 3);
    expected.push_back(0x00);
    EXPECT_EQ(Block(*next), expected);

    struct Case {
        uint32_t iid;
        bool supported;
    };
    // The refused 0x6A836D51 is an interface that the object of row 37 answers in the class table
    // test, so it is a real ID that a tag simply does not have.
    const Case cases[] = {{1, true},          {0x3B253DC7, true}, {0x5B0AAA74, true}, {0xBB11A53E, true},
                          {0xFB06DBA0, true}, {0x9A80964E, true}, {0x6A836D51, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        EXPECT_EQ(next->Supports(c.iid), c.supported);
        void* out = nullptr;
        EXPECT_EQ(next->QueryInterface(c.iid, &out), c.supported);
        // A successful query adds a reference. It is given back through `next`, since `out` is an
        // untyped pointer; after a refusal there is nothing to give back.
        if (out != nullptr) {
            next->Release();
        }
    }
    // With nowhere to put the answer, the query fails even for an ID that the extension supports.
    EXPECT_FALSE(next->QueryInterface(cIExtension::kIID, nullptr));
    EXPECT_EQ(DataString(*next), "");
    EXPECT_TRUE(next->IsNativeToSceneDB());
}

TEST_F(VXSGExtensions, ADataListSetsAndGetsByName) {
    cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
    EXPECT_EQ(DataString(*list), "( n0)");
    EXPECT_STREQ(list->ExtensionName(), "data_list");
    list->SetName("params");
    list->SetSint32Value("n", 4);
    list->SetStringValue("s", "text");
    // "n" exists as an integer. Setting it as a float replaces both value and type in place, so
    // the count stays at 2 and the integer read below fails.
    list->SetFloat32Value("n", 2.5f);
    EXPECT_EQ(list->NumDataItems(), 2u);
    // 77 is a marker: a read of the wrong type has to leave the caller's variable as it was.
    int32_t integer = 77;
    EXPECT_FALSE(list->Sint32Value("n", integer));
    EXPECT_EQ(integer, 77);
    float real = 0;
    EXPECT_TRUE(list->Float32Value("n", real));
    EXPECT_EQ(real, 2.5f);
    bool flag = true;
    EXPECT_FALSE(list->BoolValue("s", flag));
    EXPECT_FALSE(list->BoolValue("missing", flag));
    cKJString text;
    EXPECT_TRUE(list->StringValue("s", text));
    EXPECT_EQ(text, "text");
    EXPECT_EQ(DataString(*list), "(params n2)");

    // Valid indexes are 0 and 1 here. Past the end the list answers with an empty name, type 0 or
    // false, and an unknown name also has type 0.
    EXPECT_STREQ(list->DataName(1), "s");
    EXPECT_STREQ(list->DataName(2), "");
    EXPECT_EQ(list->DataType(1u), cIDataListItem::kString);
    EXPECT_EQ(list->DataType(2u), 0u);
    EXPECT_EQ(list->DataType("n"), cIDataListItem::kFloat32);
    EXPECT_EQ(list->DataType("missing"), 0u);
    cIDataListItem* item = nullptr;
    EXPECT_FALSE(list->Item(2, &item));
    ASSERT_TRUE(list->Item(0, &item));
    // A second value of the same name: by-name operations use the first.
    item->SetName("s");
    item->Release();
    EXPECT_TRUE(list->Float32Value("s", real));
    // Items 0 and 1 are now both called "s": the float 2.5 that was "n", then the string. One call
    // removes just the float, which lets the string be found under the name again.
    list->Remove("s");
    EXPECT_EQ(list->NumDataItems(), 1u);
    EXPECT_TRUE(list->StringValue("s", text));
    list->Remove("missing");
    EXPECT_EQ(list->NumDataItems(), 1u);
    list->RemoveAll();
    EXPECT_EQ(list->NumDataItems(), 0u);
    // Emptying an empty list is allowed, as is removing a name that is not there.
    list->RemoveAll();
}

TEST_F(VXSGExtensions, ADataListCloneSharesNothingAndItsBlockReadsBack) {
    cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
    list->SetName("params");
    list->SetBoolValue("b", true);
    list->SetListValue("inner");
    cIDataListItem* inner = nullptr;
    // ListValue gives out a counted pointer, so `inner` is released once its child has been added.
    ASSERT_TRUE(list->ListValue("inner", &inner));
    cKJAutoRefCount<cIDataListItem> child(new nVXSceneGraph::cDataListItem());
    child->SetName("deep");
    child->SetSint32Value(3);
    inner->AddItem(child);
    inner->Release();
    const uint8_t bytes[] = {1, 2};
    list->SetByteArrayValue("raw", bytes, 2);

    const cKJAutoRefCount<cDataListExtension> clone = Cloned(*list);
    EXPECT_EQ(Block(*clone), Block(*list));
    // From here the two lists go different ways: the clone changes "b" and the source loses "raw".
    // The clone must still count "b", "inner" and "raw", and the source must still read "b" as
    // true.
    clone->SetBoolValue("b", false);
    list->Remove("raw");
    EXPECT_EQ(clone->NumDataItems(), 3u);
    bool flag = false;
    EXPECT_TRUE(list->BoolValue("b", flag));
    EXPECT_TRUE(flag);
    cIDataListItem* clonedInner = nullptr;
    ASSERT_TRUE(clone->ListValue("inner", &clonedInner));
    // The copy goes down into nested lists: the clone's inner item is a different object from the
    // child added to the source.
    EXPECT_NE(clonedInner->Item(0), child.operator->());
    clonedInner->Release();

    cKJAutoRefCount<cDataListExtension> read(new cDataListExtension());
    // The block comes from the clone, which still has "raw" after the source dropped it, so the
    // nested list and the byte array both pass through storage.
    ASSERT_TRUE(Read(Block(*clone), *read));
    EXPECT_EQ(Block(*read), Block(*clone));
    EXPECT_STREQ(read->Name(), "params");
    const uint8_t* readBytes = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(read->ByteArrayValue("raw", &readBytes, &count));
    EXPECT_EQ(tBytes(readBytes, readBytes + count), tBytes({1, 2}));
}

TEST_F(VXSGExtensions, BoneDataShowsItsAxesAndReadsOlderBlocks) {
    cKJAutoRefCount<cBoneDataExtension> bone(new cBoneDataExtension());
    EXPECT_EQ(DataString(*bone), "(HN MX SY)");
    struct Case {
        int32_t heading;
        int32_t mirror;
        int32_t stretch;
        float factor;
        const char* shown;
    };
    // The letters are heading, mirror and stretch axis. A heading of 3 or 7 shows as N, while a
    // mirror axis of 3 or -1 shows as X. The factor appears with two decimals unless it is 1, as
    // in the second row, and it is shown even when the stretch axis is N.
    const Case cases[] = {
        {3, 0, 1, 1.5f, "(HN MX SY:1.50)"},
        {0, 3, 2, 1.0f, "(HX MX SZ)"},
        {1, 2, 3, 12.25f, "(HY MZ SN:12.25)"},
        {7, -1, 0, 0.5f, "(HN MX SX:0.50)"},
    };
    // One bone serves all rows, so each row sets all four values. The last row's 7, -1 and 0.5
    // stay in place and are what the block checks below expect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        bone->SetHeadingOffsetAxis(static_cast<cIBoneDataExtension::tHeadingOffsetAxis>(c.heading));
        bone->SetMirrorAxis(static_cast<cIBoneDataExtension::tMirrorAxis>(c.mirror));
        bone->SetStretchAxis(static_cast<cIBoneDataExtension::tStretchAxis>(c.stretch));
        bone->SetStretchFactor(c.factor);
        EXPECT_EQ(DataString(*bone), c.shown);
    }

    nVXNumerics::cQuaternionf turn;
    // A 1 in the second component sets this apart from the 0, 0, 0, 1 that a block without an
    // orientation gives, so a lost value would show.
    turn.Set(nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(0, 1, 0, 0));
    bone->SetJointOrientation(turn);
    const tBytes block = Block(*bone);
    cKJAutoRefCount<cBoneDataExtension> read(new cBoneDataExtension());
    ASSERT_TRUE(Read(block, *read));
    EXPECT_EQ(Block(*read), block);
    // The odd axis numbers are stored as they are; the fallback letters belong to the text alone.
    EXPECT_EQ(read->HeadingOffsetAxis(), 7);
    EXPECT_EQ(read->MirrorAxis(), -1);
    EXPECT_EQ(read->JointOrientation()[1], 1.0f);

    // Version 3: the same block without the orientation.
    tBytes older(block.begin(), block.end() - 16);
    // The version follows the length byte, the 18 characters of the name and the four-byte class
    // ID, so it starts at offset 1 + 18 + 4 = 23. The 16 bytes cut off the end above are the four
    // floats of the orientation.
    const size_t version = 1 + std::string("cBoneDataExtension").size() + 4;
    older[version] = 3;
    cKJAutoRefCount<cBoneDataExtension> old(new cBoneDataExtension());
    ASSERT_TRUE(Read(older, *old));
    EXPECT_EQ(old->StretchFactor(), 0.5f);
    const nVXNumerics::cQuaternionf& orientation = old->JointOrientation();
    EXPECT_EQ(orientation[0], 0.0f);
    EXPECT_EQ(orientation[1], 0.0f);
    EXPECT_EQ(orientation[2], 0.0f);
    EXPECT_EQ(orientation[3], 1.0f);
    // The temporary clone lives until the end of the full expression, so the orientation is still
    // valid when its component is read.
    EXPECT_EQ(Cloned(*bone)->JointOrientation()[1], 1.0f);
}

TEST_F(VXSGExtensions, TagsArePooledAsWrittenWithAFoldedHash) {
    cKJAutoRefCount<cTagExtension> lower(new cTagExtension());
    cKJAutoRefCount<cTagExtension> upper(new cTagExtension());
    lower->SetTag("abc");
    upper->SetTag("ABC");
    EXPECT_STREQ(lower->Tag(), "abc");
    EXPECT_STREQ(upper->Tag(), "ABC");
    // This compares the pointers, not the characters: the two spellings are separate texts
    // although their hashes are equal.
    EXPECT_NE(lower->Tag(), upper->Tag());
    EXPECT_EQ(lower->TagHashID(), 0x9B73448Cu);
    EXPECT_EQ(upper->TagHashID(), 0x9B73448Cu);
    EXPECT_STREQ(Cloned(*upper)->Tag(), "ABC");
    EXPECT_EQ(Cloned(*upper)->TagHashID(), 0x9B73448Cu);

    cKJAutoRefCount<cTagExtension> read(new cTagExtension());
    ASSERT_TRUE(Read(Block(*upper), *read));
    EXPECT_STREQ(read->Tag(), "ABC");
    EXPECT_EQ(read->TagHashID(), 0x9B73448Cu);

    // An empty and a null tag must behave alike. The cast gives both list elements the type const
    // char*, without which the list's type could not be deduced.
    for (const char* none : {"", static_cast<const char*>(nullptr)}) {
        upper->SetTag(none);
        EXPECT_STREQ(upper->Tag(), "");
        EXPECT_EQ(upper->TagHashID(), 0u);
        const tBytes block = Block(*upper);
        EXPECT_EQ(block.back(), 0x00) << "the empty text";
        // On the first pass `read` still holds "ABC", so reading the empty tag has to overwrite
        // the old text and its hash.
        ASSERT_TRUE(Read(block, *read));
        EXPECT_STREQ(read->Tag(), "");
        EXPECT_EQ(read->TagHashID(), 0u);
    }
}

TEST_F(VXSGExtensions, TheClassTableMakesTheExtensionsAndTheItemFromRecords) {
    struct Case {
        uint32_t row;
        uint32_t clsid;
        uint32_t iid;
    };
    const Case cases[] = {{5, 0xFC700D40, 0x4512DD13},
                          {34, 0x9A809646, 0x9A80964E},
                          {36, 0xE9075BC5, 0xE9075BBE},
                          {37, 0x6A836D56, 0x6A836D51},
                          {73, 0x6A7B33C3, 0x6A7B33BB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const nVXSceneGraph::tClassEntry* found = nullptr;
        // Rows are found by their row field, not by their position in the table.
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::CoreClasses()) {
            if (entry.row == c.row) {
                found = &entry;
            }
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->clsid, c.clsid);
        EXPECT_TRUE(found->persisted);
        cKJAutoRefCount<cIVXUnknown> object(found->create());
        // The interface pointer is released through the object, as its type differs per row.
        void* asInterface = nullptr;
        EXPECT_TRUE(object->QueryInterface(c.iid, &asInterface));
        EXPECT_NE(asInterface, nullptr);
        // Gives back the reference taken by the query; the holder gives back its own at the end of
        // the pass.
        object->Release();
    }
}

} // namespace
