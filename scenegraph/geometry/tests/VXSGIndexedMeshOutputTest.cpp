/*
 * Checks what a finished indexed mesh builder passes on: the geometry container it exports and the
 * binary block it writes and reads back. A UV sphere and several small meshes go through Begin,
 * vertex data, polygons and End; then ProcessGeometryData fills a new container or BuilderBlock
 * yields the bytes. Further blocks are put together word by word to cover older versions, false
 * counts and index lists that break the builder's rules. A change to the order or width of the
 * stored fields therefore has to be repeated in those hand-made blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "event/VXEventHeader.h"
#include "files/KJSerializableStream.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using tVector3 = nVXNumerics::cVector3f;
using tVector2 = nVXNumerics::cVector2f;
using tIndices = std::vector<uint16_t>;

// 16 by 8 quads give 256 triangles on 17 * 9 = 153 vertices, well within sixteen-bit indices. The
// number of rings must stay even, because the sphere test expects both subsets to hold the same
// number of triangles.
constexpr int kSegments = 16;
constexpr int kRings = 8;

class VXSGIndexedMeshOutput : public cBuilderFixture {
protected:
    static cKJAutoRefCount<cIndexedMeshBuilder> NewBuilder() {
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        // The key is the pointer to the behaviour-type base, which can differ from the builder's
        // own address, hence the cast. The expected event trace relies on this name.
        vx::testing::cRecorder::Names()[static_cast<nVXEvent::cIAbstractBehaviorType*>(
            builder.operator->())] = "B";
        return builder;
    }

    // A unit UV sphere of kSegments x kRings quads (corners on the seam and the poles repeated) with
    // normals, texture coordinates and colours, two bones weighted by height, one target that moves the
    // upper half out, and the rings split between the subsets "top" and "bottom".
    static void BuildSphere(cIndexedMeshBuilder* builder) {
        builder->Begin(false);
        const float pi = 3.14159265f;
        for (int r = 0; r <= kRings; ++r) {
            // Both loops include their end value: the last column lies where the first does but
            // has texture coordinate u = 1 instead of 0, so it needs vertices of its own.
            for (int s = 0; s <= kSegments; ++s) {
                const float theta = pi * static_cast<float>(r) / kRings;
                const float phi = 2.0f * pi * static_cast<float>(s) / kSegments;
                const tVector3 point(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                     std::cos(theta));
                builder->AddPosition(point);
                builder->AddNormal(point);
                builder->AddTexCoord(
                    tVector2(static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings), 0);
                // Alpha comes first. The height from -1 to 1 is mapped onto red from 0 to 1.
                builder->AddColor({1.0f, point[2] * 0.5f + 0.5f, 0.5f, 0.0f}, 0);
            }
        }
        const int columns = kSegments + 1;
        builder->SetNumPoseTransforms(2);
        // (0, 0, 0.6, 0.8) has unit length, since 0.36 + 0.64 = 1, with the scalar part last. Bone
        // 0 keeps the pose it has after SetNumPoseTransforms.
        builder->SetPoseTransform(
            1, nVXCompGeom::cOrthogonalTransform(
                   tVector3(0.0f, 0.0f, 1.0f),
                   nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.6f, 0.8f))));
        builder->SetNumMorphTargets(1);
        builder->SetMorphTargetName(0, "shape", "bulge");
        for (int v = 0; v < columns * (kRings + 1); ++v) {
            const float height = builder->Positions()[v][2];
            // The two weights add up to 1 at every height: the top gets 0 and 1, height 0 gets 0.5
            // each, the bottom 1 and 0.
            builder->AddBoneInfluence(0, v, 0.5f - height * 0.5f);
            builder->AddBoneInfluence(1, v, 0.5f + height * 0.5f);
            if (height > 0.0f) {
                // A quarter of the position vector moves the point straight outwards, from radius
                // 1 to 1.25.
                builder->AddMorphTargetPositionDelta(0, v, builder->Positions()[v] * 0.25f);
            }
        }
        for (int r = 0; r < kRings; ++r) {
            builder->SetSubset(r < kRings / 2 ? "top" : "bottom");
            for (int s = 0; s < kSegments; ++s) {
                // Each ring starts 17 vertices after the one before, so the first quad has the
                // corners 0, 17, 18 and 1.
                const int32_t corners[] = {r * columns + s, (r + 1) * columns + s, (r + 1) * columns + s + 1,
                                           r * columns + s + 1};
                builder->BeginPolygon();
                // One index per corner serves position, normal and texture coordinate alike,
                // because the loop above added one of each per vertex. The colour index takes a
                // call of its own.
                builder->AddElementIndices(7, 4, corners, 0);
                builder->AddColorIndices(4, corners, 0, 0);
                builder->EndPolygon();
            }
        }
        builder->End();
    }

    // Reads the block through the persist reader from a plain stream, which cannot tell how many bytes are
    // left; the builder's answer.
    static bool ReadFromPlainStream(cIndexedMeshBuilder* builder, const tBytes& block) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // Set from inside the callback while ReadRoot runs. If the reader never gets as far as the
        // callback, the answer stays false.
        bool answer = false;
        harness->mRead = [builder, &answer](cIVXPersistReader* reader) {
            answer = builder->ReadFrom(reader);
            return answer;
        };
        const tBytes framed = nVXSGBlockTest::Framed(block);
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        stream->SetVoid(framed.data(), static_cast<uint32_t>(framed.size()));
        cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
        reader->ReadRoot(harness, stream->AsIVXIStream(), nullptr);
        return answer;
    }

    static cKJAutoRefCount<cGeometryDataContainer> Export(cIndexedMeshBuilder* builder) {
        // A new container for each export, so that counts of zero mean nothing was written rather
        // than something was left over.
        auto container = NewContainer();
        builder->ProcessGeometryData(container);
        return container;
    }
};

TEST_F(VXSGIndexedMeshOutput, AUVSphereRebuildsItsNodeOnceAndExportsAndStoresTheSameMesh) {
    auto builder = NewBuilder();
    builder->SetOwner(mOwner);
    // Cleared after SetOwner, so that the trace holds just the events of the build itself.
    mTrace.clear();
    BuildSphere(builder);
    // A single notification covers the whole build of 128 quads.
    EXPECT_EQ(mTrace, (vx::testing::EventTrace{"Owner<-N BBB112F6 0 from B"}));

    // Exporting twice gives equal containers and leaves the builder as it was.
    const tBytes block = BuilderBlock(builder);
    auto first = Export(builder);
    auto second = Export(builder);
    EXPECT_EQ(WrittenBlocks(first), WrittenBlocks(second));
    EXPECT_EQ(BuilderBlock(builder), block);

    // One skinned, morphing component with every channel; "top" then "bottom", 128 triangles each; every
    // corner lies on the sphere.
    ASSERT_EQ(first->NumMeshComponents(), 1u);
    // Arrays 3 to 5 and 7 are missing because those texture and colour channels are empty. 8 and 9
    // are the two bones and 10 is the target's position deltas; no array for normals follows, as
    // the target moves none.
    EXPECT_EQ(Collect(first->VertexFormatElementArrayIndices(0)), (tIndices{0, 1, 2, 6, 8, 9, 10}));
    ASSERT_EQ(first->NumPrimitives(), 2u);
    EXPECT_STREQ(first->PrimitiveInfo(0).name, "top");
    EXPECT_STREQ(first->PrimitiveInfo(1).name, "bottom");
    // Triangle indices name wedges, not positions, so each one has to pass through this list to
    // reach its point.
    const tIndices positionOf = Collect(first->VertexElementIndices(0, kGDPositionClass));
    const auto points = Collect(first->Vector3fElements(0));
    for (uint32_t p = 0; p < 2; ++p) {
        const tIndices triangles = Collect(first->PrimitiveVertexIndices(p));
        // Four rings of 16 quads with two triangles each make 128 triangles, or 384 indices.
        // Triangles that collapse at a pole are included, because their corners still have
        // different indices.
        EXPECT_EQ(triangles.size(), 3u * kSegments * kRings);
        for (uint16_t vertex : triangles) {
            ASSERT_LT(vertex, positionOf.size());
            const tVector3& point = points[positionOf[vertex]];
            EXPECT_NEAR(point[0] * point[0] + point[1] * point[1] + point[2] * point[2], 1.0f, 1e-5f);
        }
    }
    EXPECT_EQ(first->NumPoseTransforms(), 2u);
    EXPECT_STREQ(first->MorphTargetChannelName(0), "bulge");

    // Written and read back: the same block, the same export; a read subset name selects that subset.
    auto read = NewBuilder();
    ASSERT_TRUE(ReadBuilderBlock(read, block));
    EXPECT_EQ(BuilderBlock(read), block);
    EXPECT_EQ(WrittenBlocks(Export(read)), WrittenBlocks(first));
    EXPECT_EQ(read->Colors(0), builder->Colors(0));
    // Names match without regard to case: "TOP" finds "top", and the list keeps two entries
    // instead of gaining a third.
    read->SetSubset("TOP");
    EXPECT_EQ(read->Subsets(), (std::vector<std::string>{"top", "bottom"}));
}

TEST_F(VXSGIndexedMeshOutput, DeformationArraysFollowTheBasicEightAndComponentsListWhatTheyUse) {
    struct Array {
        uint32_t identifier, setIndex;
        tGDDataType type;
        tGDElementClass elementClass;
        uint32_t numElements;
    };
    // All eight are exported even when empty, which fixes their numbers: texture channel c is
    // array 2 + c, colour channel c is array 6 + c, and deformations start at 8.
    const Array basic[] = {
        {0x5B830781, 0, kGDVector3f, kGDPositionClass, 3}, {0x3B83078B, 0, kGDVector3f, kGDSurfaceClass, 1},
        {0xBB8307AB, 0, kGDVector2f, kGDMaterialClass, 1}, {0xBB8307AB, 1, kGDVector2f, kGDMaterialClass, 0},
        {0xBB8307AB, 2, kGDVector2f, kGDMaterialClass, 0}, {0xBB8307AB, 3, kGDVector2f, kGDMaterialClass, 0},
        {0xDB830795, 0, kGDUInt32, kGDMaterialClass, 0},   {0xDB830795, 1, kGDUInt32, kGDMaterialClass, 0},
    };
    // Bone 0, bone 1, then the position and normal deltas of target 0. The element count is the
    // size of the class being deformed, not the number of stored entries: bone 1 has two weights
    // but reports 3 positions.
    const Array deformations[] = {
        {0x5C4AFC5C, 0, kGDFloat, kGDPositionClass, 3},
        {0x5C4AFC5C, 1, kGDFloat, kGDPositionClass, 3},
        {0x1C4AFC56, 0, kGDVector3f, kGDPositionClass, 3},
        {0x7C4DEE82, 0, kGDVector3f, kGDSurfaceClass, 1},
    };
    // The parameter first is the container's number for the first row of the table, so both tables
    // can be checked against the same container.
    const auto expectArrays = [](const cGeometryDataContainer* container, const Array* arrays, size_t count,
                                 uint32_t first) {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(first + i);
            const cGDElementArrayInfo info = container->ElementArrayInfo(static_cast<uint32_t>(first + i));
            EXPECT_EQ(info.identifier, arrays[i].identifier);
            EXPECT_EQ(info.setIndex, arrays[i].setIndex);
            EXPECT_EQ(info.dataType, arrays[i].type);
            EXPECT_EQ(info.elementClass, arrays[i].elementClass);
            EXPECT_EQ(info.numElements, arrays[i].numElements);
        }
    };

    // An empty builder: the eight arrays, empty, and nothing else.
    auto empty = Export(NewBuilder());
    ASSERT_EQ(empty->NumElementArrays(), 8u);
    for (uint32_t a = 0; a < 8; ++a) {
        EXPECT_EQ(empty->ElementArrayInfo(a).numElements, 0u);
    }
    EXPECT_EQ(empty->NumMeshComponents(), 0u);
    EXPECT_EQ(empty->NumPrimitives(), 0u);
    EXPECT_EQ(empty->NumMorphTargets(), 0u);

    auto builder = NewBuilder();
    builder->Begin(false);
    for (int i = 0; i < 3; ++i) {
        builder->AddPosition(tVector3(static_cast<float>(i), 1.0f, 0.0f));
    }
    builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
    builder->AddTexCoord(tVector2(0.0f, 0.0f), 0);
    builder->SetNumPoseTransforms(2);
    builder->AddBoneInfluence(0, 2, 1.0f);
    builder->AddBoneInfluence(1, 0, 0.25f);
    builder->AddBoneInfluence(1, 1, 0.75f);
    builder->SetNumMorphTargets(1);
    builder->SetMorphTargetName(0, "group", "channel");
    builder->AddMorphTargetPositionDelta(0, 1, tVector3(0.0f, 1.0f, 0.0f));
    builder->AddMorphTargetNormalDelta(0, 0, tVector3(1.0f, 0.0f, 0.0f));
    builder->SetSubset("s");
    const int32_t corners[] = {0, 1, 2};
    builder->BeginPolygon();
    builder->AddPositionIndices(3, corners, 0);
    // A single index stands for all three corners, which is why the surface and material lists
    // checked below are {0, 0, 0}.
    builder->AddNormalIndex(0);
    builder->AddTexCoordIndex(0, 0);
    builder->EndPolygon();
    builder->End();

    auto container = Export(builder);
    ASSERT_EQ(container->NumElementArrays(), 12u);
    expectArrays(container, basic, std::size(basic), 0);
    expectArrays(container, deformations, std::size(deformations), 8);
    // Bone arrays are sparse: position 2 has no weight for bone 1, so it is left out instead of
    // being stored as zero.
    EXPECT_EQ(Collect(container->ElementArrayIndices(9)), (tIndices{0, 1}));
    EXPECT_EQ(Collect(container->FloatElements(9)), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(Collect(container->ElementArrayIndices(10)), (tIndices{1}));
    ASSERT_EQ(container->NumMorphTargets(), 1u);
    EXPECT_STREQ(container->MorphTargetGroupName(0), "group");
    ASSERT_EQ(container->NumMeshComponents(), 1u);
    // The empty channels 3 to 7 exist in the container but stay out of the component's own list.
    EXPECT_EQ(Collect(container->VertexFormatElementArrayIndices(0)), (tIndices{0, 1, 2, 8, 9, 10, 11}));
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDSurfaceClass)), (tIndices{0, 0, 0}));
    // Texture coordinates and colours share this one index per vertex, while normals have a
    // separate one in the surface class.
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDMaterialClass)), (tIndices{0, 0, 0}));
    ASSERT_EQ(container->NumPrimitives(), 1u);
    EXPECT_EQ(container->PrimitiveInfo(0).primType, kGDTriangleList);
    EXPECT_EQ(container->PrimitiveInfo(0).alphaSortHint, -1);
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), (tIndices{0, 1, 2}));
}

TEST_F(VXSGIndexedMeshOutput, AMeshThatSixteenBitIndicesCannotAddressExportsNothing) {
    struct Case {
        const char* name;
        std::function<void(cIndexedMeshBuilder*)> fill;
        bool exported;
    };
    const auto positions = [](int count) {
        return [count](cIndexedMeshBuilder* builder) {
            // All points are equal on purpose: the limit is on the number of entries, and equal
            // values are not merged.
            std::vector<tVector3> points(count, tVector3(0.0f, 0.0f, 0.0f));
            builder->AddPositions(static_cast<uint32_t>(count), points.data());
        };
    };
    // One polygon whose corners run through `count` combinations of position i % 256 and normal i / 256, or
    // texture coordinate i, each a wedge of its own.
    const auto wedges = [](int count, bool byTexCoord) {
        return [count, byTexCoord](cIndexedMeshBuilder* builder) {
            std::vector<tVector3> points(256, tVector3(1.0f, 0.0f, 0.0f));
            builder->AddPositions(256, points.data());
            builder->AddNormals(byTexCoord ? 1 : 256, points.data());
            std::vector<tVector2> coordinates(byTexCoord ? count : 0, tVector2(0.0f, 0.0f));
            builder->AddTexCoords(static_cast<uint32_t>(coordinates.size()), coordinates.data(), 0);
            builder->SetSubset("s");
            // Half the corners without normals when counting material elements: two components.
            for (int half = 0; half < (byTexCoord ? 2 : 1); ++half) {
                // For 65,536 material elements each half has 32,768 corners, so both components
                // stay below the wedge limit and just the element total can cause the refusal.
                const int corners = byTexCoord ? count / 2 : count;
                builder->BeginPolygon();
                for (int i = 0; i < corners; ++i) {
                    builder->AddPositionIndex(i % 256);
                    // The second half starts where the first ended, at 32,768, so no coordinate
                    // index repeats and each one becomes an element of its own.
                    const int element = half * corners + i;
                    if (byTexCoord) {
                        builder->AddTexCoordIndex(element, 0);
                    } else {
                        // 256 positions and 256 normals give 65,536 different pairs; the last
                        // corner, 65,535, is position 255 with normal 255.
                        builder->AddNormalIndex(i / 256);
                    }
                }
                if (byTexCoord && half == 1) {
                    builder->AddNormalIndex(0);
                }
                builder->EndPolygon();
            }
        };
    };
    // Positions, normals, wedges and material elements are each held to 65,535 entries, which
    // leaves 65,534 as the highest index. One entry more in any of them and the mesh is refused as
    // a whole.
    const Case cases[] = {
        {"65,535 positions", positions(65535), true},
        {"65,536 positions", positions(65536), false},
        {"65,536 normals",
         [](cIndexedMeshBuilder* builder) {
             std::vector<tVector3> normals(65536, tVector3(0.0f, 1.0f, 0.0f));
             builder->AddNormals(65536, normals.data());
         },
         false},
        {"65,535 wedges", wedges(65535, false), true},
        {"65,536 wedges in one component", wedges(65536, false), false},
        {"65,536 material elements in two components", wedges(65536, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto builder = NewBuilder();
        builder->Begin(false);
        c.fill(builder);
        builder->End();
        auto container = Export(builder);
        // A refused mesh lacks even the eight basic arrays, which an empty mesh does export. For
        // the cases without polygons this is the one count that shows the difference, since they
        // have no components or primitives either way.
        EXPECT_EQ(container->NumElementArrays(), c.exported ? 8u : 0u);
        EXPECT_EQ(container->NumMeshComponents(), c.exported ? builder->MeshComponents().size() : 0u);
        EXPECT_EQ(container->NumPrimitives(), c.exported ? builder->Primitives().size() : 0u);
    }
}

TEST_F(VXSGIndexedMeshOutput, TheBlockStoresColoursAlphaFirstAndEmptyListsAsCounts) {
    cBlockBytes empty;
    empty.TypeInfo("cIndexedMeshBuilder", 0x9BFFC10D, 10).TypeInfo("cGeometryBuilder", 0, 3);
    // Positions, normals, four texture and two colour channels, material elements, bones, targets,
    // components, primitives, subsets.
    for (int count = 0; count < 14; ++count) {
        empty.Word(0);
    }
    EXPECT_EQ(BuilderBlock(NewBuilder()), empty.bytes);

    auto builder = NewBuilder();
    builder->AddColor({1.0f, 1.0f, 0.5f, 0.0f}, 0);
    // In memory the order from the top byte down is red, green, blue, alpha, and 0.5 is rounded to
    // 0x80.
    EXPECT_EQ(builder->Colors(0)[0], 0xFF8000FFu);
    cBlockBytes expected;
    expected.TypeInfo("cIndexedMeshBuilder", 0x9BFFC10D, 10).TypeInfo("cGeometryBuilder", 0, 3);
    for (int count = 0; count < 6; ++count) {
        expected.Word(0);
    }
    // A count of one, the colour with alpha moved from the lowest to the highest byte, then the
    // empty second colour channel. 0xFF8000FF in memory is thus 0xFFFF8000 in the block, and
    // reading has to turn it back.
    expected.Word(1).Word(0xFFFF8000).Word(0);
    for (int count = 0; count < 6; ++count) {
        expected.Word(0);
    }
    EXPECT_EQ(BuilderBlock(builder), expected.bytes);
    auto read = NewBuilder();
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    EXPECT_EQ(read->Colors(0), (std::vector<uint32_t>{0xFF8000FF}));
}

TEST_F(VXSGIndexedMeshOutput, OlderBlocksConvertTheirPoseAndRecomputeTheDeformationBits) {
    // One bone turning a quarter about z (x goes to y) and moving by (1, 2, 3); one triangle whose
    // stored flags lack the skinning bit.
    const auto block = [](uint32_t version) {
        cBlockBytes bytes;
        bytes.TypeInfo("cIndexedMeshBuilder", 0x9BFFC10D, version).TypeInfo("cGeometryBuilder", 0, 3);
        bytes.Word(3);
        // Three positions: (0, 0, 0), (1, 0, 0) and (0, 1, 0).
        for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) {
            bytes.Float(value);
        }
        // Normals, four texture channels, two colour channels and the material elements, all
        // empty.
        for (int count = 0; count < 8; ++count) {
            bytes.Word(0);
        }
        // One bone with one influence, weight 0.5 on position 2. That is the triangle's third
        // corner, so the component counts as skinned once the bits are recomputed.
        bytes.Word(1).Word(1).Word(2).Float(0.5f);
        const float half = std::sqrt(0.5f);
        // From version 9 on a pose is a quaternion with the scalar part last, followed by the
        // translation. A quarter turn uses the sine and cosine of 45 degrees, both the square root
        // of 0.5.
        if (version >= 9) {
            for (float value : {0.0f, 0.0f, half, half, 1.0f, 2.0f, 3.0f}) {
                bytes.Float(value);
            }
        } else {
            // Version 8 puts an extra word before the pose, and its value must not affect the
            // result. Then come the rotation by rows and the translation; the first column, (0, 1,
            // 0), is where x goes.
            bytes.Word(0xDEADBEEF);
            for (float value : {0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f}) {
                bytes.Float(value);
            }
        }
        bytes.Word(0);
        // One component: flags, wedge count, three position indices, empty normal and material
        // lists, and three triangle indices. The flags have just bits 10 to 31 set, so nothing
        // remains once these are masked off.
        bytes.Word(1)
            .Word(0xFFFFFC00)
            .Word(3)
            .Word(0)
            .Word(1)
            .Word(2)
            .Word(0)
            .Word(0)
            .Word(3)
            .Word(0)
            .Word(1)
            .Word(2);
        // One primitive: subset 0, component 0, and the index range from 0 to 3.
        bytes.Word(1).Word(0).Word(0).Word(0).Word(3);
        bytes.Word(1).Text("s");
        return bytes.bytes;
    };
    struct Case {
        uint32_t version;
        uint32_t flags;
    };
    // Versions 8 and 9 derive the skinning bit from the weights. Version 10 keeps the stored bits,
    // so the flags stay 0 although the bone has a weight.
    const Case cases[] = {{8, cIndexedMeshBuilder::kSkinned}, {9, cIndexedMeshBuilder::kSkinned}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto builder = NewBuilder();
        ASSERT_TRUE(ReadBuilderBlock(builder, block(c.version)));
        ASSERT_EQ(builder->MeshComponents().size(), 1u);
        // Flags above bit 9 are dropped.
        EXPECT_EQ(builder->MeshComponents()[0].mFlags, c.flags);
        ASSERT_EQ(builder->PoseTransforms().size(), 1u);
        const nVXCompGeom::cOrthogonalTransform& pose = builder->PoseTransforms()[0];
        const float expected[4] = {0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(pose.Rotation()[i], expected[i], 1e-6f) << i;
        }
        // Rotation comes before translation: (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3)
        // gives (1, 3, 3).
        const nVXCompGeom::cPoint moved = pose.TransformH1(nVXCompGeom::cPoint(tVector3(1.0f, 0.0f, 0.0f)));
        EXPECT_NEAR(moved[0], 1.0f, 1e-6f);
        EXPECT_NEAR(moved[1], 3.0f, 1e-6f);
        EXPECT_NEAR(moved[2], 3.0f, 1e-6f);
        EXPECT_EQ(builder->BoneInfluences()[0].mWeights, (std::vector<float>{0.5f}));
    }
}

TEST_F(VXSGIndexedMeshOutput, ABlockThatEndsEarlyOrClaimsTooMuchLeavesTheBuilderEmpty) {
    auto source = NewBuilder();
    BuildSphere(source);
    const tBytes block = BuilderBlock(source);
    // The length of the type information alone. Cuts and altered counts all lie behind it, so each
    // failure comes from the builder's own fields.
    const size_t header = cBlockBytes()
                              .TypeInfo("cIndexedMeshBuilder", 0x9BFFC10D, 10)
                              .TypeInfo("cGeometryBuilder", 0, 3)
                              .bytes.size();
    std::vector<tBytes> broken;
    // Cut after every field of the first ones and at spots through the rest.
    for (size_t length = header; length < block.size(); length += length < header + 64 ? 1 : 97) {
        broken.emplace_back(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Counts far past the bytes behind them: positions, bones, morph targets, components, subsets.
    const tBytes empty = BuilderBlock(NewBuilder());
    // Each count of an empty block is one word of four bytes, in the stored order: bones are word
    // 9 at 36, targets word 10 at 40, components word 11 at 44 and subsets word 13 at 52.
    const size_t countAt[] = {header, header + 36, header + 40, header + 44, header + 52};
    for (size_t at : countAt) {
        tBytes claims = empty;
        // The top byte of a little-endian word, so a count of 0 becomes 0x40000000, about a
        // billion entries with hardly any bytes behind it.
        claims[at + 3] = 0x40;
        broken.push_back(claims);
    }
    // Each is read through a record and through a plain stream.
    const size_t firstClaim = broken.size() - std::size(countAt);
    for (const tBytes& bytes : broken) {
        SCOPED_TRACE(bytes.size());
        auto builder = NewBuilder();
        // The builder starts out full and with a build open that keeps its data, so the empty
        // lists below show that a failed read discards what was there before.
        BuildSphere(builder);
        builder->Begin(true);
        EXPECT_FALSE(ReadBuilderBlock(builder, bytes));
        EXPECT_TRUE(builder->Positions().empty());
        EXPECT_TRUE(builder->MeshComponents().empty());
        EXPECT_TRUE(builder->Subsets().empty());
        EXPECT_EQ(builder->NumPoseTransforms(), 0u);
        EXPECT_EQ(builder->NumPositions(), 0u);
        // After the failure the builder exports like an empty one, with its eight basic arrays,
        // and not like a mesh that is too large.
        EXPECT_EQ(Export(builder)->NumElementArrays(), 8u);
        // The reference points into the vector, so the difference of addresses is the index of the
        // block. The claims are read a second time from a stream that cannot compare a count with
        // the bytes left.
        if (&bytes - broken.data() >= static_cast<std::ptrdiff_t>(firstClaim)) {
            // The failed read must leave the builder usable, so it is filled again before the
            // second attempt.
            BuildSphere(builder);
            EXPECT_FALSE(ReadFromPlainStream(builder, bytes));
            EXPECT_TRUE(builder->Positions().empty());
            EXPECT_TRUE(builder->MeshComponents().empty());
        }
    }
}

TEST_F(VXSGIndexedMeshOutput, EndCopesWithAReadBlockThatBreaksTheBuildersRules) {
    cBlockBytes bytes;
    bytes.TypeInfo("cIndexedMeshBuilder", 0x9BFFC10D, 10).TypeInfo("cGeometryBuilder", 0, 3);
    // No vertex data, bone or target.
    for (int count = 0; count < 11; ++count) {
        bytes.Word(0);
    }
    const auto words = [&bytes](std::initializer_list<uint32_t> list) {
        for (uint32_t word : list) {
            bytes.Word(word);
        }
    };
    // Two components: flags, wedges, position indices, then the counted normal, material and triangle
    // lists. The first names positions far apart, the second has a triangle naming a wedge past its count.
    words({2});
    // Wedges 0 and 2 both name position 100,000,000, and wedge 1 names position 5, although the
    // block holds no positions at all.
    words({0, 3, 100000000, 5, 100000000, 0, 0, 3, 0, 1, 2});
    words({1, 3, 0, 1, 2, 3, 0, 0, 0, 0, 3, 0, 1, 7});
    // Three primitives; the third names no component.
    words({3, 0, 0, 0, 3, 0, 1, 0, 3, 0, 9, 0, 3});
    bytes.Word(1).Text("s");

    auto builder = NewBuilder();
    ASSERT_TRUE(ReadBuilderBlock(builder, bytes.bytes));
    // Reading accepts the lists as they are. Beginning again with the data kept is what brings
    // them before End.
    builder->Begin(true);
    builder->End();
    ASSERT_EQ(builder->MeshComponents().size(), 2u);
    const cIndexedMeshBuilder::cMeshComponent& far = builder->MeshComponents()[0];
    EXPECT_EQ(far.mPositionIndices, (std::vector<int32_t>{5, 100000000}));
    // Wedges are merged and sorted by index value alone: position 5 becomes wedge 0 and both
    // wedges of position 100,000,000 become wedge 1, which turns 0, 1, 2 into 1, 0, 1.
    EXPECT_EQ(far.mTriangleIndices, (std::vector<int32_t>{1, 0, 1}));
    const cIndexedMeshBuilder::cMeshComponent& broken = builder->MeshComponents()[1];
    EXPECT_EQ(broken.mNumVertices, 3u);
    // Wedge 7 does not exist among three, so this component's wedges and triangles come through
    // End as they were read.
    EXPECT_EQ(broken.mTriangleIndices, (std::vector<int32_t>{0, 1, 7}));
    // The primitive that names component 9 is dropped, while the one of the component with the bad
    // triangle remains and is exported.
    ASSERT_EQ(builder->Primitives().size(), 2u);
    EXPECT_EQ(builder->Primitives()[1].mMeshComponent, 1);
    EXPECT_EQ(Export(builder)->NumPrimitives(), 2u);
}

} // namespace
