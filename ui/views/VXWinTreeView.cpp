/*
 * Sets up and tears down a tree view and keeps its settings, its icon images and its root node.
 * Init runs InternalInit when the view is not yet initialised, to fill in what has not been set,
 * and then lays everything out; ReleaseEverything gives it all up, from Shutdown or from the
 * destructor. Many setters end in Invalidate, which only marks the layout stale until EnsureLayout
 * recalculates it. mHandleMap owns the nodes, while the default font and the images are shared by
 * reference count.
 */
#include "ui/views/VXWinTreeView.h"

#include <algorithm>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

// ---- the records ----

TV_NodeInfo::TV_NodeInfo() : text(new cKJString()) {
    text->AddRef();
}

TV_NodeInfo::TV_NodeInfo(const TV_NodeInfo& other) : TV_NodeInfo() {
    *this = other;
}

// The text is copied by content, so each record keeps a string of its own. The font is copied as a
// bare pointer with no added reference, and the destructor releases none.
TV_NodeInfo& TV_NodeInfo::operator=(const TV_NodeInfo& other) {
    if (this == &other) {
        return *this;
    }
    text->FromChar(other.text->Data(), other.text->Strlen());
    userData = other.userData;
    std::copy(std::begin(other.icons), std::end(other.icons), icons);
    font = other.font;
    foreground = other.foreground;
    foregroundHilited = other.foregroundHilited;
    background = other.background;
    backgroundHilited = other.backgroundHilited;
    expanded = other.expanded;
    root = other.root;
    visible = other.visible;
    selected = other.selected;
    children = other.children;
    return *this;
}

TV_NodeInfo::~TV_NodeInfo() {
    text->Release();
}

// ---- life ----

cVXWinTreeView::cVXWinTreeView() = default;

