#pragma once

#include <cstdint>
#include <cstring>

#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

// The attribute controllers of Part 21.110: the colour scalar, a uniform scale of the fixed-function model
// transform, the fixed-function material and a fixed-function texture matrix, whose values are constants
// of the material script or material attributes of the part drawn. With constants only they write their
// state once into the pass's state block; otherwise they write it for every part.
namespace nVXSceneGraph {

using tParamVector2 = nVXNumerics::cVector<2, nVXNumerics::cTypeTraits<float>>;
using tParamVector3 = nVXNumerics::cVector<3, nVXNumerics::cTypeTraits<float>>;
using tTextureMatrix3 = nVXNumerics::cSqMatrix<3, nVXNumerics::cTypeTraits<float>>;

// A constant (offset -1) or the byte offset of a material attribute in the part's attribute data block.
// Hashed and compared as raw bytes; there are no bytes between the offset and the value.
template <typename T> struct cParamValue {
    cParamValue() : value{} {}
    explicit cParamValue(const T& constant, int32_t attributeOffset = -1)
        : offset(attributeOffset), value(constant) {}

    bool IsAttribute() const { return offset >= 0; }
    // The value for a part whose attribute block is `attributeData` (null: the constant).
    T Read(const void* attributeData) const {
        if (offset < 0 || attributeData == nullptr) {
            return value;
        }
        T read;
        std::memcpy(static_cast<void*>(&read), static_cast<const uint8_t*>(attributeData) + offset,
                    sizeof(T));
        return read;
    }

    int32_t offset = -1;
    T value;
};
static_assert(sizeof(cParamValue<float>) == 8);
static_assert(sizeof(cParamValue<tParamVector2>) == 12);
static_assert(sizeof(cParamValue<tParamVector3>) == 16);

using cFloatParam = cParamValue<float>;
using cVector2Param = cParamValue<tParamVector2>;
using cVector3Param = cParamValue<tParamVector3>;

// ---------------------------------------------------------------------------------------------------------
// Interfaces, each after the operations of cIShaderController.

class cIAttributeColorScalar : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAttributeColorScalar;

    virtual void SetColorAlpha(const cVector3Param& color, const cFloatParam& alpha) = 0;
    virtual void SetAlpha(const cFloatParam& alpha) = 0;
    virtual void SetShapeColorBinding(int binding) = 0;
    // The first argument is the texture light's index, the second its colour-constant number.
    virtual void SetTextureLightColorBinding(int lightIndex, int colorBinding) = 0;

protected:
    ~cIAttributeColorScalar() = default;
};

class cIAttributeFFScaleModelToViewTransform : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAttributeFFScaleModelToViewTransform;

    virtual void SetScale(const cFloatParam& scale) = 0;

protected:
    ~cIAttributeFFScaleModelToViewTransform() = default;
};

class cIAttributeFFMaterial : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAttributeFFMaterial;

    virtual void SetAmbient(const cVector3Param& color, const cFloatParam& alpha) = 0;
    virtual void SetAmbientAlpha(const cFloatParam& alpha) = 0;
    virtual void SetDiffuse(const cVector3Param& color, const cFloatParam& alpha) = 0;
    virtual void SetDiffuseAlpha(const cFloatParam& alpha) = 0;
    virtual void SetSpecular(const cVector3Param& color, const cFloatParam& alpha) = 0;
    virtual void SetSpecularAlpha(const cFloatParam& alpha) = 0;
    virtual void SetEmission(const cVector3Param& color, const cFloatParam& alpha) = 0;
    virtual void SetEmissionAlpha(const cFloatParam& alpha) = 0;
    virtual void SetSpecularPower(const cFloatParam& power) = 0;
    virtual void SetShapeColorBinding(int binding) = 0;

protected:
    ~cIAttributeFFMaterial() = default;
};

class cIAttributeFFTextureMatrix : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAttributeFFTextureMatrix;

    // Source transforms: 0 none, 1 camera to global, 2 camera orientation to global, 3 orient to camera,
    // 4 camera to clip.
    virtual void SetStage(unsigned long stage) = 0;
    // Stored in 16 bits.
    virtual void SetSourceTransform(unsigned source) = 0;
    // Four 4-bit row selectors, most significant first.
    virtual void SetSourceComponentOrder(unsigned short order) = 0;
    // These set hasParameters; SetRot3 also useRotationAxis.
    virtual void SetRot(const cFloatParam& angle) = 0;
    virtual void SetRot3(const cFloatParam& angle, const cVector3Param& axis) = 0;
    virtual void SetScale(const cFloatParam& scale) = 0;
    virtual void SetScalev(const cVector2Param& scale) = 0;
    virtual void SetTranslation(const cVector2Param& translation) = 0;
    virtual void SetOrigin(const cVector2Param& origin) = 0;
    virtual void SetInverse(bool inverse) = 0;

protected:
    ~cIAttributeFFTextureMatrix() = default;
};

// ---------------------------------------------------------------------------------------------------------
// The controllers. The hashed fields of each sit in one record zeroed whole at construction, so that equal
// fields hash alike. The shape-colour reads skip a part without a renderable node.

class cAttributeColorScalar final : public cShaderControllerT<cIAttributeColorScalar> {
public:
    static constexpr uint32_t kCLSID = 0x2A8B1E9B;

    cAttributeColorScalar();

    void SetColorAlpha(const cVector3Param& color, const cFloatParam& alpha) override;
    void SetAlpha(const cFloatParam& alpha) override { mFields.alpha = alpha; }
    void SetShapeColorBinding(int binding) override { mFields.shapeColorBinding = binding; }
    void SetTextureLightColorBinding(int lightIndex, int colorBinding) override;

