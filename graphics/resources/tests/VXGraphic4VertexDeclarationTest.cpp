/*
 * Checks how vertex formats become Direct3D 9 vertex declarations. The mapping tests work without
 * a device: they convert single elements with VertexElementToD3D and read the table of semantic
 * names. The device tests build a vertex format, pass it with a device to the declarations
 * manager, and read the result back from Direct3D to compare it element by element. The manager is
 * one shared instance, so ids are compared with each other or with the range seen earlier, not
 * with fixed numbers. The last tests cover shared declarations, device setup, interface queries
 * and failed creation.
 */
#include "graphics/resources/VXGraphic4VertexDeclaration.h"

#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/tests/ArraysTestSupport.h"

namespace {

using namespace nVXGraphic4;
using vx::testing::ArraysDeviceTest;
using vx::testing::MakeVertexFormat;
using E = cVertexElement;

cVertexDeclarationsManagerDX& Manager() { return cVertexDeclarationsManagerDX::Instance(); }

// One element as Direct3D reports it, widened to int so that expected values can be written as
// plain numbers. The defaulted comparison lets whole vectors be compared at once.
struct Element {
    int stream, offset, type, usage, index;
    friend bool operator==(const Element&, const Element&) = default;
};

// Asks Direct3D for the count first and then for the elements. The count includes the closing
// marker, so a format of three elements gives four entries, the last being {0xFF, 0, 17, 0, 0}.
// The cast requires a declaration that came from the DX manager.
std::vector<Element> ElementsOf(cIVertexDeclaration* declaration) {
    auto* dx = static_cast<cIVertexDeclarationDX*>(declaration);
    IDirect3DVertexDeclaration9* d3d = dx->Direct3DVertexDeclaration();
    UINT count = 0;
    EXPECT_EQ(d3d->GetDeclaration(nullptr, &count), D3D_OK);
    std::vector<D3DVERTEXELEMENT9> raw(count);
    EXPECT_EQ(d3d->GetDeclaration(raw.data(), &count), D3D_OK);
    std::vector<Element> out;
    for (const auto& e : raw) {
        out.push_back({e.Stream, e.Offset, e.Type, e.Usage, e.UsageIndex});
        // Element has no field for the method, so it is checked here for each entry, the end
        // marker included.
        EXPECT_EQ(e.Method, 0);
    }
    return out;
}

// Delta and target elements share the usage of their base element but take higher indexes: 4 is
// added for target indices and for position, normal and colour deltas, 6 for texture coordinate
// deltas. Target index 1 thus becomes 5 and UV delta 2 becomes 8. An unknown id maps to usage 0
// and keeps its index. In the wrapping cases 253 + 6 and 255 + 4 both give 259, which is 3 in a
// byte.
TEST(VertexDeclarationMapping, UsageAndIndexOfEveryElementID) {
    struct Case {
        uint32_t id;
        uint8_t index;
        int usage;
        int mappedIndex;
    };
    const Case cases[] = {
        {nVertexElementID::kPosition, 1, 0, 1},       {nVertexElementID::kWeights, 0, 1, 0},
        {nVertexElementID::kBlendIndices, 2, 2, 2},   {nVertexElementID::kNormal, 3, 3, 3},
        {nVertexElementID::kTexCoord, 7, 5, 7},       {nVertexElementID::kTangent, 0, 6, 0},
        {nVertexElementID::kBinormal, 1, 7, 1},       {nVertexElementID::kColor, 1, 10, 1},
        {nVertexElementID::kTargetIndex, 1, 2, 5},    {nVertexElementID::kPositionDelta, 3, 0, 7},
        {nVertexElementID::kNormalDelta, 0, 3, 4},    {nVertexElementID::kColorDelta, 2, 10, 6},
        {nVertexElementID::kUVDelta, 2, 5, 8},        {0x12345678, 9, 0, 9},
        // The usage index is a byte: the shift wraps.
        {nVertexElementID::kUVDelta, 253, 5, 3},      {nVertexElementID::kTargetIndex, 255, 2, 3},
    };
    for (const Case& c : cases) {
        E element;
        element.id = c.id;
        element.usageIndex = c.index;
        element.dataType = E::kFloat2;
        // Stream and offset are handed through unchanged; two different non-zero values make a
        // swapped or ignored argument show up.
        const D3DVERTEXELEMENT9 mapped = VertexElementToD3D(element, 3, 20);
        EXPECT_EQ(mapped.Usage, c.usage) << std::hex << c.id;
        EXPECT_EQ(mapped.UsageIndex, c.mappedIndex) << std::hex << c.id;
        EXPECT_EQ(mapped.Stream, 3);
        EXPECT_EQ(mapped.Offset, 20);
        EXPECT_EQ(mapped.Method, 0);
    }
}

// Both kNoType and a value outside the listed types (40) give 17, Direct3D's type for an unused
// element, so an unexpected type does not end up as real data.
TEST(VertexDeclarationMapping, DataTypes) {
    const std::pair<E::tDataType, int> cases[] = {{E::kFloat1, 0}, {E::kFloat2, 1},    {E::kFloat3, 2},
                                                  {E::kFloat4, 3}, {E::kUByte4, 5},    {E::kColorARGB, 4},
                                                  {E::kNoType, 17}, {static_cast<E::tDataType>(40), 17}};
    for (const auto& [type, expected] : cases) {
        E element;
        element.id = nVertexElementID::kPosition;
        element.dataType = type;
        EXPECT_EQ(VertexElementToD3D(element, 0, 0).Type, expected) << type;
    }
}

// The table is an array closed by an entry with a null name. Counting 50 entries and also finding
// 50 distinct map keys proves that no name occurs twice.
TEST(VertexDeclarationMapping, SemanticDefinitions) {
    const tSemanticDefine* defines = Manager().DclUsageAndSemanticDefines();
    std::map<std::string, std::string> byName;
    uint32_t count = 0;
    while (defines[count].name != nullptr) {
        // A null definition must stop the test here, because the next line builds a std::string
        // from it.
        ASSERT_NE(defines[count].definition, nullptr);
        byName[defines[count].name] = defines[count].definition;
        ++count;
    }
    EXPECT_EQ(count, 50u);
    // The closing entry has a null definition as well as a null name.
    EXPECT_EQ(defines[50].definition, nullptr);
    EXPECT_EQ(byName.size(), 50u);
    EXPECT_EQ(std::string(defines[0].name), "dcl_blendweights");
    EXPECT_EQ(std::string(defines[49].name), "TEXCOORDDELTA3");

    // Each assembly name has its high-level twin, the same text upper-cased without "dcl_".
    auto upper = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return text;
    };
    for (const auto& [name, definition] : byName) {
        if (name.rfind("dcl_", 0) == 0) {
            const std::string twin = upper(name.substr(4));
            // The twin must exist before it is read, since operator[] would add an empty entry to
            // the map being walked. For example, "dcl_positiondelta3" needs "POSITIONDELTA3", and
            // its definition "dcl_position7" must match "POSITION7".
            ASSERT_EQ(byName.count(twin), 1u) << name;
            EXPECT_EQ(byName[twin], upper(definition.substr(4))) << name;
        }
    }
    // The reserved indexes agree with the element mapping: delta k is the first reserved index + k.
    const std::pair<const char*, const char*> expected[] = {
        {"dcl_blendweights0", "dcl_blendweight"}, {"TARGETINDICES", "BLENDINDICES4"},
        {"dcl_targetindices1", "dcl_blendindices5"}, {"POSITIONDELTA0", "POSITION4"},
        {"dcl_positiondelta3", "dcl_position7"}, {"NORMALDELTA2", "NORMAL6"},
        {"dcl_colordelta", "dcl_color4"}, {"TEXCOORDDELTA", "TEXCOORD6"},
        {"dcl_texcoorddelta2", "dcl_texcoord8"}, {"TEXCOORDDELTA3", "TEXCOORD9"},
    };
    for (const auto& [name, definition] : expected) {
        // A name absent from the table reads as an empty string here and so fails the comparison.
        EXPECT_EQ(byName[name], definition) << name;
    }
}

