#pragma once

#include <cstdint>
#include <memory>

#include "shell/KRNConvertBitmap.h"
#include "shell/KRNConvertGeometry.h"
#include "shell/Win32GDIPort.h"
#include "shell/Win32Types.h"

// The emulated Win32 graphics device interface: device contexts for windows, the screen and
// bitmaps; brushes, pens, fonts, regions and device-independent bitmaps; the stock objects;
// painting; FillRect, the rectangle helpers and the device capabilities. Everything draws into
// pixel buffers of our own (Win32GDIPort.h); lines, text and blits are not emulated.
//
// Handles: like window handles, an HDC or HGDIOBJ is not the object's address but an identity of
// its own, handed out once and never again in the process. It names its object from construction
// to destruction; every function that takes a handle looks it up first and treats one that names
// nothing like null. Objects are reference counted (a count that starts at 1): Delete drops one
// reference and destroys the object with the last. The stock objects and the two shared contexts
// are permanent: their count never drops below the reference their table keeps.
//
// Main thread only.

class HDC_Mac;
class HBITMAP_Mac;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 4;
constexpr DWORD BI_RGB = 0;

constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// BITMAPINFOHEADER: KRNConvertBitmap.h.

// The header, then the colour table (RGBQUADs, or 16-bit indexes with DIB_PAL_COLORS) at the
// header's biSize.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Base of the drawing objects. Made with `new`; the first reference belongs to the creator.
class HGDIOBJ_Mac {
public:
    HGDIOBJ_Mac(const HGDIOBJ_Mac&) = delete;
    HGDIOBJ_Mac& operator=(const HGDIOBJ_Mac&) = delete;

    // Makes the object current in `dc` and returns the object that was current before.
    virtual HGDIOBJ SelectObject(HDC_Mac* dc) = 0;

    uint32_t AddRef();
    // Drops a reference (never the last of a permanent object) and destroys the object with the
    // last one. Returns 1.
    int32_t Delete();
    uint32_t Count() const { return mCount; }
    void MakePermanent() { mPermanent = true; }

    HGDIOBJ Handle() const { return mHandle; }
    // The live object a handle names; null for null and for a handle that names nothing.
    static HGDIOBJ_Mac* FromHandle(HGDIOBJ handle);
    // The live object of a kind a handle names; null for another kind.
    template <class T> static T* As(HGDIOBJ handle) { return dynamic_cast<T*>(FromHandle(handle)); }

protected:
    HGDIOBJ_Mac();
    virtual ~HGDIOBJ_Mac();

private:
    HGDIOBJ mHandle = nullptr;
    uint32_t mCount = 1;
    bool mPermanent = false;
};

class HBRUSH_Mac final : public HGDIOBJ_Mac {
public:
    // A brush of an 8 × 8 one-bit pattern: set bits show the colour, clear bits the background.
    HBRUSH_Mac(const uint8_t pattern[8], const MacRGBColor& color);
    // The brush of a stock index 0-5 (other indexes give a black brush).
    explicit HBRUSH_Mac(int stockIndex);
    HGDIOBJ SelectObject(HDC_Mac* dc) override;
    HBRUSH BrushHandle() const { return static_cast<HBRUSH>(Handle()); }

    uint8_t pattern[8] = {};
    MacRGBColor color{0, 0, 0};
};

class HPEN_Mac final : public HGDIOBJ_Mac {
public:
    // The pen of a stock index 6-8 (other indexes give a black pen of width 1).
    explicit HPEN_Mac(int stockIndex);
    // Pattern kind 1 grey, 2 light grey, any other black.
    HPEN_Mac(int16_t width, COLORREF color, int patternKind);
    HGDIOBJ SelectObject(HDC_Mac* dc) override;
    HPEN PenHandle() const { return static_cast<HPEN>(Handle()); }

    int16_t width = 1;
    MacRGBColor color{0, 0, 0};
    uint8_t pattern[8] = {};
};

class HFONT_Mac final : public HGDIOBJ_Mac {
public:
    static constexpr uint8_t kBold = 1;
    static constexpr uint8_t kItalic = 2;
    static constexpr uint8_t kUnderline = 4;

