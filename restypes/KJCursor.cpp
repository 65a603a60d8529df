/*
 * Implements a mouse cursor that is shown either through a system cursor handle or through a pixel
 * buffer given to the graphic system. The constructor asks once whether the system supports
 * cursors, and LoadCursor uses that answer to fill either mHandle or mBuffer. SetCursor prefers
 * the handle and otherwise passes on the buffer with its hot spot. A cKJCursor destroys the handle
 * it holds, while cKJSystemCursorW95 wraps shared system cursors and overrides the handle methods
 * so that they are never destroyed.
 */
#include "restypes/KJCursor.h"

#include <cstring>
#include <new>
#include <vector>

#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32GDI.h"

namespace {

constexpr UINT kImageCursor = 2;
constexpr UINT kLoadFromFileDefaultSize = 0x50;

} // namespace

cKJCursor::cKJCursor() : mGraphicSystem(KJ::GS()) {
    mSystemCursorSupport = mGraphicSystem != nullptr && mGraphicSystem->DoesSystemHaveCursorSupport();
}

// Delegates first, because LoadCursor needs mSystemCursorSupport to choose its path. A failed load
// is not reported here.
cKJCursor::cKJCursor(const char* fileName) : cKJCursor() {
    LoadCursor(fileName);
}

cKJCursor::~cKJCursor() {
    if (mHandle != nullptr) {
        DestroyCursor(mHandle);
        mHandle = nullptr;
    }
    mBuffer = nullptr;
}

// Both ids give the same pointer, and success adds a reference that the caller must release. On
// failure the out pointer is not written.
bool cKJCursor::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXCursor::kIID)) {
        return false;
    }
    *out = static_cast<cIVXCursor*>(this);
    AddRef();
    return true;
}

uint32_t cKJCursor::AddRef() {
    return ++mRefCount;
}