// The three known ids lead to the same interface pointer. AddRef and Release both answer 1, so the
// shared instance does not count references and the pointers obtained here need no release.
TEST(VertexDeclarationsManager, AnswersItsInterfaces) {
    void* out = nullptr;
    for (uint32_t iid : {1u, 0x0B620947u, 0xCB8D837Au}) {
        out = nullptr;
        EXPECT_TRUE(Manager().QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVertexDeclarationsManagerDX*>(&Manager()));
    }
    EXPECT_FALSE(Manager().QueryInterface(0x12345, &out));
    EXPECT_FALSE(Manager().QueryInterface(1, nullptr));
    EXPECT_EQ(Manager().AddRef(), 1u);
    EXPECT_EQ(Manager().Release(), 1u);
}

using VertexDeclarationDeviceTest = ArraysDeviceTest;

// The elements are added in reverse, yet the declaration follows the format's sorted order:
// position at 0 (12 bytes), colour at 12 (4 bytes), texture coordinates at 16 (8 bytes), 24 bytes
// in all.
TEST_F(VertexDeclarationDeviceTest, PositionColourTexCoordLayout) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat2, nVertexElementID::kTexCoord, 0},
                                                {0, E::kColorARGB, nVertexElementID::kColor, 0},
                                                {0, E::kFloat3, nVertexElementID::kPosition, 0}});
    cKJAutoRefCount<cIVertexDeclaration> declaration;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, declaration.AsPPTypeParam()));
    const std::vector<Element> expected = {
        {0, 0, 2, 0, 0}, {0, 12, 4, 10, 0}, {0, 16, 1, 5, 0}, {0xFF, 0, 17, 0, 0}};
    EXPECT_EQ(ElementsOf(declaration), expected);
    auto* dx = static_cast<cIVertexDeclarationDX*>(declaration.operator->());
    EXPECT_EQ(dx->VertexComponentSize(0), 24u);
    for (uint32_t stream = 1; stream < 16; ++stream) {
        EXPECT_EQ(dx->VertexComponentSize(stream), 0u);
    }
    // Past the last stream there is no size (the Part leaves this to the caller).
    EXPECT_EQ(dx->VertexComponentSize(16), 0u);
    EXPECT_EQ(dx->VertexComponentSize(0xFFFFFFFF), 0u);
    EXPECT_EQ(dx->VertexFormat(), format.operator->());
    EXPECT_TRUE(dx->IsInitialized());
    EXPECT_FALSE(dx->SurvivesDeviceSetup());
    EXPECT_FALSE(dx->ValidateResource());
    // Four entries of 8 bytes each: the three elements and the end marker.
    EXPECT_EQ(dx->SystemMemorySizeEstimate(), sizeof(cVertexDeclarationDX) + 4 * 8);
    EXPECT_EQ(Manager().DeclarationFromID(dx->DeclarationID()), declaration.operator->());
}

