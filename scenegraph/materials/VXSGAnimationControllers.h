#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

class cIVXMessageServer2;
class cIVXString;

// The animation controllers, which swing state with the render context's frame time (they keep no clock
// of their own, so the same time gives the same state), and the notification controller, which posts a
// message for every part its pass draws.
namespace nVXSceneGraph {

// 0 sawtooth, 1 triangular, 2 sine.
enum tWaveformType : uint32_t { kSawtooth = 0, kTriangular = 1, kSine = 2 };

// Where an animated texture matrix goes: 0 a fixed-function texture stage (the target data is the stage),
// 1 two vertex-program float constants, 2 two pixel-program float constants (the data is the first
// register).
enum tAnimatedTextureMatrixTarget : uint32_t { kFixedFunction = 0, kVSConstants = 1, kPSConstants = 2 };

using tAnimVector2 = nVXNumerics::cVector<2, nVXNumerics::cTypeTraits<float>>;

// The weight of the waveform at time t, with x = rate t + phase: sawtooth x - floor(x), triangular
// 2 |x - floor(x) - 0.5|, sine 0.5 (1 + sin 2 pi x); 0 for any other waveform.
float WaveformValue(tWaveformType waveform, float rate, float phase, float t);

// ---------------------------------------------------------------------------------------------------------
// Interfaces, each after the operations of cIShaderController.

class cIAnimColorScalarAlpha : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAnimColorScalarAlpha;

    virtual void SetColor(const nVXGraphic4::cColorARGBPacked& color) = 0;
    virtual void SetAnim(float rate, float phase, float alphaFrom, float alphaTo, tWaveformType waveform) = 0;

protected:
    ~cIAnimColorScalarAlpha() = default;
};

class cIAnimatedTextureMatrix : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAnimatedTextureMatrix;

    virtual void SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) = 0;
    // Angles in turns. A rate of 0 switches the component off.
    virtual void SetRotation(float rate, float phase, float from, float to, tWaveformType waveform) = 0;
    virtual void SetTranslation(float rate, float phase, const tAnimVector2& from, const tAnimVector2& to,
                                tWaveformType waveform) = 0;
    // Stores the reciprocals of the scales; a zero component stores 0.
    virtual void SetScale(float rate, float phase, const tAnimVector2& from, const tAnimVector2& to,
                          tWaveformType waveform) = 0;
    // The point rotation and scale act about.
    virtual void SetOrigin(const tAnimVector2& origin) = 0;

protected:
    ~cIAnimatedTextureMatrix() = default;
};

class cIAnimatedTiledTexture : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAnimatedTiledTexture;

    virtual void SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) = 0;
    // Counts below 1 count as 1 when the tile is chosen.
    virtual void SetTiles(int x, int y) = 0;
    // Tiles per time unit.
    virtual void SetFlipSpeed(float speed) = 0;

protected:
    ~cIAnimatedTiledTexture() = default;
};

class cIShaderControllerNotify : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kShaderControllerNotify;

    // The type of the message posted for every part drawn.
    static constexpr uint32_t kNotifyMessageType = 0x0C4895B8;

    // Replaces the string carried by the messages with a new string holding a copy of `text`.
    virtual void SetNotifyString(const char* text) = 0;

protected:
    ~cIShaderControllerNotify() = default;
};

// ---------------------------------------------------------------------------------------------------------
// The controllers. The hashed fields of each sit in one record zeroed whole at construction, so that equal
// fields hash alike.

class cAnimColorScalarAlpha final : public cShaderControllerT<cIAnimColorScalarAlpha> {
public:
    static constexpr uint32_t kCLSID = 0x9CB89AB9;

    cAnimColorScalarAlpha();

    void SetColor(const nVXGraphic4::cColorARGBPacked& color) override { mFields.color = color; }
    void SetAnim(float rate, float phase, float alphaFrom, float alphaTo, tWaveformType waveform) override;

    uint32_t DynamicStateFlags() const override { return kDynamicState; }
    // The colour scalar: the colour's red, green and blue with the animated alpha.
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAnimColorScalarAlpha* other) const override;

