/*
 * Draws a screen-covering rectangle, by default one cell over all of clip space, by writing its
 * vertices and indices afresh into the render context's dynamic buffers. The constructor builds
 * the vertex format and reads back the stride and offsets that every later vertex write depends
 * on. A draw checks the device objects, makes sure a vertex declaration exists, reserves and locks
 * both buffers, lets WriteGrid fill them, then unlocks, binds and draws. Nothing of the grid is
 * kept between draws; only the format and the declaration are.
 */
#include "scenegraph/geometry/VXSGDynamicGeometryRect.h"

#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGRenderContext.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kPositionElementID = 0x5B830781;
constexpr uint32_t kTexCoordElementID = 0xBB8307AB;
constexpr uint32_t kTriangleList = 3;
constexpr uint32_t kTriangleFan = 5;
constexpr uint32_t kLockForWriting = 1;

// A declaration the device can use.
bool Usable(const nVXGraphic4::cIVertexDeclaration* declaration) {
    if (declaration == nullptr) {
        return false;
    }
    // Only the DX class can report that it is uninitialized; a declaration of another class counts
    // as usable as soon as it is non-null.
    const auto* dx = dynamic_cast<const nVXGraphic4::cIVertexDeclarationDX*>(declaration);
    return dx == nullptr || dx->IsInitialized();
}

// Copies bytes rather than storing through a float pointer, so the offsets given by the vertex
// format need no particular alignment.
void WriteVertex(uint8_t* vertex, uint32_t positionOffset, uint32_t texCoordOffset, float x, float y, float z,
                 float u, float v) {
    const float position[3] = {x, y, z};
    const float texCoord[2] = {u, v};
    std::memcpy(vertex + positionOffset, position, sizeof(position));
    std::memcpy(vertex + texCoordOffset, texCoord, sizeof(texCoord));
}

} // namespace

cDynamicGeometryRect::cDynamicGeometryRect() {
    const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(-1000.0f, -1000.0f, -1000.0f),
                                        nVXCompGeom::cPoint(1000.0f, 1000.0f, 1000.0f));
    mGeomInfo.numParts = 1;
    mGeomInfo.bounds = box;
    mPartInfo.numVertices = 4;
    mPartInfo.numPrimitives = 1;
    mPartInfo.alphaSortHint = -1;
    mPartInfo.bounds = box;
    mPartInfo.hardwareCompatible = true;
    mPartInfo.modifiedThisFrame = false;
    // Without a formats manager the format stays null and the stride and offsets stay 0;
    // SetVertexDataStateAndDrawPart then returns before it uses them.
    if (nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager()) {
        formats->BeginVertexFormat();
        formats->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, kPositionElementID, 0);
        formats->AddElement(0, nVXGraphic4::cVertexElement::kFloat2, kTexCoordElementID, 0);
        formats->EndVertexFormat(mVertexFormat.AsPPTypeParam());
    }
    mPartInfo.vertexFormat = mVertexFormat;
    if (mVertexFormat != nullptr) {
        mVertexStride = mVertexFormat->ComponentDataSize(0);
        mPositionOffset = mVertexFormat->ElementDataOffsetByType(kPositionElementID, 0);
        mTexCoordOffset = mVertexFormat->ElementDataOffsetByType(kTexCoordElementID, 0);
    }
}

cDynamicGeometryRect::~cDynamicGeometryRect() = default;