uint32_t cKJCursor::Release() {
    // A count of 0 or 1 both end the object, so Release also deletes an object that was never
    // given a reference. The literal 0 is returned because no member may be read after the delete.
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKJCursor::Init() {
    return true;
}

bool cKJCursor::Shutdown() {
    return true;
}

void cKJCursor::SetCursor(bool show) {
    // Passing false does not hide the cursor; it leaves the current one in place. Hiding goes
    // through ShowCursor.
    if (!show) {
        return;
    }
    if (mHandle != nullptr) {
        // The stored flag dates from construction, so the graphic system is asked again when it is
        // false. With no graphic system at all, the handle is the only way to show anything.
        if (mSystemCursorSupport || mGraphicSystem == nullptr || mGraphicSystem->DoesSystemHaveCursorSupport()) {
            SetCursor_Win32(mHandle);
        } else {
            mGraphicSystem->SetCursorBuffer(mBuffer, 0, 0);
        }
        return;
    }
    if (mGraphicSystem != nullptr) {
        mGraphicSystem->SetCursorBuffer(mBuffer, mHotSpotX, mHotSpotY);
    }
}

int32_t cKJCursor::ShowCursor(bool show) {
    return ShowCursor_Win32(show ? TRUE : FALSE);
}

void cKJCursor::GetCursorHotSpot(int32_t& x, int32_t& y) {
    x = mHotSpotX;
    y = mHotSpotY;
}

// Keeps only the low 16 bits of each coordinate: 70000 would become 4464.
void cKJCursor::SetCursorHotSpot(int32_t x, int32_t y) {
    mHotSpotX = static_cast<int16_t>(x);
    mHotSpotY = static_cast<int16_t>(y);
}

bool cKJCursor::LoadCursor(const char* fileName) {
    mName = fileName != nullptr ? fileName : "";
    // The old handle goes before anything can fail, so a failed load leaves no handle behind. This
    // also happens for a null or empty name.
    SetCursorHandle(nullptr);
    if (fileName == nullptr || *fileName == '\0') {
        return false;
    }
    if (mSystemCursorSupport) {
        // The framework encoding and the system code page are both UTF-8 here. A file that cannot be
        // read gives the emulation's shared arrow, which is not this cursor's to destroy.
        void* handle = LoadCursorFromFileA(fileName);
        if (handle == LoadCursorA(nullptr, IDC_ARROW)) {
            handle = nullptr;
        }
        SetCursorHandle(handle);
        return mHandle != nullptr;
    }
    // This path leaves mHandle null, which makes SetCursor use the buffer.
    return LoadCursorImage(fileName);
}

// Turns a cursor file into an ARGB buffer: it loads the cursor, takes its mask and colour bitmaps,
// reads both as 32-bit pixels and merges them. The loaded cursor is only a source and is destroyed
// at the end. The hot spot is set before the conversion, so it changes even if that fails.
bool cKJCursor::LoadCursorImage(const char* fileName) {
    HANDLE loaded = LoadImageA(nullptr, fileName, kImageCursor, 0, 0, kLoadFromFileDefaultSize);
    if (loaded == nullptr) {
        return false;
    }
    ICONINFO icon{};
    if (!GetIconInfo(static_cast<HICON>(loaded), &icon)) {
        DestroyCursor(loaded);
        return false;
    }
    SetCursorHotSpot(static_cast<int32_t>(icon.xHotspot), static_cast<int32_t>(icon.yHotspot));
    HDC screen = GetDC(nullptr);
    BITMAP mask{};
    bool made = false;
    // The height limit is twice the width limit because a monochrome mask stacks two halves: a 256
    // by 256 cursor has a mask 512 rows high.
    if (GetObjectA(icon.hbmMask, sizeof(mask), &mask) != 0 && mask.bmWidth > 0 && mask.bmHeight > 0 &&
        mask.bmWidth <= 256 && mask.bmHeight <= 512) {
        const auto width = static_cast<uint32_t>(mask.bmWidth);
        const uint32_t fullHeight = static_cast<uint32_t>(mask.bmHeight);
        // A monochrome cursor keeps both halves (image, then transparency) in its mask.
        const uint32_t height = icon.hbmColor != nullptr ? fullHeight : fullHeight / 2;
        mBuffer = nullptr;
        cKJAutoRefCount<cIVXBuffer> buffer;
        // The order matters: a buffer must exist before Init and be initialised before Lock. If a
        // later step fails, the buffer is shut down below.
        if (height != 0 && mGraphicSystem != nullptr && mGraphicSystem->CreateBuffer(buffer.AsPPTypeParam()) &&
            buffer->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32}) &&
            buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource)) {
            // Holds two planes one after the other, the image and then the mask. For a 32 by 32
            // cursor that is 2048 pixels, with the mask starting at 1024.
            std::vector<uint32_t> scratch(size_t{2} * width * height);
            BITMAPINFO info{};
            info.bmiHeader.biSize = 40;
            info.bmiHeader.biWidth = static_cast<LONG>(width);
            // A positive height asks for rows from the bottom up, which the copy loop below relies
            // on.
            info.bmiHeader.biHeight = static_cast<LONG>(fullHeight);
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            info.bmiHeader.biSizeImage = width * height * 4;
            bool read = false;
            if (icon.hbmColor != nullptr) {
                read = GetDIBits(screen, static_cast<HBITMAP>(icon.hbmMask), 0, height, scratch.data() + width * height,
                                 &info, DIB_RGB_COLORS) != 0 &&
                       GetDIBits(screen, static_cast<HBITMAP>(icon.hbmColor), 0, height, scratch.data(), &info,
                                 DIB_RGB_COLORS) != 0;
            } else {
                // Read from the bottom up, the lower half of the mask (the image) comes first and
                // the upper half (the transparency) second. That is the same layout as the two
                // separate reads for a colour cursor.
                read = GetDIBits(screen, static_cast<HBITMAP>(icon.hbmMask), 0, fullHeight, scratch.data(), &info,
                                 DIB_RGB_COLORS) != 0;
            }
            if (read) {
                auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
                const int32_t stride = buffer->GetColorSurfaceStride();
                for (uint32_t row = 0; row < height; ++row) {
                    // Flips the rows: with a height of 32, scratch row 0 goes to buffer row 31.
                    // The 64-bit product keeps a negative stride negative; in 32 bits it would
                    // turn unsigned.
                    auto* out = reinterpret_cast<uint32_t*>(bits + int64_t{stride} * (height - 1 - row));
                    const uint32_t* image = scratch.data() + size_t{row} * width;
                    const uint32_t* maskRow = scratch.data() + size_t{width} * height + size_t{row} * width;
                    for (uint32_t x = 0; x < width; ++x) {
                        // The top byte of these pixels carries no alpha, so it is ignored in the
                        // mask and set to opaque in the image. A mask pixel of 0x00FFFFFF gives 0,
                        // while a mask of 0 over 0x00112233 gives 0xFF112233.
                        out[x] = (maskRow[x] & 0x00FFFFFF) != 0 ? 0 : (image[x] | 0xFF000000u);
                    }
                }
                made = true;
            }
            // Runs whether or not the pixels were read, with the same flags as the Lock.
            buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource);
        }
        // Only a completely filled buffer becomes the cursor's; a half-made one is shut down
        // instead. It is null here if CreateBuffer failed or was not reached.
        if (made) {
            mBuffer = buffer;
        } else if (buffer) {
            buffer->Shutdown();
        }
    }
    ReleaseDC(nullptr, screen);
    // GetIconInfo makes new bitmaps that belong to the caller, so both must be deleted apart from
    // the cursor itself. A monochrome cursor has no colour bitmap.
    DeleteObject(icon.hbmMask);
    if (icon.hbmColor != nullptr) {
        DeleteObject(icon.hbmColor);
    }
    DestroyCursor(loaded);
    return made;
}