private:
    struct tFields {
        nVXGraphic4::cColorARGBPacked color;
        float rate;
        float phase;
        float alphaFrom;
        float alphaTo;
        tWaveformType waveform;
    };
    tFields mFields;
};

class cAnimatedTextureMatrix final : public cShaderControllerT<cIAnimatedTextureMatrix> {
public:
    static constexpr uint32_t kCLSID = 0x1C992C0E;

    cAnimatedTextureMatrix();

    void SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) override;
    void SetRotation(float rate, float phase, float from, float to, tWaveformType waveform) override;
    void SetTranslation(float rate, float phase, const tAnimVector2& from, const tAnimVector2& to,
                        tWaveformType waveform) override;
    void SetScale(float rate, float phase, const tAnimVector2& from, const tAnimVector2& to,
                  tWaveformType waveform) override;
    void SetOrigin(const tAnimVector2& origin) override;

    // M = T x R x S of the time `t`, written to the target.
    void DoApplyDynState(nVXGraphic4::cIDeviceState* state, float t) const;

    uint32_t DynamicStateFlags() const override { return kDynamicState; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    // The state of time 10.
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAnimatedTextureMatrix* other) const override;

private:
    struct tFields {
        tAnimatedTextureMatrixTarget target;
        uint32_t targetData;
        float rotationRate;
        float rotationPhase;
        float rotationFrom;
        float rotationTo;
        tWaveformType rotationWaveform;
        float scaleRate;
        float scalePhase;
        float inverseScaleFrom[2];
        float inverseScaleTo[2];
        tWaveformType scaleWaveform;
        float translationRate;
        float translationPhase;
        float translationFrom[2];
        float translationTo[2];
        tWaveformType translationWaveform;
        float origin[2];
    };
    tFields mFields;
};

class cAnimatedTiledTexture final : public cShaderControllerT<cIAnimatedTiledTexture> {
public:
    static constexpr uint32_t kCLSID = 0x7CA91C19;

    cAnimatedTiledTexture();

    void SetTargetTypeAndData(tAnimatedTextureMatrixTarget target, unsigned long data) override;
    void SetTiles(int x, int y) override;
    void SetFlipSpeed(float speed) override { mFields.flipSpeed = speed; }

    // The texture matrix of the tile of frame floor(t x flip speed), written to the target.
    void DoApplyDynState(nVXGraphic4::cIDeviceState* state, float t) const;

    uint32_t DynamicStateFlags() const override { return kDynamicState; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    // The state of time 10.
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIAnimatedTiledTexture* other) const override;

private:
    struct tFields {
        tAnimatedTextureMatrixTarget target;
        uint32_t targetData;
        int32_t tilesX;
        int32_t tilesY;
        float flipSpeed;
    };
    tFields mFields;
};

// Holds the second-generation message server found when it is constructed (none without one: then it
// posts nothing) and its current string.
class cShaderControllerNotify final : public cShaderControllerT<cIShaderControllerNotify> {
public:
    static constexpr uint32_t kCLSID = 0x2C4CC940;

    cShaderControllerNotify();
    ~cShaderControllerNotify() override;

    void SetNotifyString(const char* text) override;

    // Dynamic only with a string.
    uint32_t DynamicStateFlags() const override;
    // Posts one standard message of kNotifyMessageType carrying the string, at the back of the server's
    // queue; it is delivered on the server's next tick.
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    // 0 without a string or with an empty one.
    uint32_t HashState() const override;
    // Both without a string, or both with strings equal case-sensitively.
    bool IsEqualToT(const cIShaderControllerNotify* other) const override;

private:
    cKJAutoRefCount<cIVXMessageServer2> mMessageServer;
    cKJAutoRefCount<cIVXString> mNotifyString;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAnimColorScalarAlpha();
uint32_t VXCOM_nVXSceneGraph_cAnimColorScalarAlphaCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAnimatedTextureMatrix();
uint32_t VXCOM_nVXSceneGraph_cAnimatedTextureMatrixCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecAnimatedTiledTexture();
uint32_t VXCOM_nVXSceneGraph_cAnimatedTiledTextureCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShaderControllerNotify();
uint32_t VXCOM_nVXSceneGraph_cShaderControllerNotifyCLSID();
