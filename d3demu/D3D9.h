/*
 * Declares the Direct3D 9 interfaces as abstract C++ classes, so that code written for that API
 * can call objects supplied by the emulation. Callers start at IDirect3D9, which creates the
 * device; the device creates textures, buffers, shaders and state blocks, and most of those can
 * lead back to it through GetDevice. Lifetime follows the COM rules: an interface pointer returned
 * through an out parameter carries a reference that the receiver releases. The order of the
 * virtual methods fixes their place in the method table, so it matters as much as their
 * signatures. The device's methods are kept as a macro list, from which its class is generated.
 */
#pragma once

#include "d3demu/D3D9Types.h"

// The Direct3D 9 interfaces, in their published method order. Objects made by the emulation are
// its own classes first and these interfaces second (d3demu/D3DUnknown.h).

class IDirect3D9;
// The signatures refer to each other in circles, for example the device to surfaces and surfaces
// back to the device. Pointers to classes that are only declared are enough for that.
class IDirect3DDevice9;
class IDirect3DSwapChain9;
class IDirect3DResource9;
class IDirect3DBaseTexture9;
// This header gives the three concrete texture classes no body. Pointers to them can be passed
// around, but calling a method on one, or converting it to IDirect3DBaseTexture9, needs the full
// class.
class IDirect3DTexture9;
class IDirect3DVolumeTexture9;
class IDirect3DCubeTexture9;
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DSurface9;
class IDirect3DStateBlock9;
class IDirect3DVertexDeclaration9;
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;
class IDirect3DQuery9;

// The root of all the interfaces here. Its three methods come first in each of them, so code that
// knows only IUnknown can manage the lifetime of any object.
class IUnknown {
public:
    // On success the returned pointer carries a new reference. It may differ from the pointer
    // asked, so callers should use the result and not cast the old one.
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // Returns the count that is left. Once a caller has given up its last reference, it must not
    // touch the pointer again.
    virtual ULONG Release() = 0;

protected:
    // Protected, so `delete` on an interface pointer does not compile and Release remains the way
    // to end an object. Being virtual, the destructor also takes room in the method table between
    // Release and the methods of derived interfaces, so callers and implementations have to be
    // built against this same declaration.
    virtual ~IUnknown() = default;
};

// Answers questions about adapters before any device exists. Most calls take an adapter index and
// a device type, because the answer can differ for each pair.
class IDirect3D9 : public IUnknown {
public:
    virtual HRESULT RegisterSoftwareDevice(void* initializeFunction) = 0;
    // Valid adapter indices run from 0 to this count minus one.
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
    // The count is for one format only, so it has to be asked again with the format later given to
    // EnumAdapterModes.
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    // `mode` is an index below the count for the same adapter and format: with a count of 3, the
    // valid values are 0, 1 and 2.
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    // Like the other checks below, it answers with an HRESULT and not a BOOL. Success is zero, so
    // the result must go through SUCCEEDED or FAILED and not be used as a condition.
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // Three things decide the answer together: the display format, the intended usage and the kind
    // of resource. A format that works as a texture may still be refused as a render target.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    // `quality` receives a number of levels, not the best level. If it is 4, the quality values to
    // use when creating a surface are 0 to 3.
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE samples, DWORD* quality) = 0;
    // A depth format and a target format can each be supported and still not work together, which
    // is why the pair has its own check.
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT targetFormat, D3DFORMAT depthFormat) = 0;
    virtual HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                                D3DFORMAT target) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
    // Returns the handle itself, so there is no error code to test.
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
    // `parameters` is not const because the call may fill in values the caller left open, such as
    // the back buffer size. Code that needs the original request has to keep a copy.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// The device's methods after IUnknown's, in order: X(result, name, parameters).
