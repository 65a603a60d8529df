/*
 * Computes one tangent per vertex for the mesh components that the chosen subsets' triangle lists
 * use, and saves and loads the set of subset names. ProcessGeometryData works in two passes. The
 * first adds a tangent array to a component at its first usable primitive and sums the
 * TriangleTangentFrame results into one 3 by 3 matrix per vertex; the second reduces each matrix
 * to a vector with Tangent and fills the arrays. The two passes are tied together by the order of
 * the processed list, which must match the order in which the arrays were added. Subset names have
 * to be added or read before processing starts.
 */
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"

#include <strings.h>

#include <cmath>
#include <string>
#include <vector>

#include "scenegraph/geometry/internal/VXSGBuilderSequences.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nKJSceneGraph::kNoElementArray;

constexpr uint32_t kPositionID = 0x5B830781;
constexpr uint32_t kNormalID = 0x3B83078B;
constexpr uint32_t kTexCoordID = 0xBB8307AB;
// Compared with the determinant of the texture coordinate differences, which is twice the signed
// area of the triangle in texture space.
constexpr float kDegenerateDeterminant = 1.1920929e-10f;
// Compared with squared lengths, so it corresponds to a length of about 1.19e-10.
constexpr float kEpsilon = 1.421085629e-20f;

struct cVec {
    float x, y, z;
};
cVec operator-(cVec a, cVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
cVec operator*(cVec a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(cVec a, cVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
cVec Cross(cVec a, cVec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(cVec a) {
    return std::sqrt(Dot(a, a));
}
// Not a number counts as degenerate, so that a vector that collapsed in the projection falls back.
bool Usable(cVec a) {
    return std::fabs(Dot(a, a)) > kEpsilon;
}
// Matrices are row-major, so column 1 is made of entries 1, 4 and 7.
cVec Column(const float* m, int column) {
    return {m[column], m[3 + column], m[6 + column]};
}

// One processed mesh component: its frames, one per vertex.
struct cComponentFrames {
    uint32_t component;
    // Nine floats per vertex; the matrix of vertex v starts at 9 * v.
    std::vector<float> frames;
};

// The final tangent of a vertex from its summed frame.
cVec Tangent(const float* m) {
    cVec t = Column(m, 0);
    cVec b = Column(m, 1);
    cVec n = Column(m, 2);
    // A vertex that no triangle reached still has an all-zero matrix. It takes this normal, its
    // zero tangent fails the test below, and the result is (1, 0, 0).
    if (std::fabs(Dot(n, n)) <= kEpsilon) {
        n = {0.0f, 0.0f, 1.0f};
    }
    if (Usable(t) && Usable(b)) {
        const float length = Length(n);
        // For a unit normal length is 1 and this removes the part of t along n: with n = (0, 0,
        // 1), t = (3, 0, 4) becomes (3, 0, 0), and the next line scales it to (1, 0, 0).
        t = t - n * (Dot(n, t) * length);
        t = t * (1.0f / Length(t));
        b = b - n * (Dot(n, b) * length);
        // The second direction is not returned. It is reduced only so that the test below can
        // reject a pair that does not span the plane.
        b = b - t * (Dot(t, b) * Length(t));
        b = b * (1.0f / Length(b));
    }
    // This second test also catches vectors that collapsed above: a t parallel to n shrinks to
    // zero, scaling it by 1 / 0 gives not-a-number, and Usable answers false.
    if (!Usable(t) || !Usable(b)) {
        const float ax = std::fabs(n.x);
        const float ay = std::fabs(n.y);
        const float az = std::fabs(n.z);
        // Either choice has a zero dot product with n. The z form is used only when z is strictly
        // largest; otherwise x or y is nonzero, so the vector normalised below cannot have zero
        // length.
        const bool zLargest = az > ax && az > ay;
        t = zLargest ? cVec{n.z, 0.0f, -n.x} : cVec{n.y, -n.x, 0.0f};
        t = t * (1.0f / Length(t));
    }
    return t;
}

} // namespace

// Solves the two edge equations e = du * T + dv * B for T and B by Cramer's rule. The results keep
// their scale: for corners (0,0,0), (1,0,0), (0,1,0) with coordinates (0,0), (2,0), (0,1) the
// determinant is 2 and column 0 is (0.5, 0, 0).
void TriangleTangentFrame(float (&frame)[9], const float* p0, const float* p1, const float* p2,
                          const float* t0, const float* t1, const float* t2) {
    const cVec e1 = cVec{p1[0], p1[1], p1[2]} - cVec{p0[0], p0[1], p0[2]};
    const cVec e2 = cVec{p2[0], p2[1], p2[2]} - cVec{p0[0], p0[1], p0[2]};
    const float du1 = t1[0] - t0[0];
    const float dv1 = t1[1] - t0[1];
    const float du2 = t2[0] - t0[0];
    const float dv2 = t2[1] - t0[1];
    const float det = du1 * dv2 - du2 * dv1;
    cVec t{0.0f, 0.0f, 0.0f};
    cVec b{0.0f, 0.0f, 0.0f};
    if (std::fabs(det) > kDegenerateDeterminant) {
        const cVec tn = e1 * dv2 - e2 * dv1;
        const cVec bn = e2 * du1 - e1 * du2;
        const double d = det;
        t = {float(tn.x / d), float(tn.y / d), float(tn.z / d)};
        b = {float(bn.x / d), float(bn.y / d), float(bn.z / d)};
    }
    const cVec n = Cross(e1, e2);
    const cVec columns[3] = {t, b, n};
    for (int c = 0; c < 3; ++c) {
        frame[c] = columns[c].x;
        frame[3 + c] = columns[c].y;
        frame[6 + c] = columns[c].z;
    }
}

// Names such as "Body" and "BODY" compare as 0 both ways round, so neither is less and the set
// treats them as one key.
bool cTangentSpaceBuilder::cLessStringNoCase::operator()(const std::string& left,
                                                         const std::string& right) const {
    return strcasecmp(left.c_str(), right.c_str()) < 0;
}

bool cTangentSpaceBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cITangentSpaceBuilder::kIID) {
        *out = static_cast<cITangentSpaceBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

void cTangentSpaceBuilder::AddSubsetToProcess(const char* subsetName) {
    // A null name is stored as the empty name, because a std::string must not be built from a null
    // pointer.
    mSubsetsToProcess.insert(subsetName != nullptr ? subsetName : "");
}

void cTangentSpaceBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data == nullptr) {
        return;
    }
    // Taken before any array is added. Each entry of processed adds exactly one array, so the
    // array of entry s is first + s; adding another array inside the loop would break this.
    const uint32_t first = data->NumElementArrays();
    std::vector<cComponentFrames> processed;
    // Maps a component to its entry in processed, -1 while it has none. Primitives and subsets
    // that share a component thus sum into the same matrices and add a single array.
    std::vector<int32_t> slotOfComponent(data->NumMeshComponents(), -1);
    for (const std::string& subset : mSubsetsToProcess) {
        const nKJSceneGraph::cPrimitiveSelectionSet sel(data, nKJSceneGraph::kAnyValue, subset.c_str(),
                                                        kGDTriangleList);
        for (uint32_t k = 0; k < sel.NumSelected(); ++k) {
            const cGDPrimitiveInfo info = sel.PrimitiveInfo(k);
            const uint32_t c = info.meshComponentIndex;
            if (c >= slotOfComponent.size()) {
                continue;
            }
            const cGDElementArrayInfo pos =
                nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(data, c, kPositionID, 0, kGDVector3f);
            const cGDElementArrayInfo nrm =
                nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(data, c, kNormalID, 0, kGDVector3f);
            const cGDElementArrayInfo uv =
                nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(data, c, kTexCoordID, 0, kGDVector2f);
            // Checked before the tangent array is added, so a component without usable input keeps
            // its layout unchanged.
            if (pos.index == kNoElementArray || nrm.index == kNoElementArray || uv.index == kNoElementArray ||
                data->ElementArrayInfo(nrm.index).numElements == 0) {
                continue;
            }
            const uint32_t n = data->MeshComponentInfo(c).numVertices;
            if (slotOfComponent[c] < 0) {
                slotOfComponent[c] = static_cast<int32_t>(processed.size());
                processed.push_back({c, std::vector<float>(size_t(9) * n, 0.0f)});
                data->AddElementArray(kTangentID, 0, kGDVector3f, kGDVertexClass);
                // The array just added is the last one, hence the count minus 1.
                data->AddVertexFormatComponent(c, data->NumElementArrays() - 1);
            }
            std::vector<float>& frames = processed[slotOfComponent[c]].frames;
            const std::vector<float> points = ReadSequence(data->FloatElements(pos.index), FloatsOf(pos));
            const std::vector<float> normals = ReadSequence(data->FloatElements(nrm.index), FloatsOf(nrm));
            const std::vector<float> coordinates = ReadSequence(data->FloatElements(uv.index), FloatsOf(uv));
            const std::vector<uint16_t> pointOf = ClassIndices(data, c, pos.elementClass);
            const std::vector<uint16_t> normalOf = ClassIndices(data, c, nrm.elementClass);
            const std::vector<uint16_t> coordinateOf = ClassIndices(data, c, uv.elementClass);
            const std::vector<uint16_t> indices = PrimitiveIndices(data, info.index);
            // Whether each vertex reaches an element of all three arrays; a triangle with a corner that does
            // not has no data to add.
            std::vector<uint8_t> placed(n, 0);
            for (uint32_t v = 0; v < n; ++v) {
                // An element has to lie wholly inside its array: with 12 position floats, point 3
                // passes because 3 * 3 + 3 = 12, while point 4 would need 15.
                placed[v] = v < pointOf.size() && v < normalOf.size() && v < coordinateOf.size() &&
                            3 * size_t(pointOf[v]) + 3 <= points.size() &&
                            3 * size_t(normalOf[v]) + 3 <= normals.size() &&
                            2 * size_t(coordinateOf[v]) + 2 <= coordinates.size();
            }
            for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
                const uint16_t corners[3] = {indices[i], indices[i + 1], indices[i + 2]};
                if (corners[0] >= n || corners[1] >= n || corners[2] >= n || placed[corners[0]] == 0 ||
                    placed[corners[1]] == 0 || placed[corners[2]] == 0) {
                    continue;
                }
                const float* p[3];
                const float* t[3];
                const float* normal[3];
                for (int corner = 0; corner < 3; ++corner) {
                    const uint16_t v = corners[corner];
                    p[corner] = &points[3 * size_t(pointOf[v])];
                    normal[corner] = &normals[3 * size_t(normalOf[v])];
                    t[corner] = &coordinates[2 * size_t(coordinateOf[v])];
                }
                float frame[9];
                TriangleTangentFrame(frame, p[0], p[1], p[2], t[0], t[1], t[2]);
                // The length of the cross product is twice the area. It has to be taken before the
                // scaling below, which changes column 2 as well.
                const float area = 0.5f * Length(Column(frame, 2));
                for (float& entry : frame) {
                    entry *= area;
                }
                for (int corner = 0; corner < 3; ++corner) {
                    float* m = &frames[size_t(9) * corners[corner]];
                    for (int e = 0; e < 9; ++e) {
                        m[e] += frame[e];
                    }
                }
                // The third column ends as the vertex's own normal.
                for (int corner = 0; corner < 3; ++corner) {
                    float* m = &frames[size_t(9) * corners[corner]];
                    m[2] = normal[corner][0];
                    m[5] = normal[corner][1];
                    m[8] = normal[corner][2];
                }
            }
        }
    }
    for (uint32_t slot = 0; slot < processed.size(); ++slot) {
        const std::vector<float>& frames = processed[slot].frames;
        const size_t n = frames.size() / 9;
        std::vector<float> tangents(3 * n);
        for (size_t v = 0; v < n; ++v) {
            const cVec t = Tangent(&frames[9 * v]);
            tangents[3 * v] = t.x;
            tangents[3 * v + 1] = t.y;
            tangents[3 * v + 2] = t.z;
        }
        // The byte size counts four bytes per float: 5 vertices give 15 floats and 60 bytes.
        data->SetElementArrayData(first + slot, static_cast<uint32_t>(n), tangents.data(),
                                  static_cast<uint32_t>(4 * tangents.size()), nullptr, 0);
    }
}