cVXWinTreeView::cVXWinTreeView(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {}

cVXWinTreeView::~cVXWinTreeView() {
    ReleaseEverything();
}

bool cVXWinTreeView::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinTreeView::kIID) {
        *out = static_cast<cIVXWinTreeView*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

uint32_t cVXWinTreeView::Release() {
    // A count below 2 means this call gives up the last reference. Shutdown runs now, while the
    // object is still a whole tree view, before the base class acts on the count.
    if (mRefCount < 2) {
        Shutdown();
    }
    return cVXWin::Release();
}

bool cVXWinTreeView::Init() {
    cVXWin::Init();
    if (!mInitialised) {
        InternalInit();
    }
    RecalculateAll();
    return true;
}

bool cVXWinTreeView::Shutdown() {
    ReleaseEverything();
    return cVXWin::Shutdown();
}

// May run more than once, through Shutdown and again from the destructor. So counted pointers are
// set to null after their Release and the lists are emptied, and a second pass finds nothing to
// give back.
void cVXWinTreeView::ReleaseEverything() {
    mSelection.clear();
    mDisplayList.clear();
    mTextChanged.clear();
    mRowsDirty = true;
    mPainted.clear();
    DestroyAllNodes();
    for (IconImage& image : mImages) {
        if (image.buffer != nullptr) {
            image.buffer->Release();
        }
    }
    mImages.clear();
    if (mDefaultFont != nullptr) {
        mDefaultFont->Release();
        mDefaultFont = nullptr;
    }
    mContent = nullptr;
    mContentReady = false;
    mContentWidth = 0;
    mContentHeight = 0;
    // The child list holds the bars' other references; cVXWin::Shutdown deletes them.
    if (mHorizontalBar != nullptr) {
        mHorizontalBar->Release();
        mHorizontalBar = nullptr;
    }
    if (mVerticalBar != nullptr) {
        mVerticalBar->Release();
        mVerticalBar = nullptr;
    }
    mHorizontalShown = false;
    mVerticalShown = false;
}

// CreateRootNode enters the root in the map as well, so the loop frees it with the rest, and mRoot
// only has to be cleared.
void cVXWinTreeView::DestroyAllNodes() {
    for (auto& [handle, node] : mHandleMap) {
        delete node;
    }
    mHandleMap.clear();
    mRoot = nullptr;
}

// The order matters: the default colours and font must be ready before CreateRootNode, which
// copies them into the root. The steps first check whether their value is already there, so what
// was set before Init is kept.
void cVXWinTreeView::InternalInit() {
    mInitialised = true;
    if (!mBackgroundSet) {
        mBackgroundColor = 0xFFFFFFFF;
        mBackgroundSet = true;
    }
    // The entries are text, background, highlighted text and highlighted background, as
    // CreateRootNode reads them: black on white, reversed when highlighted.
    const uint8_t defaults[4] = {0, 255, 255, 0};
    for (uint32_t index = 0; index < 4; ++index) {
        // One bit per colour. If SetHighlightColor ran before Init, bit 3 (value 8) is set and
        // index 3 keeps its colour.
        if ((mDefaultColorsSet & (1u << index)) == 0) {
            mDefaultColors[index] = MakeFillColor(defaults[index], defaults[index], defaults[index]);
            mDefaultColorsSet |= 1u << index;
        }
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (mDefaultFont == nullptr && factory != nullptr) {
        mDefaultFont = factory->SystemFont(kDefaultFontStyle);
        if (mDefaultFont != nullptr) {
            mDefaultFont->AddRef();
        }
    }
    InitializeImageList();
    if (mRoot == nullptr) {
        CreateRootNode();
    }
    if (mContent == nullptr) {
        if (cIVXGraphicSystem* graphics = KJ::GS()) {
            cKJAutoRefCount<cIVXBuffer> buffer;
            if (graphics->CreateBuffer(buffer.AsPPTypeParam()) && buffer != nullptr &&
                buffer->Init(1, 1, {cVXBufferColorType::kColorTypeAny, 0})) {
                mContent = buffer;
                mContentReady = true;
                mContentWidth = 1;
                mContentHeight = 1;
            }
        }
    }
}

// Fills default slots 0 to 3: plain squares at 0 and 1, triangles at 2 and 3, with even slots in
// colorA and odd ones in colorB. Slot 3 is thus a colorB triangle. A slot that already has a
// buffer is skipped, so an image supplied earlier through AddDefaultImage stays.
void cVXWinTreeView::InitializeImageList() {
    cIVXGraphicSystem* graphics = KJ::GS();
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (graphics == nullptr || factory == nullptr) {
        return;
    }
    const uint32_t colorA = MakeFillColor(0, 0, 150);
    const uint32_t colorB = MakeFillColor(220, 0, 0);
    const uint32_t transparent = factory->DefaultColor(kImageTransparencyColorID);
    const float size = float(mLargestBoxSize);
    for (int32_t index = 0; index < 4; ++index) {
        if (size_t(index) < mImages.size() && mImages[size_t(index)].buffer != nullptr) {
            continue;
        }
        cKJAutoRefCount<cIVXBuffer> image;
        if (!graphics->CreateBuffer(image.AsPPTypeParam()) || image == nullptr) {
            continue;
        }
        if (image->Init(mLargestBoxSize, mLargestBoxSize, {cVXBufferColorType::kColorTypeAny, 0})) {
            const bool triangle = index >= 2;
            const uint32_t color = index % 2 == 0 ? colorA : colorB;
            if (triangle) {
                image->SetTransparency(transparent);
            }
            if (image->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill)) {
                // The triangle images start out filled with their transparency colour, so only the
                // triangle itself shows.
                image->Fill(triangle ? transparent : color);
                image->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
            }
            if (triangle) {
                // For a size of 10 the corners are (0, 0), (5, 10) and (10, 0): a flat side along
                // row 0 and the point at the opposite edge.
                DrawTriangle(image, 0.0f, 0.0f, 0.5f * size, size, size, 0.0f, color);
            }
        }
        // The default-made rectangle asks for the whole image, and AddDefaultImage takes its own
        // reference before `image` lets go of this one.
        AddDefaultImage(TV_DefaultImageHandle(index), image, cKJRect());
    }
}

void cVXWinTreeView::CreateRootNode() {
    auto* root = new TreeNode();
    root->handle = mNextHandle++;
    root->insertAfter = kTVPositionLast;
    root->expanded = true;
    root->root = true;
    root->font = mDefaultFont;
    root->foreground = mDefaultColors[0];
    root->background = mDefaultColors[1];
    root->foregroundHilited = mDefaultColors[2];
    root->backgroundHilited = mDefaultColors[3];
    mRoot = root;
    mHandleMap[root->handle] = root;
}

// Does no layout itself, so several changes in a row can share one recalculation, made when
// EnsureLayout next finds the flag set.
void cVXWinTreeView::Invalidate() {
    mRowsDirty = true;
    mNeedsRecalculation = true;
    InvalidateSelfAndParents();
}

void cVXWinTreeView::EnsureLayout() {
    if (mNeedsRecalculation) {
        RecalculateAll();
    }
}

void cVXWinTreeView::Notify(uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3) {
    SendMsg(GetNotificationTarget(), type, data1, data2, data3);
}

// The message follows the node's present state, so `expanded` must be changed before this is
// called.
void cVXWinTreeView::NotifyExpanded(TreeNode* node) {
    Notify(node->expanded ? kTVMsgNodeExpanded : kTVMsgNodeCollapsed, GetID(), uint32_t(node->handle), 0);
}

// ---- settings ----

void cVXWinTreeView::SetTVFlag(uint32_t flags, bool on) {
    bool changed = false;
    if (on && (mFlagWord & flags) == 0) {
        mFlagWord |= flags;
        changed = true;
    } else if (!on && (mFlagWord & flags) != 0) {
        mFlagWord &= ~flags;
        changed = true;
    }
    if (changed) {
        Invalidate();
    }
}

void cVXWinTreeView::SetGutters(uint32_t horizontal, uint32_t vertical) {
    if (horizontal != mHorizontalGutter || vertical != mVerticalGutter) {
        mHorizontalGutter = horizontal;
        mVerticalGutter = vertical;
        Invalidate();
    }
}

void cVXWinTreeView::GetGutters(uint32_t& horizontal, uint32_t& vertical) {
    horizontal = mHorizontalGutter;
    vertical = mVerticalGutter;
}

void cVXWinTreeView::SetIconGutter(uint32_t gutter) {
    if (gutter != mIconGutter) {
        mIconGutter = gutter;
        Invalidate();
    }
}

void cVXWinTreeView::SetLineProperties(uint32_t color, uint32_t style) {
    mLineColor = color;
    mLineStyle = style;
}

void cVXWinTreeView::GetLineProperties(uint32_t& color, uint32_t& style) const {
    color = mLineColor;
    style = mLineStyle;
}

void cVXWinTreeView::SetRowHeight(uint32_t pixels) {
    // The layout, the hit test and the drag divide by the row height.
    pixels = std::max<uint32_t>(pixels, 1);
    if (pixels != mRowHeight) {
        mRowHeight = pixels;
        Invalidate();
    }
}

void cVXWinTreeView::SetMinMaxBoxSize(uint32_t pixels) {
    pixels = std::min(pixels, mLargestBoxSize);
    if (pixels != mBoxSize) {
        mBoxSize = pixels;
        Invalidate();
    }
}

void cVXWinTreeView::SetBackgroundColor(uint32_t color) {
    // Kept and compared in packed form; GetBackgroundColor converts it back. mBackgroundSet stops
    // InternalInit from putting its own colour over this one.
    const uint32_t packed = ConvertNativeToPackedRGB(color);
    if (!mBackgroundSet || packed != mBackgroundColor) {
        mBackgroundColor = packed;
        mBackgroundSet = true;
        Invalidate();
    }
}

uint32_t cVXWinTreeView::GetBackgroundColor() {
    return ConvertPackedRGBToNative(mBackgroundColor);
}

void cVXWinTreeView::SetHighlightColor(uint32_t color) {
    if ((mDefaultColorsSet & 8u) != 0 && color == mDefaultColors[3]) {
        return;
    }
    mDefaultColors[3] = color;
    mDefaultColorsSet |= 8u;
    if (!mSelection.empty()) {
        Invalidate();
    }
}

void cVXWinTreeView::SetDefaultFont(cIVXFont* font) {
    if (font == mDefaultFont) {
        return;
    }
    if (font != nullptr) {
        font->AddRef();
    }
    if (mDefaultFont != nullptr) {
        mDefaultFont->Release();
    }
    mDefaultFont = font;
}

uint32_t cVXWinTreeView::GetDefaultNodeTextColor(TV_NodeTextColorIdx index) const {
    return index >= 0 && index < 4 ? mDefaultColors[index] : 0;
}

void cVXWinTreeView::SetDefaultNodeTextColor(TV_NodeTextColorIdx index, uint32_t color) {
    if (index >= 0 && index < 4) {
        mDefaultColors[index] = color;
        mDefaultColorsSet |= 1u << index;
    }
}

// ---- images ----

void cVXWinTreeView::normalise_rect(cIVXBuffer* image, cKJRect& rect) {
    // An empty or reversed rectangle stands for the whole image: left 5 and right 5 on a 16 by 12
    // image becomes (0, 0, 16, 12).
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        rect =
            image != nullptr ? cKJRect{0, 0, int32_t(image->Width()), int32_t(image->Height())} : cKJRect();
    }
}

