/*
 * Checks a set of named, typed default values that is packed into one data block. Tests add
 * attributes as event bodies, then query the block's layout by type together with an index or a
 * name, and read the defaults back into bodies of the matching type. Indices count within one type
 * and follow name order, not the order in which attributes were added, so the expected numbers
 * depend on the whole set.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "numerics/VXVector.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"

using namespace nVXSceneGraph;
using nVXEvent::cScalarEventFloat;
using nVXEvent::cVector3fEvent;

namespace {

// The new object goes straight into a counted holder, so each test frees its attributes when it
// ends.
cKJAutoRefCount<cIMaterialAttributes> NewAttributes() {
    return cKJAutoRefCount<cIMaterialAttributes>(
        static_cast<cIMaterialAttributes*>(VXCOM_nVXSceneGraph_CreatecMaterialAttributes()));
}

} // namespace

TEST(SGMaterialAttributes, BlockIsLaidOutByTypeThenName) {
    // The rest of the test relies on these event classes being the ones behind the material
    // attribute types, so a mismatch stops it here.
    ASSERT_EQ(cScalarEventFloat::kTypeID, nVXEvent::nAttributes::kMaterialFloat1.eventTypeID);
    ASSERT_EQ(cVector3fEvent::kTypeID, nVXEvent::nAttributes::kMaterialFloat3.eventTypeID);
    auto attributes = NewAttributes();
    EXPECT_TRUE(attributes->Empty());
    EXPECT_EQ(attributes->Name(), nullptr);
    attributes->SetName("oak");
    EXPECT_STREQ(attributes->Name(), "oak");
    // Added as b, a, c on purpose, so that sorting by name cannot be mistaken for insertion order.
    attributes->AddMaterialAttribute("b", cScalarEventFloat(2.0f));
    attributes->AddMaterialAttribute("a", cScalarEventFloat(1.0f));
    attributes->AddMaterialAttribute("c", cVector3fEvent(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(attributes->Empty());
    // Two floats of 4 bytes and one vector of 12 make 20.
    EXPECT_EQ(attributes->MaterialAttributesDataSize(), 20u);
    EXPECT_EQ(attributes->MaterialAttributesDataSize(cScalarEventFloat::kTypeID), 8u);
    EXPECT_EQ(attributes->MaterialAttributesDataSize(cVector3fEvent::kTypeID), 12u);
    ASSERT_EQ(attributes->NumMaterialAttributeDataTypes(), 2u);
    EXPECT_EQ(attributes->MaterialAttributeDataType(0), 0x7B5B330Cu);
    EXPECT_EQ(attributes->MaterialAttributeDataType(1), 0xBB22DD17u);
    EXPECT_EQ(attributes->NumMaterialAttributes(cScalarEventFloat::kTypeID), 2u);

    struct Case {
        const char* name;
        uint32_t type;
        uint32_t index;
        uint32_t size;
        uint32_t offset;
    };
    // The vector fills bytes 0 to 11, then a takes 12 to 15 and b 16 to 19. The index starts again
    // at 0 for each type, while the offset runs through the whole block.
    const Case cases[] = {
        {"c", cVector3fEvent::kTypeID, 0, 12, 0},
        {"a", cScalarEventFloat::kTypeID, 0, 4, 12},
        {"b", cScalarEventFloat::kTypeID, 1, 4, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tMaterialAttributeInfo byIndex = attributes->MaterialAttributeInfo(c.index, c.type);
        EXPECT_STREQ(byIndex.name, c.name);
        EXPECT_EQ(byIndex.memberDataSize, c.size);
        EXPECT_EQ(byIndex.offset, c.offset);
        // Looks each name up in upper case to show that case is ignored; the record still returns
        // the spelling that was stored.
        const std::string upper(1, static_cast<char>(c.name[0] - 'a' + 'A'));
        const tMaterialAttributeInfo byName = attributes->MaterialAttributeInfo(upper.c_str(), c.type);
        EXPECT_STREQ(byName.name, c.name);
        EXPECT_EQ(byName.index, c.index);
        EXPECT_EQ(byName.offset, c.offset);
    }
}

TEST(SGMaterialAttributes, UnknownTypesAndNamesGiveEmptyRecords) {
    auto attributes = NewAttributes();
    attributes->AddMaterialAttribute("a", cScalarEventFloat(1.0f));
    const uint32_t unknown = nVXEvent::nAttributes::kMaterialFloat4.eventTypeID;
    // The 0u and the cast null pointer select the index and the name overload; a bare 0 could mean
    // either.
    for (const tMaterialAttributeInfo& info :
         {attributes->MaterialAttributeInfo(0u, unknown), attributes->MaterialAttributeInfo("a", unknown),
          attributes->MaterialAttributeInfo("z", cScalarEventFloat::kTypeID),
          attributes->MaterialAttributeInfo(static_cast<const char*>(nullptr), cScalarEventFloat::kTypeID)}) {
        EXPECT_EQ(info.name, nullptr);
        // Index 0 is also a valid position, so a failed lookup is recognised by its null name.
        EXPECT_EQ(info.index, 0u);
        EXPECT_EQ(info.memberDataSize, 0u);
        EXPECT_EQ(info.offset, 0u);
    }
    EXPECT_EQ(attributes->NumMaterialAttributes(unknown), 0u);
    EXPECT_EQ(attributes->MaterialAttributesDataSize(unknown), 0u);
}

TEST(SGMaterialAttributes, DefaultsComeBackIntoABodyOfTheirType) {
    auto attributes = NewAttributes();
    attributes->AddMaterialAttribute("scale", cScalarEventFloat(0.25f));
    attributes->AddMaterialAttribute("Alpha", cScalarEventFloat(0.75f));
    // A second attribute of the same name is kept behind the first.
    attributes->AddMaterialAttribute("alpha", cScalarEventFloat(0.5f));
    attributes->AddMaterialAttribute("tint", cVector3fEvent(nVXNumerics::cVector3f(0.1f, 0.2f, 0.3f)));
    struct Case {
        uint32_t index;
        float value;
    };
    // The floats sort as Alpha, alpha, scale. The two equal names keep the order in which they
    // were added, so 0.75 comes before 0.5.
    for (const Case& c : {Case{0, 0.75f}, Case{1, 0.5f}, Case{2, 0.25f}}) {
        SCOPED_TRACE(c.index);
        // Starts at a value that is not stored anywhere, so a call that writes nothing is noticed.
        cScalarEventFloat body(-1.0f);
        attributes->DefaultMaterialAttributeValue(body, c.index);
        EXPECT_EQ(body.value, c.value);
    }
    EXPECT_STREQ(attributes->MaterialAttributeInfo("ALPHA", cScalarEventFloat::kTypeID).name, "Alpha");
    cVector3fEvent tint;
    // The body's type chooses which attributes the index counts, so 0 means the first vector here.
    attributes->DefaultMaterialAttributeValue(tint, 0);
    EXPECT_EQ(tint.value, nVXNumerics::cVector3f(0.1f, 0.2f, 0.3f));
    cScalarEventFloat untouched(-1.0f);
    // Index 3 is one past the three floats, and the body must be left as it was.
    attributes->DefaultMaterialAttributeValue(untouched, 3);
    EXPECT_EQ(untouched.value, -1.0f);

    void* out = nullptr;
    EXPECT_TRUE(attributes->QueryInterface(cIMaterialAttributes::kIID, &out));
    static_cast<cIMaterialAttributes*>(out)->Release();
    EXPECT_FALSE(attributes->QueryInterface(0x12345678, &out));
    // A null output pointer is refused even though the interface is supported.
    EXPECT_FALSE(attributes->QueryInterface(cIMaterialAttributes::kIID, nullptr));
}
