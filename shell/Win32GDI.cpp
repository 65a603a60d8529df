/*
 * Keeps Win32 device contexts and drawing objects as counted C++ objects behind tagged handles.
 * Constructors enter an object in a live table and destructors take it out, so FromHandle gives
 * null for a handle whose object is gone. A context draws on a KRNPixelPort: a window's own, a
 * selected bitmap's or the shared screen's. Selecting stores a handle in the context and, for
 * fonts, regions and bitmaps, also changes the port. Stock objects and shared contexts are
 * permanent; each one handed out adds a reference that the matching delete or release call drops.
 */
#include "shell/Win32GDI.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/VXHostFont.h"
#include "shell/KRNGameDisplay.h"
#include "shell/Win32Window.h"
#include "shell/internal/GDIState.h"

namespace {

// Handles carry a tag in bits 48-63, which no address of this host has, and a serial number below
// it that is never handed out twice. Contexts and drawing objects have tags of their own.
constexpr uintptr_t kSerialMask = (static_cast<uintptr_t>(1) << 48) - 1;
constexpr uintptr_t kContextTag = static_cast<uintptr_t>(0x4443) << 48;
constexpr uintptr_t kObjectTag = static_cast<uintptr_t>(0x474F) << 48;

// Contexts and drawing objects draw from this one counter. It starts at 1 because SerialOf returns
// 0 for a value that is not a handle of the wanted kind.
uintptr_t sNextSerial = 1;

std::unordered_map<uintptr_t, HDC_Mac*>& LiveContexts() {
    // The table is allocated once and not deleted, so it can still be used while static objects
    // are destroyed at exit. The other tables here are made the same way.
    static auto* live = new std::unordered_map<uintptr_t, HDC_Mac*>();
    return *live;
}
std::unordered_map<uintptr_t, HGDIOBJ_Mac*>& LiveObjects() {
    static auto* live = new std::unordered_map<uintptr_t, HGDIOBJ_Mac*>();
    return *live;
}
// Window contexts by window handle (window handles are never reused either).
std::unordered_map<HWND, HDC>& WindowContexts() {
    static auto* contexts = new std::unordered_map<HWND, HDC>();
    return *contexts;
}

// With the tag kContextTag, kContextTag | 5 gives 5; with kObjectTag the same handle gives 0, as
// do null and a plain address. A context passed as a drawing object is therefore turned away
// without being read.
uintptr_t SerialOf(const void* handle, uintptr_t tag) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    return (value & ~kSerialMask) == tag ? (value & kSerialMask) : 0;
}

constexpr uint8_t kWhitePattern[8] = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kLightGrayPattern[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};
constexpr uint8_t kGrayPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr uint8_t kDarkGrayPattern[8] = {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD};
constexpr uint8_t kBlackPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr MacRGBColor kBlack{0, 0, 0};
constexpr MacRGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr int16_t kDefaultTextSize = 12;

// Font family numbers: 0 the system font and 1 the application font (both "Arial"), then the
// names found so far in the order they were first asked for.
std::vector<std::string>& FamilyNames() {
    static auto* names = new std::vector<std::string>{"Arial", "Arial"};
    return *names;
}

// Returns the family's index in FamilyNames, which ports keep as textFont. Entries must not be
// removed or reordered, or numbers already given out would name other fonts.
int16_t FamilyNumber(const char* name) {
    if (!name || !*name)
        return 1;
    std::vector<std::string>& names = FamilyNames();
    // The search skips the two built-in entries, which have the same name; a request for "Arial"
    // is matched below and always gets 0.
    for (size_t i = 2; i < names.size(); ++i) {
        if (strcasecmp(names[i].c_str(), name) == 0)
            return static_cast<int16_t>(i);
    }
    if (strcasecmp(names[0].c_str(), name) == 0)
        return 0;
    // The limit keeps the index within int16_t. A name the host does not know gets the application
    // font and is not stored, so the host is asked again next time.
    if (names.size() >= 0x7FFF || !vx::host::FindHostFont(name, false, false, nullptr))
        return 1;
    names.emplace_back(name);
    return static_cast<int16_t>(names.size() - 1);
}