// A format component becomes the stream of the same number, and offsets start again in each
// stream. Stream 1 holds two floats and four bytes, hence 12 bytes.
TEST_F(VertexDeclarationDeviceTest, DeltaElementsAcrossStreams) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat3, nVertexElementID::kPosition, 0},
                                                {1, E::kFloat2, nVertexElementID::kUVDelta, 2},
                                                {1, E::kUByte4, nVertexElementID::kTargetIndex, 1}});
    cKJAutoRefCount<cIVertexDeclaration> declaration;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, declaration.AsPPTypeParam()));
    const std::vector<Element> elements = ElementsOf(declaration);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0], (Element{0, 0, 2, 0, 0}));
    // Keyed by usage, so that the test does not depend on which of the two elements of stream 1
    // comes first. A missing usage would read as all zeros and fail the checks below.
    std::map<int, Element> stream1;
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(elements[i].stream, 1);
        stream1[elements[i].usage] = elements[i];
    }
    EXPECT_EQ(stream1[5].index, 8);
    EXPECT_EQ(stream1[5].type, 1);
    EXPECT_EQ(stream1[2].index, 5);
    EXPECT_EQ(stream1[2].type, 5);
    EXPECT_EQ(elements[3], (Element{0xFF, 0, 17, 0, 0}));
    auto* dx = static_cast<cIVertexDeclarationDX*>(declaration.operator->());
    EXPECT_EQ(dx->VertexComponentSize(0), 12u);
    EXPECT_EQ(dx->VertexComponentSize(1), 12u);
}

