/*
 * Builds a small mesh with the indexed-mesh builder, then checks how element arrays and primitives
 * are selected from it, how vertex-format components are looked up, and how values are read per
 * vertex. The mesh encodes each position's index in its x, so a test can tell which corner a
 * vertex came from without relying on the order in which the builder numbers vertices. Expected
 * index lists are gathered by walking the container itself, not written as fixed numbers. The last
 * test fills a container by hand instead, to get index entries that are out of range.
 */
#include "scenegraph/util/KJSceneGraphElementAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nKJSceneGraph;
using nVXSceneGraph::cGDElementArrayInfo;
using nVXSceneGraph::cGeometryDataContainer;
using nVXSceneGraph::cIndexedMeshBuilder;
using tVector3 = nVXNumerics::cVector3f;

// These ids are compared with the identifier in an element array's info, and the selections and
// component lookups take the same ids as their type argument.
constexpr uint32_t kPositionType = 0x5B830781;
constexpr uint32_t kNormalType = 0x3B83078B;
constexpr uint32_t kTexCoordType = 0xBB8307AB;
constexpr uint32_t kPositionDeltaType = 0x1C4AFC56;

// The x of corner i is i itself, exact in a float, so a test reads the position index back from a
// vertex: corner 4 is (4, 16, 1). With y = x * x no three corners lie on one line, so no triangle
// of a quad has zero area.
tVector3 Corner(int i) {
    return tVector3(static_cast<float>(i), static_cast<float>(i * i), 1.0f);
}

// Unit normals, so that the builder keeps them as given.
tVector3 QuadNormal(int quad) {
    // Quad 0 points along z, quad 1 along y and quad 2 along x, so a normal also tells which quad
    // its vertex belongs to.
    return tVector3(quad == 2 ? 1.0f : 0.0f, quad == 1 ? 1.0f : 0.0f, quad == 0 ? 1.0f : 0.0f);
}

// Two quads of the subset "Arms" and one of "Legs" over nine positions, with a normal per quad and one
// morph target that moves positions 1, 4 and 8, made by the indexed-mesh builder as a mesh is.
class ElementAccess : public nVXSGGeometryTest::cBuilderFixture {
protected:
    // The base set-up has to come first, because the caches below are filled from the string pool
    // it provides. A failed ASSERT at the end skips the test body, but TearDown still runs.
    void SetUp() override {
        cBuilderFixture::SetUp();
        // The fixture's pool is kept for these tests only: the handle-reference tests of this program
        // find their own through the system service.
        nManagerCache::gStringPool.store(nVXSceneGraph::cStringPool::Instance());
        nManagerCache::gProcessPool.store(nVXSceneGraph::cStringPool::Instance());
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        builder->Begin(false);
        for (int i = 0; i < 9; ++i) {
            builder->AddPosition(Corner(i));
        }
        for (int i = 0; i < 3; ++i) {
            builder->AddNormal(QuadNormal(i));
        }
        builder->SetNumMorphTargets(1);
        builder->SetMorphTargetName(0, "face", "smile");
        // Each delta's z equals the index of the position it moves, which lets the sparse test
        // compare a delta with the x of its vertex. Positions 1, 4 and 8 each belong to a single
        // quad.
        for (int i : {1, 4, 8}) {
            builder->AddMorphTargetPositionDelta(0, i, tVector3(0.0f, 0.0f, static_cast<float>(i)));
        }
        // The two quads of "Arms" are not adjacent in build order, so a selection by that name has
        // to gather faces that were added on either side of "Legs".
        const char* subsets[] = {"Arms", "Legs", "Arms"};
        for (int quad = 0; quad < 3; ++quad) {
            builder->SetSubset(subsets[quad]);
            // Neighbouring quads share a corner: 0 1 2 3, then 3 4 5 6, then 6 7 8 0, where the
            // remainder wraps 9 back to 0. The shared positions 0, 3 and 6 therefore occur with
            // two different normals.
            const int32_t corners[] = {quad * 3, quad * 3 + 1, quad * 3 + 2, (quad * 3 + 3) % 9};
            builder->BeginPolygon();
            builder->AddPositionIndices(4, corners, 0);
            // One normal index is given for four position indices; it holds for the whole polygon,
            // as the per-vertex test confirms.
            builder->AddNormalIndex(quad);
            builder->EndPolygon();
        }
        builder->End();
        mContainer = NewContainer();
        // The builder is closed with End before its geometry is written into the container.
        builder->ProcessGeometryData(mContainer);
        ASSERT_EQ(mContainer->NumMeshComponents(), 1u);
        // Two subsets need at least one primitive each. How many the builder makes beyond that is
        // left open, so the tests walk NumPrimitives instead of assuming a number.
        ASSERT_GE(mContainer->NumPrimitives(), 2u);
    }
    // The container is released before the base fixture is taken down, and both caches are cleared
    // so that no later test finds this fixture's pool through them.
    void TearDown() override {
        mContainer = nullptr;
        cBuilderFixture::TearDown();
        nManagerCache::gStringPool.store(nullptr);
        nManagerCache::gProcessPool.store(nullptr);
    }