    // From the height, weight, italic, underline, strike-out and face name of a logical font
    // (null: an empty one); the whole description is kept.
    explicit HFONT_Mac(const LOGFONTA* logFont);
    // The font of a stock index: "Monaco" 12 points for 10, 11 and 16, else "Arial" 12 points.
    explicit HFONT_Mac(int stockIndex);
    // Family number from the face name (a family no installed font has becomes the application
    // font), bold exactly for weight 700, size the absolute height.
    void Initialize(LONG height, LONG weight, bool italic, bool underline, bool strikeOut, const char* faceName);
    HGDIOBJ SelectObject(HDC_Mac* dc) override;
    HFONT FontHandle() const { return static_cast<HFONT>(Handle()); }
    const LOGFONTA& Description() const { return mDescription; }

    int16_t family = 0;
    uint8_t style = 0;
    int16_t size = 0;
    bool strikeOut = false;

private:
    LOGFONTA mDescription{};
};

class HBITMAP_Mac final : public HGDIOBJ_Mac {
public:
    // A cleared bitmap as a device-independent bitmap describes it: see CreateDIBitmap. A header
    // it cannot follow leaves the bitmap without pixels (World() null).
    HBITMAP_Mac(HDC hdc, const BITMAPINFO* info, UINT usage);
    // A bitmap over a port of our own (null: none).
    explicit HBITMAP_Mac(std::shared_ptr<KRNPixelPort> world);
    HGDIOBJ SelectObject(HDC_Mac* dc) override;
    HBITMAP BitmapHandle() const { return static_cast<HBITMAP>(Handle()); }

    const std::shared_ptr<KRNPixelPort>& World() const { return mWorld; }
    // The context the bitmap is selected into, or null.
    HDC SelectedInto() const { return mSelectedInto; }
    void SetSelectedInto(HDC hdc) { mSelectedInto = hdc; }

private:
    std::shared_ptr<KRNPixelPort> mWorld;
    HDC mSelectedInto = nullptr;
};

// Nothing in the emulation makes regions from Win32 calls; the shell makes them for clipping.
class HRGN_Mac final : public HGDIOBJ_Mac {
public:
    explicit HRGN_Mac(const KRNRegion& region) : region(region) {}
    // Becomes the context's clipping region; returns null.
    HGDIOBJ SelectObject(HDC_Mac* dc) override;
    HRGN RegionHandle() const { return static_cast<HRGN>(Handle()); }

    KRNRegion region;
};

class HDC_Mac {
public:
    // A context on `port` (null: the screen port) with one reference and no objects set. Only a
    // memory context takes bitmaps.
    static HDC Create(std::shared_ptr<KRNPixelPort> port, bool isMemoryDC);
    static HDC_Mac* FromHandle(HDC hdc);
    HDC Handle() const { return mHandle; }

    HDC_Mac(const HDC_Mac&) = delete;
    HDC_Mac& operator=(const HDC_Mac&) = delete;

    uint32_t AddRef();
    // As HGDIOBJ_Mac::Delete.
    int32_t Delete();
    uint32_t Count() const { return mCount; }
    void MakePermanent() { mPermanent = true; }
    // For the owner of a permanent context (a window): destroys it whatever its count.
    void Destroy() { delete this; }

    // Moves the context onto `port` (null: the screen port).
    void SetGrafPtr(std::shared_ptr<KRNPixelPort> port);
    KRNPixelPort* Port() const { return mPort.get(); }
    const std::shared_ptr<KRNPixelPort>& SharedPort() const { return mPort; }
    bool IsMemoryDC() const { return mIsMemoryDC; }

    // The current font, else the default font, made once from the port's text settings: height
    // ascent × 96 / 72, width 0.75 × the widest character, weight 700 for a bold face (else 400),
    // italic and underline from the face, character set 1, the family's name.
    HFONT GetCurrentFont();
    // Records the font and gives the port its family, style and size (null: 0, 0, 0).
    void SetCurrentFont(HFONT font);
    // The current brush or pen, else the default one, made once from the port's pen state and
    // foreground colour.
    HBRUSH GetCurrentBrush();
    void SetCurrentBrush(HBRUSH brush);
    HPEN GetCurrentPen();
    void SetCurrentPen(HPEN pen);
    // Clips the port to the region (null: the whole coordinate space); the context holds a
    // reference to it and drops the previous one's.
    void SetCurrentRegion(HRGN region);
    HRGN GetCurrentRegion() const;
    // The selected bitmap (null when none or when it is gone).
    HBITMAP GetCurrentBitmap() const;
    // Records the bitmap, moves the context onto its pixels and applies the font and region again.
    void SetCurrentBitmap(HBITMAP bitmap);

private:
    HDC_Mac(std::shared_ptr<KRNPixelPort> port, bool isMemoryDC);
    ~HDC_Mac();
    void ApplyRegion();