#define VX_D3D_DEVICE_METHODS(X)                                                                              \
    X(HRESULT, TestCooperativeLevel, ())                                                                      \
    X(UINT, GetAvailableTextureMem, ())                                                                       \
    X(HRESULT, EvictManagedResources, ())                                                                     \
    X(HRESULT, GetDirect3D, (IDirect3D9 * *direct3D))                                                         \
    X(HRESULT, GetDeviceCaps, (D3DCAPS9 * caps))                                                              \
    X(HRESULT, GetDisplayMode, (UINT swapChain, D3DDISPLAYMODE* mode))                                        \
    X(HRESULT, GetCreationParameters, (D3DDEVICE_CREATION_PARAMETERS * parameters))                           \
    X(HRESULT, SetCursorProperties, (UINT x, UINT y, IDirect3DSurface9 * bitmap))                             \
    X(void, SetCursorPosition, (int x, int y, DWORD flags))                                                   \
    X(BOOL, ShowCursor, (BOOL show))                                                                          \
    X(HRESULT, CreateAdditionalSwapChain, (D3DPRESENT_PARAMETERS * parameters, IDirect3DSwapChain9 * *out))   \
    X(HRESULT, GetSwapChain, (UINT index, IDirect3DSwapChain9 * *out))                                        \
    X(UINT, GetNumberOfSwapChains, ())                                                                        \
    X(HRESULT, Reset, (D3DPRESENT_PARAMETERS * parameters))                                                   \
    X(HRESULT, Present, (const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty))    \
    X(HRESULT, GetBackBuffer, (UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out)) \
    X(HRESULT, GetRasterStatus, (UINT swapChain, D3DRASTER_STATUS * status))                                  \
    X(HRESULT, SetDialogBoxMode, (BOOL enable))                                                               \
    X(void, SetGammaRamp, (UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp))                            \
    X(void, GetGammaRamp, (UINT swapChain, D3DGAMMARAMP * ramp))                                              \
    X(HRESULT, CreateTexture,                                                                                 \
      (UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,                     \
       IDirect3DTexture9** out, HANDLE* shared))                                                              \
    X(HRESULT, CreateVolumeTexture,                                                                           \
      (UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,         \
       IDirect3DVolumeTexture9** out, HANDLE* shared))                                                        \
    X(HRESULT, CreateCubeTexture,                                                                             \
      (UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out,      \
       HANDLE* shared))                                                                                       \
    X(HRESULT, CreateVertexBuffer,                                                                            \
      (UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out, HANDLE* shared))      \
    X(HRESULT, CreateIndexBuffer,                                                                             \
      (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out, HANDLE* shared)) \
    X(HRESULT, CreateRenderTarget,                                                                            \
      (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL lockable,  \
       IDirect3DSurface9** out, HANDLE* shared))                                                              \
    X(HRESULT, CreateDepthStencilSurface,                                                                     \
      (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL discard,   \
       IDirect3DSurface9** out, HANDLE* shared))                                                              \
    X(HRESULT, UpdateSurface,                                                                                 \
      (IDirect3DSurface9 * source, const RECT* sourceRect, IDirect3DSurface9* dest, const POINT* destPoint))  \
    X(HRESULT, UpdateTexture, (IDirect3DBaseTexture9 * source, IDirect3DBaseTexture9 * dest))                 \
    X(HRESULT, GetRenderTargetData, (IDirect3DSurface9 * target, IDirect3DSurface9 * dest))                   \
    X(HRESULT, GetFrontBufferData, (UINT swapChain, IDirect3DSurface9 * dest))                                \
    X(HRESULT, StretchRect,                                                                                   \
      (IDirect3DSurface9 * source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,     \
       D3DTEXTUREFILTERTYPE filter))                                                                          \
    X(HRESULT, ColorFill, (IDirect3DSurface9 * surface, const RECT* rect, D3DCOLOR color))                    \
    X(HRESULT, CreateOffscreenPlainSurface,                                                                   \
      (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out, HANDLE* shared))     \
    X(HRESULT, SetRenderTarget, (DWORD index, IDirect3DSurface9 * target))                                    \
    X(HRESULT, GetRenderTarget, (DWORD index, IDirect3DSurface9 * *out))                                      \
    X(HRESULT, SetDepthStencilSurface, (IDirect3DSurface9 * surface))                                         \
    X(HRESULT, GetDepthStencilSurface, (IDirect3DSurface9 * *out))                                            \
    X(HRESULT, BeginScene, ())                                                                                \
    X(HRESULT, EndScene, ())                                                                                  \
    X(HRESULT, Clear, (DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)) \
    X(HRESULT, SetTransform, (D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix))                           \
    X(HRESULT, GetTransform, (D3DTRANSFORMSTATETYPE type, D3DMATRIX * matrix))                                \
    X(HRESULT, MultiplyTransform, (D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix))                      \
    X(HRESULT, SetViewport, (const D3DVIEWPORT9* viewport))                                                   \
    X(HRESULT, GetViewport, (D3DVIEWPORT9 * viewport))                                                        \
    X(HRESULT, SetMaterial, (const D3DMATERIAL9* material))                                                   \
    X(HRESULT, GetMaterial, (D3DMATERIAL9 * material))                                                        \
    X(HRESULT, SetLight, (DWORD index, const D3DLIGHT9* light))                                               \
    X(HRESULT, GetLight, (DWORD index, D3DLIGHT9 * light))                                                    \
    X(HRESULT, LightEnable, (DWORD index, BOOL enable))                                                       \
    X(HRESULT, GetLightEnable, (DWORD index, BOOL * enable))                                                  \
    X(HRESULT, SetClipPlane, (DWORD index, const float* plane))                                               \
    X(HRESULT, GetClipPlane, (DWORD index, float* plane))                                                     \
    X(HRESULT, SetRenderState, (D3DRENDERSTATETYPE state, DWORD value))                                       \
    X(HRESULT, GetRenderState, (D3DRENDERSTATETYPE state, DWORD * value))                                     \
    X(HRESULT, CreateStateBlock, (D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9 * *out))                       \
    X(HRESULT, BeginStateBlock, ())                                                                           \
    X(HRESULT, EndStateBlock, (IDirect3DStateBlock9 * *out))                                                  \
    X(HRESULT, SetClipStatus, (const D3DCLIPSTATUS9* status))                                                 \
    X(HRESULT, GetClipStatus, (D3DCLIPSTATUS9 * status))                                                      \
    X(HRESULT, GetTexture, (DWORD stage, IDirect3DBaseTexture9 * *out))                                       \
    X(HRESULT, SetTexture, (DWORD stage, IDirect3DBaseTexture9 * texture))                                    \
    X(HRESULT, GetTextureStageState, (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD * value))             \
    X(HRESULT, SetTextureStageState, (DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value))               \
    X(HRESULT, GetSamplerState, (DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD * value))                     \
    X(HRESULT, SetSamplerState, (DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value))                       \
    X(HRESULT, ValidateDevice, (DWORD * passes))                                                              \
    X(HRESULT, SetPaletteEntries, (UINT palette, const PALETTEENTRY* entries))                                \
    X(HRESULT, GetPaletteEntries, (UINT palette, PALETTEENTRY * entries))                                     \
    X(HRESULT, SetCurrentTexturePalette, (UINT palette))                                                      \
    X(HRESULT, GetCurrentTexturePalette, (UINT * palette))                                                    \
    X(HRESULT, SetScissorRect, (const RECT* rect))                                                            \
    X(HRESULT, GetScissorRect, (RECT * rect))                                                                 \
    X(HRESULT, SetSoftwareVertexProcessing, (BOOL software))                                                  \
    X(BOOL, GetSoftwareVertexProcessing, ())                                                                  \
    X(HRESULT, SetNPatchMode, (float segments))                                                               \
    X(float, GetNPatchMode, ())                                                                               \
    X(HRESULT, DrawPrimitive, (D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount))                 \
    X(HRESULT, DrawIndexedPrimitive,                                                                          \
      (D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount, UINT startIndex,               \
       UINT primitiveCount))                                                                                  \
    X(HRESULT, DrawPrimitiveUP, (D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride))  \
    X(HRESULT, DrawIndexedPrimitiveUP,                                                                        \
      (D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount, const void* indices,      \
       D3DFORMAT indexFormat, const void* data, UINT stride))                                                 \
    X(HRESULT, ProcessVertices,                                                                               \
      (UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* dest,                      \
       IDirect3DVertexDeclaration9* declaration, DWORD flags))                                                \
    X(HRESULT, CreateVertexDeclaration, (const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out)) \
    X(HRESULT, SetVertexDeclaration, (IDirect3DVertexDeclaration9 * declaration))                             \
    X(HRESULT, GetVertexDeclaration, (IDirect3DVertexDeclaration9 * *out))                                    \
    X(HRESULT, SetFVF, (DWORD fvf))                                                                           \
    X(HRESULT, GetFVF, (DWORD * fvf))                                                                         \
    X(HRESULT, CreateVertexShader, (const DWORD* function, IDirect3DVertexShader9** out))                     \
    X(HRESULT, SetVertexShader, (IDirect3DVertexShader9 * shader))                                            \
    X(HRESULT, GetVertexShader, (IDirect3DVertexShader9 * *out))                                              \
    X(HRESULT, SetVertexShaderConstantF, (UINT start, const float* data, UINT count))                         \
    X(HRESULT, GetVertexShaderConstantF, (UINT start, float* data, UINT count))                               \
    X(HRESULT, SetVertexShaderConstantI, (UINT start, const int* data, UINT count))                           \
    X(HRESULT, GetVertexShaderConstantI, (UINT start, int* data, UINT count))                                 \
    X(HRESULT, SetVertexShaderConstantB, (UINT start, const BOOL* data, UINT count))                          \
    X(HRESULT, GetVertexShaderConstantB, (UINT start, BOOL * data, UINT count))                               \
    X(HRESULT, SetStreamSource, (UINT stream, IDirect3DVertexBuffer9 * buffer, UINT offset, UINT stride))     \
    X(HRESULT, GetStreamSource, (UINT stream, IDirect3DVertexBuffer9 * *buffer, UINT * offset, UINT * stride)) \
    X(HRESULT, SetStreamSourceFreq, (UINT stream, UINT divider))                                              \
    X(HRESULT, GetStreamSourceFreq, (UINT stream, UINT * divider))                                            \
    X(HRESULT, SetIndices, (IDirect3DIndexBuffer9 * indices))                                                 \
    X(HRESULT, GetIndices, (IDirect3DIndexBuffer9 * *out))                                                    \
    X(HRESULT, CreatePixelShader, (const DWORD* function, IDirect3DPixelShader9** out))                       \
    X(HRESULT, SetPixelShader, (IDirect3DPixelShader9 * shader))                                              \
    X(HRESULT, GetPixelShader, (IDirect3DPixelShader9 * *out))                                                \
    X(HRESULT, SetPixelShaderConstantF, (UINT start, const float* data, UINT count))                          \
    X(HRESULT, GetPixelShaderConstantF, (UINT start, float* data, UINT count))                                \
    X(HRESULT, SetPixelShaderConstantI, (UINT start, const int* data, UINT count))                            \
    X(HRESULT, GetPixelShaderConstantI, (UINT start, int* data, UINT count))                                  \
    X(HRESULT, SetPixelShaderConstantB, (UINT start, const BOOL* data, UINT count))                           \
    X(HRESULT, GetPixelShaderConstantB, (UINT start, BOOL * data, UINT count))                                \
    X(HRESULT, DrawRectPatch, (UINT handle, const float* segments, const D3DRECTPATCH_INFO* info))            \
    X(HRESULT, DrawTriPatch, (UINT handle, const float* segments, const D3DTRIPATCH_INFO* info))              \
    X(HRESULT, DeletePatch, (UINT handle))                                                                    \
    X(HRESULT, CreateQuery, (D3DQUERYTYPE type, IDirect3DQuery9 * *out))