// A declaration is shared when both the graphics device and the format are the same; a different
// device object gets its own.
TEST_F(VertexDeclarationDeviceTest, SharedPerDeviceAndFormatAndLowestFreeID) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat3, nVertexElementID::kPosition, 0}});
    cIVertexDeclaration* first = nullptr;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, &first));
    cIVertexDeclaration* again = nullptr;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, &again));
    EXPECT_EQ(first, again);
    // The second request returned the same object with one more reference, so this release leaves
    // the one held by `first`.
    EXPECT_EQ(again->Release(), 1u);
    auto* dx = static_cast<cIVertexDeclarationDX*>(first);
    const uint32_t firstID = dx->DeclarationID();
    // Id 0 is what a declaration reports after it has been shut down, so a live one starts at 1.
    EXPECT_GE(firstID, 1u);

    // The same Direct3D device behind another graphics device: a second declaration.
    vx::testing::FakeEnumDevice other;
    other.direct3DDevice = Device().Real();
    cIVertexDeclaration* second = nullptr;
    ASSERT_TRUE(Manager().CreateDeclaration(&other, format, &second));
    EXPECT_NE(second, first);
    const uint32_t secondID = static_cast<cIVertexDeclarationDX*>(second)->DeclarationID();
    EXPECT_NE(secondID, firstID);

    // The last release frees the id. `second` stays alive with its own id, so the freed one is a
    // gap that the next new declaration has to fill.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(Manager().DeclarationFromID(firstID), nullptr);
    cIVertexDeclaration* third = nullptr;
    cKJAutoRefCount<cIVertexFormat> another;
    *another.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat4, nVertexElementID::kPosition, 0}});
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), another, &third));
    EXPECT_EQ(static_cast<cIVertexDeclarationDX*>(third)->DeclarationID(), firstID);
    EXPECT_EQ(third->Release(), 0u);
    second->Release();
}

// Setting up the device shuts a declaration down but does not delete it: the caller's reference
// keeps the object, which now has id 0, no device and no element memory to report.
TEST_F(VertexDeclarationDeviceTest, DeviceSetupShutsDeclarationsDown) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat3, nVertexElementID::kNormal, 0}});
    cKJAutoRefCount<cIVertexDeclaration> declaration;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, declaration.AsPPTypeParam()));
    auto* dx = static_cast<cIVertexDeclarationDX*>(declaration.operator->());
    const uint32_t id = dx->DeclarationID();
    Device().SetupState();
    EXPECT_FALSE(dx->IsInitialized());
    EXPECT_EQ(dx->DeclarationID(), 0u);
    EXPECT_EQ(dx->Device(), nullptr);
    EXPECT_EQ(Manager().DeclarationFromID(id), nullptr);
    EXPECT_EQ(dx->SystemMemorySizeEstimate(), sizeof(cVertexDeclarationDX));
    // The old declaration is still held, so its address cannot be reused and the different pointer
    // really means a new object.
    cKJAutoRefCount<cIVertexDeclaration> fresh;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, fresh.AsPPTypeParam()));
    EXPECT_NE(fresh.operator->(), declaration.operator->());
}