    HDC mHandle = nullptr;
    uint32_t mCount = 1;
    bool mPermanent = false;
    bool mIsMemoryDC = false;
    std::shared_ptr<KRNPixelPort> mPort;
    HBITMAP mBitmap = nullptr;
    HFONT mFont = nullptr;
    HFONT mDefaultFont = nullptr;
    HBRUSH mBrush = nullptr;
    HBRUSH mDefaultBrush = nullptr;
    HPEN mPen = nullptr;
    HPEN mDefaultPen = nullptr;
    HRGN mRegion = nullptr;
};

namespace KRN {
// The port covering the main display (32 bits, 72 dpi), made on first need and kept.
std::shared_ptr<KRNPixelPort> GetTheScreenPort();
// The name of a font family number; "Arial" for 0 (the system font) and 1 (the application font).
const char* FontFamilyName(int16_t family);
// Called by the window records as they go: the window's own context dies with it.
void DestroyWindowDC(HWND hwnd);
} // namespace KRN

// The port of a context; null for null or a handle that names nothing.
KRNPixelPort* HDCToGrafPtr(HDC hdc);

// The window's own context (made on first need on pixels of the window's content size), or for a
// null window the shared screen context, each with its count raised by one; null for a handle
// that names no window.
HDC GetDC(HWND hwnd);
// Delete of the context; 0 for null.
int ReleaseDC(HWND hwnd, HDC hdc);
// The shared display context (count raised by one) for the driver "DISPLAY" or a driver equal to
// the device; else null.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init);
BOOL DeleteDC(HDC hdc);

HBRUSH CreateSolidBrush(COLORREF color);
// The stock object with its count raised by one; null for an index without one.
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
// Makes the object current in the context and returns the previous one; null when either handle
// names nothing or the object cannot go there.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// For a bitmap fills a BITMAP and returns its size; 0 for another object, for null, and when
// `size` is smaller than a BITMAP.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);

// A bitmap filled from `bits` (SetDIBits over all its rows); null unless `init` is CBM_INIT.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage);
// Source rows are padded to 4 bytes; source row r (start to start + lines - 1, bottom-up) goes to
// row height - 1 - r of the bitmap; rows outside it are skipped. 1-, 4- and 8-bit sources copy into
// bitmaps of their depth, 24-bit sources into 32-bit bitmaps; other pairs change nothing. Returns
// lines (0 for a missing bitmap, bits or info).
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Rows start to start + lines - 1 of the bitmap (those inside it): copied as they are, each
// width × depth / 8 bytes, when the depths agree; else, for a 32-bit request only, one 0x00BBGGRR
// word per pixel. 1, or 0 when hdc, bitmap, bits or the bitmap's pixels are missing.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Painting does not nest: BeginPaint gives null while a paint is open (and for a null window, and
// for a window without a host window, which still closes with EndPaint).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Sends WM_PAINT when the window's update region is not empty; false without a host window.
BOOL UpdateWindow(HWND hwnd);
// Add the rectangle (null: the whole window) to, or take it from, the update region; false for a
// handle without a host window. The erase flag is ignored.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The window's update region (empty for a handle that names nothing).
KRNRegion GetWindowUpdateRegion(HWND hwnd);

// Fills the rectangle, clipped to the port and its clipping region, with the brush's pattern in
// the brush's colour over the port's background colour. False when a handle names nothing or
// `rect` is null.
BOOL FillRect_Win32(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL SetRect_Win32(RECT* rect, int left, int top, int right, int bottom);
// True with the intersection, or false with an all-zero rectangle when it is empty.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// `a` less `b` where the rest is a rectangle; false (all zero) when nothing is left.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);
// The context's size (millimetres and pixels), depth, planes and resolution; 0 for other indexes
// and for a handle that names nothing.
int GetDeviceCaps(HDC hdc, int index);
