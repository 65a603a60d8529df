/*
 * Checks that a geometry container keeps its contents through writing, reading, editing and
 * cloning. Containers are filled by setter calls or from hand-made block bytes, then judged two
 * ways: by their getters and by comparing the bytes they write, so the byte comparison also covers
 * fields no getter check names. SampleBlock lays out one small container in the form of a chosen
 * block version; the version, refusal and clone tests build on it, and the refusal test cuts and
 * patches it at computed byte offsets. A change to that layout therefore has to be carried into
 * those offsets. Shape supplies the triangle sets used as rigid and bone bounds.
 */
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using nVXCompGeom::cITriangleSetShape;

constexpr uint32_t kPos = 0x5B830781;
constexpr uint32_t kNorm = 0x3B83078B;
constexpr uint32_t kTc = 0xBB8307AB;
constexpr uint32_t kCol = 0xDB830795;
constexpr uint32_t kTangent = 0x89D92BA0;

// Vertex i lies at (i, i % 2, i / 2), so vertex 3 is (3, 1, 1.5). The indices are taken three at a
// time, and a remainder of one or two is dropped by the division. Zero vertices with an empty list
// gives the empty bound that the refusal test writes.
cKJAutoRefCount<cITriangleSetShape> Shape(uint32_t vertices, const std::vector<uint16_t>& triangles) {
    cKJAutoRefCount<cIVXUnknown> object(VXCOM_nVXCompGeom_CreatecTriangleSetShape());
    cITriangleSetShape* face = nullptr;
    EXPECT_TRUE(object->QueryInterface(cITriangleSetShape::kIID, reinterpret_cast<void**>(&face)));
    cKJAutoRefCount<cITriangleSetShape> shape(face);
    // The query handed out a reference of its own; it is given back here because shape now holds
    // the object. Releasing before shape is made could leave nothing holding this interface but
    // the first pointer.
    face->Release();
    nVXCompGeom::cTriangleSet& set = shape->DataRef();
    set.AllocateMemory(vertices, static_cast<uint32_t>(triangles.size() / 3));
    for (uint32_t i = 0; i < vertices; ++i) {
        set.SetVertex(static_cast<uint16_t>(i),
                      nVXCompGeom::cPoint(nVXNumerics::cVector3f(float(i), float(i % 2), 0.5f * float(i))));
    }
    for (size_t t = 0; t < triangles.size() / 3; ++t) {
        set.SetTriangle(static_cast<uint32_t>(t), triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]);
    }
    set.BuildHierarchy();
    return shape;
}

// Release returns the count that remains, so the pair reads the count and leaves it as it was. The
// value means something only relative to another reading taken while the same holders are alive.
uint32_t RefCount(cIVXUnknown* object) {
    object->AddRef();
    return object->Release();
}

class VXSGGeometryDataContainer : public cGeometryFixture {};

