/*
 * Moves pixel rectangles between Direct3D 9 surfaces and picks the route from memory pools, usage
 * flags and surface type bits. CopyRectBetweenSurfaces clips the rectangle, then uses a device
 * copy, an upload, a read-back or CopyRectByLocking, with a temporary system-memory surface where
 * two steps are needed. ConvertRectBetweenSurfaces can also scale, and relies on StretchRect alone
 * once ValidateStretchRectCopy agrees. A false result means that no route succeeded, while a
 * rectangle clipped to nothing counts as done. Some Direct3D failures, such as a failed unlock,
 * throw cD3DException instead.
 */
#include <algorithm>
#include <cstring>

#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"

// Copies between surfaces of this family: device copies, uploads, read-backs and memory-row copies.
namespace nVXGraphic4 {

namespace {

// The value of D3DLOCK_NOSYSLOCK, which asks Direct3D not to hold the system-wide critical section
// during a video memory lock.
constexpr DWORD kLockNoSysLock = 0x800;
// The value of D3DLOCK_READONLY, a promise not to write. It is therefore used for the source lock
// and not for the destination lock.
constexpr DWORD kLockReadOnly = 0x10;

// Throws for a null surface as well as for a failed GetDesc, so callers can use the description
// without checking it.
D3DSURFACE_DESC DescriptionOf(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC description{};
    if (surface == nullptr) {
        throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
    }
    const HRESULT result = surface->GetDesc(&description);
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    return description;
}

// Right and bottom are exclusive in a RECT: {0, 0, 64, 64} covers 64 by 64 pixels.
RECT AsRECT(const cKJRect& rect) {
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

// A level of a texture in device memory that is not dynamic cannot be locked.
bool UnlockableTextureLevel(IDirect3DSurface9* surface, const D3DSURFACE_DESC& description) {
    if (description.Pool != D3DPOOL_DEFAULT || (description.Usage & D3DUSAGE_DYNAMIC) != 0) {
        return false;
    }
    // GetContainer adds a reference to the texture it returns. Only the texture's existence
    // matters here, so the reference is given back at once. A default-pool surface outside a
    // texture gives false, and the later LockRect decides whether it can be locked.
    void* container = nullptr;
    if (Succeeded(surface->GetContainer(IID_IDirect3DBaseTexture9, &container)) && container != nullptr) {
        static_cast<IUnknown*>(container)->Release();
        return true;
    }
    return false;
}

// The pixel-format use kind of a surface for the device enumeration, from its type bits.
cIDeviceEnum::tPxfEnumType UseKind(uint32_t type) {
    // The order matters: the entries are pairs, with the plain surface at the even index and the
    // texture level right after it.
    static constexpr cIDeviceEnum::tPxfEnumType kKinds[6] = {
        cIDeviceEnum::kPlainSurface,        cIDeviceEnum::kTexture,
        cIDeviceEnum::kDepthStencilSurface, cIDeviceEnum::kDepthStencilTexture,
        cIDeviceEnum::kRenderTargetSurface, cIDeviceEnum::kRenderTargetTexture,
    };
    // Depth-stencil is tested before render target, so it wins if both bits are set. For example,
    // kRenderTarget | kTextureLevel is 12, which gives index 4 and then 5, kRenderTargetTexture.
    uint32_t index = (type & cISurface::kDepthStencil) != 0   ? 2
                     : (type & cISurface::kRenderTarget) != 0 ? 4
                                                              : 0;
    if ((type & cISurface::kTextureLevel) != 0) {
        index += 1;
    }
    return kKinds[index];
}

// Folds a null surface and a missing device into one null result, so callers have a single pointer
// to test.
IDirect3DDevice9* Direct3DDeviceOf(cISurfaceDX* surface) {
    cIDeviceDX* device = surface != nullptr ? surface->DeviceDX() : nullptr;
    return device != nullptr ? device->Direct3DDevice() : nullptr;
}

// Holds the staging objects of one copy and releases them when the copy returns.
struct Staging {
    IDirect3DSurface9* surface = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    Staging() = default;
    // Copying is forbidden because the destructor releases the pointers, and a copy would release
    // the same objects a second time.
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    // A surface taken from a texture or cube carries its own reference, so it is released
    // separately from its parent. Members that were not filled stay null and are skipped.
    ~Staging() {
        if (surface != nullptr) {
            surface->Release();
        }
        if (texture != nullptr) {
            texture->Release();
        }
        if (cube != nullptr) {
            cube->Release();
        }
    }
};

} // namespace

// Copies raw bytes with no scaling or format conversion. Row size and row count come from the
// source alone, so both rectangles need the same size and both surfaces the same pixel layout.
// Returns false when a surface cannot be locked, which lets the caller try another route.
bool CopyRectByLocking(IDirect3DSurface9* source, const cKJRect& sourceRect, IDirect3DSurface9* dest,
                       const cKJRect& destRect) {
    const D3DSURFACE_DESC from = DescriptionOf(source);
    if (UnlockableTextureLevel(source, from)) {
        return false;
    }
    const D3DSURFACE_DESC to = DescriptionOf(dest);
    if (UnlockableTextureLevel(dest, to)) {
        return false;
    }
    const RECT s = AsRECT(sourceRect);
    const RECT d = AsRECT(destRect);
    D3DLOCKED_RECT in{};
    if (Failed(source->LockRect(&in, &s, kLockReadOnly | kLockNoSysLock))) {
        return false;
    }
    D3DLOCKED_RECT out{};
    if (Failed(dest->LockRect(&out, &d, kLockNoSysLock))) {
        // The source is already locked at this point and must be unlocked before leaving, or it
        // would stay locked after a copy that never happened.
        const HRESULT result = source->UnlockRect();
        if (Failed(result)) {
            throw nKJGraphic4::cD3DException(result);
        }
        return false;
    }
    const cIPixelFormat* format = cPixelFormatsManagerDX::Instance().FromID(from.Format);
    // In block-compressed formats one memory row holds several pixel rows. With 4 pixel rows per
    // memory row, a height of 64 gives 16 rows to copy, and a height of 2 divides to 0 and is
    // raised to 1.
    const int32_t rowsPer = format != nullptr ? std::max(format->PixelRowsPerMemoryRow(), 1) : 1;
    const int32_t rows = std::max(sourceRect.Height() / rowsPer, 1);
    // Covers the width of the rectangle and not the pitch, so bytes beside the rectangle are left
    // alone.
    const uint32_t bytes =
        format != nullptr ? format->ComputeBytesPerRow(static_cast<uint32_t>(sourceRect.Width())) : 0;
    const auto* read = static_cast<const uint8_t*>(in.pBits);
    auto* write = static_cast<uint8_t*>(out.pBits);
    for (int32_t row = 0; row < rows; ++row) {
        std::memcpy(write, read, bytes);
        // Each side advances by its own pitch, which can differ from the other's and exceed the
        // bytes copied. With 400 bytes per row and a pitch of 512, the next row starts 512 bytes
        // on.
        read += in.Pitch;
        write += out.Pitch;
    }
    HRESULT result = source->UnlockRect();
    if (Failed(result)) {
        // The destination is unlocked before the throw so that it does not stay locked. Its result
        // is ignored because the source's failure is the one reported.
        dest->UnlockRect();
        throw nKJGraphic4::cD3DException(result);
    }
    result = dest->UnlockRect();
    if (Failed(result)) {
        throw nKJGraphic4::cD3DException(result);
    }
    return true;
}

// Makes a system-memory surface with the size and format of `like`. The caller owns whatever the
// three outputs receive, even after a failure, since a texture may exist although fetching its
// surface failed. Staging suits this because its pointers start null and are released in its
// destructor.
HRESULT CreateSystemMemoryStagingSurface(IDirect3DSurface9** surface, IDirect3DTexture9** texture,
                                         IDirect3DCubeTexture9** cube, IDirect3DSurface9* like) {
    const D3DSURFACE_DESC d = DescriptionOf(like);
    IDirect3DDevice9* device = nullptr;
    // GetDevice adds a reference, which is balanced by the Release at the end. For that reason the
    // code between them records failures in `result` and does not return early.
    HRESULT result = like->GetDevice(&device);
    if (Failed(result) || device == nullptr) {
        throw nKJGraphic4::cD3DException(Failed(result) ? result : D3DERR_INVALIDCALL);
    }
    void* container = nullptr;
    // A surface that belongs to no texture is matched by an offscreen plain surface. Otherwise the
    // container's type decides which kind of texture to create.
    if (Failed(like->GetContainer(IID_IDirect3DBaseTexture9, &container)) || container == nullptr) {
        result = device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, surface,
                                                     nullptr);
    } else {
        auto* base = static_cast<IDirect3DBaseTexture9*>(container);
        switch (base->GetType()) {
        case D3DRTYPE_TEXTURE:
            // Creates one level with the size of the surface itself, not of its whole texture: for
            // level 2 of a 256 by 256 texture, this is 64 by 64.
            result =
                device->CreateTexture(d.Width, d.Height, 1, 0, d.Format, D3DPOOL_SYSTEMMEM, texture, nullptr);
            if (Succeeded(result)) {
                result = (*texture)->GetSurfaceLevel(0, surface);
            }
            break;
        case D3DRTYPE_CUBETEXTURE:
            // Cube faces are square, so the width alone gives the edge. The positive X face serves
            // whichever face `like` is, because it only has to store the pixels.
            result = device->CreateCubeTexture(d.Width, 1, 0, d.Format, D3DPOOL_SYSTEMMEM, cube, nullptr);
            if (Succeeded(result)) {
                result = (*cube)->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, surface);
            }
            break;
        default:
            // Other container types are not supported. The failure leaves through the common exit,
            // so the container and the device are still released.
            result = E_FAIL;
            break;
        }
        base->Release();
    }
    device->Release();
    return result;
}

