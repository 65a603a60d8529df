/*
 * Checks how vertex formats are ordered, named, shared and numbered. Most tests go through the
 * formats manager: Build opens a format, adds elements and closes it, and an equal layout comes
 * back as the object already stored. The manager holds on to a released format until the next
 * begin, so the order of the Build calls matters where ids are compared. The last test uses
 * cVertexFormat directly, without the manager.
 */
#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "text/KJString.h"

using namespace nVXGraphic4;
using namespace nVXGraphic4::nVertexElementID;

namespace {

cVertexFormatsManager& Manager() { return cVertexFormatsManager::Instance(); }

struct cAdd {
    int32_t component;
    cVertexElement::tDataType type;
    uint32_t id;
    uint8_t usage;
};

// Begin has to come first, as it also drops stored formats that nobody else holds; End then
// delivers the finished format or an equal one that already exists.
cKJAutoRefCount<cIVertexFormat> Build(std::initializer_list<cAdd> elements) {
    Manager().BeginVertexFormat();
    for (const cAdd& e : elements) {
        Manager().AddElement(e.component, e.type, e.id, e.usage);
    }
    cKJAutoRefCount<cIVertexFormat> format;
    Manager().EndVertexFormat(format.AsPPTypeParam());
    return format;
}

// Gives names such as "id:3{0 pos0:3f tc0:2f}": the format id, then the component number with each
// element's name, usage index and type. The text is copied into the result before the local string
// goes away.
std::string Name(const cIVertexFormat* format) {
    cKJString name;
    format->DisplayName(&name);
    return name.ToChar();
}

} // namespace

// Both orders of adding lead to one object with the position first. Its three floats take 12
// bytes, which is where the texture coordinates start, and their 8 bytes bring the size to 20.
TEST(VertexFormat, ElementOrderDoesNotMatter) {
    auto a = Build({{0, cVertexElement::kFloat2, kTexCoord, 0}, {0, cVertexElement::kFloat3, kPosition, 0}});
    auto b = Build({{0, cVertexElement::kFloat3, kPosition, 0}, {0, cVertexElement::kFloat2, kTexCoord, 0}});
    EXPECT_EQ(static_cast<cIVertexFormat*>(a), static_cast<cIVertexFormat*>(b));
    EXPECT_EQ(a->Element(0, 0).id, kPosition);
    EXPECT_EQ(a->ElementDataOffset(0, 0), 0u);
    EXPECT_EQ(a->ElementDataOffset(0, 1), 12u);
    EXPECT_EQ(a->ElementDataOffsetByType(kTexCoord, 0), 12u);
    EXPECT_EQ(a->ComponentDataSize(0), 20u);
    EXPECT_EQ(Name(a), "id:" + std::to_string(a->FormatID()) + "{0 pos0:3f tc0:2f}");
}

TEST(VertexFormat, OrderingKeys) {
    // A two-float position takes key 100, after a normal (3); texture coordinates 8 take 608.
    auto format = Build({{0, cVertexElement::kFloat2, kPosition, 0}, {0, cVertexElement::kFloat3, kNormal, 0},
                         {0, cVertexElement::kFloat2, kTexCoord, 8}, {0, cVertexElement::kColorARGB, kColor, 1},
                         {0, cVertexElement::kFloat1, 0x12345678, 0}});
    // An id the format does not know sorts ahead of the known ones and is named UNKNOWN.
    EXPECT_EQ(format->Element(0, 0).id, 0x12345678u);
    EXPECT_EQ(format->Element(0, 1).id, kNormal);
    EXPECT_EQ(format->Element(0, 2).id, kColor);
    EXPECT_EQ(format->Element(0, 3).id, kPosition);
    EXPECT_EQ(format->Element(0, 4).id, kTexCoord);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(format->Element(0, i).position, i);
    }
    // The id depends on what other tests have stored, so the comparison starts at the brace.
    EXPECT_EQ(Name(format).substr(Name(format).find('{')), "{0 UNKNOWN0:1f norm0:3f col1:argb pos0:2f tc8:2f}");
}