// The stock objects by index, made on first request; each table entry keeps its reference.
HGDIOBJ_Mac* sStock[18] = {};

// An index that belongs to no brush, pen or font, such as that of the default palette, gives null.
HGDIOBJ_Mac* MakeStock(int index) {
    if (index >= 0 && index <= NULL_BRUSH)
        return new HBRUSH_Mac(index);
    if (index >= WHITE_PEN && index <= NULL_PEN)
        return new HPEN_Mac(index);
    if ((index >= OEM_FIXED_FONT && index <= DEVICE_DEFAULT_FONT) || index == SYSTEM_FIXED_FONT ||
        index == DEFAULT_GUI_FONT)
        return new HFONT_Mac(index);
    return nullptr;
}

HDC sScreenContext = nullptr;
HDC sDisplayContext = nullptr;

// The slot is filled on first use, and again if its handle no longer resolves. The null port given
// to Create means the screen. The caller gets a reference of its own, to be dropped with ReleaseDC
// or DeleteDC.
HDC SharedContext(HDC& slot) {
    if (!HDC_Mac::FromHandle(slot)) {
        slot = HDC_Mac::Create(nullptr, false);
        if (HDC_Mac* context = HDC_Mac::FromHandle(slot))
            context->MakePermanent();
    }
    HDC_Mac* context = HDC_Mac::FromHandle(slot);
    if (!context)
        return nullptr;
    context->AddRef();
    return slot;
}

} // namespace

// ---- drawing objects ----

HGDIOBJ_Mac::HGDIOBJ_Mac() {
    const uintptr_t serial = sNextSerial++;
    mHandle = reinterpret_cast<HGDIOBJ>(kObjectTag | serial);
    // The object is findable from here on, before the constructor of the derived class has run.
    LiveObjects().emplace(serial, this);
}

HGDIOBJ_Mac::~HGDIOBJ_Mac() {
    LiveObjects().erase(SerialOf(mHandle, kObjectTag));
}

uint32_t HGDIOBJ_Mac::AddRef() {
    return ++mCount;
}

// A permanent object keeps its last reference, so deleting a stock object too often does no harm.
// Otherwise the object may be gone after this call, and the caller must not touch it again; the
// result is a constant for the same reason.
int32_t HGDIOBJ_Mac::Delete() {
    if (mPermanent && mCount <= 1)
        return 1;
    if (--mCount == 0)
        delete this;
    return 1;
}

HGDIOBJ_Mac* HGDIOBJ_Mac::FromHandle(HGDIOBJ handle) {
    const uintptr_t serial = SerialOf(handle, kObjectTag);
    if (serial == 0)
        return nullptr;
    const auto found = LiveObjects().find(serial);
    return found == LiveObjects().end() ? nullptr : found->second;
}

HBRUSH_Mac::HBRUSH_Mac(const uint8_t brushPattern[8], const MacRGBColor& brushColor) : color(brushColor) {
    std::memcpy(pattern, brushPattern, sizeof pattern);
}

HBRUSH_Mac::HBRUSH_Mac(int stockIndex) {
    static const uint8_t* const kPatterns[6] = {kWhitePattern, kLightGrayPattern, kGrayPattern,
                                                kDarkGrayPattern, kBlackPattern, kWhitePattern};
    // An index outside the stock brushes falls back to the black pattern. The colour is black for
    // each stock brush, and the pattern alone makes the shade.
    const uint8_t* chosen = stockIndex >= 0 && stockIndex <= NULL_BRUSH ? kPatterns[stockIndex] : kBlackPattern;
    std::memcpy(pattern, chosen, sizeof pattern);
    color = kBlack;
}