// Turns one row of the list into a pure virtual method. The parameters come as one argument with
// their own parentheses, which keeps their commas from splitting the macro call. For example,
// X(HRESULT, SetFVF, (DWORD fvf)) becomes virtual HRESULT SetFVF (DWORD fvf) = 0; with the
// semicolon supplied here, as the rows have none.
#define VX_D3D_PURE_METHOD(result, name, parameters) virtual result name parameters = 0;

// Units differ between the device's methods. Draw calls count primitives, not vertices: a triangle
// list with primitiveCount 2 reads 6 vertices, a strip reads 4. The float shader constant calls
// count registers of four floats, so start 4 and count 2 cover registers 4 and 5 and read 8 floats
// from `data`. Buffer lengths, offsets and strides are in bytes.
class IDirect3DDevice9 : public IUnknown {
public:
    // The order of the rows becomes the order of the methods. A row inserted or moved in the
    // middle shifts all later ones, so whatever uses this class has to be rebuilt together. An
    // expansion receives the parameters with their types, not as bare names, so it can declare
    // methods but cannot pass the arguments on by itself.
    VX_D3D_DEVICE_METHODS(VX_D3D_PURE_METHOD)
};

// Covers what the device offers for its swap chains, seen from a single chain. The methods that
// take a swap chain index on the device do without it here.
class IDirect3DSwapChain9 : public IUnknown {
public:
    // Has a `flags` argument that the device's Present lacks, so the two signatures cannot be
    // exchanged.
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty,
                            DWORD flags) = 0;
    virtual HRESULT GetFrontBufferData(IDirect3DSurface9* dest) = 0;
    // `index` counts the back buffers of this chain. The surface comes with a reference, and
    // holding on to it can make a later device Reset fail.
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) = 0;
    virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* status) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    // Adds a reference to the device. A caller that only wants to look at it still has to release
    // it, or the device never goes away.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
};

