#pragma once

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DGL.h"
#include "d3demu/D3DObject.h"
#include "d3demu/D3DResource.h"

namespace vx::host {
class GLContext;
}

class IDirect3DVertexShader_Mac;
class IDirect3DPixelShader_Mac;

// Float constants of either shader kind.
constexpr UINT kShaderConstantCount = 1024;

// The GL state last sent for one texture unit (the values of GetDefaultOpenGLState at first).
struct GLStageState {
    GLint enabled[5] = {};   // 1D, 2D, 3D, cube map, rectangle
    GLuint bound[5] = {};
    GLint envMode = GL_MODULATE;
    GLint combineRGB = GL_MODULATE;
    GLint combineAlpha = GL_MODULATE;
    GLint sourceRGB[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    GLint sourceAlpha[3] = {GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
    GLint operandRGB[3] = {GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
    GLint operandAlpha[3] = {GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA};
    GLint rgbScale = 1;
    GLint alphaScale = 1;
    DWORD envColor = 0;
    float lodBias = 0.0f;
    GLint genEnabled[4] = {};
    GLint genMode[4] = {GL_EYE_LINEAR, GL_EYE_LINEAR, GL_EYE_LINEAR, GL_EYE_LINEAR};
    float objectPlane[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {}, {}};
    float eyePlane[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {}, {}};
};
GLStageState GetDefaultOpenGLState();

// The render-state values kept as GL values.
struct RenderStateShadow {
    bool blend = false;
    bool alphaTest = false;
    GLenum srcBlend = GL_ONE;
    GLenum destBlend = GL_ZERO;
    GLenum alphaFunc = GL_ALWAYS;
    float alphaRef = 0.0f;
    GLenum frontFace = 0; // 0: culling off
    bool fog = false;
    float fogColor[4] = {};
    DWORD textureFactor = 0xFFFFFFFF;
    bool lighting = false;
    bool depthTest = true;
    GLenum depthFunc = GL_LEQUAL;
    bool depthWrite = true;
    bool stencil = false;
    GLenum stencilFail = GL_KEEP;
    GLenum stencilZFail = GL_KEEP;
    GLenum stencilPass = GL_KEEP;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilRef = 0;
    GLuint stencilMask = 0xFFFFFFFF;
    GLuint stencilWriteMask = 0xFFFFFFFF;
    bool specular = false;
    bool scissor = false;
    float ambient[4] = {};
    DWORD ambientRaw = 0;
};

constexpr int kStageCount = 8;
constexpr int kStageStateWords = 33;
constexpr int kSamplerCount = 16;
constexpr int kSamplerStateWords = 14;
constexpr int kLightCount = 192;
constexpr int kGLLightSlots = 8;
constexpr int32_t kLightNeverPlaced = -1000;

// Puts back the system gamma a device's ramp changed; nothing when no ramp was set.
void GammaCleanup();

// A 32-bit colour word (red in bits 31-24 ... alpha in 7-0) as four floats.
void ColorWordToFloats(DWORD color, float out[4]);

class IDirect3DDevice_Mac : public IUnknown_Mac, public IDirect3DDevice9 {
public:
    IDirect3DDevice_Mac();
    ~IDirect3DDevice_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
#define VX_D3D_OVERRIDE_METHOD(result, name, parameters) result name parameters override;
    VX_D3D_DEVICE_METHODS(VX_D3D_OVERRIDE_METHOD)
#undef VX_D3D_OVERRIDE_METHOD

    HRESULT Create(IDirect3D_Mac* direct3D, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                   const D3DPRESENT_PARAMETERS* parameters);

    // State push (before every draw) and the GL caches it goes through.
    void SyncGLState();
    void MacSelectTextureUnit(UINT unit) {
        if (unit != mCurrentUnit && unit < mUnitCount) {
            d3demu::gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
            d3demu::gGL.ActiveTexture(GL_TEXTURE0 + unit);
            mCurrentUnit = unit;
        }
    }
    void MacBindTexture(GLenum target, GLuint texture, bool force);
    GLuint MacGetTextureBinding(GLenum target) const;
    void MacDeleteTexture(GLuint texture);
    void MacSetEnabled(GLStageState& stage, GLenum capability, bool on);
    void MacSetColorCombine(GLStageState& stage, GLint function, GLint s0, GLint s1, GLint s2, GLint o0, GLint o1,
                            GLint o2, GLint scale);
    void MacSetAlphaCombine(GLStageState& stage, GLint function, GLint s0, GLint s1, GLint s2, GLint o0, GLint o1,
                            GLint o2, GLint scale);
    void MacSetConstColor(UINT unit, DWORD color);
    void MacSetTextureFilter(IDirect3DBaseTexture_Mac* texture, GLint mag, GLint min, float anisotropy);
    void MacSetTextureWrap(IDirect3DBaseTexture_Mac* texture, GLint s, GLint t, GLint r);
    GLint MacD3DToGLTexWrap(DWORD address) const;
    void HandleTextureTransform(UINT stage);
    void MacApplyLightSettings(UINT light);
    bool is2DRendering() const;
    void set2DRendering(bool on);
    void Setup2DRendering(bool on);
    // Clears the back buffer's colour, depth and stencil.
    void MacClearGLBuffers();

    // Views for tests and the layers that build on the device.
    const GLStageState& MacGLStage(UINT unit) const { return mGLStages[unit]; }
    const RenderStateShadow& MacShadow() const { return mShadow; }
    bool MacStageActive(UINT unit) const { return mStageActive[unit] != 0; }
    UINT MacTextureUnitCount() const { return mUnitCount; }
    UINT MacTexCoordSet(UINT unit) const { return mTexCoordSet[unit]; }
    UINT MacMaxLights() const { return mMaxLights; }
    int32_t MacLightSlot(UINT light) const { return mLightSlot[light]; }
    bool MacLightingOn() const { return mLightingOn; }
    bool MacVertexArraysDirty() const { return mVertexArraysDirty; }
    GLenum MacCurrentBuffer() const { return mCurrentBuffer; }
    GLuint MacBackBufferFramebuffer() const { return mFramebuffer; }
    GLint MacDepthBits() const { return mDepthBits; }
    GLint MacStencilBits() const { return mStencilBits; }
    uint32_t MacRendererKind() const { return mRendererKind; }
    // Creation takes the kind from GL_RENDERER; tests stand in another renderer's kind here to reach
    // its workarounds on whatever renderer they run on.
    void MacSetRendererKind(uint32_t kind) { mRendererKind = kind; }
    const float* Mac2DProjection() const { return m2DProjection; }
    vx::host::GLContext* MacContext() const { return mContext.get(); }
    const D3DPRESENT_PARAMETERS& MacPresentParameters() const { return mPresent; }
    IDirect3DSurface_Mac* MacRenderTarget() const { return mRenderTarget; }
    void MacForgetSwapChain(IDirect3DSwapChain_Mac* chain) {
        if (mSwapChain == chain)
            mSwapChain = nullptr;
    }
    // Whether a negative fog start reaches GL (cleared when GL refuses one).
    static bool sNegativeFogStartAllowed;
    // The 1 x 1 white texture of the device's context that stages without a texture sample.
    GLuint MacWhiteTexture() const { return mWhiteTexture; }

    // Binds the framebuffer a colour buffer stands for (GL_BACK: the back buffer's).
    void MacDrawToBuffer(GLenum buffer);
    // A render target with a framebuffer of its own became the drawing target.
    void MacSetCurrentBuffer(GLenum buffer) { mCurrentBuffer = buffer; }
    bool MacHasBufferObjects() const { return mHasBufferObjects; }
    // Tests stand in a context without buffer objects here.
    void MacSetHasBufferObjects(bool on) { mHasBufferObjects = on; }
    bool MacHasRectangleTextures() const { return mHasRectangleTextures; }
    bool MacHasTextureCompression() const { return mHasTextureCompression; }
    // The current texture palette's 256 entries (palette 0 becomes current when none is).
    const PALETTEENTRY* MacCurrentPalette();

    // The vertex programs of the device by their text: identical texts share one program, which
    // lives as long as the device. 0 when the text has none yet.
    GLuint MacCachedProgram(const std::string& text) const {
        const auto found = mProgramCache.find(text);
        return found == mProgramCache.end() ? 0 : found->second;
    }
    void MacCacheProgram(std::string text, GLuint program) { mProgramCache.emplace(std::move(text), program); }
    size_t MacProgramCacheSize() const { return mProgramCache.size(); }
    // The program text that token streams were found to stand for (their translation or built-in
    // program), so that the same tokens again need no translation. Null for tokens not met yet.
    const std::string* MacTokenProgramText(const DWORD* tokens, size_t count) const {
        const auto found = mTokenTexts.find(std::string_view(reinterpret_cast<const char*>(tokens), count * 4));
        return found == mTokenTexts.end() ? nullptr : &found->second->first;
    }
    // Remembers the text of tokens; the text must be in the program cache.
    void MacRememberTokenProgram(const DWORD* tokens, size_t count, const std::string& text) {
        const auto cached = mProgramCache.find(text);
        if (cached != mProgramCache.end())
            mTokenTexts.emplace(std::string(reinterpret_cast<const char*>(tokens), count * 4), &*cached);
    }
    // Binds the current shader's program to the target (vertex or fragment) again, or none.
    void MacRestoreProgramBinding(GLenum target);
    // Sends the vertex-shader constants changed since the last draw and empties the list.
    void MacSyncVertexProgramConstants();
    // The constants changed since the last draw: disjoint ranges [first, end), the newest first.
    const std::vector<std::pair<uint32_t, uint32_t>>& MacDirtyConstants() const { return mDirtyConstants; }
    // A software vertex shader changed constant `index` in place: it is sent with the others.
    void MacVertexConstantWritten(UINT index);
    // The float constants the software vertex shaders read and write.
    float (*MacVertexConstants())[4] { return mVertexConstants; }
    UINT MacMaxVertexShaderConstants() const { return mMaxVertexShaderConstants; }
    bool MacVertexProgramEnabled() const { return mVertexProgramEnabled; }
    // The vertex attributes the shader arrays enabled (bit per attribute).
    uint16_t MacEnabledAttributes() const { return mEnabledAttributes; }

private:
    HRESULT createGLContext();
    void destroyGLContext();
    void ReleaseStreams();
    HRESULT MacEnableArrays(UINT startVertex, bool* pretransformed);
    // The attribute arrays of the vertex shader (MacEnableArrays with a shader set).
    void MacEnableShaderArrays(UINT startVertex);
    // Turns off the attribute arrays the vertex-shader path left on.
    void MacDisableShaderArrays();
    // Whether the streams in use hold `count` vertices from `first` (nothing outside their buffers).
    bool StreamsHold(int64_t first, int64_t count) const;
    void DrawImmediate(GLenum mode, UINT firstVertex, UINT vertexCount, const uint16_t* indices, UINT count,
                       UINT minIndex);
    // The user-pointer draws' vertex buffer of `size` bytes: the one of the last such draw when its
    // memory holds that much, else a new one.
    HRESULT UPVertexBuffer(UINT size, IDirect3DVertexBuffer_Mac** out);
    HRESULT UPIndexBuffer(UINT size, IDirect3DIndexBuffer_Mac** out);
    // Stream 0 as SetStreamSource sets it, without marking the arrays dirty: the array set-up
    // compares the streams it reads, so the same buffer draw after draw keeps its arrays.
    void SetUPStream(IDirect3DVertexBuffer_Mac* buffer, UINT stride);
    bool BuildBackBuffer(UINT width, UINT height);
    void DestroyBackBuffer();
    // Keeps the pixel projection of a back buffer of this size and leaves GL_PROJECTION holding what
    // GetTransform answers (the 2D one while 2D rendering is on).
    void Build2DProjection(UINT width, UINT height);
    void ApplyColorMaterial();
    void LoadModelview();
    UINT TargetHeight() const;
    // The OpenGL viewport for a Direct3D one, given from OpenGL's bottom-left corner.
    void ApplyGLViewport(GLint x, GLint y, GLsizei width, GLsizei height);
    bool VerticesPretransformed() const;
    template <bool kAlpha>
    void SyncOperation(UINT unit, GLStageState& stage, const DWORD* words);

    // Creation record.
    IDirect3D_Mac* mDirect3D = nullptr;
    UINT mAdapter = 0;
    D3DDEVTYPE mDeviceType = D3DDEVTYPE_HAL;
    HWND mFocusWindow = nullptr;
    DWORD mBehaviorFlags = 0;
    D3DPRESENT_PARAMETERS mPresent{};

    // GL objects.
    HWND mWindow = nullptr;
    std::unique_ptr<vx::host::GLContext> mContext;
    GLuint mFramebuffer = 0;
    GLuint mColorBuffer = 0;
    GLuint mDepthBuffer = 0;
    GLint mDepthBits = 0;
    GLint mStencilBits = 0;
    GLint mSamples = 0;
    GLenum mDepthFormat = 0;
    GLenum mCurrentBuffer = GL_BACK;
    GLuint mWhiteTexture = 0;

    // Texture palettes (the table only grows) and the current one (0xFFFF: none chosen yet).
    std::vector<std::array<PALETTEENTRY, 256>> mPalettes;
    uint16_t mCurrentPalette = 0xFFFF;

    // Surfaces.
    IDirect3DSurface_Mac* mBackBuffer = nullptr;
    IDirect3DSurface_Mac* mRenderTarget = nullptr;
    IDirect3DSurface_Mac* mDepthStencil = nullptr;
    IDirect3DSwapChain_Mac* mSwapChain = nullptr;

    float m2DProjection[16] = {};
    std::map<const vx::host::GLContext*, bool> m2D;

    // State shadow.
    std::map<DWORD, DWORD> mRenderStates;
    RenderStateShadow mShadow;
    DWORD mStageStates[kStageCount][kStageStateWords] = {};
    DWORD mSamplerStates[kSamplerCount][kSamplerStateWords] = {};
    IDirect3DBaseTexture_Mac* mTextures[kSamplerCount] = {};
    D3DMATRIX mWorld{};
    D3DMATRIX mView{};
    D3DMATRIX mProjection{};
    D3DMATRIX mWorldMatrices[32]{};
    D3DMATRIX mTextureMatrices[kStageCount]{};
    D3DVIEWPORT9 mViewport{};
    RECT mScissor{};
    D3DMATERIAL9 mMaterial{};
    D3DLIGHT9 mLights[kLightCount]{};
    int32_t mLightSlot[kLightCount];
    int32_t mGLLights[kGLLightSlots];
    float mClipPlane = 0.0f;
    bool mSoftwareVertexProcessing = false;
    UINT mCurrentUnit = 0;
    bool mRecordingStateBlock = false;

    // GL stage records.
    GLStageState mGLStages[kStageCount];
    uint8_t mStageActive[kStageCount] = {};
    UINT mTexCoordSet[kStageCount] = {};
    bool mLightingOn = false;
    bool mVertexArraysDirty = false;

    // Drawing inputs the state push reads.
    struct Stream {
        IDirect3DVertexBuffer_Mac* buffer = nullptr;
        UINT offset = 0;
        UINT stride = 0;
    };
    Stream mStreams[2];
    // The stream each fixed-function array comes from (-1: none): position, transformed position,
    // normal, diffuse, specular, the texture coordinates of units 0 to 7.
    int8_t mStreamIndex[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    UINT mLastStartVertex = 0;
    // What the fixed-function arrays were last set up from; the same inputs skip the set-up.
    struct ArrayInputs {
        Stream streams[2];
        GLuint objects[2];
        const void* data[2];
        UINT start;
        DWORD fvf;
        const void* declaration;
        UINT texCoordSets[kStageCount];
        uint8_t stageActive[kStageCount];
        DWORD colorStates[5];
        bool lighting;
        D3DMATERIAL9 material;
        bool pretransformed;
    };
    ArrayInputs mArrayInputs{};
    bool mArrayInputsValid = false;
    IDirect3DIndexBuffer_Mac* mIndices = nullptr;
    // The buffers the user-pointer draws copy into, kept from draw to draw. They are made without
    // the device (they hold no reference to it) and never handed out.
    IDirect3DVertexBuffer_Mac* mUPVertices = nullptr;
    IDirect3DIndexBuffer_Mac* mUPIndices = nullptr;
    DWORD mFVF = 0;
    IDirect3DVertexDeclaration_Mac* mVertexDeclaration = nullptr;
    IDirect3DVertexShader_Mac* mVertexShader = nullptr;
    IDirect3DPixelShader_Mac* mPixelShader = nullptr;
    bool mVertexProgramEnabled = false;
    // The attribute arrays are set for the current shader and nothing they come from changed.
    bool mShaderArraysSet = false;
    struct ShaderArrayInputs {
        Stream streams[2];
        GLuint objects[2];
        const void* data[2];
        UINT start;
        const void* declaration;
        const void* shader;
    };
    ShaderArrayInputs mShaderArrayInputs{};
    uint16_t mEnabledAttributes = 0;
    std::unordered_map<std::string, GLuint> mProgramCache;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Entries of the program cache keep their address while the cache grows.
    std::unordered_map<std::string, const std::pair<const std::string, GLuint>*, TextHash, std::equal_to<>>
        mTokenTexts;
    float mVertexConstants[kShaderConstantCount][4] = {};
    std::vector<std::pair<uint32_t, uint32_t>> mDirtyConstants;
    float mPixelConstants[kShaderConstantCount][4] = {};

    // Limits and capabilities.
    UINT mUnitCount = 0;
    UINT mMaxLights = 8;
    UINT mMaxVertexShaderConstants = 0;
    float mMaxAnisotropy = 1.0f;
    bool mHasAnisotropic = false;
    bool mHasTransformHint = false;
    bool mHasLODBias = false;
    bool mHasBufferObjects = false;
    bool mHasMirroredRepeat = false;
    bool mHasMultisample = false;
    bool mHasMultisampleHint = false;
    bool mHasProjectedTextures = false;
    bool mHasTextureCompression = false;
    bool mHasRectangleTextures = false;
    uint32_t mRendererKind = 0xFFFF;
};