// The context keeps only the handle and takes no reference. If the brush is deleted while
// selected, GetCurrentBrush notices the dead handle and falls back to the default. Pens and fonts
// work the same way.
HGDIOBJ HBRUSH_Mac::SelectObject(HDC_Mac* dc) {
    const HBRUSH previous = dc->GetCurrentBrush();
    dc->SetCurrentBrush(BrushHandle());
    return previous;
}

HPEN_Mac::HPEN_Mac(int stockIndex) {
    // The null pen differs from the others by its width of 0.
    width = stockIndex == NULL_PEN ? 0 : 1;
    color = stockIndex == WHITE_PEN ? kWhite : kBlack;
    std::memcpy(pattern, kBlackPattern, sizeof pattern);
}

HPEN_Mac::HPEN_Mac(int16_t penWidth, COLORREF penColor, int patternKind) : width(penWidth) {
    Win2MacColor(penColor, &color);
    // Kind 1 is gray and kind 2 light gray; other kinds give a solid pen.
    const uint8_t* chosen = patternKind == 1 ? kGrayPattern : patternKind == 2 ? kLightGrayPattern : kBlackPattern;
    std::memcpy(pattern, chosen, sizeof pattern);
}

HGDIOBJ HPEN_Mac::SelectObject(HDC_Mac* dc) {
    const HPEN previous = dc->GetCurrentPen();
    dc->SetCurrentPen(PenHandle());
    return previous;
}

HFONT_Mac::HFONT_Mac(const LOGFONTA* logFont) {
    if (logFont)
        mDescription = *logFont;
    // The caller's face name may fill the whole array, and FamilyNumber needs a terminated string.
    mDescription.lfFaceName[LF_FACESIZE - 1] = '\0';
    Initialize(mDescription.lfHeight, mDescription.lfWeight, mDescription.lfItalic != 0,
               mDescription.lfUnderline != 0, mDescription.lfStrikeOut != 0, mDescription.lfFaceName);
}

HFONT_Mac::HFONT_Mac(int stockIndex) {
    // The fixed-pitch stock fonts use Monaco, the others Arial.
    const bool fixed = stockIndex == OEM_FIXED_FONT || stockIndex == ANSI_FIXED_FONT || stockIndex == SYSTEM_FIXED_FONT;
    const char* name = fixed ? "Monaco" : "Arial";
    mDescription.lfHeight = kDefaultTextSize;
    mDescription.lfWeight = FW_NORMAL;
    mDescription.lfCharSet = 1;
    std::strncpy(mDescription.lfFaceName, name, LF_FACESIZE - 1);
    Initialize(kDefaultTextSize, FW_NORMAL, false, false, false, name);
}

void HFONT_Mac::Initialize(LONG height, LONG weight, bool italic, bool underline, bool strike, const char* faceName) {
    family = FamilyNumber(faceName);
    // Only a weight equal to FW_BOLD sets the bold bit; other weights, heavier ones included,
    // leave it clear.
    style = static_cast<uint8_t>((weight == FW_BOLD ? kBold : 0) | (italic ? kItalic : 0) | (underline ? kUnderline : 0));
    // The sign of the height is dropped, so -16 and 16 both give size 16. The value is widened
    // first because the lowest LONG has no positive counterpart in 32 bits, and then capped to fit
    // int16_t.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(height));
    size = static_cast<int16_t>(std::min<int64_t>(magnitude, 0x7FFF));
    strikeOut = strike;
}

HGDIOBJ HFONT_Mac::SelectObject(HDC_Mac* dc) {
    const HFONT previous = dc->GetCurrentFont();
    dc->SetCurrentFont(FontHandle());
    return previous;
}

HBITMAP_Mac::HBITMAP_Mac(std::shared_ptr<KRNPixelPort> world) : mWorld(std::move(world)) {}