// Both measures only grow here. With a row height of 16, an image 20 high raises it to 22, while
// one 16 high changes nothing. ClearImageList does not shrink them again.
void cVXWinTreeView::apply_image_metrics(const cKJRect& rect) {
    mWidestIcon = std::max(mWidestIcon, uint32_t(std::max(rect.Width(), 0)));
    const uint32_t height = uint32_t(std::max(rect.Height(), 0));
    if (mRowHeight < height) {
        mRowHeight = height + 2;
    }
}

bool cVXWinTreeView::AddDefaultImage(TV_DefaultImageHandle handle, cIVXBuffer* image, const cKJRect& rect) {
    if (handle < 0 || handle > 3) {
        return false;
    }
    // Setting slot 2 in an empty list makes three entries; 0 and 1 have no buffer until
    // InitializeImageList or another call fills them.
    if (mImages.size() < size_t(handle) + 1) {
        mImages.resize(size_t(handle) + 1);
    }
    IconImage& entry = mImages[size_t(handle)];
    if (image != nullptr) {
        image->AddRef();
    }
    if (entry.buffer != nullptr) {
        entry.buffer->Release();
    }
    entry.buffer = image;
    entry.rect = rect;
    normalise_rect(image, entry.rect);
    apply_image_metrics(entry.rect);
    Invalidate();
    return true;
}