bool cTangentSpaceBuilder::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cGeometryBuilder::ReadFrom(reader)) {
        return false;
    }
    // The array forms answer whether the value was there.
    uint32_t stored = 0;
    if (!reader->SReadUint32Array(&stored, 1)) {
        return false;
    }
    // Stored values from 0x80000000 upwards turn negative here, so the loop reads no names.
    const auto count = static_cast<int32_t>(stored);
    // The names are taken only once all of them have been read.
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        cKJString name;
        if (!reader->SReadString(name)) {
            return false;
        }
        names.emplace_back(name.ToChar());
    }
    // A failed name read returns before this point and leaves the held names as they were. Names
    // already in the set are ignored.
    mSubsetsToProcess.insert(names.begin(), names.end());
    return true;
}

cVXPersistTypeInfo cTangentSpaceBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cTangentSpaceBuilder")), kCLSID, kVersion};
}

bool cTangentSpaceBuilder::WriteTo(cIVXPersistWriter* writer) const {
    // The order matches ReadFrom: type info, base block, count, names. After the first failure the
    // short-circuit tests make no further writer calls.
    bool ok = writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer) &&
              writer->SWriteUint32(static_cast<uint32_t>(mSubsetsToProcess.size()));
    for (const std::string& name : mSubsetsToProcess) {
        ok = ok && writer->SWriteString(name.c_str());
    }
    return ok;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTangentSpaceBuilder() {
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cTangentSpaceBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cTangentSpaceBuilderCLSID() {
    return nVXSceneGraph::cTangentSpaceBuilder::kCLSID;
}