// The common part of surfaces, textures and buffers. Derived interfaces put their methods after
// these, so this block has the same place in all of them.
class IDirect3DResource9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Attaches a block of the caller's data under a GUID; setting the same key again replaces it.
    // `size` is in bytes, and `flags` can say that the data is an interface pointer to be held by
    // reference.
    virtual HRESULT SetPrivateData(REFGUID key, const void* data, DWORD size, DWORD flags) = 0;
    // `size` works in both directions: the room in the buffer goes in, and the size of the stored
    // data comes out. A caller that does not know the size asks for it first and then calls again
    // with a large enough buffer.
    virtual HRESULT GetPrivateData(REFGUID key, void* data, DWORD* size) = 0;
    virtual HRESULT FreePrivateData(REFGUID key) = 0;
    // Returns the previous priority and not a status, so a caller can put the old value back
    // later.
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    // Tells which kind of resource a base pointer refers to, which a caller needs to know before
    // converting it to a derived interface.
    virtual D3DRESOURCETYPE GetType() = 0;
};

// The type through which SetTexture and UpdateTexture accept any kind of texture. It has only what
// the kinds share; access to the levels differs between them and is not part of it.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    // Returns the previous value. The number is the most detailed level that may be used, so a
    // higher value means a coarser texture: 2 skips levels 0 and 1.
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    // Levels are numbered from 0. A full chain for a 256 x 256 texture has 9 of them, from 256
    // down to 1, so the last index is 8.
    virtual DWORD GetLevelCount() = 0;
    // Chooses the filter for levels that are generated automatically. It is separate from the
    // sampler states, which decide how the texture is read when drawing.
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    // Returns nothing, so a caller cannot learn from it whether levels were made.
    virtual void GenerateMipSubLevels() = 0;
};

