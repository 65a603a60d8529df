/*
 * Checks that a data list item, a named and typed value or a list of further items, keeps its
 * content through three stored forms: blocks in a record, a binary stream and lines of text. The
 * fixture's helpers write an item to one form or read it back, and ExpectSameTree compares the
 * result with the source item by item. Further tests feed in malformed text and blocks, which have
 * to be refused, and probe the getters, setters and indices at their limits. The last one checks
 * that copying a list gives inner items independent of the source.
 */
#include "scenegraph/core/VXSGDataListItem.h"

#include <gtest/gtest.h>

#include <string>

#include "files/KJSerializableStream.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"

namespace {

using namespace nVXSGBlockTest;
using nVXSceneGraph::cDataListItem;
using nVXSceneGraph::cIDataListItem;

using tItem = cKJAutoRefCount<cIDataListItem>;

// Hands the item out in a reference holder, so that a test which ends early on a failed assertion
// still releases it.
tItem NewItem() {
    return tItem(new cDataListItem());
}

// List "root" holding Sint32 "a" = 5 and String "s" = "hi".
tItem SampleList() {
    tItem root = NewItem();
    root->SetName("root");
    root->SetListValue();
    tItem a = NewItem();
    a->SetName("a");
    a->SetSint32Value(5);
    // The list has to keep its own reference to a child: the holders `a` and `s` end with this
    // function, while the returned root still gives access to both items.
    root->AddItem(a);
    tItem s = NewItem();
    s->SetName("s");
    s->SetStringValue("hi");
    root->AddItem(s);
    return root;
}

// Expected from both the block writer and the binary writer, and also fed to both readers. It
// describes exactly what SampleList() builds, so the function, these bytes and the text below have
// to change together.
const tBytes kSampleBlock = {0x07, 0x04, 'r',  'o',  'o',  't',  0x02, 0x00, 0x00, 0x00, 0x02, 0x01,
                             'a',  0x05, 0x00, 0x00, 0x00, 0x06, 0x01, 's',  0x02, 'h',  'i'};
// A list line ends in the number of its children, here 2, and the children follow one level
// deeper. Each line ends in a carriage return and a line feed.
const char* const kSampleText = "List root   2\r\n   Sint32 a = 5\r\n   String s = 'hi'\r\n";

// Whether two trees hold the same names, types and values.
void ExpectSameTree(const cIDataListItem& expected, const cIDataListItem& actual) {
    EXPECT_STREQ(actual.Name(), expected.Name());
    // A fatal assertion leaves only this call of the function. It guards what follows: values of
    // different types are not compared byte by byte. After a mismatch in an inner item, the outer
    // call goes on with the next one.
    ASSERT_EQ(actual.Type(), expected.Type());
    uint32_t expectedCount = 0;
    uint32_t actualCount = 0;
    const uint8_t* expectedBytes = expected.GetByteArrayValue(&expectedCount);
    const uint8_t* actualBytes = actual.GetByteArrayValue(&actualCount);
    ASSERT_EQ(actualCount, expectedCount);
    // With a count of zero the getter may return null, as it does for a list, so there are no
    // bytes to build a range from.
    if (expectedCount != 0) {
        EXPECT_EQ(tBytes(actualBytes, actualBytes + actualCount),
                  tBytes(expectedBytes, expectedBytes + expectedCount));
    }
    // Equal counts have to be established first, because the loop dereferences Item(i) of both
    // trees, and an index past the end gives null.
    ASSERT_EQ(actual.NumItems(), expected.NumItems());
    for (uint32_t i = 0; i < expected.NumItems(); ++i) {
        ExpectSameTree(*expected.Item(static_cast<int32_t>(i)), *actual.Item(static_cast<int32_t>(i)));
    }
}

class VXSGDataListItem : public nVXSGRecordTest::cRecordFixture {
protected:
    tBytes Block(const cIDataListItem* item) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // The lambda keeps the bare pointer and runs when WrittenBlocks asks the resource to
        // write, so the item has to outlive this call. The same holds for the reader below.
        resource->mWrite = [item](cIVXPersistWriter* writer) {
            item->WriteTo(writer);
            return true;
        };
        return WrittenBlocks(resource);
    }
    // The factory's answer to a record holding the block, read into `item`.
    bool ReadBlock(const tBytes& block, cIDataListItem* item) {
        cKJAutoRefCount<cHarnessResource> resource(new cHarnessResource());
        // The result of ReadFrom becomes the resource's answer, which is how a refused block
        // reaches the caller of ReadBlock.
        resource->mRead = [item](cIVXPersistReader* reader) { return item->ReadFrom(reader); };
        return ReadBlocks(resource, block);
    }
    static tBytes Binary(const cIDataListItem* item) {
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        item->WriteBinary(stream->AsIVXOStream());
        // The bytes are copied out before the stream's holder goes out of scope, so the result
        // does not point into the stream.
        return tBytes(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
    }
    static std::string Text(const cIDataListItem* item, int32_t depth = 0) {
        cKJAutoRefCount<cTextCapture> stream(new cTextCapture());
        item->WriteASCII(stream, depth);
        return stream->mText;
    }
    static bool ReadText(const std::string& text, cIDataListItem* item) {
        cKJAutoRefCount<cLineStream> stream(new cLineStream(text));
        return item->ReadASCII(stream);
    }
};

TEST_F(VXSGDataListItem, AListHasTheSameBytesAsBlockAndBinaryAndReadsBackFromEveryForm) {
    const tItem root = SampleList();
    EXPECT_EQ(Block(root), kSampleBlock);
    EXPECT_EQ(Binary(root), kSampleBlock);
    EXPECT_EQ(Text(root), kSampleText);

    // Each form is read into a new item, so that nothing left by one reader can hide a value that
    // the next one failed to set.
    tItem fromBlock = NewItem();
    EXPECT_TRUE(ReadBlock(kSampleBlock, fromBlock));
    ExpectSameTree(*root, *fromBlock);

    tItem fromBinary = NewItem();
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(kSampleBlock.data(), static_cast<uint32_t>(kSampleBlock.size()));
    EXPECT_TRUE(fromBinary->ReadBinary(stream->AsIVXIStream()));
    ExpectSameTree(*root, *fromBinary);

    tItem fromText = NewItem();
    EXPECT_TRUE(ReadText(kSampleText, fromText));
    ExpectSameTree(*root, *fromText);
}

TEST_F(VXSGDataListItem, EveryTypeSurvivesEveryForm) {
    tItem root = NewItem();
    root->SetName("all");
    // Takes a name and a function that sets the value, and appends the item to the list. The
    // position in the list follows from the order of the calls, counted from 0, and the checks
    // below rely on it: "none" is 7, "bytes" is 8 and "empty" is 9. A new entry belongs at the
    // end.
    auto add = [&root](const char* name, auto set) {
        tItem item = NewItem();
        item->SetName(name);
        set(item.operator->());
        root->AddItem(item);
    };
    add("b", [](cIDataListItem* i) { i->SetBoolValue(true); });
    add("i", [](cIDataListItem* i) { i->SetSint32Value(-7); });
    add("f", [](cIDataListItem* i) { i->SetFloat32Value(1.5f); });
    add("v2", [](cIDataListItem* i) { i->SetVector2fValue(nVXNumerics::cVector2f(1, 2)); });
    add("v3", [](cIDataListItem* i) { i->SetVector3fValue(nVXNumerics::cVector3f(1, 2, 3)); });
    add("q", [](cIDataListItem* i) {
        nVXNumerics::cQuaternionf q;
        // The components, like the 1.5 above, are sums of powers of two with short decimal forms,
        // so they come back from text bit for bit, and the byte comparison can be exact.
        q.Set(nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>(0.5f, 0, 0, 0.25f));
        i->SetQuaternionfValue(q);
    });
    add("s", [](cIDataListItem* i) { i->SetStringValue("two words"); });
    add("none", [](cIDataListItem* i) { i->SetStringValue(nullptr); });
    // Takes in both ends of the byte range and a value above 127, which a signed reading would
    // turn negative.
    const uint8_t three[] = {0, 128, 255};
    add("bytes", [&three](cIDataListItem* i) { i->SetByteArrayValue(three, 3); });
    add("empty", [](cIDataListItem* i) { i->SetByteArrayValue(nullptr, 0); });
    add("inner", [](cIDataListItem* i) {
        tItem child = NewItem();
        child->SetName("c");
        child->SetBoolValue(false);
        i->AddItem(child);
    });

    // A String without text is written as the empty text and reads back with its terminator.
    tItem expected = NewItem();
    nVXSceneGraph::CopyDataList(*root, expected);
    // Item 7 is "none", the one value that does not come back as it was set. The copy is adjusted
    // and not the root, because the root is still to be written with its null string.
    expected->Item(7)->SetStringValue("");

    tItem fromBlock = NewItem();
    EXPECT_TRUE(ReadBlock(Block(root), fromBlock));
    ExpectSameTree(*expected, *fromBlock);
    tItem fromText = NewItem();
    EXPECT_TRUE(ReadText(Text(root), fromText));
    ExpectSameTree(*expected, *fromText);
    // The count comes before the bytes, separated by spaces, and the bytes are printed as unsigned
    // decimal numbers. An empty array therefore still writes its count of 0.
    EXPECT_EQ(Text(root->Item(8)), "ByteArray bytes = 3 0 128 255\r\n");
    EXPECT_EQ(Text(root->Item(9)), "ByteArray empty = 0\r\n");
}

TEST_F(VXSGDataListItem, ANewItemWritesNothingAndAListCountsOnlyWhatItWrites) {
    const tItem blank = NewItem();
    EXPECT_TRUE(Block(blank).empty());
    EXPECT_TRUE(Binary(blank).empty());
    EXPECT_TRUE(Text(blank).empty());

    tItem root = SampleList();
    // The list now holds three children, but the new one has no value and writes nothing. The
    // stored count has to be 2 and not 3, or a reader would look for a third item that is not
    // there.
    root->AddItem(NewItem());
    EXPECT_EQ(Block(root), kSampleBlock);
    EXPECT_EQ(Binary(root), kSampleBlock);
    EXPECT_EQ(Text(root), kSampleText);
}

TEST_F(VXSGDataListItem, TextLinesAreIndentedThreeSpacesALevel) {
    tItem root = SampleList();
    EXPECT_EQ(Text(root, 2), "      List root   2\r\n         Sint32 a = 5\r\n         String s = 'hi'\r\n");
}

TEST_F(VXSGDataListItem, TextLinesReadAsTheFormSays) {
    struct Case {
        std::string line;
        bool read;
        // Not looked at for refused lines, whose rows carry 0 here and an empty value.
        uint32_t type;
        // The value as the switch below turns it into text, not as it stands in the line: "1, 2"
        // is expected as "1 2".
        std::string value;
    };
    // The search for "true" in a Bool is case-sensitive and finds it inside a longer word, so TRUE
    // gives false and untrue gives true. One = or : may separate name and value. Type names must
    // match exactly, and a second space before the name is refused. A String takes what stands
    // between the first two quotes and is empty without them. A byte array or list needs as many
    // entries as its count announces. The row with an embedded zero passes its length, 16, because
    // the text would otherwise end at that zero.
    const Case cases[] = {
        {"Bool b = TRUE\r\n", true, cIDataListItem::kBool, "false"},
        {"Bool b = untrue\r\n", true, cIDataListItem::kBool, "true"},
        {"Sint32 b : 12\r\n", true, cIDataListItem::kSint32, "12"},
        {"Sint32 b == 12\r\n", false, 0, ""},
        {"Sint32 b = x\r\n", false, 0, ""},
        {std::string("Bool \0b = true\r\n", 16), false, 0, ""},
        {"Sint32  b = 1\r\n", false, 0, ""},
        {"sint32 b = 1\r\n", false, 0, ""},
        {"Undefined b = 1\r\n", false, 0, ""},
        {"Float32 b = 2.5\r\n", true, cIDataListItem::kFloat32, "2.5"},
        {"Vector2f b = 1, 2\r\n", true, cIDataListItem::kVector2f, "1 2"},
        {"Vector3f b = 1, 2\r\n", false, 0, ""},
        {"Quaternionf b = 1, 2, 3, 4\r\n", true, cIDataListItem::kQuaternionf, "1 2 3 4"},
        {"String b = 'a b' rest 'c'\r\n", true, cIDataListItem::kString, "a b"},
        {"String b = unquoted\r\n", true, cIDataListItem::kString, ""},
        {"ByteArray b = 2 7 255\r\n", true, cIDataListItem::kByteArray, "7 255"},
        {"ByteArray b = 2 7 256\r\n", false, 0, ""},
        {"ByteArray b = 3 1 2\r\n", false, 0, ""},
        {"ByteArray b = -1\r\n", false, 0, ""},
        {"List b   -1\r\n", false, 0, ""},
        {"List b   2\r\nSint32 x = 1\r\n", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tItem item = NewItem();
        // Gives the item a name and value that no row contains, so that a refused line which had
        // already changed something would show.
        item->SetName("before");
        item->SetSint32Value(99);
        EXPECT_EQ(ReadText(c.line, item), c.read);
        if (!c.read) {
            // A refused line leaves the item as it was.
            EXPECT_STREQ(item->Name(), "before");
            EXPECT_EQ(item->Type(), cIDataListItem::kSint32);
            EXPECT_EQ(item->GetSint32Value(), 99);
            continue;
        }
        EXPECT_STREQ(item->Name(), "b");
        // Fatal, since the switch picks the getter by the expected type. It ends the whole test,
        // so the remaining rows are not tried.
        ASSERT_EQ(item->Type(), c.type);
        std::string value;
        switch (c.type) {
        case cIDataListItem::kBool:
            value = item->GetBoolValue() ? "true" : "false";
            break;
        case cIDataListItem::kSint32:
            value = std::to_string(item->GetSint32Value());
            break;
        case cIDataListItem::kFloat32:
            // std::to_string prints six decimals, so 2.5 becomes "2.500000" and the first three
            // characters are kept. A row with a longer number would need a different cut.
            value = std::to_string(item->GetFloat32Value()).substr(0, 3);
            break;
        case cIDataListItem::kVector2f: {
            const nVXNumerics::cVector2f v = item->GetVector2fValue();
            // The cast drops any fraction, so the vector rows have to use whole numbers to be
            // checked in full.
            value = std::to_string(static_cast<int>(v[0])) + " " + std::to_string(static_cast<int>(v[1]));
            break;
        }
        case cIDataListItem::kQuaternionf: {
            const nVXNumerics::cQuaternionf q = item->GetQuaternionfValue();
            for (int i = 0; i < 4; ++i) {
                value += (i != 0 ? " " : "") + std::to_string(static_cast<int>(q[i]));
            }
            break;
        }
        case cIDataListItem::kString:
            // Assigning to a std::string needs a non-null pointer. The unquoted row meets this
            // because it reads as an empty text and not as a missing one.
            value = item->GetStringValue();
            break;
        case cIDataListItem::kByteArray: {
            uint32_t count = 0;
            const uint8_t* bytes = item->GetByteArrayValue(&count);
            for (uint32_t i = 0; i < count; ++i) {
                value += (i != 0 ? " " : "") + std::to_string(bytes[i]);
            }
            break;
        }
        // A type without a branch leaves `value` empty. An accepted Vector3f or List row would
        // need its own branch before its content is checked.
        default:
            break;
        }
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(VXSGDataListItem, BlocksWithCountsBeyondTheRecordOrTooDeepAreRefused) {
    tBytes tooDeep;
    // The bound is inclusive, so the loop adds kMaxDepth + 1 nested levels, one more than the
    // limit.
    for (uint32_t level = 0; level <= cIDataListItem::kMaxDepth; ++level) {
        tooDeep.insert(tooDeep.end(), {0x07, 0x01, 'l', 0x01, 0x00, 0x00, 0x00});
    }
    // Finishes the nesting with an innermost item, so that the depth, and not a missing child, is
    // the reason for refusal.
    tooDeep.insert(tooDeep.end(), {0x02, 0x01, 'x', 0x01, 0x00, 0x00, 0x00});
    struct Case {
        const char* name;
        tBytes block;
    };
    const Case cases[] = {
        {"child count", {0x07, 0x01, 'l', 0xFF, 0xFF, 0xFF, 0x7F, 0x02, 0x01, 'a', 0x05, 0x00, 0x00, 0x00}},
        {"byte count", {0x09, 0x01, 'b', 0x00, 0x00, 0x00, 0x40, 0x01, 0x02}},
        {"cut short", {0x07, 0x01, 'l', 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 'a', 0x05, 0x00}},
        {"nested too deep", tooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tItem item = NewItem();
        // Only the refusal is checked. Unlike the text test, this one says nothing about what the
        // item holds afterwards.
        EXPECT_FALSE(ReadBlock(c.block, item));
    }
}

TEST_F(VXSGDataListItem, GettersAndIndicesStayInsideTheItem) {
    tItem item = NewItem();
    item->SetBoolValue(true);
    // A getter for another type answers zero and does not convert: the stored true does not read
    // as 1.
    EXPECT_EQ(item->GetSint32Value(), 0);
    EXPECT_EQ(item->GetQuaternionfValue()[3], 0.0f);
    EXPECT_EQ(item->GetStringValue(), nullptr) << "a bool's byte holds no terminator";
    // An empty string and a null one are different states: the first gives a pointer to "", the
    // second gives null.
    item->SetStringValue("");
    ASSERT_NE(item->GetStringValue(), nullptr);
    EXPECT_STREQ(item->GetStringValue(), "");
    item->SetStringValue(nullptr);
    EXPECT_EQ(item->GetStringValue(), nullptr);

    // Values longer than the room inside the item, growing, shrinking and taken from the item itself.
    for (const std::string& text : {std::string(40, 'a'), std::string(90, 'b'), std::string(30, 'c'),
                                    std::string(3, 'd'), std::string(50, 'e')}) {
        // The lengths run 40, 90, 30, 3 and 50, so that storage has to grow, shrink, fit a very
        // short text and grow again, with the whole text right after each step.
        item->SetStringValue(text.c_str());
        EXPECT_EQ(item->GetStringValue(), text);
    }
    // The new value is a part of the old one: 50 letters less the first 10 leaves 40. The setter
    // therefore has to take the text before it overwrites or frees the storage it came from.
    item->SetStringValue(item->GetStringValue() + 10);
    EXPECT_EQ(item->GetStringValue(), std::string(40, 'e'));
    uint32_t size = 0;
    const uint8_t* own = reinterpret_cast<const uint8_t*>(item->GetStringValue());
    // The same overlap for bytes, this time with the first 30 of the item's own 40 letters as the
    // source.
    item->SetByteArrayValue(own, 30);
    EXPECT_EQ(tBytes(item->GetByteArrayValue(&size), item->GetByteArrayValue(&size) + 30), tBytes(30, 'e'));
    EXPECT_EQ(size, 30u);

    EXPECT_EQ(item->Item(0), nullptr);
    // A null child is refused with -1, and the next check shows that the attempt does not turn the
    // item into a list.
    EXPECT_EQ(item->AddItem(nullptr), -1);
    EXPECT_EQ(item->Type(), cIDataListItem::kByteArray);
    tItem root = SampleList();
    // A negative index means the first child, while one past the end gives null. RemoveItem with
    // an index past the end changes nothing, so the count stays at 2.
    EXPECT_EQ(root->Item(-3), root->Item(0));
    EXPECT_EQ(root->Item(2), nullptr);
    root->RemoveItem(2u);
    EXPECT_EQ(root->NumItems(), 2u);
    tItem twin = NewItem();
    twin->SetName("a");
    root->AddItem(twin);
    // Two children are now called "a". The search by name returns the first, at 0, while the
    // search by pointer finds the twin itself at 2. Names are compared with regard to case.
    EXPECT_EQ(root->FindItem("a"), 0);
    EXPECT_EQ(root->FindItem(twin.operator->()), 2);
    EXPECT_EQ(root->FindItem("A"), -1);

    // A setter other than SetListValue drops the children; AddItem makes a list without value bytes.
    root->SetFloat32Value(1.0f);
    EXPECT_EQ(root->NumItems(), 0u);
    root->AddItem(twin);
    // Starts at a value other than 0 to show that the getter writes the count even when it returns
    // null.
    uint32_t count = 7;
    EXPECT_EQ(root->Type(), cIDataListItem::kList);
    EXPECT_EQ(root->GetByteArrayValue(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

TEST_F(VXSGDataListItem, CopyDataListCopiesInnerListsIntoNewItems) {
    tItem source = NewItem();
    source->SetName("outer");
    tItem inner = SampleList();
    source->AddItem(inner);
    tItem copy = NewItem();
    tItem kept = NewItem();
    kept->SetName("kept");
    kept->SetBoolValue(true);
    // The target already has a child, which shows that the copy appends to a list and does not
    // replace its content: 1 kept and 1 copied make 2, with the kept item still first.
    copy->AddItem(kept);

    nVXSceneGraph::CopyDataList(*source, copy);
    EXPECT_STREQ(copy->Name(), "outer");
    ASSERT_EQ(copy->NumItems(), 2u);
    EXPECT_EQ(copy->Item(0), kept.operator->());
    cIDataListItem* copiedInner = copy->Item(1);
    EXPECT_NE(copiedInner, inner.operator->());
    ExpectSameTree(*inner, *copiedInner);
    // The copy has to go below the first level: the inner list's own children are new items too.
    EXPECT_NE(copiedInner->Item(0), inner->Item(0));

    // Changes the copy in both ways, by value and by structure. The source keeps its 5 and its two
    // children, which it would not if the lists shared any item.
    copiedInner->Item(0)->SetSint32Value(6);
    copiedInner->RemoveItem(1u);
    EXPECT_EQ(inner->Item(0)->GetSint32Value(), 5);
    EXPECT_EQ(inner->NumItems(), 2u);
}

} // namespace
