/*
 * Gives a shader something to draw and records how it went about it. cDynamicBuffers::Init makes
 * the buffers and Fill puts them into a render context; a shader given that context calls
 * cQuadGeometry, which logs the request, reserves room in one of those buffers, writes four
 * vertices and draws them through the context's device. A cCountingDeviceState can take the
 * context's deviceState slot, so that the stream and declaration bindings pass through it to the
 * real state. Init has to succeed before a geometry with draw on can put anything on the device.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGRenderContext.h"

// What the shader tests and the shader benchmark draw with: a geometry of clip-space quads, one per part,
// written into the render context's dynamic buffers, that records what the shader asks of it; a device
// state in front of the real one that counts the state blocks applied; and the dynamic buffers of a render
// context. Main thread only.
namespace nVXSGShaderTest {

// Position (three floats) and texture coordinate (two floats) in one stream, as the dynamic rectangle's.
inline nVXGraphic4::cIVertexFormat* QuadVertexFormat() {
    // Asked before the static is touched, so a call made while there is no manager returns null
    // and a later call can still build the format.
    nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
    if (formats == nullptr) {
        return nullptr;
    }
    // Kept across calls: once it is set, later calls return the same format without declaring the
    // elements again.
    static cKJAutoRefCount<nVXGraphic4::cIVertexFormat> sFormat;
    if (sFormat == nullptr) {
        formats->BeginVertexFormat();
        // The position is declared before the texture coordinate, which is the order of the five
        // floats per vertex that SetVertexDataStateAndDrawPart writes; changing one means changing
        // the other.
        formats->AddElement(0, static_cast<nVXGraphic4::cVertexElement::tDataType>(2), 0x5B830781, 0);
        formats->AddElement(0, static_cast<nVXGraphic4::cVertexElement::tDataType>(1), 0xBB8307AB, 0);
        formats->EndVertexFormat(sFormat.AsPPTypeParam());
    }
    return sFormat;
}

// Counts its own references from zero and deletes itself when the last one goes, so it has to be
// created with new and held by a counted pointer. The private destructor keeps it off the stack.
class cQuadGeometry final : public nVXSceneGraph::cIGeometryRender {
public:
    // A quad from (x0, y0) to (x1, y1) in clip space at depth z.
    struct tQuad {
        float x0, y0, x1, y1, z;
    };
    // One request of a shader: 'P' ProcessPartVertices, 'D' DrawPart, 'S' SetVertexDataStateAndDrawPart.
    struct tCall {
        char kind;
        uint32_t part;
        // The token DrawPart was given, or the hardware flag of the other two.
        uint32_t argument;
        // Holds withStream1 for an 'S' call; 'P' and 'D' calls store false.
        bool keepAllStreams;
        // Compares all four fields, so a test can check a recorded call against an expected one in
        // a single comparison.
        bool operator==(const tCall&) const = default;
    };

    explicit cQuadGeometry(std::vector<tQuad> quads) : mQuads(std::move(quads)) {
        // Counts mQuads and not the parameter, which has already been moved from by the time the
        // body runs.
        mInfo.numParts = static_cast<uint32_t>(mQuads.size());
        // One description serves every part, as each quad is four vertices drawn as a strip of two
        // triangles.
        mPartInfo.numVertices = 4;
        mPartInfo.numPrimitives = 2;
        mPartInfo.vertexFormat = QuadVertexFormat();
        mPartInfo.hardwareCompatible = true;
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        // An unknown id or a null out gives false and writes nothing.
        if (out != nullptr && (iid == cIVXUnknown::kIID || iid == cIGeometryRender::kIID)) {
            *out = static_cast<cIGeometryRender*>(this);
            // This reference belongs to the caller, who has to release it.
            AddRef();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override {
        // The count is lowered first: from 2 it returns 1 and the object stays, from 1 it reaches
        // 0 and the object goes. After the delete no member may be read, hence the literal 0
        // below.
        if (--mReferences != 0) {
            return mReferences;
        }
        delete this;
        return 0;
    }

    bool CreateVertexDataForHWVP(bool) override { return true; }
    const nVXSceneGraph::cGeomInfo* Info() const override { return &mInfo; }
    // The part index is not looked at, so an index past numParts gets the same description too.
    const nVXSceneGraph::cGeomPartInfo* PartInfo(uint32_t) const override { return &mPartInfo; }
    int32_t ProcessPartVertices(uint32_t part, const nVXSceneGraph::cRenderContext&,
                                nVXGraphic4::cIVertexDeclaration*, bool firstBuffer) override {
        // Only logs the request and answers processResult, which a test sets beforehand to choose
        // the outcome the shader sees; no vertices are processed.
        Record({'P', part, firstBuffer ? 1u : 0u, false});
        return processResult;
    }
    void DrawPart(uint32_t part, const nVXSceneGraph::cRenderContext& context, uint32_t baseVertex) override {
        // Logged ahead of the draw check, so the call shows up even when nothing is sent to the
        // device.
        Record({'D', part, baseVertex, false});
        if (draw && context.device != nullptr) {
            // Uses vertices baseVertex to baseVertex + 3 of whatever stream and declaration are
            // bound at the time; nothing is bound here.
            context.device->DrawPrimitives(kStrip, 2, baseVertex);
        }
    }
    uint32_t SetVertexDataStateAndDrawPart(uint32_t part, const nVXSceneGraph::cRenderContext& context, bool hardware,
                                           bool withStream1) override {
        // Logged before any early return, so failed requests are in calls as well.
        Record({'S', part, hardware ? 1u : 0u, withStream1});
        // Tested before draw, so a forced failure also works with drawing off. 0xFFFFFFFF is the
        // same answer the real failures below give.
        if (failVertexData) {
            return 0xFFFFFFFF;
        }
        if (!draw) {
            return firstVertex;
        }
        // Slot 0 is the hardware buffer and slot 1 the software one, the order in which
        // cDynamicBuffers fills them.
        nVXGraphic4::cIDynamicVertexComponentArray* buffer = context.dynamicVertexBuffers[hardware ? 0 : 1];
        nVXGraphic4::cIVertexDeclarationsManager* declarations = nKJGraphic4::VertexDeclarationsManager();
        // The range check on part protects the mQuads[part] access below; the recording above
        // accepts any index.
        if (buffer == nullptr || context.device == nullptr || context.deviceState == nullptr ||
            declarations == nullptr || part >= mQuads.size()) {
            return 0xFFFFFFFF;
        }
        // Made on the first draw because it needs the context's device, which the constructor does
        // not have, and then reused for all parts.
        if (mDeclaration == nullptr) {
            declarations->CreateDeclaration(context.device, mPartInfo.vertexFormat, mDeclaration.AsPPTypeParam());
        }
        // Three position floats and two texture floats make 5 * 4 = 20 bytes, so one quad takes
        // 80.
        constexpr uint32_t kStride = 5 * sizeof(float);
        // The reservation yields the index of the quad's first vertex, which the draw call below
        // needs; it comes before the lock that hands out the memory to write.
        const uint32_t start = buffer->Reserve(kStride, 4);
        auto* vertices = static_cast<float*>(buffer->Lock(1, 0, 0));
        if (start == nVXGraphic4::cIDynamicVertexBuffer::kNoReservation || vertices == nullptr) {
            return 0xFFFFFFFF;
        }
        const tQuad& q = mQuads[part];
        // Corners run (x0, y1), (x1, y1), (x0, y0), (x1, y0), so the strip's triangles are 0-1-2
        // and 1-2-3. Texture v is 0 at y1 and 1 at y0: a quad from (-1, -1) to (1, 1) begins with
        // position (-1, 1) and texture coordinate (0, 0).
        const float data[20] = {q.x0, q.y1, q.z, 0.0f, 0.0f, q.x1, q.y1, q.z, 1.0f, 0.0f,
                                q.x0, q.y0, q.z, 0.0f, 1.0f, q.x1, q.y0, q.z, 1.0f, 1.0f};
        std::copy(std::begin(data), std::end(data), vertices);
        // The write has to be finished before the buffer is bound and drawn from.
        buffer->Unlock();
        // Bound at offset 0, because the quad's place in the buffer is given to DrawPrimitives as
        // its start vertex; using both would count it twice.
        context.deviceState->SetVertexComponentArray(0, buffer, kStride, 0);
        context.deviceState->SetVertexDeclaration(mDeclaration);
        context.device->DrawPrimitives(kStrip, 2, start);
        // The same index can be passed to DrawPart as baseVertex to draw this quad again without
        // writing it anew.
        return start;
    }

    // The format is null when the geometry was built without a formats manager; 0 stands for that
    // case.
    uint32_t FormatID() const { return mPartInfo.vertexFormat != nullptr ? mPartInfo.vertexFormat->FormatID() : 0; }

    std::vector<tCall> calls;
    // Off, calls stops growing, so long runs of frames do not pile up entries.
    bool recording = true;
    // Off: nothing reaches the device, SetVertexDataStateAndDrawPart answers firstVertex.
    bool draw = true;
    // Makes SetVertexDataStateAndDrawPart fail after it has logged the call.
    bool failVertexData = false;
    uint32_t firstVertex = 0;
    int32_t processResult = 0;

private:
    // The device's triangle strip (the Direct3D type less one).
    static constexpr auto kStrip = static_cast<nVXGraphic4::cIDevice::tPrimType>(4);

    ~cQuadGeometry() = default;

    // Every request goes through here, so calls holds them in the order the shader made them.
    void Record(const tCall& call) {
        if (recording) {
            calls.push_back(call);
        }
    }

    uint32_t mReferences = 0;
    std::vector<tQuad> mQuads;
    nVXSceneGraph::cGeomInfo mInfo;
    nVXSceneGraph::cGeomPartInfo mPartInfo;
    cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> mDeclaration;
};

// The real device state behind a count of the state blocks applied.
class cCountingDeviceState final : public nVXGraphic4::cIDeviceState {
public:
    // Keeps a plain pointer and takes no reference, so the real state has to outlive this object.
    explicit cCountingDeviceState(nVXGraphic4::cIDeviceState* real) : mReal(real) {}

    // Answered by the real state: calls made through an interface obtained here bypass the
    // counters.
    bool QueryInterface(uint32_t iid, void** out) override { return mReal->QueryInterface(iid, out); }
    // The count is fixed and Release deletes nothing; the lifetime is that of the variable or
    // owner holding the object.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXGraphic4::cIDevice* AsIDevice() override { return mReal->AsIDevice(); }
    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return mReal->AsIDeviceEnum(); }
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override {
        return mReal->AsIDeviceResourceManager();
    }
    void ResetToDefaultState(uint32_t categories) override { mReal->ResetToDefaultState(categories); }
    void CaptureState(uint32_t categories, nVXGraphic4::cIStateBlock** out) override {
        mReal->CaptureState(categories, out);
    }
    void SetStateBlock(nVXGraphic4::cIStateBlock* block) override {
        // Counts calls, so setting the same block twice adds two. State set through SetStateObject
        // is not included.
        ++stateBlocks;
        mReal->SetStateBlock(block);
    }
    void SetStateObject(const nVXGraphic4::cStateHeader& state) override { mReal->SetStateObject(state); }
    void SetTexture(uint32_t sampler, nVXGraphic4::cITextureBase* texture) override {
        mReal->SetTexture(sampler, texture);
    }
    void SetVertexProgram(nVXGraphic4::cIShaderProgram* program) override {
        // Counts each call, including one that passes null or the program already set.
        ++vertexPrograms;
        mReal->SetVertexProgram(program);
    }
    void SetPixelProgram(nVXGraphic4::cIShaderProgram* program) override { mReal->SetPixelProgram(program); }
    void SetVertexDeclaration(nVXGraphic4::cIVertexDeclaration* declaration) override {
        mReal->SetVertexDeclaration(declaration);
    }
    void SetVertexComponentArray(uint32_t stream, nVXGraphic4::cIVertexBuffer* buffer, uint32_t stride,
                                 uint32_t offset) override {
        mReal->SetVertexComponentArray(stream, buffer, stride, offset);
    }
    void SetVertexIndexArray(nVXGraphic4::cIVertexBuffer* buffer) override { mReal->SetVertexIndexArray(buffer); }
    float* SetVertexProgramFloatConstants(uint32_t start, uint32_t count) override {
        // The caller receives the real state's own pointer, so constants written through it do not
        // pass through this class.
        return mReal->SetVertexProgramFloatConstants(start, count);
    }
    int32_t* SetVertexProgramIntConstants(uint32_t start, uint32_t count) override {
        return mReal->SetVertexProgramIntConstants(start, count);
    }
    uint32_t* SetVertexProgramBoolConstants(uint32_t start, uint32_t count) override {
        return mReal->SetVertexProgramBoolConstants(start, count);
    }
    float* SetPixelProgramFloatConstants(uint32_t start, uint32_t count) override {
        return mReal->SetPixelProgramFloatConstants(start, count);
    }
    int32_t* SetPixelProgramIntConstants(uint32_t start, uint32_t count) override {
        return mReal->SetPixelProgramIntConstants(start, count);
    }
    uint32_t* SetPixelProgramBoolConstants(uint32_t start, uint32_t count) override {
        return mReal->SetPixelProgramBoolConstants(start, count);
    }
    void SetFFProjectionMatrix(const nVXGraphic4::tMatrix4f& matrix) override { mReal->SetFFProjectionMatrix(matrix); }
    void SetFFModelTransform(const nVXCompGeom::cAffineTransform& transform) override {
        mReal->SetFFModelTransform(transform);
    }
    bool ValidProcessVerticesState(nVXGraphic4::cIVertexDeclaration* declaration, bool report) override {
        return mReal->ValidProcessVerticesState(declaration, report);
    }
    bool ValidState(bool report) override { return mReal->ValidState(report); }
    const nVXGraphic4::cIDevice* AsIDevice() const override { return mReal->AsIDevice(); }
    const nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() const override { return mReal->AsIDeviceEnum(); }
    const nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() const override {
        return mReal->AsIDeviceResourceManager();
    }
    bool ValidStateObject(const nVXGraphic4::cStateHeader& state, bool hardwareVertexProcessing,
                          bool report) const override {
        return mReal->ValidStateObject(state, hardwareVertexProcessing, report);
    }
    uint32_t ChangeCounter() const override { return mReal->ChangeCounter(); }

    int stateBlocks = 0;
    int vertexPrograms = 0;

private:
    nVXGraphic4::cIDeviceState* mReal;
};

// The two dynamic vertex buffers (hardware, software) and two dynamic index buffers of a render context.
struct cDynamicBuffers {
    // In both arrays index 0 is for hardware and index 1 for software vertex processing.
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> vertices[2];
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexIndexArray> indices[2];

    bool Init(nVXGraphic4::cIDevice* device) {
        // Turns false at the first failure and stays so; the && chains then skip the remaining
        // queries and Init calls.
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            const uint32_t flags = i == 0 ? nVXGraphic4::kArrayHardwareProcessing : nVXGraphic4::kArraySoftwareProcessing;
            // This holder lasts for one turn of the loop; the reference gained through
            // QueryInterface is what keeps the buffer in vertices[i].
            cKJAutoRefCount<cIVXUnknown> vertex(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
            ok = ok && vertex->QueryInterface(nVXGraphic4::cIDynamicVertexComponentArray::kIID,
                                              vertices[i].AsPPVoidParam()) &&
                 vertices[i]->Init(device, 600 * 1024, flags);
            cKJAutoRefCount<cIVXUnknown> index(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX());
            ok = ok && index->QueryInterface(nVXGraphic4::cIDynamicVertexIndexArray::kIID, indices[i].AsPPVoidParam()) &&
                 indices[i]->Init(device, 100 * 1024, flags);
        }
        return ok;
    }
    // Call after Init. An entry that was never created goes in as null, which cQuadGeometry
    // answers with 0xFFFFFFFF when it has to draw.
    void Fill(nVXSceneGraph::cRenderContext& context) const {
        for (int i = 0; i < 2; ++i) {
            context.dynamicVertexBuffers[i] = vertices[i];
            context.dynamicIndexBuffers[i] = indices[i];
        }
    }
};

} // namespace nVXSGShaderTest