// Fills each kind of record, then checks the written colour bytes, the rewritten bytes of a copy
// and selected getters. Arrays are numbered in the order they are added, 0 for the plain floats up
// to 4 for the colours, and the getter checks further down rely on those numbers.
TEST_F(VXSGGeometryDataContainer, EveryKindOfDataRoundTripsAndColoursAreStoredAlphaFirst) {
    auto container = NewContainer();
    const float floats[] = {1.5f, -2.0f};
    const float v2[] = {0.25f, 0.75f, 1.0f, 0.0f};
    const float v3[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    const float v4[] = {1, 2, 3, 4};
    // The container is given red in the top byte and alpha in the lowest: FF, 80, 00, FF. In the
    // block alpha moves to the top, making the word 0xFFFF8000, whose bytes from the lowest up are
    // 00 80 FF FF. Reading has to turn it back, as the copy is expected to return 0xFF8000FF.
    const uint32_t colour[] = {0xFF8000FF};
    const uint16_t elementIndices[] = {1, 0};
    container->SetElementArrayData(container->AddElementArray(0x5C4AFC5C, 2, kGDFloat, kGDPositionClass), 2, floats,
                                   sizeof floats, elementIndices, 2);
    container->SetElementArrayData(container->AddElementArray(kTc, 1, kGDVector2f, kGDMaterialClass), 2, v2,
                                   sizeof v2, nullptr, 0);
    container->SetElementArrayData(container->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass), 4, v3,
                                   sizeof v3, nullptr, 0);
    container->SetElementArrayData(container->AddElementArray(kTangent, 0, kGDVector4f, kGDVertexClass), 1, v4,
                                   sizeof v4, nullptr, 0);
    container->SetElementArrayData(container->AddElementArray(kCol, 0, kGDUInt32, kGDMaterialClass), 1, colour,
                                   sizeof colour, nullptr, 0);
    const uint16_t positions[] = {0, 1, 2, 3};
    const uint16_t materials[] = {0, 0, 1, 1};
    // Both components list the same five arrays, so the copy's second component shows that reading
    // goes on correctly after the first one's lists.
    for (int c = 0; c < 2; ++c) {
        const uint32_t component = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(component, 4);
        for (uint32_t array = 0; array < 5; ++array) {
            container->AddVertexFormatComponent(component, array);
        }
        container->SetVertexElementIndices(component, kGDPositionClass, positions, 4);
        container->SetVertexElementIndices(component, kGDMaterialClass, materials, 4);
    }
    const uint16_t triangles[] = {0, 1, 2, 2, 1, 3};
    const uint16_t bones[] = {4, 1};
    container->SetPrimitiveVertexIndices(container->AddPrimitive(kGDTriangleList, "body", 0, -1), triangles, 6);
    // Uses the first four of the six indices, two lines, and adds two bone indices. The alpha sort
    // hint 3 comes from AddPrimitive and must survive this setter, whereas the next primitive
    // starts at -1 and gets its 7 from the setter.
    container->SetPrimitiveVertexIndicesWithRemappedBoneIndices(
        container->AddPrimitive(kGDLineList, "hair", 1, 3), triangles, 4, bones, 2);
    container->SetPrimitiveVertexIndicesWithAlphaSortHint(
        container->AddPrimitive(static_cast<tGDPrimType>(1), "hidden", 1, -1), triangles, 3, 7);
    container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
    // The rotation has unit length, 0.36 + 0.64 = 1, so its 0.6 can be expected back unchanged.
    container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform(
        nVXCompGeom::tVector3(1, 2, 3), nVXCompGeom::tQuaternion(nVXNumerics::cVector4f(0, 0.6f, 0, 0.8f))));
    container->AddMorphTargetInfo("face", "smile");
    container->AddMorphTargetInfo("face", "frown");
    container->SetRigidBound(Shape(4, {0, 1, 2, 2, 1, 3}));
    container->SetBoneBound(0, Shape(3, {0, 1, 2}));
    // Bone 1 is skipped on purpose of the check below: its slot must be written as empty, or bone
    // 2 would come back under the wrong number.
    container->SetBoneBound(2, Shape(3, {2, 1, 0}));

    const tBytes written = WrittenBlocks(container);
    // These are the bytes of kCol, lowest first, and must follow any change to that constant. The
    // search finds the array's record without counting through what is written before it.
    const uint8_t identifier[] = {0x95, 0x07, 0x83, 0xDB};
    const auto at = std::search(written.begin(), written.end(), std::begin(identifier), std::end(identifier));
    ASSERT_NE(at, written.end());
    // Set index, type, class and byte count follow the identifier, then the stored word.
    EXPECT_EQ(tBytes(at + 20, at + 24), (tBytes{0x00, 0x80, 0xFF, 0xFF}));

    auto copy = RoundTrip(container);
    // Writing the copy again catches a value that reading drops or alters even where no getter is
    // checked below.
    EXPECT_EQ(WrittenBlocks(copy), written);
    EXPECT_EQ(Collect(copy->IntElements(4)), std::vector<uint32_t>{0xFF8000FF});
    EXPECT_EQ(Collect(copy->FloatElements(0)), (std::vector<float>{1.5f, -2.0f}));
    EXPECT_EQ(Collect(copy->ElementArrayIndices(0)), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(copy->ElementArrayInfo(3).identifier, kTangent);
    EXPECT_EQ(copy->ElementArrayInfo(3).elementClass, kGDVertexClass);
    ASSERT_EQ(copy->NumMeshComponents(), 2u);
    EXPECT_EQ(copy->MeshComponentInfo(1).numVertexFormatComponents, 5u);
    EXPECT_EQ(Collect(copy->VertexElementIndices(1, kGDMaterialClass)), (std::vector<uint16_t>{0, 0, 1, 1}));
    ASSERT_EQ(copy->NumPrimitives(), 3u);
    const cGDPrimitiveInfo hair = copy->PrimitiveInfo(1);
    EXPECT_STREQ(hair.name, "hair");
    EXPECT_EQ(hair.alphaSortHint, 3);
    EXPECT_EQ(hair.meshComponentIndex, 1u);
    EXPECT_EQ(Collect(copy->PrimitiveBoneRemappingIndices(1)), (std::vector<uint16_t>{4, 1}));
    EXPECT_EQ(copy->PrimitiveInfo(2).primType, 1u);
    EXPECT_EQ(copy->PrimitiveInfo(2).alphaSortHint, 7);
    EXPECT_FLOAT_EQ(copy->PoseTransform(1).Rotation()[1], 0.6f);
    EXPECT_FLOAT_EQ(copy->PoseTransform(1).Translation()[2], 3.0f);
    EXPECT_STREQ(copy->MorphTargetChannelName(1), "frown");
    ASSERT_NE(copy->RigidBound(), nullptr);
    EXPECT_EQ(copy->RigidBound()->DataRef().TriangleCount(), 2u);
    EXPECT_NE(copy->BoneBound(0), nullptr);
    EXPECT_EQ(copy->BoneBound(1), nullptr);
    EXPECT_NE(copy->BoneBound(2), nullptr);
}