// Decides whether StretchRect may be tried for these rectangles and which filter to pass. A
// combination that is not supported returns false, and `filter` is written only on success.
bool ValidateStretchRectCopy(cISurfaceDX* source, const D3DSURFACE_DESC& sourceDesc,
                             const cKJRect& sourceRect, cISurfaceDX* dest, const D3DSURFACE_DESC& destDesc,
                             const cKJRect& destRect, D3DTEXTUREFILTERTYPE* filter, bool stretching) {
    // Two different wrappers can share one Direct3D surface, so the underlying pointers are
    // compared too. StretchRect also requires both surfaces to be in the default pool.
    if (source == dest || source->Direct3DSurface() == dest->Direct3DSurface() ||
        sourceDesc.Pool != D3DPOOL_DEFAULT || destDesc.Pool != D3DPOOL_DEFAULT) {
        return false;
    }
    const uint32_t sourceType = source->AsISurface()->SurfaceType();
    const uint32_t destType = dest->AsISurface()->SurfaceType();
    constexpr uint32_t kBoth = cISurface::kDepthStencil | cISurface::kRenderTarget;
    // UseKind can report only one of the two kinds, so a surface that claims both is refused
    // before it is classified.
    if ((sourceType & kBoth) == kBoth || (destType & kBoth) == kBoth) {
        return false;
    }
    cIDeviceDX* device = source->DeviceDX();
    const cIDeviceEnumDX* enumeration = device != nullptr ? device->AsIDeviceEnumDX() : nullptr;
    if (enumeration == nullptr) {
        return false;
    }
    const cPixelFormatsManagerDX& formats = cPixelFormatsManagerDX::Instance();
    const cKJSize sourceSize{static_cast<int32_t>(sourceDesc.Width), static_cast<int32_t>(sourceDesc.Height)};
    const cKJSize destSize{static_cast<int32_t>(destDesc.Width), static_cast<int32_t>(destDesc.Height)};
    // The enumeration judges the use kinds, sizes, rectangles and formats together, so a pair of
    // surfaces can pass with one rectangle and fail with another.
    if (!enumeration->ValidateSurfacePixelCopy(UseKind(sourceType), sourceSize, sourceRect,
                                               formats.FromID(sourceDesc.Format), UseKind(destType), destSize,
                                               destRect, formats.FromID(destDesc.Format))) {
        return false;
    }
    const D3DCAPS9* caps = enumeration->Direct3DDeviceCaps();
    const DWORD filterCaps = caps != nullptr ? caps->StretchRectFilterCaps : 0;
    // Linear is considered when the sizes differ and point when they match. Both tested capability
    // bits must be set, otherwise the filter stays D3DTEXF_NONE and the copy is still allowed.
    D3DTEXTUREFILTERTYPE chosen = D3DTEXF_NONE;
    if (stretching) {
        if ((filterCaps & 0x200) != 0 && (filterCaps & 0x2000000) != 0) {
            chosen = D3DTEXF_LINEAR;
        }
    } else if ((filterCaps & 0x100) != 0 && (filterCaps & 0x1000000) != 0) {
        chosen = D3DTEXF_POINT;
    }
    // A caller that wants only the verdict may pass null.
    if (filter != nullptr) {
        *filter = chosen;
    }
    return true;
}

