/*
 * Provides the objects a controller is drawn with in a test, and keeps what it sent so the test
 * can look at it afterwards. Drawing code reaches cRecordingDeviceState through cRecordingDevice,
 * whose constructor points the state back at the device, and the state copies what it receives
 * into lists that a test reads by kind or in order. Test lights are plain value holders;
 * cPartWithLights gathers them with their transforms, and Build must run after the last Add or
 * SetAmbient to pack them into the part's render info. Clear empties the recorded lists between
 * two draws but leaves the running counter, the register contents and the test's settings as they
 * are.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "event/VXEventHeader.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/core/tests/VXSGViewerTestSupport.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "testing/VXGraphicsStandIns.h"

// What the controller tests and the controller benchmark draw with: a device state that records the state
// objects it is given (or only counts them), a device of the stand-ins over it, test lights of the landed
// light interfaces, renderable nodes with and without "ShapeColor", and parts with light lists.
namespace nVXSGControllerTest {

// Records copies of the state objects and the fixed-function matrices; with `recording` off it only
// counts. ValidStateObject refuses the kinds in `refusedKinds` and notes every kind it is asked about.
class cRecordingDeviceState final : public nVXGraphic4::cIDeviceState {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXGraphic4::cIDevice* AsIDevice() override { return device; }
    // Null here, so code that wants the capabilities has to go through the device and not through
    // the state.
    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return nullptr; }
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override { return nullptr; }
    void ResetToDefaultState(uint32_t) override {}
    void CaptureState(uint32_t, nVXGraphic4::cIStateBlock** out) override { *out = nullptr; }
    void SetStateBlock(nVXGraphic4::cIStateBlock*) override {}
    // The counter goes up before the recording check, so a benchmark with recording off still sees
    // how many calls were made, without paying for the copy.
    void SetStateObject(const nVXGraphic4::cStateHeader& state) override {
        ++stateObjects;
        if (!recording) {
            return;
        }
        // Rounds the size up to whole max_align_t units, which gives the copy storage aligned for
        // an ordinary object of whatever kind arrives. With 16-byte units a 20-byte object takes
        // (20 + 15) / 16 = 2 units.
        auto storage = std::make_unique<std::max_align_t[]>((state.Size() + sizeof(std::max_align_t) - 1) /
                                                            sizeof(std::max_align_t));
        // The owner of this memory is a plain array that knows nothing of the object copied into
        // it, so the copy's destructor has to be called by hand; Clear does that.
        state.CopyTo(storage.get());
        mObjects.push_back(std::move(storage));
    }
    void SetTexture(uint32_t, nVXGraphic4::cITextureBase*) override {}
    void SetVertexProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetPixelProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetVertexDeclaration(nVXGraphic4::cIVertexDeclaration*) override {}
    void SetVertexComponentArray(uint32_t, nVXGraphic4::cIVertexBuffer*, uint32_t, uint32_t) override {}
    void SetVertexIndexArray(nVXGraphic4::cIVertexBuffer*) override {}
    // Index 0 of each register pair is the vertex side and index 1 the pixel side. Float and
    // integer registers are four values wide, boolean ones a single word, which is the last
    // argument given to Constants.
    float* SetVertexProgramFloatConstants(uint32_t first, uint32_t count) override {
        return Constants(floats[0], kVertexFloatFile, first, count, 4);
    }
    int32_t* SetVertexProgramIntConstants(uint32_t first, uint32_t count) override {
        return Constants(integers[0], kVertexIntegerFile, first, count, 4);
    }
    uint32_t* SetVertexProgramBoolConstants(uint32_t first, uint32_t count) override {
        return Constants(booleans[0], kVertexBooleanFile, first, count, 1);
    }
    float* SetPixelProgramFloatConstants(uint32_t first, uint32_t count) override {
        return Constants(floats[1], kPixelFloatFile, first, count, 4);
    }
    int32_t* SetPixelProgramIntConstants(uint32_t first, uint32_t count) override {
        return Constants(integers[1], kPixelIntegerFile, first, count, 4);
    }
    uint32_t* SetPixelProgramBoolConstants(uint32_t first, uint32_t count) override {
        return Constants(booleans[1], kPixelBooleanFile, first, count, 1);
    }
    void SetFFProjectionMatrix(const nVXGraphic4::tMatrix4f& matrix) override {
        ++stateObjects;
        if (recording) {
            projections.push_back(matrix);
        }
    }
    void SetFFModelTransform(const nVXCompGeom::cAffineTransform& transform) override {
        ++stateObjects;
        if (recording) {
            modelTransforms.push_back(transform);
        }
    }
    bool ValidProcessVerticesState(nVXGraphic4::cIVertexDeclaration*, bool) override { return true; }
    bool ValidState(bool) override { return true; }
    const nVXGraphic4::cIDevice* AsIDevice() const override { return device; }
    const nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() const override { return nullptr; }
    const nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() const override { return nullptr; }
    bool ValidStateObject(const nVXGraphic4::cStateHeader& state, bool, bool) const override {
        // Noted before the answer, so a refused kind shows up in the list as well. The method is
        // const, which is why askedKinds is mutable.
        askedKinds.push_back(state.KindID());
        return refusedKinds.count(state.KindID()) == 0;
    }
    uint32_t ChangeCounter() const override { return 0; }

    // The recorded objects of one kind, in order.
    template <class T> std::vector<const T*> All(uint8_t kind) const {
        // The cast is unchecked: the caller must name the T that belongs to the kind. The pointers
        // lead into storage owned by this state and hold until Clear; recording further objects
        // does not move them, because the list stores owners and not the objects themselves.
        std::vector<const T*> found;
        for (const auto& object : mObjects) {
            const auto* header = reinterpret_cast<const nVXGraphic4::cStateHeader*>(object.get());
            if (header->KindID() == kind) {
                found.push_back(static_cast<const T*>(header));
            }
        }
        return found;
    }
    std::vector<uint8_t> Kinds() const {
        std::vector<uint8_t> kinds;
        for (const auto& object : mObjects) {
            kinds.push_back(reinterpret_cast<const nVXGraphic4::cStateHeader*>(object.get())->KindID());
        }
        return kinds;
    }
    // Counts what was recorded, so it stays 0 while recording is off, unlike stateObjects.
    // Constant calls are left out; they have their own list.
    size_t Count() const { return mObjects.size() + projections.size() + modelTransforms.size(); }
    void Clear() {
        // The copies are destroyed first, while their storage still exists; clearing the list then
        // frees plain memory.
        for (auto& object : mObjects) {
            reinterpret_cast<nVXGraphic4::cStateHeader*>(object.get())->~cStateHeader();
        }
        mObjects.clear();
        projections.clear();
        modelTransforms.clear();
        askedKinds.clear();
        constantCalls.clear();
    }
    // Without this call the storage would be freed with the copied objects still undestroyed
    // inside it.
    ~cRecordingDeviceState() override { Clear(); }

    // The register files, in the order of the program-constant controller's files; a call notes the file
    // and range and hands out the copy's registers, or null for a range past kRegisterCount or while
    // `refuseConstants` is set.
    static constexpr uint32_t kRegisterCount = 1024;
    enum tFile : int { kVertexFloatFile, kVertexIntegerFile, kVertexBooleanFile, kPixelFloatFile,
                       kPixelIntegerFile, kPixelBooleanFile };
    struct tConstantCall {
        int file;
        uint32_t first;
        uint32_t count;
        friend bool operator==(const tConstantCall&, const tConstantCall&) = default;
    };
    // Four values for each register: 1024 registers make 4096 elements. The contents outlast
    // Clear, so a value written by an earlier draw is still there in a later one.
    std::vector<float> floats[2] = {std::vector<float>(kRegisterCount * 4), std::vector<float>(kRegisterCount * 4)};
    std::vector<int32_t> integers[2] = {std::vector<int32_t>(kRegisterCount * 4),
                                        std::vector<int32_t>(kRegisterCount * 4)};
    std::vector<uint32_t> booleans[2] = {std::vector<uint32_t>(kRegisterCount),
                                         std::vector<uint32_t>(kRegisterCount)};
    std::vector<tConstantCall> constantCalls;
    bool refuseConstants = false;

    // A plain back pointer that owns nothing. It stays null for a state used without a
    // cRecordingDevice.
    nVXGraphic4::cIDevice* device = nullptr;
    bool recording = true;
    // Runs over state objects, both matrix setters and constant calls alike. Clear does not reset
    // it, so a test compares it before and after.
    uint64_t stateObjects = 0;
    std::set<uint8_t> refusedKinds;
    mutable std::vector<uint8_t> askedKinds;
    std::vector<nVXGraphic4::tMatrix4f> projections;
    std::vector<nVXCompGeom::cAffineTransform> modelTransforms;

private:
    // Counts and notes the request before deciding on it, so a request answered with null is in
    // constantCalls too.
    template <class T> T* Constants(std::vector<T>& file, int fileId, uint32_t first, uint32_t count, uint32_t width) {
        ++stateObjects;
        if (recording) {
            constantCalls.push_back({fileId, first, count});
        }
        // The sum is taken in 64 bits because in 32 bits a first of 0xFFFFFFFF with a count of 2
        // would wrap to 1 and pass. First 1020 with count 4 ends exactly at 1024 and is allowed;
        // first 1021 with count 4 is not.
        if (refuseConstants || uint64_t{first} + count > kRegisterCount) {
            return nullptr;
        }
        // The caller writes straight into the register file through this pointer. First 10 in a
        // file of width 4 starts at element 40.
        return file.data() + size_t{first} * width;
    }

    std::vector<std::unique_ptr<std::max_align_t[]>> mObjects;
};

// A stand-in device over the recording state; its enumeration's caps are the test's. Notes clears.
class cRecordingDevice final : public vx::testing::StandInDevice {
public:
    struct tClear {
        uint32_t flags;
        nVXGraphic4::cColorARGB color;
        float depth;
        uint32_t stencil;
    };

    cRecordingDevice() {
        // The state is a member of this device, so the back pointer is good for as long as the
        // state exists.
        state.device = this;
        deviceEnum.boolCaps[0] = true;
        deviceEnum.intCaps[1] = 4;
        deviceEnum.intCaps[25] = 8;
    }
    nVXGraphic4::cIDeviceState* AsIDeviceState() override { return &state; }
    const nVXGraphic4::cIDeviceState* AsIDeviceState() const override { return &state; }
    void ClearClipRect(uint32_t flags, const nVXGraphic4::cColorARGB& color, float depth,
                       uint32_t stencil) override {
        // Nothing is drawn; the arguments are kept in call order for the test to compare.
        clears.push_back({flags, color, depth, stencil});
    }

    cRecordingDeviceState state;
    std::vector<tClear> clears;
};

// The bytes red, green, blue, alpha of a colour scalar word, most significant first.
inline nVXGraphic4::cColorARGBPacked Bytes(uint32_t word) {
    // The casts keep the low eight bits of each shifted value: 0x80FF4000 gives 0x80, 0xFF, 0x40
    // and 0x00.
    return {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
            static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

// ---------------------------------------------------------------------------------------------------------
// Test lights of the landed interfaces.

template <class Self, class Interface, uint32_t kType>
class cTestLightT : public nVXSceneGraph::cLightT<Interface, 0> {
public:
    uint32_t Type() const override { return kType; }
    const char* NameExtension() const override { return "lgt"; }
    void Clone(uint32_t mode, uint32_t iid, void** out, nVXSceneGraph::cINodeCloneContext*) const override {
        // Self is the concrete light, so one Clone serves the light classes built on this
        // template; a Self has to be default constructible. The local reference keeps the clone
        // alive until QueryInterface has handed it to the caller, and then lets go.
        cKJAutoRefCount<Self> clone(new Self());
        this->InitClone(clone.operator->(), mode);
        clone->QueryInterface(iid, out);
    }
};

// A standard light of any of the four standard kinds whose radiance record the test sets.
template <uint32_t kType>
class cTestStandardLight
    : public cTestLightT<cTestStandardLight<kType>, nVXSceneGraph::cIStandardLight, kType> {
public:
    nVXSceneGraph::cIStandardLight* AsIStandardLight() override { return this; }
    const nVXSceneGraph::cIStandardLight* AsIStandardLight() const override { return this; }
    void SetLightName(const char*) override {}
    void SetColor(const nVXGraphic4::cColorRGB& color) override { info.radiance = color; }
    // Ignored, and DiffuseScale answers 1 whatever was set, so a test that needs a scaled colour
    // has to set the scaled colour itself.
    void SetDiffuseScale(float) override {}
    void SetRelSpecularScale(float scale) override { info.relSpecularScale = scale; }
    void SetFalloffRate(float rate) override { info.falloffRate = rate; }
    void SetRange(float range) override { info.range = range; }
    // Does nothing, so the range stays exactly what SetRange or the test put into the record.
    void ComputeRange() override {}
    void SetConeAngle(float angle) override { info.coneAngle = angle; }
    void SetConePenumbra(float angle) override { info.conePenumbra = angle; }
    const char* LightName() const override { return nullptr; }
    // The part is ignored: the same record goes out for whichever part is being drawn.
    void RadianceInfo(nVXSceneGraph::cIStandardLight::cRadianceInfo* out,
                      const nVXSceneGraph::cGeomPartRenderInfo&) override {
        *out = info;
    }
    nVXGraphic4::cColorRGB Color() const override { return info.radiance; }
    float DiffuseScale() const override { return 1.0f; }
    float RelSpecularScale() const override { return info.relSpecularScale; }
    float FalloffRate() const override { return info.falloffRate; }
    float Range() const override { return info.range; }
    float ConeAngle() const override { return info.coneAngle; }
    float ConePenumbra() const override { return info.conePenumbra; }

    nVXSceneGraph::cIStandardLight::cRadianceInfo info;
};

using cTestDirectionalLight = cTestStandardLight<nVXSceneGraph::cILight::kDirectional>;
using cTestPointLight = cTestStandardLight<nVXSceneGraph::cILight::kPoint>;
using cTestSpotLight = cTestStandardLight<nVXSceneGraph::cILight::kSpot>;

class cTestTextureLight : public cTestLightT<cTestTextureLight, nVXSceneGraph::cITextureLight,
                                             nVXSceneGraph::cILight::kEnvironmentCube> {
public:
    void SetTextureName(const char*) override {}
    void SetColorConstant(int32_t index, const nVXGraphic4::cColorARGB& color) override {
        // The index is not checked; it has to lie in 0 to 3.
        constants[index] = color;
    }
    nVXGraphic4::cColorARGB ColorConstant(int32_t index) const override { return constants[index]; }

    nVXGraphic4::cColorARGB constants[4];
};

class cTestFogLight
    : public cTestLightT<cTestFogLight, nVXSceneGraph::cILinearFogLight, nVXSceneGraph::cILight::kLinearFog> {
public:
    void SetFogRange(float start, float end) override {
        state.start = start;
        state.end = end;
    }
    void SetFogColor(const nVXGraphic4::cColorRGB& color) override { state.color = color; }
    // Points into the light itself, so the result follows later setter calls and ends with the
    // light.
    const nVXSceneGraph::cLinearFogLightState* LinearFogLightState() const override { return &state; }

    nVXSceneGraph::cLinearFogLightState state;
};

class cTestDrawLight : public cTestLightT<cTestDrawLight, nVXSceneGraph::cIDrawStateLight,
                                          nVXSceneGraph::cILight::kDrawState> {
public:
    void SetCullMode(uint8_t mode) override { state.cullMode = mode; }
    void SetFillMode(uint8_t mode) override { state.fillMode = mode; }
    const nVXSceneGraph::cDrawStateLightState* DrawStateLightState() const override { return &state; }

    nVXSceneGraph::cDrawStateLightState state;
};

// ---------------------------------------------------------------------------------------------------------
// Nodes: the test viewer serves as viewer and as renderable; a shape node answers "ShapeColor".

using nVXSGViewerTest::cTestViewer;

class cShapeColorNode final : public cTestViewer {
public:
    void ReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const override {
        // The event type is tested before the cast, so the cast is reached with a cVector4fEvent
        // and nothing else. Another attribute, another event type or an index above 0 goes to the
        // base viewer.
        if (attribute == 0x8C798726 && body->TypeID() == nVXEvent::cVector4fEvent::kTypeID && index == 0) {
            static_cast<nVXEvent::cVector4fEvent*>(body)->value = color;
            return;
        }
        cTestViewer::ReadAttribute(body, attribute, index);
    }

    nVXNumerics::cVector4f color{1.0f, 1.0f, 1.0f, 1.0f};
};

// ---------------------------------------------------------------------------------------------------------
// A part with a light list: lights added in ascending type order, each with its light-to-camera transform.

class cPartWithLights {
public:
    // Nothing here sorts. The list keeps the order of the calls while the counts are kept by type,
    // so lights added out of type order would leave the two out of step. The type is used as an
    // index without a check and has to be below kLightTypeCount.
    void Add(nVXSceneGraph::cILight* light, const nVXCompGeom::cAffineTransform& lightToCamera) {
        auto info = std::make_unique<nVXSceneGraph::cLightInfo>();
        info->light = light;
        info->type = light->Type();
        info->lightToCamera = lightToCamera;
        counts[light->Type()] += 1;
        mInfos.push_back(std::move(info));
    }
    void SetAmbient(float r, float g, float b) {
        ambient[0] = r;
        ambient[1] = g;
        ambient[2] = b;
    }
    // Fills the part's context words 0 and 1 and its light list (ambient just before the entries).
    const nVXSceneGraph::cGeomPartRenderInfo& Build() {
        // The old context is kept for its word 2, which Build passes through unchanged; words 0
        // and 1 come from the light counts.
        nVXSceneGraph::cRenderShaderContext context = part.renderShaderContext;
        nVXSceneGraph::cRenderShaderContext lights;
        nVXSceneGraph::cRenderShaderContext::FromLightCounts(counts, &lights);
        part.renderShaderContext =
            nVXSceneGraph::cRenderShaderContext(lights.Word(0), lights.Word(1), context.Word(2));
        // Two empty slots come before the entries to make room for the ambient colour. Refilling
        // the vector may move it, so a list pointer from an earlier Build must not be used again.
        mStorage.assign(2 + mInfos.size(), nullptr);
        // With 8-byte pointers the two slots are 16 bytes. The three floats take bytes 4 to 15 and
        // so end right where the first entry begins at byte 16.
        std::memcpy(reinterpret_cast<uint8_t*>(mStorage.data()) + 16 - 12, ambient, 12);
        for (size_t i = 0; i < mInfos.size(); ++i) {
            mStorage[2 + i] = mInfos[i].get();
        }
        // The part points into this object's storage, so the object has to outlive the drawing,
        // and lights added later do not appear until the next Build.
        part.lightList = mStorage.data() + 2;
        return part;
    }

    nVXSceneGraph::cGeomPartRenderInfo part;
    uint32_t counts[nVXSceneGraph::cRenderShaderContext::kLightTypeCount] = {};
    float ambient[3] = {0.0f, 0.0f, 0.0f};

private:
    // Held by pointer so that an entry keeps its address while the vector grows; mStorage refers
    // to these addresses.
    std::vector<std::unique_ptr<nVXSceneGraph::cLightInfo>> mInfos;
    std::vector<const nVXSceneGraph::cLightInfo*> mStorage;
};

} // namespace nVXSGControllerTest
