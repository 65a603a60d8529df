#pragma once

#include <cstdint>
#include <vector>

#include "numerics/VXVector.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

// The program-constant controller: a pass's vertex and pixel programs get their per-draw data (transforms,
// poses, morph weights, time, fog, material attributes, shape colour and the lights in several layouts)
// from an ordered list of register bindings, filled into the device state's register files before every
// part the pass draws.
namespace nVXSceneGraph {

class cIApplyShaderProgramConstants : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyShaderProgramConstants;

    // The register files: float and integer registers hold four values, boolean registers one 32-bit 0 or 1.
    enum tRegisterFile : uint8_t {
        kVertexFloat = 0,
        kVertexInteger = 1,
        kVertexBoolean = 2,
        kPixelFloat = 3,
        kPixelInteger = 4,
        kPixelBoolean = 5,
    };
    static constexpr uint32_t kRegisterFileCount = 6;

    // The sources of a binding. Script words without the "k", first letter lower-case; kFrameInfo also
    // answers to "frameTimeInfo", and kMaterialAttribute is chosen by an "@" attribute name.
    enum tBindingID : uint8_t {
        kGeomToCamera = 0,
        kCameraToGeom = 1,
        kGlobalToCamera = 2,
        kCameraToGlobal = 3,
        kGeomToGlobal = 4,
        kGlobalToGeom = 5,
        kClipToCamera = 6,
        kCameraToClip = 7,
        kClipToViewTarget = 8,
        kGeomToClip = 9,
        kGeomToClipFromParentView = 10,
        kClipToGeom = 11,
        kGlobalToClip = 12,
        kClipToGlobal = 13,
        kCameraToClipWithDepthOffset = 14,
        kPosesToCamera = 15,
        kPosesToCameraPacked = 16,
        kMorphWeights = 17,
        kFrameInfo = 18,
        kAmbientLight = 19,
        kImmediateData = 20,
        kMaterialAttribute = 21,
        kShapeColorIndex0 = 22,
        kLinearFog = 23,
        kAllTextureLights = 24,
        kAllStandardLightData = 25,
        kAllStandardLightData2 = 26,
        kAllStandardLightCameraSpaceDirections = 27,
        kAllStandardLightCameraSpacePositions = 28,
        kAllStandardLightColors = 29,
        kAllStandardLightColorsHalf = 30,
        kAllStandardLightSquaredRangesPacked = 31,
        kAllStandardLightFalloffRatesPacked = 32,
        kAllStandardLightSpotHelper1Packed = 33,
        kAllStandardLightSpotHelper2Packed = 34,
        kAllStandardLightExtraData = 35,
        kAllStandardLightLoopDataPerPixel = 36,
        kAllStandardLightLoopDataPerVertex = 37,
        kPerPixelLightColors = 38,
    };
    static constexpr uint32_t kBindingIDCount = 39;

    // One binding. Controllers hash and compare the records as raw bytes, so a creator fills every field;
    // there are no bytes between them.
    struct cRegisterBindingDefinition {
        // A tBindingID; kinds above 38 pass validation and write nothing.
        uint8_t bindingID;
        // A tRegisterFile.
        uint8_t registerFile;
        // The components a material-attribute binding takes (1 to 4).
        uint8_t dataDimension;
        // The first component (0 x to 3 w) an attribute or morph-weight binding writes.
        uint8_t startChannel;
        uint32_t baseRegister;
        uint32_t constantCount;
        // Of the material attribute in the part's attribute data; -1 for none.
        int32_t attributeDataOffset;
        // The immediate value (x, y, z, w).
        float data[4];
    };
    static_assert(sizeof(cRegisterBindingDefinition) == 32);

    // Appends a copy and widens its file's range to cover it.
    virtual void AddShaderProgramConstantBinding(const cRegisterBindingDefinition& binding) = 0;

protected:
    ~cIApplyShaderProgramConstants() = default;
};

class cApplyShaderProgramConstants final : public cShaderControllerT<cIApplyShaderProgramConstants> {
public:
    static constexpr uint32_t kCLSID = 0xAA60FFF1;

    using tFloatRegister = nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<float>>;
    using tIntegerRegister = nVXNumerics::cVector<4, nVXNumerics::cTypeTraits<int32_t>>;

    cApplyShaderProgramConstants();

    uint32_t AddRef() override { return cShaderControllerT::AddRef(); }
    uint32_t Release() override { return cShaderControllerT::Release(); }

    void AddShaderProgramConstantBinding(const cRegisterBindingDefinition& binding) override;

    // Checks the six ranges against the device's register counts (vertex float, integer, boolean, then
    // pixel), then every binding's register count and attribute fields, in list order; the first failure
    // is the only one reported. A range reaching past 2^32 - 1 fails as too many constants.
    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device, const cRenderShaderContext& context,
                                        bool hardwareVertexProcessing, bool report) override;
    // Dynamic when any range is not empty.
    uint32_t DynamicStateFlags() const override;
    // Asks the device state once per non-empty file for its range (vertex float, pixel float, vertex
    // integer, pixel integer, vertex boolean, pixel boolean) and fills every binding in place; registers
    // between bindings keep their contents. A file whose range the device state refuses (a null pointer)
    // is not written.
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    // Zeroes every non-empty range whole.
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

    // Fills the binding's registers from `registers` on (register baseRegister of its file), as floats or
    // as integers truncated toward zero. Writes at most constantCount registers, and nothing for a count
    // of 0 or a kind above 38. Components and registers a kind does not name keep their contents.
    template <class tRegister>
    static void ApplyDynamicShaderConstantBinding(tRegister* registers, const cRegisterBindingDefinition& binding,
                                                  const cRenderContext& context, const cGeomPartRenderInfo& part);

    // The bindings in the order added, and the range of one file (end 0: empty).
    const std::vector<cRegisterBindingDefinition>& Bindings() const { return mBindings; }
    uint32_t RangeFirst(uint32_t file) const { return mRanges[file].first; }
    uint32_t RangeEnd(uint32_t file) const { return mRanges[file].end; }

protected:
    // 0 without bindings.
    uint32_t HashState() const override;
    // The same records in the same order.
    bool IsEqualToT(const cIApplyShaderProgramConstants* other) const override;

private:
    struct tRange {
        uint32_t first = 0x7FFFFFFF;
        uint32_t end = 0;
        // A binding ended past 2^32 - 1; end then holds 0xFFFFFFFF.
        bool overflowed = false;
    };

    tRange mRanges[kRegisterFileCount];
    std::vector<cRegisterBindingDefinition> mBindings;
};

extern template void cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding<
    cApplyShaderProgramConstants::tFloatRegister>(tFloatRegister*, const cRegisterBindingDefinition&,
                                                  const cRenderContext&, const cGeomPartRenderInfo&);
extern template void cApplyShaderProgramConstants::ApplyDynamicShaderConstantBinding<
    cApplyShaderProgramConstants::tIntegerRegister>(tIntegerRegister*, const cRegisterBindingDefinition&,
                                                    const cRenderContext&, const cGeomPartRenderInfo&);

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyShaderProgramConstants();
uint32_t VXCOM_nVXSceneGraph_cApplyShaderProgramConstantsCLSID();