// Component 1 is left empty but still counts, giving three components, the middle one with no
// elements and size 0.
TEST(VertexFormat, ComponentsLookUpsAndTheNotFoundElement) {
    auto format = Build({{2, cVertexElement::kFloat2, kTexCoord, 2}, {0, cVertexElement::kFloat2, kTexCoord, 0},
                         {2, cVertexElement::kUByte4, kBlendIndices, 0}});
    EXPECT_EQ(format->NumComponents(), 3);
    EXPECT_EQ(format->NumElements(), 3);
    EXPECT_EQ(format->NumElements(1), 0);
    EXPECT_EQ(format->ComponentDataSize(1), 0u);
    EXPECT_EQ(format->ElementRangeByType(kTexCoord), 2);
    EXPECT_EQ(format->ElementRangeByType(kNormal), -1);
    const cVertexElement missing = format->ElementByType(kNormal, 0);
    EXPECT_EQ(missing.dataType, cVertexElement::kNoType);
    // The placeholder for a missing element names component 3, one past the format's last.
    EXPECT_EQ(missing.component, 3);
    // Offset 0 is also valid for a real first element, so only the data type tells that nothing
    // was found.
    EXPECT_EQ(format->ElementDataOffsetByType(kNormal, 0), 0u);
    // The blend indices come first in component 2 and take 4 bytes.
    EXPECT_EQ(format->ElementDataOffsetByType(2, kTexCoord, 2), 4u);
    // Texture coordinate 0 exists, but in component 0, and this look-up stays within component 2.
    EXPECT_EQ(format->ElementByType(2, kTexCoord, 0).dataType, cVertexElement::kNoType);
}

TEST(VertexFormat, AReleasedLayoutsIdIsReusedAfterTheNextBegin) {
    auto keep = Build({{0, cVertexElement::kFloat3, kPosition, 0}});
    uint32_t id;
    const uint32_t range = Manager().FormatIDRange();
    {
        auto temporary = Build({{0, cVertexElement::kFloat4, kTangent, 3}});
        id = temporary->FormatID();
        EXPECT_EQ(Manager().FormatFromID(id), static_cast<cIVertexFormat*>(temporary));
    }
    // Still held by the manager until the next begin.
    EXPECT_NE(Manager().FormatFromID(id), nullptr);
    // The begin inside Build drops the released layout, which frees its id for this one.
    auto again = Build({{0, cVertexElement::kFloat1, kWeights, 0}});
    EXPECT_EQ(again->FormatID(), id);
    EXPECT_LE(Manager().FormatIDRange(), range + 1);
    // An equal layout is the stored object with one more reference.
    auto same = Build({{0, cVertexElement::kFloat3, kPosition, 0}});
    EXPECT_EQ(static_cast<cIVertexFormat*>(same), static_cast<cIVertexFormat*>(keep));
    EXPECT_FALSE(Manager().InBeginVertexFormat());
}

// Without components the display name is the id alone, with no braces.
TEST(VertexFormat, EmptyFormat) {
    auto empty = Build({});
    EXPECT_EQ(empty->NumComponents(), 0);
    EXPECT_EQ(Name(empty), "id:" + std::to_string(empty->FormatID()));
    void* out = nullptr;
    EXPECT_TRUE(empty->QueryInterface(cIVertexFormat::kIID, &out));
    static_cast<cIVertexFormat*>(out)->Release();
    EXPECT_FALSE(empty->QueryInterface(0x42, &out));
}

TEST(VertexFormat, DisplayNameAndEqualOfFinalisedFormats) {
    cKJAutoRefCount<cVertexFormat> a(new cVertexFormat());
    a->AddElement(0, cVertexElement::kFloat2, kTexCoord, 0);
    a->AddElement(0, cVertexElement::kFloat3, kPosition, 0);
    // Sorts the elements, so the name below starts with the position although it was added last.
    a->FinalizeElements();
    a->SetFormatID(3);
    cKJString name;
    a->DisplayName(&name);
    EXPECT_STREQ(name.ToChar(), "id:3{0 pos0:3f tc0:2f}");

    cKJAutoRefCount<cVertexFormat> b(a->Clone());
    EXPECT_TRUE(a->Equal(b));
    // A clone takes over the id as well as the elements.
    EXPECT_EQ(b->FormatID(), 3u);
    cKJAutoRefCount<cVertexFormat> c(new cVertexFormat());
    c->AddElement(0, cVertexElement::kFloat3, kPosition, 0);
    // Differs from `a` in the type of the texture coordinates, three floats against two, which is
    // enough to make the formats unequal.
    c->AddElement(0, cVertexElement::kFloat3, kTexCoord, 0);
    c->FinalizeElements();
    EXPECT_FALSE(a->Equal(c));
    c->Reset();
    EXPECT_EQ(c->NumComponents(), 0);
    EXPECT_FALSE(a->Equal(c));
}