HGDIOBJ HBITMAP_Mac::SelectObject(HDC_Mac* dc) {
    // Only a memory context can take a bitmap, because selecting one replaces the port that the
    // context draws on.
    if (!dc->IsMemoryDC())
        return nullptr;
    const HBITMAP previous = dc->GetCurrentBitmap();
    // The old bitmap is unmarked before the new one is marked. When the same bitmap is selected
    // again, the other order would leave it marked as free while still in use.
    if (HBITMAP_Mac* old = HGDIOBJ_Mac::As<HBITMAP_Mac>(previous))
        old->SetSelectedInto(nullptr);
    SetSelectedInto(dc->Handle());
    dc->SetCurrentBitmap(BitmapHandle());
    return previous;
}

// No previous region is handed back. The context takes its own reference in SetCurrentRegion, so
// the caller may delete the region afterwards.
HGDIOBJ HRGN_Mac::SelectObject(HDC_Mac* dc) {
    dc->SetCurrentRegion(RegionHandle());
    return nullptr;
}

// ---- device contexts ----

HDC HDC_Mac::Create(std::shared_ptr<KRNPixelPort> port, bool isMemoryDC) {
    auto* context = new HDC_Mac(std::move(port), isMemoryDC);
    return context->Handle();
}

HDC_Mac::HDC_Mac(std::shared_ptr<KRNPixelPort> port, bool isMemoryDC) : mIsMemoryDC(isMemoryDC) {
    const uintptr_t serial = sNextSerial++;
    mHandle = reinterpret_cast<HDC>(kContextTag | serial);
    LiveContexts().emplace(serial, this);
    // A null port selects the screen's, so the context has a port before its handle is given out.
    SetGrafPtr(std::move(port));
}

HDC_Mac::~HDC_Mac() {
    LiveContexts().erase(SerialOf(mHandle, kContextTag));
    // These are the handles on which the context holds a reference: the defaults it made and the
    // region it took. The selected font, brush and pen were never counted and must not be released
    // here. Looking each one up first skips those that are null or already gone.
    for (HGDIOBJ owned : {static_cast<HGDIOBJ>(mDefaultFont), static_cast<HGDIOBJ>(mDefaultBrush),
                          static_cast<HGDIOBJ>(mDefaultPen), static_cast<HGDIOBJ>(mRegion)}) {
        if (HGDIOBJ_Mac* object = HGDIOBJ_Mac::FromHandle(owned))
            object->Delete();
    }
    if (HBITMAP_Mac* bitmap = HGDIOBJ_Mac::As<HBITMAP_Mac>(mBitmap)) {
        // The bitmap may have been selected into another context since, and that mark must stay.
        if (bitmap->SelectedInto() == mHandle)
            bitmap->SetSelectedInto(nullptr);
    }
}

HDC_Mac* HDC_Mac::FromHandle(HDC hdc) {
    const uintptr_t serial = SerialOf(hdc, kContextTag);
    if (serial == 0)
        return nullptr;
    const auto found = LiveContexts().find(serial);
    return found == LiveContexts().end() ? nullptr : found->second;
}

uint32_t HDC_Mac::AddRef() {
    return ++mCount;
}

// Follows the same rule as the drawing objects. Both ReleaseDC and DeleteDC end here, and the last
// reference to a context that is not permanent destroys it.
int32_t HDC_Mac::Delete() {
    if (mPermanent && mCount <= 1)
        return 1;
    if (--mCount == 0)
        delete this;
    return 1;
}

void HDC_Mac::SetGrafPtr(std::shared_ptr<KRNPixelPort> port) {
    mPort = port ? std::move(port) : KRN::GetTheScreenPort();
}