// A single two-dimensional image: a level of a texture, a render target, a depth buffer or a plain
// surface. The same interface serves them all, so GetDesc is the way to tell them apart.
class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    // `riid` names the interface wanted from the owner. That owner can be a texture, a swap chain
    // or the device, so a caller who guesses wrong gets an error and has to try another id.
    virtual HRESULT GetContainer(REFIID riid, void** container) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // A null `rect` locks the whole surface. Rows are `Pitch` bytes apart, which can be more than
    // the width needs: at 100 pixels of 4 bytes a row uses 400 bytes, but with a pitch of 512 row
    // 3 starts at byte 1536. Code that steps by 400 would read the wrong pixels.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    // Ends the access that LockRect opened. The pointer from the lock must not be used after this.
    virtual HRESULT UnlockRect() = 0;
    // Works like a lock: until the context is given back with ReleaseDC, the surface cannot be
    // locked or drawn with.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
};

// Untyped vertex memory. The stride and the layout are given to the device through SetStreamSource
// and the vertex declaration or FVF, so one buffer can hold vertices of several kinds.
class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    // `offset` and `size` are in bytes, and zero for both locks the whole buffer. The returned
    // pointer already includes the offset: with a stride of 32 and an offset of 64, data[0]
    // belongs to vertex 2.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    // Each Lock needs its own Unlock, and the data should be complete before the buffer is used
    // for drawing.
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

// Has the same methods as the vertex buffer but is a type of its own, so the two cannot be mixed
// up in SetIndices and SetStreamSource.
class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    // The offset counts bytes, not indices: index 10 starts at byte 20 in a 16-bit buffer and at
    // byte 40 in a 32-bit one.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    // The description includes the index format. DrawIndexedPrimitive has no argument for it, so
    // the buffer decides how wide an index is.
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// A recorded set of device states. Which states belong to it is settled when it is created, by
// CreateStateBlock or between BeginStateBlock and EndStateBlock; the two methods below deal with
// their values only.
class IDirect3DStateBlock9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Reads the current values of the recorded states from the device and replaces the ones
    // stored. It does not add states to the block.
    virtual HRESULT Capture() = 0;
    // Writes the stored values back to the device. States outside the block keep whatever they
    // have, so a block restores only what it recorded.
    virtual HRESULT Apply() = 0;
};

// The layout of a vertex as an array of elements, fixed at creation. A different layout needs a
// new object.
class IDirect3DVertexDeclaration9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // `count` is in elements, not bytes, and includes the end marker: a position and a normal make
    // 3. A null `elements` asks for the count alone, so the caller can make an array of the right
    // size first.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

// A handle to finished shader code. Constants are set on the device and not here, so they stay in
// place when another shader is selected.
class IDirect3DVertexShader9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // `size` is in bytes, while the code itself is made of DWORDs: 40 bytes are 10 of them. With a
    // null `data` only the size is returned, which allows the usual two calls, one to measure and
    // one to copy.
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

// Its methods match those of the vertex shader one by one. Being a separate class, it makes
// passing a pixel shader to SetVertexShader a compile error.
class IDirect3DPixelShader9 : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Follows the same two-step use and the same byte count as the vertex shader's GetFunction.
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

// A const object at namespace scope is private to each source file by default. `extern` makes all
// of them share one definition.
extern const IID IID_IDirect3DVertexShader9;
// The two shader interfaces have the same shape, so the id passed to QueryInterface is what keeps
// them apart at run time. Ids are compared by value, so a wrong one is not noticed by the
// compiler.
extern const IID IID_IDirect3DPixelShader9;