// The result is the index that GetImage takes; with just the four default slots present, the first
// added image gets 4.
int32_t cVXWinTreeView::AddImage(cIVXBuffer* image, const cKJRect& rect) {
    if (image == nullptr) {
        return -1;
    }
    image->AddRef();
    IconImage entry{image, rect};
    normalise_rect(image, entry.rect);
    mImages.push_back(entry);
    apply_image_metrics(entry.rect);
    Invalidate();
    return int32_t(mImages.size()) - 1;
}

bool cVXWinTreeView::GetImage(int32_t index, cIVXBuffer*& image, cKJRect& rect) {
    if (index < 0 || size_t(index) >= mImages.size()) {
        return false;
    }
    // No reference is added for the caller, and the buffer may be null for a default slot not yet
    // filled.
    image = mImages[size_t(index)].buffer;
    rect = mImages[size_t(index)].rect;
    return true;
}

void cVXWinTreeView::ClearImageList() {
    // The first four entries are the default images and stay. Indices from 4 up stop being valid,
    // and the next AddImage gives out 4 again.
    if (mImages.size() <= 4) {
        return;
    }
    for (size_t index = 4; index < mImages.size(); ++index) {
        if (mImages[index].buffer != nullptr) {
            mImages[index].buffer->Release();
        }
    }
    mImages.resize(4);
    Invalidate();
}

cIVXUnknown* CreateVXWinTreeView() {
    // Goes through the same base that QueryInterface hands out. Colours, font, images and root
    // node are not there until Init runs.
    return static_cast<cIVXWinTreeView*>(new cVXWinTreeView());
}