// Returns the selected font while its handle is live. Otherwise it describes the port's text
// settings as a font, makes that once and keeps it until the context dies, so the first
// SelectObject has a previous font to return.
HFONT HDC_Mac::GetCurrentFont() {
    if (HGDIOBJ_Mac::As<HFONT_Mac>(mFont))
        return mFont;
    if (!HGDIOBJ_Mac::As<HFONT_Mac>(mDefaultFont)) {
        LOGFONTA description{};
        const char* name = KRN::FontFamilyName(mPort->textFont);
        const bool bold = (mPort->textFace & HFONT_Mac::kBold) != 0;
        const bool italic = (mPort->textFace & HFONT_Mac::kItalic) != 0;
        const int16_t points = mPort->textSize > 0 ? mPort->textSize : kDefaultTextSize;
        vx::host::FontFace face;
        vx::host::FontMetrics metrics;
        // If the host cannot find or measure the font, height and width stay 0 and the rest of the
        // description is still filled in.
        if (vx::host::FindHostFont(name, bold, italic, &face) && vx::host::MeasureHostFont(face, points, &metrics)) {
            // This scales from 72 to 96 units an inch: an ascent of 12 becomes 16.
            description.lfHeight = metrics.ascent * 96 / 72;
            description.lfWidth = static_cast<LONG>(0.75 * metrics.widestAdvance);
        }
        description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        description.lfItalic = italic ? 1 : 0;
        description.lfUnderline = (mPort->textFace & HFONT_Mac::kUnderline) ? 1 : 0;
        description.lfCharSet = 1;
        // The name is copied before the font is made, because making it calls FamilyNumber, which
        // may grow the name table and move the string. The description starts zeroed, so the copy
        // is terminated.
        std::strncpy(description.lfFaceName, name, LF_FACESIZE - 1);
        mDefaultFont = (new HFONT_Mac(&description))->FontHandle();
    }
    return mDefaultFont;
}

void HDC_Mac::SetCurrentFont(HFONT font) {
    mFont = font;
    const HFONT_Mac* object = HGDIOBJ_Mac::As<HFONT_Mac>(font);
    // A null or dead font sets the port's fields to 0. GetCurrentFont reads a size of 0 as
    // kDefaultTextSize.
    mPort->textFont = object ? object->family : 0;
    mPort->textFace = object ? object->style : 0;
    mPort->textSize = object ? object->size : 0;
}

HBRUSH HDC_Mac::GetCurrentBrush() {
    if (HGDIOBJ_Mac::As<HBRUSH_Mac>(mBrush))
        return mBrush;
    // The default brush is a snapshot of the port's pattern and colour at the first request; later
    // changes to the port do not reach it.
    if (!HGDIOBJ_Mac::As<HBRUSH_Mac>(mDefaultBrush))
        mDefaultBrush = (new HBRUSH_Mac(mPort->penPattern, mPort->foreColor))->BrushHandle();
    return mDefaultBrush;
}

void HDC_Mac::SetCurrentBrush(HBRUSH brush) {
    mBrush = brush;
}

HPEN HDC_Mac::GetCurrentPen() {
    if (HGDIOBJ_Mac::As<HPEN_Mac>(mPen))
        return mPen;
    if (!HGDIOBJ_Mac::As<HPEN_Mac>(mDefaultPen)) {
        // The stock constructor only gives the pen a valid start; width, colour and pattern are
        // then replaced by the port's.
        auto* pen = new HPEN_Mac(BLACK_PEN);
        pen->width = mPort->penWidth;
        pen->color = mPort->foreColor;
        std::memcpy(pen->pattern, mPort->penPattern, sizeof pen->pattern);
        mDefaultPen = pen->PenHandle();
    }
    return mDefaultPen;
}

void HDC_Mac::SetCurrentPen(HPEN pen) {
    mPen = pen;
}

// Takes a reference on the new region before dropping the one on the old. A handle that is not a
// live region clears the current one.
void HDC_Mac::SetCurrentRegion(HRGN region) {
    if (region != mRegion) {
        if (HRGN_Mac* incoming = HGDIOBJ_Mac::As<HRGN_Mac>(region))
            incoming->AddRef();
        else
            region = nullptr;
        if (HGDIOBJ_Mac* previous = HGDIOBJ_Mac::FromHandle(mRegion))
            previous->Delete();
        mRegion = region;
    }
    // This runs for an unchanged handle too, so selecting the same region again puts its clip back
    // on the port.
    ApplyRegion();
}

HRGN HDC_Mac::GetCurrentRegion() const {
    return HGDIOBJ_Mac::As<HRGN_Mac>(mRegion) ? mRegion : nullptr;
}