    void ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                 const cRenderShaderContext& context) const override;
    uint32_t DynamicStateFlags() const override;
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAttributeColorScalar* other) const override;

private:
    struct tFields {
        cVector3Param color;
        cFloatParam alpha;
        int32_t shapeColorBinding;
        int32_t textureLightColorBinding;
        int32_t textureLightIndex;
    };
    tFields mFields;
};

class cAttributeFFScaleModelToViewTransform final
    : public cShaderControllerT<cIAttributeFFScaleModelToViewTransform> {
public:
    static constexpr uint32_t kCLSID = 0xAB94424B;

    cAttributeFFScaleModelToViewTransform();

    void SetScale(const cFloatParam& scale) override { mScale = scale; }

    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAttributeFFScaleModelToViewTransform* other) const override;

private:
    cFloatParam mScale;
};

class cAttributeFFMaterial final : public cShaderControllerT<cIAttributeFFMaterial> {
public:
    static constexpr uint32_t kCLSID = 0x89FF754B;

    cAttributeFFMaterial();

    void SetAmbient(const cVector3Param& color, const cFloatParam& alpha) override;
    void SetAmbientAlpha(const cFloatParam& alpha) override;
    void SetDiffuse(const cVector3Param& color, const cFloatParam& alpha) override;
    void SetDiffuseAlpha(const cFloatParam& alpha) override;
    void SetSpecular(const cVector3Param& color, const cFloatParam& alpha) override;
    void SetSpecularAlpha(const cFloatParam& alpha) override;
    void SetEmission(const cVector3Param& color, const cFloatParam& alpha) override;
    void SetEmissionAlpha(const cFloatParam& alpha) override;
    void SetSpecularPower(const cFloatParam& power) override;
    void SetShapeColorBinding(int binding) override { mFields.shapeColorBinding = binding; }

    // The shape colour or any of the nine parameters comes from the part.
    bool IsAttributeDriven() const;

    void ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                 const cRenderShaderContext& context) const override;
    uint32_t DynamicStateFlags() const override { return IsAttributeDriven() ? 1u : 0u; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAttributeFFMaterial* other) const override;

private:
    struct tFields {
        cVector3Param ambient;
        cFloatParam ambientAlpha;
        cVector3Param diffuse;
        cFloatParam diffuseAlpha;
        cVector3Param specular;
        cFloatParam specularAlpha;
        cVector3Param emission;
        cFloatParam emissionAlpha;
        cFloatParam specularPower;
        int32_t shapeColorBinding;
    };
    // One attribute-driven parameter: `count` floats at `offset` of the attribute block go to float `first`
    // of the material's seventeen (ambient, diffuse, specular, emission as a, r, g, b, then the power).
    struct tCopy {
        int32_t offset;
        // Bytes from the start of the cFFMaterial record.
        uint16_t destination;
        uint8_t first;
        uint8_t count;
    };

    // Rebuilds the constant material and the copies after a setter (neither is hashed).
    void Update();

    tFields mFields;
    float mConstants[17];
    tCopy mCopies[9];
    uint32_t mNumCopies = 0;
};

class cAttributeFFTextureMatrix final : public cShaderControllerT<cIAttributeFFTextureMatrix> {
public:
    static constexpr uint32_t kCLSID = 0x8AA6D94B;

    cAttributeFFTextureMatrix();

    void SetStage(unsigned long stage) override { mFields.stage = static_cast<uint32_t>(stage); }
    void SetSourceTransform(unsigned source) override {
        mFields.sourceTransform = static_cast<uint16_t>(source);
    }
    void SetSourceComponentOrder(unsigned short order) override { mFields.sourceComponentOrder = order; }
    void SetRot(const cFloatParam& angle) override;
    void SetRot3(const cFloatParam& angle, const cVector3Param& axis) override;
    void SetScale(const cFloatParam& scale) override;
    void SetScalev(const cVector2Param& scale) override;
    void SetTranslation(const cVector2Param& translation) override;
    void SetOrigin(const cVector2Param& origin) override;
    void SetInverse(bool inverse) override;

    // Any of the six parameters comes from the part.
    bool IsAttributeDriven() const;
    // The 3 x 3 texture matrix of the parameters read from `attributeData` (null: the constants). A zero
    // rotation axis is the identity rotation.
    void Eval(tTextureMatrix3& result, const void* attributeData) const;

    void ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                 const cRenderShaderContext& context) const override;
    // Called once after registration: fills the cached matrix of constant parameters on source paths.
    uint32_t DynamicStateFlags() const override;
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAttributeFFTextureMatrix* other) const override;

private:
    struct tFields {
        uint32_t stage;
        uint16_t sourceTransform;
        uint16_t sourceComponentOrder;
        bool hasParameters;
        bool useRotationAxis;
        bool inverse;
        cFloatParam rotation;
        cVector3Param rotationAxis;
        cFloatParam scale;
        cVector2Param scaleVector;
        cVector2Param translation;
        cVector2Param origin;
    };
    tFields mFields;
    // Not hashed.
    mutable tTextureMatrix3 mCachedMatrix;
    mutable bool mUseCachedMatrix = false;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAttributeColorScalar();
uint32_t VXCOM_nVXSceneGraph_cAttributeColorScalarCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAttributeFFScaleModelToViewTransform();
uint32_t VXCOM_nVXSceneGraph_cAttributeFFScaleModelToViewTransformCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAttributeFFMaterial();
uint32_t VXCOM_nVXSceneGraph_cAttributeFFMaterialCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAttributeFFTextureMatrix();
uint32_t VXCOM_nVXSceneGraph_cAttributeFFTextureMatrixCLSID();
