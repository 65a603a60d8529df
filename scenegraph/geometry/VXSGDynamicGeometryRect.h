#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"

namespace nVXGraphic4 {
class cIVertexDeclaration;
class cIVertexFormat;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

struct cRenderTargetDefinition;

// The geometry of compositing passes (Part 20.114): a clip-space rectangle split into a grid of cells,
// written into the render context's dynamic buffers each time it is drawn. With the constructed values it
// covers the whole clip space with one cell, and each texture coordinate carries half a target pixel of
// offset. One part, 4 vertices, 1 primitive (as PartInfo reports; the draw has 2 triangles). Created with
// count 0; QueryInterface answers 1 and cIGeometryRender::kIID. Main thread only.
class cDynamicGeometryRect : public cIGeometryRender {
public:
    cDynamicGeometryRect();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // True.
    bool CreateVertexDataForHWVP(bool wanted) override;
    const cGeomInfo* Info() const override;
    // The one part's info for any index.
    const cGeomPartInfo* PartInfo(uint32_t part) const override;
    // Processes nothing; 0.
    int32_t ProcessPartVertices(uint32_t part, const cRenderContext& context,
                                nVXGraphic4::cIVertexDeclaration* output, bool firstBuffer) override;
    // A triangle fan of 2 primitives from `baseVertex`.
    void DrawPart(uint32_t part, const cRenderContext& context, uint32_t baseVertex) override;
    // Writes the grid into the first (hardware) or second dynamic buffers and draws it indexed; returns
    // the first vertex used. Draws nothing (and returns 0) when a reserve or lock fails or a buffer, the
    // device or its state is missing.
    uint32_t SetVertexDataStateAndDrawPart(uint32_t part, const cRenderContext& context, bool hardware,
                                           bool withStream1) override;

    // Writes the grid's 4 vertices and 6 indices per cell (in writing order, indices from 0) for a target of
    // the size given; returns the cell count. The draw then has 2 primitives per cell over 4 vertices per
    // cell.
    uint32_t WriteGrid(uint8_t* vertexData, uint16_t* indexData, const cRenderTargetDefinition& target) const;
    uint32_t NumCells() const { return static_cast<uint32_t>(mColumns) * static_cast<uint32_t>(mRows); }

    // The vertex format (position as three floats, texture coordinate as two) and its layout; borrowed.
    nVXGraphic4::cIVertexFormat* VertexFormat() const { return mVertexFormat; }
    uint32_t VertexStride() const { return mVertexStride; }
    uint32_t PositionOffset() const { return mPositionOffset; }
    uint32_t TexCoordOffset() const { return mTexCoordOffset; }

    virtual ~cDynamicGeometryRect();

private:
    uint32_t mReferenceCount = 0;
    cGeomInfo mGeomInfo;
    cGeomPartInfo mPartInfo;
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> mVertexFormat;
    uint32_t mVertexStride = 0;
    uint32_t mPositionOffset = 0;
    uint32_t mTexCoordOffset = 0;
    float mZ = 0.0f;
    float mX0 = -1.0f;
    float mX1 = 1.0f;
    float mY0 = -1.0f;
    float mY1 = 1.0f;
    float mUStart = 0.0f;
    float mUEnd = 1.0f;
    float mVStart = 0.0f;
    float mVEnd = 1.0f;
    float mColumns = 1.0f;
    float mRows = 1.0f;
    uint32_t mCellCenterMode = 0;
    cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> mDeclaration;
};

} // namespace nVXSceneGraph