void HDC_Mac::ApplyRegion() {
    if (const HRGN_Mac* region = HGDIOBJ_Mac::As<HRGN_Mac>(mRegion)) {
        mPort->clipped = true;
        mPort->clip = region->region;
    } else {
        mPort->clipped = false;
        mPort->clip.Clear();
    }
}

HBITMAP HDC_Mac::GetCurrentBitmap() const {
    return HGDIOBJ_Mac::As<HBITMAP_Mac>(mBitmap) ? mBitmap : nullptr;
}

// Moves the context to the bitmap's pixels, or to the screen when the handle is null or dead. Text
// settings and clip live in the port and not in the context, so they must be applied again after
// the switch.
void HDC_Mac::SetCurrentBitmap(HBITMAP bitmap) {
    mBitmap = bitmap;
    const HBITMAP_Mac* object = HGDIOBJ_Mac::As<HBITMAP_Mac>(bitmap);
    if (object && !object->World()) {
        // A bitmap whose pixels could not be made gives the context nothing to draw on (never
        // the screen).
        std::shared_ptr<KRNPixelPort> empty = KRNPixelPort::Make(0, 0, 32);
        SetGrafPtr(empty);
    } else {
        SetGrafPtr(object ? object->World() : nullptr);
    }
    // Without a live selected font the new port keeps its own text settings.
    if (HGDIOBJ_Mac::As<HFONT_Mac>(mFont))
        SetCurrentFont(mFont);
    ApplyRegion();
}

// ---- shared contexts and the screen ----

namespace KRN {

// The screen port is made on the first request and shared from then on. Its size is that of the
// display at that moment; without display bounds, or if the pixels cannot be made, a port of 0 by
// 0 takes its place.
std::shared_ptr<KRNPixelPort> GetTheScreenPort() {
    static std::shared_ptr<KRNPixelPort>* screen = nullptr;
    if (!screen) {
        vx::host::ScreenRect bounds;
        if (!GameDisplay::GetDisplayBounds(&bounds))
            bounds = vx::host::ScreenRect{};
        std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(bounds.width, bounds.height, 32);
        if (!port)
            port = KRNPixelPort::Make(0, 0, 32);
        screen = new std::shared_ptr<KRNPixelPort>(std::move(port));
    }
    return *screen;
}

// An unknown number gives the application font's name. The pointer belongs to the name table, so
// use or copy it before another font name is looked up.
const char* FontFamilyName(int16_t family) {
    const std::vector<std::string>& names = FamilyNames();
    if (family < 0 || static_cast<size_t>(family) >= names.size())
        return names[1].c_str();
    return names[static_cast<size_t>(family)].c_str();
}

void DestroyWindowDC(HWND hwnd) {
    internal::ForgetWindowPaint(hwnd);
    const auto found = WindowContexts().find(hwnd);
    if (found == WindowContexts().end())
        return;
    // The handle is copied out first, as erasing the entry ends the iterator. The entry goes
    // before the context, so the table does not keep a handle to a destroyed one.
    const HDC hdc = found->second;
    WindowContexts().erase(found);
    // The context is the window's own: it goes with the window whatever references are left.
    if (HDC_Mac* context = HDC_Mac::FromHandle(hdc))
        context->Destroy();
}

} // namespace KRN

KRNPixelPort* HDCToGrafPtr(HDC hdc) {
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    return context ? context->Port() : nullptr;
}