void cKJCursor::SetCursorHandle(void* handle) {
    // Without this check, setting the same handle again would destroy it and then keep it. Any
    // other handle passed in becomes this object's to destroy.
    if (handle == mHandle) {
        return;
    }
    if (mHandle != nullptr) {
        DestroyCursor(mHandle);
    }
    mHandle = handle;
}

void cKJCursor::SetCursorBuffer(cIVXBuffer* buffer) {
    mBuffer = buffer;
}

bool cKJCursor::SystemHasCursorSupport() {
    return mSystemCursorSupport;
}

cIVXBuffer* cKJCursor::GetCursorBuffer() {
    return mBuffer;
}

// Maps a kind to the number of a predefined Windows cursor, such as 32512 for the arrow. An
// unknown kind gives 0, which the constructor takes as nothing to load.
int32_t cKJSystemCursorW95::CursorIdOfKind(int32_t kind) {
    switch (kind) {
    case kArrow:
        return 32512;
    case kCross:
        return 32515;
    case kTextBeam:
        return 32513;
    case kNotAllowed:
        return 32648;
    case kMove:
        return 32646;
    case kSizeNESW:
        return 32643;
    case kSizeNS:
        return 32645;
    case kSizeNWSE:
        return 32642;
    case kSizeWE:
        return 32644;
    case kUpArrow:
        return 32516;
    case kWait:
        return 32514;
    case kHelp:
        return 32651;
    case kHand:
        return 32649;
    default:
        return 0;
    }
}

cKJSystemCursorW95::cKJSystemCursorW95(int32_t kind) {
    if (const int32_t id = CursorIdOfKind(kind); id != 0) {
        SetCursorHandle(LoadCursorA(nullptr, MAKEINTRESOURCEA(id)));
    }
}

cKJSystemCursorW95::~cKJSystemCursorW95() {
    // Clears the handle before the base destructor runs, which would otherwise destroy a cursor
    // shared with the whole system.
    mHandle = nullptr;
}

// Always refuses, so the base version cannot put a file's cursor into mHandle, where this class
// would never destroy it.
bool cKJSystemCursorW95::LoadCursor(const char*) {
    return false;
}

void cKJSystemCursorW95::SetCursorHandle(void* handle) {
    // Unlike the base version, does not destroy the previous handle, because handles here are
    // shared.
    mHandle = handle;
}

VXCOM_DEFINE_FACTORY_PAIR(cKJCursor, cIVXCursor, cKJCursor::kCLSID)