// Copies without scaling, with `point` as the top left corner in the destination. The source must
// not be null, while a null destination returns false. The rectangle is clipped first, so the
// routes below work with coordinates inside both surfaces.
bool CopyRectBetweenSurfaces(cISurfaceDX* source, const cKJRect& sourceRectIn, cISurfaceDX* dest,
                             cKJPoint point) {
    IDirect3DDevice9* device = Direct3DDeviceOf(source);
    IDirect3DSurface9* from = source->Direct3DSurface();
    IDirect3DSurface9* to = dest != nullptr ? dest->Direct3DSurface() : nullptr;
    if (device == nullptr || from == nullptr || to == nullptr) {
        return false;
    }
    const D3DSURFACE_DESC s = DescriptionOf(from);
    const auto sourceWidth = static_cast<int32_t>(s.Width);
    const auto sourceHeight = static_cast<int32_t>(s.Height);
    cKJRect rect = sourceRectIn;
    // A rectangle wholly outside the source is a finished copy, not an error. One that starts
    // exactly on the right edge, such as left 64 in a width of 64, passes here and is caught as
    // empty after clipping.
    if (sourceWidth < rect.left || rect.right < 0 || sourceHeight < rect.top || rect.bottom < 0) {
        return true;
    }
    // The destination point moves with the clipped edge so that the remaining pixels keep their
    // place: left -8 with point.x 10 becomes left 0 with point.x 18.
    if (rect.left < 0) {
        point.x -= rect.left;
        rect.left = 0;
    }
    if (rect.top < 0) {
        point.y -= rect.top;
        rect.top = 0;
    }
    rect.right = std::min(rect.right, sourceWidth);
    rect.bottom = std::min(rect.bottom, sourceHeight);
    // A destination point left of or above the destination cuts the source by as much.
    if (point.x < 0) {
        // Subtracting a negative value moves the edge inward: left 0 with point.x -5 becomes 5.
        // This has to follow the source clipping, which may already have raised the point: left -8
        // with point.x -3 gives 5, and nothing is cut here.
        rect.left -= point.x;
        point.x = 0;
    }
    if (point.y < 0) {
        rect.top -= point.y;
        point.y = 0;
    }
    const D3DSURFACE_DESC d = DescriptionOf(to);
    const auto destWidth = static_cast<int32_t>(d.Width);
    const auto destHeight = static_cast<int32_t>(d.Height);
    // The sum is taken in 64 bits so that a large point.x cannot overflow. With a destination
    // width of 100, point.x 90 and a rectangle width of 20, the right edge becomes left + 10. A
    // point beyond the destination gives a negative width, caught below.
    if (int64_t{point.x} + rect.Width() > destWidth) {
        rect.right = rect.left + (destWidth - point.x);
    }
    if (int64_t{point.y} + rect.Height() > destHeight) {
        rect.bottom = rect.top + (destHeight - point.y);
    }
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return true;
    }
    const cKJRect destRect{point.x, point.y, point.x + rect.Width(), point.y + rect.Height()};
    const RECT sourceRECT = AsRECT(rect);
    const RECT destRECT = AsRECT(destRect);
    const POINT destPOINT{point.x, point.y};

    // Render targets have their own sequence of routes, and every path in this block returns, so
    // the pool tests further down see only other sources.
    if ((s.Usage & D3DUSAGE_RENDERTARGET) != 0) {
        // GetRenderTargetData copies a whole surface into system memory of the same size, so this
        // direct route requires the full rectangle at point 0, 0.
        if (d.Pool == D3DPOOL_SYSTEMMEM && s.Width == d.Width && s.Height == d.Height && rect.left == 0 &&
            rect.top == 0 && rect.right == sourceWidth && rect.bottom == sourceHeight && point.x == 0 &&
            point.y == 0) {
            source->DeviceDX()->FlushDriverCommandQueue();
            return Succeeded(device->GetRenderTargetData(from, to));
        }
        // A refused or failed StretchRect does not end the copy, and the locking routes below
        // still get their turn.
        if (d.Pool == D3DPOOL_DEFAULT) {
            D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
            if (ValidateStretchRectCopy(source, s, rect, dest, d, destRect, &filter, false) &&
                Succeeded(device->StretchRect(from, &sourceRECT, to, &destRECT, filter))) {
                return true;
            }
        }
        // The remaining routes write by locking the destination, and Direct3D does not allow that
        // for a multisampled surface.
        if (d.MultiSampleType != D3DMULTISAMPLE_NONE || d.MultiSampleQuality != 0) {
            return false;
        }
        // Locking the render target directly avoids a temporary surface. If that fails, the
        // staging route follows.
        if ((source->AsISurface()->SurfaceType() & cISurface::kLockable) != 0 &&
            CopyRectByLocking(from, rect, to, destRect)) {
            return true;
        }
        // The read-back takes two steps: the whole render target goes into a staging surface of
        // equal size, then the rectangle is copied out. Equal size means the source coordinates in
        // `rect` hold for the staging surface too.
        Staging staging;
        if (Failed(
                CreateSystemMemoryStagingSurface(&staging.surface, &staging.texture, &staging.cube, from)) ||
            staging.surface == nullptr) {
            return false;
        }
        if (Failed(device->GetRenderTargetData(from, staging.surface))) {
            return false;
        }
        return CopyRectByLocking(staging.surface, rect, to, destRect);
    }

    const bool sourceDefault = s.Pool == D3DPOOL_DEFAULT;
    const bool destDefault = d.Pool == D3DPOOL_DEFAULT;
    // Names the accepted pools one by one, so a pool value outside this list reaches the final
    // return false.
    const auto memory = [](D3DPOOL pool) {
        return pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
    };
    if (sourceDefault && destDefault) {
        cIDeviceDX* deviceDX = source->DeviceDX();
        // Direct3D does not allow StretchRect on depth-stencil surfaces inside a scene, so an open
        // scene is ended for the copy.
        const bool leaveScene = (s.Usage & D3DUSAGE_DEPTHSTENCIL) != 0 && deviceDX->IsInRenderScene();
        if (leaveScene) {
            const HRESULT ended = device->EndScene();
            if (Failed(ended)) {
                throw nKJGraphic4::cD3DException(ended);
            }
        }
        D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
        bool copied = false;
        if (ValidateStretchRectCopy(source, s, rect, dest, d, destRect, &filter, false)) {
            copied = Succeeded(device->StretchRect(from, &sourceRECT, to, &destRECT, filter));
        }
        // Runs whether or not the copy succeeded, so the caller is still inside a scene
        // afterwards, as it was before.
        if (leaveScene) {
            const HRESULT begun = device->BeginScene();
            if (Failed(begun)) {
                throw nKJGraphic4::cD3DException(begun);
            }
        }
        return copied;
    }
    // No surface type check is needed first, because CopyRectByLocking returns false for a texture
    // level that cannot be locked.
    if (sourceDefault && memory(d.Pool)) {
        return CopyRectByLocking(from, rect, to, destRect);
    }
    // UpdateSurface reads only from system memory, so managed and scratch sources need a staging
    // copy unless the destination can be locked directly.
    if ((s.Pool == D3DPOOL_MANAGED || s.Pool == D3DPOOL_SCRATCH) && destDefault) {
        if ((dest->AsISurface()->SurfaceType() & cISurface::kLockable) != 0 &&
            CopyRectByLocking(from, rect, to, destRect)) {
            return true;
        }
        Staging staging;
        // The staging surface is modelled on the destination, so the pixels are placed at their
        // final position in it. A 16 by 16 rectangle bound for point 32, 8 fills 32, 8, 48, 24 in
        // staging, and destRECT then serves as the source rectangle of the upload.
        if (Failed(CreateSystemMemoryStagingSurface(&staging.surface, &staging.texture, &staging.cube, to)) ||
            staging.surface == nullptr) {
            return false;
        }
        if (!CopyRectByLocking(from, rect, staging.surface, destRect)) {
            return false;
        }
        return Succeeded(device->UpdateSurface(staging.surface, &destRECT, to, &destPOINT));
    }
    // The source is already in system memory, so the upload needs no staging and reads with the
    // source's own coordinates.
    if (s.Pool == D3DPOOL_SYSTEMMEM && destDefault) {
        return Succeeded(device->UpdateSurface(from, &sourceRECT, to, &destPOINT));
    }
    if (memory(s.Pool) && memory(d.Pool)) {
        return CopyRectByLocking(from, rect, to, destRect);
    }
    return false;
}