// One small container in the block form of a version: a float array with element indices, one
// component, one primitive, one pose, a rigid bound and one empty bone slot.
tBytes SampleBlock(uint32_t version) {
    // Up to version 2 the entries of a list are 32-bit words, from version 3 on 16-bit halves. The
    // count before them is a word in both forms.
    const bool wide = version <= 2;
    cBlockBytes block;
    auto list = [&](std::vector<uint16_t> values) {
        block.Word(static_cast<uint32_t>(values.size()));
        for (uint16_t value : values) {
            wide ? (void)block.Word(value) : (void)block.Half(value);
        }
    };
    block.TypeInfo("cGeometryDataContainer", cGeometryDataContainer::kCLSID, version);
    block.TypeInfo("cSGResource", 0, 2).Text("mesh_gmdc");
    // One array: two elements, the identifier, set 0, type, class, 8 bytes of data and the two
    // floats. The refusal test finds the byte count by this order of words.
    block.Word(1).Word(2).Word(kNorm).Word(0).Word(kGDFloat).Word(kGDSurfaceClass).Word(8).Float(0.5f).Float(-1.0f);
    list({1, 0});
    block.Word(1);
    list({0});
    block.Word(3).Word(1);
    list({0, 1, 2});
    list({});
    list({});
    block.Word(1).Word(kGDTriangleList).Word(0).Text("body");
    list({0, 1, 2});
    // The alpha sort hint -1 as an unsigned word.
    block.Word(0xFFFFFFFF);
    // Remapped bone indices exist from version 2 on. Their entry is a half even in version 2,
    // where other lists are wide, so it must not go through list().
    if (version >= 2) {
        block.Word(1).Half(9);
    }
    // One pose: the rotation 0, 0, 0, 1 and then the translation 4, 5, 6, whose middle value the
    // clone test looks for.
    block.Word(1).Float(0).Float(0).Float(0).Float(1).Float(4).Float(5).Float(6);
    block.Word(0);
    // Three vertices and three indices, then nine floats. The indices narrow to halves only from
    // version 4, one version later than the lists, so version 3 mixes narrow lists with a wide
    // bound.
    block.Word(3).Word(3);
    for (int i = 0; i < 9; ++i) {
        block.Float(float(i));
    }
    for (uint16_t index : {0, 2, 1}) {
        version >= 4 ? (void)block.Half(index) : (void)block.Word(index);
    }
    // One bone slot whose vertex count is 0, which stands for a bone without a bound.
    block.Word(1).Word(0);
    return block.bytes;
}