    // Release returns the count that remains, so a matched AddRef and Release reads it without
    // changing it. The result includes the fixture's own reference, which is why tests compare
    // against an earlier reading and not a fixed number.
    uint32_t References() {
        mContainer->AddRef();
        return mContainer->Release();
    }
    // Looks only in mesh component 0, the single one that SetUp asserts.
    uint32_t ComponentOf(uint32_t type, uint32_t set, uint32_t dataType) {
        return VertexFormatComponentIndexByType(mContainer, 0, type, set, dataType);
    }

    cKJAutoRefCount<cGeometryDataContainer> mContainer;
};

TEST_F(ElementAccess, ElementSelectionsMatchEveryCriterionOrItsWildcard) {
    const uint32_t arrays = mContainer->NumElementArrays();
    // The expected arrays are found by applying the same criteria directly to each array's info,
    // in ascending index order, which is also the order the selection must keep.
    std::vector<uint32_t> positionClassVectors;
    std::vector<uint32_t> texCoordSetOne;
    for (uint32_t a = 0; a < arrays; ++a) {
        const cGDElementArrayInfo info = mContainer->ElementArrayInfo(a);
        if (info.dataType == nVXSceneGraph::kGDVector3f &&
            info.elementClass == nVXSceneGraph::kGDPositionClass) {
            positionClassVectors.push_back(a);
        }
        if (info.identifier == kTexCoordType && info.setIndex == 1) {
            texCoordSetOne.push_back(a);
        }
    }
    ASSERT_GE(positionClassVectors.size(), 2u) << "positions and their deltas";
    ASSERT_EQ(texCoordSetOne.size(), 1u);

    // The four criteria stand in the order in which the selection's constructor takes them after
    // the container, and a row's expected list holds container array indices, not positions within
    // the selection.
    struct Case {
        const char* name;
        uint32_t type, dataType, elementClass, setIndex;
        std::vector<uint32_t> expected;
    };
    std::vector<uint32_t> every;
    for (uint32_t a = 0; a < arrays; ++a) {
        every.push_back(a);
    }
    // An array is selected only if it meets all criteria at once: the last row names a type that
    // exists but pairs it with another class, so nothing is left. The type has its own wildcard,
    // separate from the one for the other three.
    const Case cases[] = {
        {"all wildcards", kAnyElementType, kAnyValue, kAnyValue, kAnyValue, every},
        {"three-float position class", kAnyElementType, nVXSceneGraph::kGDVector3f,
         nVXSceneGraph::kGDPositionClass, kAnyValue, positionClassVectors},
        {"type and set", kTexCoordType, kAnyValue, kAnyValue, 1, texCoordSetOne},
        {"0xFFFFFFFF is no wildcard", kAnyElementType, 0xFFFFFFFF, kAnyValue, kAnyValue, {}},
        {"type with the wrong class",
         kPositionType,
         kAnyValue,
         nVXSceneGraph::kGDSurfaceClass,
         kAnyValue,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cElementArraySelectionSet selection(mContainer, c.type, c.dataType, c.elementClass, c.setIndex);
        ASSERT_EQ(selection.NumSelected(), c.expected.size());
        for (uint32_t k = 0; k < selection.NumSelected(); ++k) {
            EXPECT_EQ(selection.ElementArrayInfo(k).index, c.expected[k]);
        }
        // Asking for the entry just past the selection must give an info marked with
        // kNoElementArray, even where the selection is empty and that entry is 0.
        EXPECT_EQ(selection.ElementArrayInfo(selection.NumSelected()).index, kNoElementArray);
    }
}

TEST_F(ElementAccess, PrimitiveSelectionsMatchSubsetNamesWithoutRegardToCase) {
    const uint32_t primitives = mContainer->NumPrimitives();
    std::vector<uint32_t> every;
    std::vector<uint32_t> arms;
    for (uint32_t p = 0; p < primitives; ++p) {
        every.push_back(p);
        // The names are compared exactly here, so the differently cased rows below test the
        // selection's own comparison and not this one.
        if (std::string(mContainer->PrimitiveInfo(p).name) == "Arms") {
            arms.push_back(p);
        }
    }
    ASSERT_FALSE(arms.empty());
    // If "Arms" covered all the primitives, a selection that ignored the name would pass
    // unnoticed.
    ASSERT_LT(arms.size(), every.size());
    struct Case {
        const char* name;
        uint32_t component;
        const char* subset;
        uint32_t type;
        std::vector<uint32_t> expected;
    };
    // Case is ignored but the full length counts, so "Arm" selects nothing. A null name accepts
    // any subset, and component 1 does not exist in this mesh.
    const Case cases[] = {
        {"null name and wildcards", kAnyValue, nullptr, kAnyValue, every},
        {"Arms", kAnyValue, "Arms", kAnyValue, arms},
        {"arms", 0, "arms", nVXSceneGraph::kGDTriangleList, arms},
        {"ARMS", kAnyValue, "ARMS", kAnyValue, arms},
        {"a prefix of the name", kAnyValue, "Arm", kAnyValue, {}},
        {"line lists", kAnyValue, nullptr, nVXSceneGraph::kGDLineList, {}},
        {"another component", 1, nullptr, kAnyValue, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPrimitiveSelectionSet selection(mContainer, c.component, c.subset, c.type);
        ASSERT_EQ(selection.NumSelected(), c.expected.size());
        for (uint32_t k = 0; k < selection.NumSelected(); ++k) {
            EXPECT_EQ(selection.PrimitiveInfo(k).index, c.expected[k]);
        }
        const nVXSceneGraph::cGDPrimitiveInfo past = selection.PrimitiveInfo(selection.NumSelected());
        EXPECT_EQ(past.index, 0xFFFFFFFF);
        EXPECT_EQ(past.name, nullptr);
    }
}

TEST_F(ElementAccess, ASelectionHoldsOneReferenceToItsContainer) {
    const uint32_t before = References();
    auto other = NewContainer();
    {
        cElementArraySelectionSet arrays(mContainer, kAnyElementType, kAnyValue, kAnyValue, kAnyValue);
        cPrimitiveSelectionSet primitives(mContainer, kAnyValue, nullptr, kAnyValue);
        // One reference for each of the two selections, however many entries they hold.
        EXPECT_EQ(References(), before + 2);
        // Selecting again from the same container must neither add a reference nor drop the one
        // held.
        arrays.Select(mContainer, kPositionType, kAnyValue, kAnyValue, kAnyValue);
        primitives.Select(mContainer, kAnyValue, "Legs", kAnyValue);
        EXPECT_EQ(References(), before + 2);
        EXPECT_EQ(arrays.NumSelected(), 1u);
        // Moving to another container gives back the reference to the first, so one of the two
        // remains. The new container has no arrays, hence an empty selection even with wildcards.
        arrays.Select(other, kAnyElementType, kAnyValue, kAnyValue, kAnyValue);
        EXPECT_EQ(References(), before + 1);
        EXPECT_EQ(arrays.NumSelected(), 0u);
    }
    // The destructors at the end of the block have returned what the selections still held.
    EXPECT_EQ(References(), before);
}

TEST_F(ElementAccess, ComponentsAreFoundByExactTypeSetAndDataType) {
    const uint32_t position = ComponentOf(kPositionType, 0, nVXSceneGraph::kGDVector3f);
    ASSERT_NE(position, kNoComponent);
    EXPECT_EQ(VertexFormatElementArrayInfo(mContainer, 0, position).identifier, kPositionType);
    const uint32_t normal = ComponentOf(kNormalType, 0, nVXSceneGraph::kGDVector3f);
    ASSERT_NE(normal, kNoComponent);
    EXPECT_NE(normal, position);

    struct Case {
        const char* name;
        uint32_t type, set, dataType;
    };
    // Unlike the selections, this lookup takes every argument literally: a wildcard value is just
    // a type, set or data type that no component has.
    const Case misses[] = {
        {"wildcard type id", kAnyElementType, 0, nVXSceneGraph::kGDVector3f},
        {"wildcard set", kPositionType, kAnyValue, nVXSceneGraph::kGDVector3f},
        {"wildcard data type", kPositionType, 0, kAnyValue},
        {"other data type", kPositionType, 0, nVXSceneGraph::kGDVector4f},
    };
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComponentOf(c.type, c.set, c.dataType), kNoComponent);
        EXPECT_EQ(ElementArrayInfoByVertexFormatComponent(mContainer, 0, c.type, c.set, c.dataType).index,
                  kNoElementArray);
    }
    // The combined lookup must agree with the two steps done separately, component index first and
    // then that component's array info.
    const cGDElementArrayInfo found =
        ElementArrayInfoByVertexFormatComponent(mContainer, 0, kNormalType, 0, nVXSceneGraph::kGDVector3f);
    EXPECT_EQ(found.index, VertexFormatElementArrayInfo(mContainer, 0, normal).index);
    // A component index past the format, or a mesh component that does not exist, gives the
    // no-array marker.
    EXPECT_EQ(VertexFormatElementArrayInfo(mContainer, 0, 1000).index, kNoElementArray);
    EXPECT_EQ(VertexFormatElementArrayInfo(mContainer, 7, 0).index, kNoElementArray);
}