// The destination comes first here, the reverse of CopyRectBetweenSurfaces. The rectangles may
// differ in size. There is no fallback to locking, since a copy of raw rows can neither scale nor
// convert.
bool ConvertRectBetweenSurfaces(cISurfaceDX* dest, const cKJRect& destRectIn, cISurface* source,
                                const cKJRect& sourceRectIn) {
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    IDirect3DSurface9* from = nullptr;
    // The source arrives as a general cISurface, so it is asked for its Direct3D surface, and one
    // that cannot supply it is refused.
    if (!source->QueryInterface(kSurfaceDirect3DSurfaceIID, reinterpret_cast<void**>(&from)) ||
        from == nullptr) {
        return false;
    }
    IDirect3DSurface9* to = dest->Direct3DSurface();
    if (to == nullptr) {
        return false;
    }
    const D3DSURFACE_DESC s = DescriptionOf(from);
    const D3DSURFACE_DESC d = DescriptionOf(to);
    cKJRect sourceRect = sourceRectIn;
    cKJRect destRect = destRectIn;
    // Both rectangles are clipped together against the surface bounds. False means that nothing is
    // left to copy, which is reported as success.
    if (!nKJGraphic4::ClipSourceDestCopyRects(
            sourceRect, cKJRect{0, 0, static_cast<int32_t>(s.Width), static_cast<int32_t>(s.Height)},
            destRect, cKJRect{0, 0, static_cast<int32_t>(d.Width), static_cast<int32_t>(d.Height)})) {
        return true;
    }
    cKJAutoRefCount<cISurfaceDX> sourceDX;
    if (!source->QueryInterface(cISurfaceDX::kIID, sourceDX.AsPPVoidParam()) || sourceDX == nullptr) {
        return false;
    }
    // Compared after clipping, because these are the sizes StretchRect receives. 64 by 64 into 32
    // by 32 counts as stretching and may use the linear filter.
    const bool stretching =
        sourceRect.Width() != destRect.Width() || sourceRect.Height() != destRect.Height();
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
    if (!ValidateStretchRectCopy(sourceDX, s, sourceRect, dest, d, destRect, &filter, stretching)) {
        return false;
    }
    IDirect3DDevice9* device = Direct3DDeviceOf(dest);
    if (device == nullptr) {
        return false;
    }
    const RECT sourceRECT = AsRECT(sourceRect);
    const RECT destRECT = AsRECT(destRect);
    return Succeeded(device->StretchRect(from, &sourceRECT, to, &destRECT, filter));
}

} // namespace nVXGraphic4