TEST_F(VertexDeclarationDeviceTest, Interfaces) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat3, nVertexElementID::kPosition, 0}});
    cKJAutoRefCount<cIVertexDeclaration> declaration;
    ASSERT_TRUE(Manager().CreateDeclaration(&Device(), format, declaration.AsPPTypeParam()));
    auto* dx = static_cast<cIVertexDeclarationDX*>(declaration.operator->());
    void* out = nullptr;
    // This id yields the Direct3D declaration itself, not an interface of the wrapper.
    ASSERT_TRUE(dx->QueryInterface(0x8B448B4C, &out));
    EXPECT_EQ(out, dx->Direct3DVertexDeclaration());
    for (uint32_t iid : {1u, 0x8B448B45u, 0xCB448989u, 0xDA02E09Fu}) {
        out = nullptr;
        ASSERT_TRUE(dx->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_NE(out, nullptr);
        // Each successful query for one of these ids adds a reference that has to be given back.
        static_cast<cIVXUnknown*>(out)->Release();
    }
    void* resource = nullptr;
    ASSERT_TRUE(dx->QueryInterface(0xDA02E09F, &resource));
    EXPECT_EQ(static_cast<cIDeviceResource*>(resource)->Device(), &Device());
    static_cast<cIDeviceResource*>(resource)->Release();
    EXPECT_FALSE(dx->QueryInterface(0x1234, &out));
    EXPECT_FALSE(dx->QueryInterface(1, nullptr));
    // A result of 2 shows that only the reference of `declaration` was left, so the queries above
    // were balanced.
    EXPECT_EQ(dx->AddRef(), 2u);
    EXPECT_EQ(dx->Release(), 1u);
}

TEST_F(VertexDeclarationDeviceTest, RefusalsAndFailures) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat({{0, E::kFloat1, nVertexElementID::kWeights, 0}});
    // A marker that is never dereferenced: if it is unchanged afterwards, the failed call did not
    // write to its output.
    cIVertexDeclaration* untouched = reinterpret_cast<cIVertexDeclaration*>(0x1);
    Device().operational = false;
    EXPECT_FALSE(Manager().CreateDeclaration(&Device(), format, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<cIVertexDeclaration*>(0x1));
    Device().operational = true;

    const uint32_t range = Manager().DeclarationIDRange();
    // Running out of memory (0x8007000E) is answered with false, while the invalid call injected
    // further down comes out as an exception.
    Device().Recorder()->Inject("CreateVertexDeclaration", static_cast<HRESULT>(0x8007000E));
    EXPECT_FALSE(Manager().CreateDeclaration(&Device(), format, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<cIVertexDeclaration*>(0x1));
    for (uint32_t id = 1; id < Manager().DeclarationIDRange(); ++id) {
        // The failed attempt may have widened the id range, but an id added by it must not lead to
        // a declaration.
        if (id >= range) {
            EXPECT_EQ(Manager().DeclarationFromID(id), nullptr);
        }
    }
    Device().Recorder()->Inject("CreateVertexDeclaration", D3DERR_INVALIDCALL);
    try {
        Manager().CreateDeclaration(&Device(), format, &untouched);
        ADD_FAILURE() << "no exception";
    } catch (const nKJGraphic4::cD3DException& error) {
        EXPECT_EQ(error.Result(), D3DERR_INVALIDCALL);
    }

    // Seventeen components: more streams than a declaration records.
    auto& formats = cVertexFormatsManager::Instance();
    formats.BeginVertexFormat();
    for (int32_t c = 0; c < 17; ++c) {
        formats.AddElement(c, E::kFloat1, nVertexElementID::kTexCoord, static_cast<uint8_t>(c));
    }
    cKJAutoRefCount<cIVertexFormat> wide;
    formats.EndVertexFormat(wide.AsPPTypeParam());
    // The format itself accepts 17 components, so the refusal that follows comes from creating the
    // declaration.
    ASSERT_EQ(wide->NumComponents(), 17);
    EXPECT_FALSE(Manager().CreateDeclaration(&Device(), wide, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<cIVertexDeclaration*>(0x1));
}

} // namespace