// Each window has one context, made on the first call and returned by later ones, so what is
// selected into it carries over. A null window means the screen, and an unknown one gives null. A
// window without a host window gets a port of 0 by 0.
HDC GetDC(HWND hwnd) {
    if (!hwnd)
        return SharedContext(sScreenContext);
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window)
        return nullptr;
    int32_t width = 0;
    int32_t height = 0;
    if (vx::host::Window* host = window->HostWindow()) {
        const vx::host::ScreenRect content = host->ContentBounds();
        width = std::max(content.width, 0);
        height = std::max(content.height, 0);
    }
    // Indexing adds an empty entry for a new window. Its null handle does not resolve, which leads
    // into the branch that makes the context.
    HDC& slot = WindowContexts()[hwnd];
    HDC_Mac* context = HDC_Mac::FromHandle(slot);
    if (!context) {
        std::shared_ptr<KRNPixelPort> port = KRNPixelPort::Make(width, height, 32);
        if (!port)
            port = KRNPixelPort::Make(0, 0, 32);
        slot = HDC_Mac::Create(std::move(port), false);
        context = HDC_Mac::FromHandle(slot);
        // Being permanent, the context outlives each ReleaseDC and goes only with DestroyWindowDC.
        context->MakePermanent();
    } else if (context->Port()->width != width || context->Port()->height != height) {
        // The window changed its size: the pixels follow it (and start cleared).
        context->Port()->Resize(width, height);
    }
    context->AddRef();
    return slot;
}

// The window is not needed, as the handle alone finds the context. An unknown handle returns 0.
int ReleaseDC(HWND, HDC hdc) {
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    return context ? context->Delete() : 0;
}

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void*) {
    if (!driver)
        return nullptr;
    // Accepts the driver "DISPLAY", or a driver and device with the same name: "X" with "X"
    // passes, "X" with null does not. Callers share one context, including what is selected into
    // it.
    if (std::strcmp(driver, "DISPLAY") != 0 && (!device || std::strcmp(driver, device) != 0))
        return nullptr;
    return SharedContext(sDisplayContext);
}

BOOL DeleteDC(HDC hdc) {
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    return context ? context->Delete() : 0;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    MacRGBColor converted{};
    Win2MacColor(color, &converted);
    // A solid brush is the full pattern in the wanted colour. The caller owns it and ends it with
    // DeleteObject.
    return (new HBRUSH_Mac(kBlackPattern, converted))->BrushHandle();
}

HGDIOBJ GetStockObject(int index) {
    // The table size bounds the index here; MakeStock then refuses the gaps inside that range.
    if (index < 0 || index >= static_cast<int>(std::size(sStock)))
        return nullptr;
    if (!sStock[index]) {
        sStock[index] = MakeStock(index);
        if (!sStock[index])
            return nullptr;
        sStock[index]->MakePermanent();
    }
    // The reference added here pays for the caller's DeleteObject, while the table's own stays.
    sStock[index]->AddRef();
    return sStock[index]->Handle();
}

BOOL DeleteObject(HGDIOBJ object) {
    HGDIOBJ_Mac* found = HGDIOBJ_Mac::FromHandle(object);
    return found ? found->Delete() : 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    HDC_Mac* context = HDC_Mac::FromHandle(hdc);
    HGDIOBJ_Mac* found = HGDIOBJ_Mac::FromHandle(object);
    if (!context || !found)
        return nullptr;
    // The object's own class decides which of the context's slots changes and what is returned.
    return found->SelectObject(context);
}

// Describes bitmaps only; other objects, or a buffer smaller than a BITMAP, give 0. A larger
// buffer is accepted and the part past the structure is left alone.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    const HBITMAP_Mac* bitmap = HGDIOBJ_Mac::As<HBITMAP_Mac>(object);
    if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP description{};
    // A bitmap without pixels still succeeds, with zero sizes and null bits. Otherwise bmBits
    // points straight into the bitmap's pixels, so it is good only while they exist and are not
    // resized.
    if (const KRNPixelPort* world = bitmap->World().get()) {
        description.bmWidth = world->width;
        description.bmHeight = world->height;
        description.bmWidthBytes = world->rowBytes;
        description.bmBitsPixel = static_cast<WORD>(world->depth);
        description.bmBits = const_cast<uint8_t*>(world->pixels.data());
    }
    description.bmType = 0;
    description.bmPlanes = 1;
    std::memcpy(out, &description, sizeof description);
    return static_cast<int>(sizeof description);
}