// Each version is read and written again, and the result is compared with what version 4 gives.
// The writer produces one form, so differences in the bytes can come only from what was read.
TEST_F(VXSGGeometryDataContainer, OlderBlocksReadAsTheirVersionFourForm) {
    auto current = NewContainer();
    ASSERT_TRUE(ReadBlocks(current, cGeometryDataContainer::kCLSID, SampleBlock(4)));
    const tBytes expected = WrittenBlocks(current);
    // The writer writes the hand-made form exactly.
    EXPECT_EQ(expected, SampleBlock(4));
    EXPECT_EQ(Collect(current->PrimitiveBoneRemappingIndices(0)), std::vector<uint16_t>{9});
    ASSERT_NE(current->RigidBound(), nullptr);
    // The bound's indices are 0, 2, 1 rather than ascending, so a misread width or order shows
    // here.
    EXPECT_EQ(current->RigidBound()->DataRef().Indices()[1], 2);
    for (uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        auto old = NewContainer();
        ASSERT_TRUE(ReadBlocks(old, cGeometryDataContainer::kCLSID, SampleBlock(version)));
        EXPECT_EQ(WrittenBlocks(old), expected);
    }
    // Version 1 has no remapped bones.
    auto first = NewContainer();
    ASSERT_TRUE(ReadBlocks(first, cGeometryDataContainer::kCLSID, SampleBlock(1)));
    EXPECT_EQ(first->PrimitiveInfo(0).numRemappedBoneIndices, 0u);
    // Supplies the bone index 9 that version 1 could not hold, with the same three vertex indices.
    // After that the container must write the version 4 bytes. The temporary vectors live until
    // the call has returned, so their data pointers hold for its duration.
    first->SetPrimitiveVertexIndicesWithRemappedBoneIndices(0, std::vector<uint16_t>{0, 1, 2}.data(), 3,
                                                            std::vector<uint16_t>{9}.data(), 1);
    EXPECT_EQ(WrittenBlocks(first), expected);
}