TEST_F(ElementAccess, PerVertexValuesFollowThePolygonsCorners) {
    const uint32_t position = ComponentOf(kPositionType, 0, nVXSceneGraph::kGDVector3f);
    const uint32_t normal = ComponentOf(kNormalType, 0, nVXSceneGraph::kGDVector3f);
    const uint32_t vertices = mContainer->MeshComponentInfo(0).numVertices;
    auto positions = VertexVector3fElements(mContainer, 0, position);
    EXPECT_EQ(KJSeqLength(positions), static_cast<int32_t>(vertices));
    auto normals = VertexVector3fElements(mContainer, 0, normal);

    // Every triangle of a quad's fan names the quad's corners 0, 1, 2 and 0, 2, 3, with the quad's normal.
    int triangles = 0;
    for (uint32_t p = 0; p < mContainer->NumPrimitives(); ++p) {
        auto indices = mContainer->PrimitiveVertexIndices(p);
        while (!indices.AtEnd()) {
            const uint16_t a = indices.ReadNext();
            const uint16_t b = indices.ReadNext();
            const uint16_t c = indices.ReadNext();
            // Turns the first vertex back into its position index, from which the quad is corner /
            // 3 and the other expected corners follow.
            const int corner = static_cast<int>(positions.Element(a)[0]);
            SCOPED_TRACE(testing::Message() << "primitive " << p << " from corner " << corner);
            EXPECT_EQ(corner % 3, 0) << "each fan starts at the quad's first corner";
            EXPECT_EQ(normals.Element(b)[0], normals.Element(a)[0]);
            EXPECT_EQ(normals.Element(c)[1], normals.Element(a)[1]);
            const tVector3 second = positions.Element(b);
            const tVector3 third = positions.Element(c);
            // Tells the fan's two triangles apart by their second corner. For the quad starting at
            // 6, the first is 6 7 8 and the second is 6 8 0, the wrap again giving 0.
            const bool firstHalf = second[0] == static_cast<float>(corner + 1);
            const tVector3 expectedSecond = firstHalf ? Corner(corner + 1) : Corner(corner + 2);
            const tVector3 expectedThird = firstHalf ? Corner(corner + 2) : Corner((corner + 3) % 9);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(second[k], expectedSecond[k]);
                EXPECT_EQ(third[k], expectedThird[k]);
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(normals.Element(a)[k], QuadNormal(corner / 3)[k]);
            }
            ++triangles;
        }
    }
    // Three quads of two triangles each; this also catches primitives with no indices, for which
    // the loop would check nothing.
    EXPECT_EQ(triangles, 6);
}