bool cDynamicGeometryRect::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Both ids yield the same cIGeometryRender pointer, and the caller owes a Release for the
    // reference added here.
    if (iid == cIVXUnknown::kIID || iid == cIGeometryRender::kIID) {
        *out = static_cast<cIGeometryRender*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cDynamicGeometryRect::AddRef() {
    return ++mReferenceCount;
}

// The count starts at 0, so an owner must call AddRef before the first Release. The last Release
// deletes the object, which is why it returns a literal 0 instead of reading the member again.
uint32_t cDynamicGeometryRect::Release() {
    if (--mReferenceCount != 0) {
        return mReferenceCount;
    }
    delete this;
    return 0;
}

bool cDynamicGeometryRect::CreateVertexDataForHWVP(bool) {
    return true;
}

const cGeomInfo* cDynamicGeometryRect::Info() const {
    return &mGeomInfo;
}

const cGeomPartInfo* cDynamicGeometryRect::PartInfo(uint32_t) const {
    return &mPartInfo;
}

int32_t cDynamicGeometryRect::ProcessPartVertices(uint32_t, const cRenderContext&,
                                                  nVXGraphic4::cIVertexDeclaration*, bool) {
    return 0;
}

void cDynamicGeometryRect::DrawPart(uint32_t, const cRenderContext& context, uint32_t baseVertex) {
    if (context.device != nullptr) {
        context.device->DrawPrimitives(static_cast<nVXGraphic4::cIDevice::tPrimType>(kTriangleFan), 2,
                                       baseVertex);
    }
}

// Walks the grid column by column and, within a column, from mY0 towards mY1. The caller must
// supply room for 4 * NumCells() vertices of mVertexStride bytes and 6 * NumCells() indices, and
// neither grid count nor target size may be 0, since all four are divisors.
uint32_t cDynamicGeometryRect::WriteGrid(uint8_t* vertexData, uint16_t* indexData,
                                         const cRenderTargetDefinition& target) const {
    const auto columns = static_cast<uint32_t>(mColumns);
    const auto rows = static_cast<uint32_t>(mRows);
    // With the built values dx = (1 - -1) / 1 = 2 and du = 1, so the single cell spans the whole
    // range.
    const float dx = (mX1 - mX0) / mColumns;
    const float dy = (mY1 - mY0) / mRows;
    const float du = (mUEnd - mUStart) / mColumns;
    const float dv = (mVEnd - mVStart) / mRows;
    const auto width = static_cast<float>(target.width);
    const auto height = static_cast<float>(target.height);
    // In centre mode the four corners of a cell share one texture coordinate, that of the cell's
    // middle. With 4 columns over 0 to 1, du is 0.25 and the first column samples at 0.125, plus
    // the half pixel.
    const bool centre = mCellCenterMode != 0;
    // For a target 800 pixels wide the added half pixel is 0.5 / 800 = 0.000625.
    float u = (centre ? mUStart + 0.5f * du : mUStart) + 0.5f / width;
    float x = mX0;
    uint32_t k = 0;
    for (uint32_t c = 0; c < columns; ++c, x += dx, u += du) {
        // Texture v runs against y: it starts at mVEnd on the mY0 edge and falls as y rises, so by
        // default y = -1 gets v = 1 and y = 1 gets v = 0, before the half pixel.
        float v = (centre ? mVEnd - 0.5f * dv : mVEnd) + 0.5f / height;
        float y = mY0;
        for (uint32_t r = 0; r < rows; ++r, y += dy, v -= dv, ++k) {
            uint8_t* cell = vertexData + static_cast<size_t>(4 * k) * mVertexStride;
            const float u1 = centre ? u : u + du;
            const float v1 = centre ? v : v - dv;
            WriteVertex(cell, mPositionOffset, mTexCoordOffset, x, y, mZ, u, v);
            WriteVertex(cell + mVertexStride, mPositionOffset, mTexCoordOffset, x + dx, y, mZ, u1, v);
            WriteVertex(cell + 2 * mVertexStride, mPositionOffset, mTexCoordOffset, x, y + dy, mZ, u, v1);
            WriteVertex(cell + 3 * mVertexStride, mPositionOffset, mTexCoordOffset, x + dx, y + dy, mZ, u1,
                        v1);
            uint16_t* index = indexData + 6 * k;
            // Indices are 16 bits wide, so the last cell they can address is k = 16383, whose
            // vertices end at 65535.
            const auto base = static_cast<uint16_t>(4 * k);
            // The two triangles share the diagonal between the second and third vertex; cell 1
            // gets 4, 5, 6 and 6, 5, 7.
            index[0] = base;
            index[1] = static_cast<uint16_t>(base + 1);
            index[2] = static_cast<uint16_t>(base + 2);
            index[3] = static_cast<uint16_t>(base + 2);
            index[4] = static_cast<uint16_t>(base + 1);
            index[5] = static_cast<uint16_t>(base + 3);
        }
    }
    return k;
}

uint32_t cDynamicGeometryRect::SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext& context,
                                                             bool hardware, bool) {
    nVXGraphic4::cIDevice* device = context.device;
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    if (device == nullptr || state == nullptr || mVertexFormat == nullptr) {
        return 0;
    }
    // The declaration is kept from draw to draw and is created again only when it is null or
    // reports itself uninitialized.
    if (!Usable(mDeclaration)) {
        mDeclaration = nullptr;
        nVXGraphic4::cIVertexDeclarationsManager* declarations = nKJGraphic4::VertexDeclarationsManager();
        nVXGraphic4::cIDevice* current = nKJGraphic4::CurrentDevice();
        if (declarations == nullptr ||
            !declarations->CreateDeclaration(current != nullptr ? current : device, mVertexFormat,
                                             mDeclaration.AsPPTypeParam())) {
            return 0;
        }
    }
    nVXGraphic4::cIDynamicVertexComponentArray* vertices = context.dynamicVertexBuffers[hardware ? 0 : 1];
    nVXGraphic4::cIDynamicVertexIndexArray* indices = context.dynamicIndexBuffers[hardware ? 0 : 1];
    if (vertices == nullptr || indices == nullptr) {
        return 0;
    }
    const uint32_t cellCount = NumCells();
    // A failed reserve or lock draws nothing.
    const uint32_t startVertex = vertices->Reserve(mVertexStride, 4 * cellCount);
    if (startVertex == nVXGraphic4::cIDynamicVertexBuffer::kNoReservation) {
        return 0;
    }
    // The index size of 2 bytes must match the uint16_t that WriteGrid writes.
    const uint32_t startIndex = indices->Reserve(2, 6 * cellCount);
    if (startIndex == nVXGraphic4::cIDynamicVertexBuffer::kNoReservation) {
        return 0;
    }
    // WriteGrid writes from the locked pointers without adding startVertex or startIndex, so each
    // lock has to yield the start of the range just reserved.
    auto* vertexData = static_cast<uint8_t*>(vertices->Lock(kLockForWriting, 0, 0));
    if (vertexData == nullptr) {
        return 0;
    }
    auto* indexData = static_cast<uint16_t*>(indices->Lock(kLockForWriting, 0, 0));
    // The vertex buffer is already locked here and must be released before leaving.
    if (indexData == nullptr) {
        vertices->Unlock();
        return 0;
    }
    const uint32_t cells = WriteGrid(vertexData, indexData, context.renderTargetDefinition);
    vertices->Unlock();
    indices->Unlock();
    state->SetVertexComponentArray(0, vertices, mVertexStride, 0);
    state->SetVertexDeclaration(mDeclaration);
    state->SetVertexIndexArray(indices);
    // The indices count from 0 within this grid, so startVertex goes along as the base: with
    // startVertex 100, index 3 reads vertex 103.
    device->DrawPrimitivesIndexed(static_cast<nVXGraphic4::cIDevice::tPrimType>(kTriangleList), 2 * cells,
                                  startVertex, 0, 4 * cells, startIndex);
    return startVertex;
}

} // namespace nVXSceneGraph