TEST_F(VXSGGeometryDataContainer, BadBoundsAndShortBlocksAreRefused) {
    // A rigid bound without vertices is one 0 and reads back as none.
    auto container = NewContainer();
    container->SetRigidBound(Shape(0, {}));
    const tBytes written = WrittenBlocks(container);
    // The last eight bytes are the bound's vertex count and the number of bone slots. An empty
    // bound is thus written just like a missing one, which is why it reads back as null.
    tBytes tail(written.end() - 8, written.end());
    EXPECT_EQ(tail, tBytes(8, 0));
    EXPECT_EQ(RoundTrip(container)->RigidBound(), nullptr);

    // Bounds that are no valid triangle set are read over, not built.
    const tBytes good = SampleBlock(4);
    // Counted back from the end: 8 bytes of bone slots, 36 of vertex floats, 6 of indices and the
    // bound's two counts, another 8. The bound starts 58 bytes before the end.
    const size_t bound = good.size() - 8 - 9 * 4 - 3 * 2 - 8;
    struct Case {
        const char* what;
        uint32_t vertices;
        uint32_t indices;
        uint16_t index;
    };
    // With three vertices the valid indices are 0 to 2, so 3 is one too many. Two indices make no
    // triangle even though each of them is in range.
    const Case cases[] = {
        {"index past the vertices", 3, 3, 3},
        {"no whole triangle", 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tBytes block(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(bound));
        cBlockBytes rest;
        rest.Word(c.vertices).Word(c.indices);
        for (uint32_t i = 0; i < 3 * c.vertices; ++i) {
            rest.Float(1.0f);
        }
        for (uint32_t i = 0; i < c.indices; ++i) {
            rest.Half(c.index);
        }
        // No bone slots. The read can succeed only if it steps over exactly the floats and halves
        // of the refused bound and finds this count behind them.
        rest.Word(0);
        block.insert(block.end(), rest.bytes.begin(), rest.bytes.end());
        auto read = NewContainer();
        EXPECT_TRUE(ReadBlocks(read, cGeometryDataContainer::kCLSID, block));
        EXPECT_EQ(read->RigidBound(), nullptr);
        EXPECT_EQ(read->NumPrimitives(), 1u);
    }

    // A count the bytes cannot carry, or a block cut short, leaves the container empty.
    // The two type infos and the name come first, then the array count and five words of the array.
    constexpr std::ptrdiff_t kByteCount = (1 + 22 + 8) + (1 + 11 + 8) + (1 + 9) + 4 + 20;
    ASSERT_EQ(tBytes(good.begin() + kByteCount, good.begin() + kByteCount + 4), (tBytes{8, 0, 0, 0}));
    tBytes huge = good;
    std::fill(huge.begin() + kByteCount, huge.begin() + kByteCount + 4, uint8_t{0xF0});
    // Dropping 30 bytes removes the bone slots, the bound's indices and 16 of its 36 vertex bytes.
    // The block then ends after arrays, components and primitives have gone by, so those have to
    // be cleared again.
    tBytes cut(good.begin(), good.end() - 30);
    for (const tBytes* block : {&huge, &cut}) {
        auto read = NewContainer();
        // A component present beforehand shows that a failed read empties the container and does
        // not merely leave it alone.
        read->AddMeshComponent();
        ReadBlocks(read, cGeometryDataContainer::kCLSID, *block);
        EXPECT_EQ(read->NumElementArrays(), 0u);
        EXPECT_EQ(read->NumMeshComponents(), 0u);
        EXPECT_EQ(read->NumPrimitives(), 0u);
        EXPECT_EQ(read->RigidBound(), nullptr);
    }
}

// Every list count of the block claims 0xFFFFFFFF entries. The read must stop where the record's bytes
// end, in either kind of package record (in memory, and through the file for one of more than 512
// bytes that do not compress), leave the container empty and take no time worth measuring.
TEST_F(VXSGGeometryDataContainer, CountsTheRecordCannotCarryLeaveItEmptyAtOnce) {
    const tBytes empty = WrittenBlocks(NewContainer());
    // The block ends with the seven counts: arrays, components, primitives, poses, targets, the rigid
    // bound's vertex count and the bone slots.
    ASSERT_GE(empty.size(), 28u);
    ASSERT_EQ(tBytes(empty.end() - 28, empty.end()), tBytes(28, 0));
    const std::ptrdiff_t counts = static_cast<std::ptrdiff_t>(empty.size()) - 28;
    struct Case {
        const char* what;
        std::ptrdiff_t word;
    };
    // The number is the count's place among the seven words at the end of the empty block, so bone
    // slots at 6 start 24 bytes past the first count. Word 5, the rigid bound's vertex count, is
    // not one of the cases.
    const Case cases[] = {{"element arrays", 0},  {"mesh components", 1}, {"primitives", 2},
                          {"pose transforms", 3}, {"morph targets", 4},   {"bone slots", 6}};
    struct Record {
        size_t padding;
        uint32_t kind;
    };
    // The padding decides which kind of record the package makes, which the check of kind
    // confirms. It also lies behind the counts, so in the file record the claimed entries find
    // some bytes to read before the end, and whatever was built from them must be dropped.
    const Record records[] = {{0, cVXDBRecordPackedFile::kKindRAM}, {600, cVXDBRecordPackedFile::kKindFile}};
    for (const Case& c : cases) {
        for (const Record& r : records) {
            SCOPED_TRACE(std::string(c.what) + (r.padding != 0 ? ", file record" : ", memory record"));
            tBytes block = empty;
            std::fill_n(block.begin() + counts + 4 * c.word, 4, uint8_t{0xFF});
            const tBytes padding = Incompressible(r.padding);
            block.insert(block.end(), padding.begin(), padding.end());
            auto read = NewContainer();
            read->AddMeshComponent();
            uint32_t kind = 0;
            // A steady clock is not moved by changes to the system time. The two seconds are a
            // generous bound that a loop or an allocation over some four billion entries should
            // not meet.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(ReadBlocksFromPackage(read, cGeometryDataContainer::kCLSID, block, &kind));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            EXPECT_EQ(kind, r.kind);
            EXPECT_EQ(read->NumMeshComponents(), 0u);
            EXPECT_EQ(WrittenBlocks(read), empty) << "the refused read left entries behind";
        }
    }
}

// Component layouts refer to arrays by number, so removing one must both drop its entry and lower
// the higher ones. Removing array 1 from the layout 0, 1, 2 leaves 0, 1, where the new 1 is the
// former array 2.
TEST_F(VXSGGeometryDataContainer, RemovingArraysRenumbersTheLayouts) {
    auto container = NewContainer();
    container->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass);
    container->AddElementArray(kNorm, 0, kGDVector3f, kGDSurfaceClass);
    container->AddElementArray(kTc, 0, kGDVector2f, kGDMaterialClass);
    const uint32_t component = container->AddMeshComponent();
    for (uint32_t array : {0u, 1u, 2u}) {
        container->AddVertexFormatComponent(component, array);
    }
    // Matching on two of the three values is no match.
    container->RemoveElementArraysOfType(kNorm, kGDVector3f, kGDPositionClass);
    EXPECT_EQ(Collect(container->VertexFormatElementArrayIndices(component)), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(container->NumElementArrays(), 3u);

    container->RemoveElementArraysOfType(kNorm, kGDVector3f, kGDSurfaceClass);
    EXPECT_EQ(Collect(container->VertexFormatElementArrayIndices(component)), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(container->MeshComponentInfo(component).numVertexFormatComponents, 2u);
    ASSERT_EQ(container->NumElementArrays(), 2u);
    EXPECT_EQ(container->ElementArrayInfo(1).identifier, kTc);
    // The stored index has to move with the array, from 2 to 1, or it would disagree with the
    // renumbered layouts.
    EXPECT_EQ(container->ElementArrayInfo(1).index, 1u);
}

TEST_F(VXSGGeometryDataContainer, IndicesPastTheEndAndTheIdentityClassList) {
    auto container = NewContainer();
    // Setting bone 5 first creates the slots before it as well, and these answer null just as a
    // number past the end does.
    container->SetBoneBound(5, Shape(3, {0, 1, 2}));
    for (uint32_t bone = 0; bone < 5; ++bone) {
        EXPECT_EQ(container->BoneBound(bone), nullptr);
    }
    EXPECT_NE(container->BoneBound(5), nullptr);
    EXPECT_EQ(container->BoneBound(6), nullptr);
    // 65536 is one more than a 16-bit index can hold; the call leaves no bound behind.
    container->SetBoneBound(65536, Shape(3, {0, 1, 2}));
    EXPECT_EQ(container->BoneBound(65536), nullptr);
    EXPECT_EQ(RoundTrip(container)->BoneBound(5)->DataRef().VertexCount(), 3u);

    // A class without a stored list answers with the identity 0 to n - 1, built from the
    // component's vertex count, and so is empty while that count is 0.
    const uint32_t component = container->AddMeshComponent();
    EXPECT_TRUE(Collect(container->VertexElementIndices(component, kGDVertexClass)).empty());
    EXPECT_FALSE(container->HasVertexElementIndices(component, kGDVertexClass));
    container->SetMeshComponentNumVertices(component, 4);
    EXPECT_EQ(Collect(container->VertexElementIndices(component, kGDVertexClass)),
              (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(Collect(container->VertexElementIndices(component, kGDSurfaceClass)),
              (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_TRUE(container->HasVertexElementIndices(component, kGDVertexClass));
    // The surface class returned the identity list above, yet it reports having no indices; only
    // the vertex class counts as having them. A filled list is therefore no proof that one was
    // stored.
    EXPECT_FALSE(container->HasVertexElementIndices(component, kGDSurfaceClass));

    // Missing records give empty answers; setters on them change nothing.
    EXPECT_EQ(container->MeshComponentInfo(9).numVertices, 0u);
    EXPECT_EQ(container->PrimitiveInfo(0).name, nullptr);
    EXPECT_TRUE(Collect(container->PrimitiveVertexIndices(0)).empty());
    EXPECT_TRUE(Collect(container->ElementArrayIndices(3)).empty());
    EXPECT_TRUE(Collect(container->Vector3fElements(3)).empty());
    const uint16_t indices[] = {1};
    container->SetPrimitiveVertexIndices(0, indices, 1);
    container->AddVertexFormatComponent(9, 0);
    container->SetVertexElementIndices(9, kGDPositionClass, indices, 1);
    EXPECT_EQ(container->NumPrimitives(), 0u);
    EXPECT_EQ(container->NumMeshComponents(), 1u);

    // Element data without element indices keeps none.
    const uint32_t array = container->AddElementArray(kPos, 0, kGDFloat, kGDVertexClass);
    const float value = 2.0f;
    container->SetElementArrayData(array, 1, &value, 4, indices, 1);
    // A null pointer outweighs the count of 5: nothing is read through it, and the index given by
    // the call before is gone.
    container->SetElementArrayData(array, 1, &value, 4, nullptr, 5);
    EXPECT_TRUE(Collect(container->ElementArrayIndices(array)).empty());
    EXPECT_EQ(Collect(container->FloatElements(array)), std::vector<float>{2.0f});
}

// Bone bounds are shared by reference, while the rigid bound becomes a new object with equal
// indices. A change made through a shared bone shape is therefore seen by both containers.
TEST_F(VXSGGeometryDataContainer, CloneCopiesAllButTheNameAndSharesBoneShapes) {
    auto container = NewContainer();
    ASSERT_TRUE(ReadBlocks(container, cGeometryDataContainer::kCLSID, SampleBlock(4)));
    auto bone = Shape(3, {0, 1, 2});
    container->SetBoneBound(1, bone);
    // Taken once the container already holds the shape, so the clone's reference is the single one
    // added by the later comparison.
    const uint32_t boneCount = RefCount(bone);
    cIGeometryDataContainer* cloned = nullptr;
    ASSERT_TRUE(container->Clone(cIGeometryDataContainer::kIID, reinterpret_cast<void**>(&cloned)));
    cKJAutoRefCount<cIGeometryDataContainer> copy(cloned);
    cloned->Release();
    EXPECT_STREQ(container->AsISGResource()->Name(), "mesh_gmdc");
    EXPECT_STREQ(copy->AsISGResource()->Name(), "");
    EXPECT_EQ(copy->BoneBound(1), bone.operator->());
    EXPECT_EQ(RefCount(bone), boneCount + 1);
    ASSERT_NE(copy->RigidBound(), nullptr);
    EXPECT_NE(copy->RigidBound(), container->RigidBound());
    EXPECT_EQ(copy->RigidBound()->DataRef().Indices(), container->RigidBound()->DataRef().Indices());
    EXPECT_EQ(Collect(copy->ElementArrayIndices(0)), (std::vector<uint16_t>{1, 0}));
    EXPECT_STREQ(copy->PrimitiveInfo(0).name, "body");
    EXPECT_EQ(copy->PoseTransform(0).Translation()[1], 5.0f);

    // Copies go only into real containers.
    copy->CopyAndAddPrimitive(0, container, 4);
    // The primitive goes from copy into container, behind the one already there. The third
    // argument becomes its mesh component number and is not checked against the components
    // present: 4 is accepted though the container has one.
    EXPECT_EQ(container->NumPrimitives(), 2u);
    EXPECT_EQ(container->PrimitiveInfo(1).meshComponentIndex, 4u);
    // The copied record keeps the index 0 it had in its source although it now stands at position
    // 1, so this field does not tell the position after a copy.
    EXPECT_EQ(container->PrimitiveInfo(1).index, 0u);
    copy->SetMeshComponentNumVertices(0, 7);
    // The source is the object called on, with its component number first; the target's component
    // number comes last. The target's vertex count is overwritten with 7.
    copy->CopyMeshComponentData(0, container, 0);
    EXPECT_EQ(container->MeshComponentInfo(0).numVertices, 7u);
    // A null target is accepted and the call simply returns.
    copy->CopyAndAddPrimitive(0, nullptr, 0);
    copy->CopyMeshComponentData(0, nullptr, 0);
}

} // namespace