TEST_F(ElementAccess, SparseListsHoldOnlyTheVerticesWhoseElementHasAValue) {
    const uint32_t deltas = ComponentOf(kPositionDeltaType, 0, nVXSceneGraph::kGDVector3f);
    ASSERT_NE(deltas, kNoComponent);
    const uint32_t position = ComponentOf(kPositionType, 0, nVXSceneGraph::kGDVector3f);
    auto positions = VertexVector3fElements(mContainer, 0, position);
    std::vector<uint16_t> vertices;
    std::vector<tVector3> values;
    VertexSparseVector3fElements(mContainer, 0, deltas, &vertices, &values);
    // Both lists run in parallel and are indexed together below, so unequal lengths must stop the
    // test here.
    ASSERT_EQ(vertices.size(), values.size());

    // Positions 1, 4 and 8 were moved by i along z; each vertex at one of them is listed once, in order.
    std::vector<uint16_t> expected;
    // Walks all vertices in order and notes those whose x marks a moved position.
    for (uint32_t v = 0; !positions.AtEnd(); positions.Next(), ++v) {
        const int corner = static_cast<int>(positions.Current()[0]);
        if (corner == 1 || corner == 4 || corner == 8) {
            expected.push_back(static_cast<uint16_t>(v));
        }
    }
    EXPECT_EQ(vertices, expected);
    EXPECT_LT(vertices.size(), mContainer->MeshComponentInfo(0).numVertices);
    // The walk above left the sequence at its end.
    positions.Rewind();
    for (size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(values[i][2], positions.Element(vertices[i])[0]) << "vertex " << vertices[i];
    }
}

// A hand-made container whose class list and sparse index list name elements past their array's count.
TEST_F(ElementAccess, ElementsPastAnArraysCountReadAsAbsent) {
    auto container = NewContainer();
    const uint32_t values =
        container->AddElementArray(0x5C4AFC5C, 0, nVXSceneGraph::kGDFloat, nVXSceneGraph::kGDPositionClass);
    // The per-vertex reader takes the value at the element's own position, so element 0 reads 10
    // and element 1 reads 20. The sparse reader goes through the own list instead, where entry k
    // names the element that value k belongs to: 10 goes to element 1 and 30 to element 0.
    const float data[] = {10.0f, 20.0f, 30.0f};
    // Two elements, the first with a value at position 0, the second at position 1; the entry naming
    // element 9 is past the count and the last entry names a value that is not stored.
    const uint16_t own[] = {1, 9, 0, 0};
    container->SetElementArrayData(values, 2, data, sizeof data, own, 4);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, values);
    container->SetMeshComponentNumVertices(component, 4);
    // Vertices 0 and 2 use elements 0 and 1; vertices 1 and 3 name elements 5 and 2, past the
    // count of two. The list is filed under the array's class, which links the two.
    const uint16_t perVertex[] = {0, 5, 1, 2};
    container->SetVertexElementIndices(component, nVXSceneGraph::kGDPositionClass, perVertex, 4);

    auto sequence = VertexFloatElements(container, component, 0);
    std::vector<float> read;
    while (!sequence.AtEnd()) {
        read.push_back(sequence.ReadNext());
    }
    // A vertex without an element reads as zero and still takes its place, so the sequence has one
    // value per vertex.
    EXPECT_EQ(read, (std::vector<float>{10.0f, 0.0f, 20.0f, 0.0f}));

    // Filled beforehand to show that the call replaces old contents instead of adding to them.
    std::vector<uint16_t> vertices = {77};
    std::vector<float> sparse = {77.0f};
    VertexSparseFloatElements(container, component, 0, &vertices, &sparse);
    // Sorted by vertex, not by stored value: vertex 0 with 30 comes first although 10 is stored
    // before it.
    EXPECT_EQ(vertices, (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(sparse, (std::vector<float>{30.0f, 10.0f}));

    // A count of four over two stored values: the elements without a stored value are absent too.
    container->SetElementArrayData(values, 4, data, 2 * sizeof(float), own, 4);
    // Now vertex 3's element 2 is within the count but has no stored value, and in the sparse list
    // only the entry giving 10 to element 1 still has both an element and a value.
    sequence = VertexFloatElements(container, component, 0);
    read.clear();
    while (!sequence.AtEnd()) {
        read.push_back(sequence.ReadNext());
    }
    EXPECT_EQ(read, (std::vector<float>{10.0f, 0.0f, 20.0f, 0.0f}));
    VertexSparseFloatElements(container, component, 0, &vertices, &sparse);
    EXPECT_EQ(vertices, (std::vector<uint16_t>{2}));
    EXPECT_EQ(sparse, (std::vector<float>{10.0f}));

    // The format has one component, so index 3 finds nothing, and the lists left from the call
    // before must be emptied.
    VertexSparseFloatElements(container, component, 3, &vertices, &sparse);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(sparse.empty());
}

} // namespace
