/*
 * Drives the inspector's framed window from its messages: init builds the controls, sized places
 * them, a tick raises the frame and refreshes the tree, commands start Find or the More menu, and
 * detaching releases what the inspector holds. The tree and mNodes both refer to windows by plain
 * pointers, so a window taken from a tree node is checked with the window manager before it is
 * used. Layout needs the controls to exist; rectangles that arrive earlier are only stored, and
 * CreateControls applies them at its end.
 */
#include "ui/core/tools/VXWinProcSpy.h"

#include "draw/VXBuffer.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinSpyFilters.h"
#include "ui/views/VXWinTreeView.h"

namespace {

constexpr uint32_t kTextClassID = 0x592;
constexpr uint32_t kButtonClassID = 0x22ECFC47;
constexpr uint32_t kFramedWindowClassID = 0x4386D516;
// Lock the image for reading its pixels.
constexpr uint32_t kLockRead = 0x800;

// Tried in order; the first interface a window answers names it.
constexpr std::pair<uint32_t, const char*> kInterfaceTable[] = {
    {0xC12CEA13, "BMP"},
    {0x00008810, "Btn"},
    {0x88A0BBFA, "ColorPicker"},
    {0x412CE496, "Combo"},
    {0x22C2EB1F, "CtrlMgr"},
    {0x678D1E84, "Custom"},
    {0x5B79B460, "DebugMenuService"},
    {0xC12E57E2, "Dlg"},
    {0x3AA52E64, "FileBrowser"},
    {0xC2AFA76F, "FlatRect"},
    {0xA13351B8, "Folders"},
    {0x5386D516, "Gen"},
    {0x37C86704, "GenTitleBar"},
    {0xDAA6B9BE, "Grid"},
    {0x21335C59, "LineInput"},
    {0x4132242B, "ListBox"},
    {0xA1336CC0, "OptGrp"},
    {0xE303E5AE, "Outline"},
    {0x1AAD4A4A, "PieMenu"},
    {0x66E06F17, "PieMenuOwnerDraw"},
    {0x61325A2D, "Scrollbar"},
    {0x21325207, "Slider"},
    {0x612CE0C3, "Spinner"},
    {0x212CDC1F, "Text"},
    {0x231A1C57, "TextEdit"},
    {0x032F0B3C, "TextTicker"},
    {0x22C010CD, "ToolTipMgr"},
    {0x22C010CF, "ToolTip"},
    {0x3AE8BAD2, "TreeView"},
    {0x563517B0, "ProcResView"},
};

// Succeeds only when the class object call reports success and also fills the holder, so callers
// can use the pointer without a null check of their own.
template <typename Interface> bool Make(uint32_t clsid, cKJAutoRefCount<Interface>& made) {
    cIVXCOM* com = VXCOM();
    return com != nullptr && com->GetClassObject(clsid, Interface::kIID, made.AsPPVoidParam()) &&
           made != nullptr;
}

} // namespace

cVXWinProcSpy::cVXWinProcSpy(bool interrupt)
    : mInterfaces(std::begin(kInterfaceTable), std::end(kInterfaceTable)), mInterrupt(interrupt),
      mProfileStart(std::chrono::steady_clock::now()) {
    // Gives the iterator a defined value from the start; a default-constructed one could not be
    // compared with the list's iterators.
    mCheckPosition = mNodes.cend();
}

cVXWinProcSpy::~cVXWinProcSpy() {
    ReleaseNodes(mNodes);
    ReleaseNodes(mPreviousNodes);
}

bool cVXWinProcSpy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Both ids hand out the same cIVXWinProc pointer, with a reference added for the caller. The
    // cIVXWinProcSpy side is not offered here; OpenDetail passes it on directly as this.
    if (iid == cIVXUnknown::kIID || iid == cIVXWinProc::kIID) {
        *out = static_cast<cIVXWinProc*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

uint32_t cVXWinProcSpy::AddRef() {
    return ++mRefCount;
}

uint32_t cVXWinProcSpy::Release() {
    // The count starts at 0, so the first AddRef makes it 1 and the matching Release deletes.
    // Testing for <= 1 also lets a Release at 0 delete the object instead of wrapping the unsigned
    // count to 4294967295.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXWinProcSpy::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    switch (message.mType) {
    case cIVXWinGen::kWinGenMsgInit:
        mFrame = window;
        return CreateControls(window);
    case cIVXWinGen::kWinGenMsgSized: {
        const auto* user = reinterpret_cast<const cKJRect*>(message.mData1);
        const auto* area = reinterpret_cast<const cKJRect*>(message.mData2);
        return Layout(user != nullptr ? *user : cKJRect(), area != nullptr ? *area : cKJRect());
    }
    case cIVXWinGen::kWinGenMsgProcDetached:
        Close();
        return true;
    case cIVXWin::kWinMsgTick: {
        cIVXWinMgr* manager = KJ::WM();
        // The frame is raised on each tick except while a modal window is up, which it would
        // otherwise cover. The tree is refreshed in both cases.
        if (manager != nullptr && !manager->IsModal() && mFrame != nullptr) {
            mFrame->PullToFront();
        }
        UpdateTree();
        return true;
    }
    case cIVXWin::kWinMsgCommand:
        if (message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
            if (message.mData2 == kFindButtonID) {
                Find();
            } else if (message.mData2 == kMoreButtonID) {
                ShowMoreMenu();
            }
        }
        // Returned even after Find or the menu has run, so a command is reported as not handled
        // here.
        return false;
    case kTreeMsgActivated:
    case kTreeMsgRightClick:
        OpenDetail(message.mType);
        return true;
    default:
        return false;
    }
}

uint32_t cVXWinProcSpy::TextColorFromImage(cIVXBuffer* image) {
    if (image == nullptr || image->Width() == 0 || image->Height() == 0) {
        return 0xFF000000;
    }
    const uint64_t count = uint64_t(image->Width()) * image->Height();
    // 64-bit sums: the weighted sum of a large white image does not fit 32 bits.
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
    if (image->Lock(kLockRead)) {
        for (uint32_t y = 0; y < image->Height(); ++y) {
            for (uint32_t x = 0; x < image->Width(); ++x) {
                uint8_t r = 0;
                uint8_t g = 0;
                uint8_t b = 0;
                image->ConvertNativeValueToRGB(image->GetPixel(int32_t(x), int32_t(y)), r, g, b);
                red += r;
                green += g;
                blue += b;
            }
        }
        image->Unlock(kLockRead);
    }
    // The weights 54, 183 and 19 add up to 256, and 128 * count rounds to the nearest whole value.
    // One grey pixel of 128 gives (256 * 128 + 128) / 256 = 128 and so black text; a grey of 127
    // gives 127 and white text. The division by count is safe from zero because empty images
    // returned earlier.
    const uint64_t luma = (54 * red + 183 * green + 19 * blue + 128 * count) / (256 * count);
    return luma >= 128 ? 0xFF000000 : 0xFFFFFFFF;
}

bool cVXWinProcSpy::CreateControls(cIVXWin* frame) {
    if (frame == nullptr) {
        return false;
    }
    frame->SetCaption(cKJString(mInterrupt ? "VXSpy++ [interrupt]" : "VXSpy++"));
    frame->SetFlag(cIVXWin::kWinFlagTick, true);
    cKJAutoRefCount<cIVXWinGen> framed;
    if (frame->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoBackground, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoFrame, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoPaint, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenSizeable, true);
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    mTextColor = TextColorFromImage(factory != nullptr ? factory->SystemBMP(kButtonImageID) : nullptr);

    // An early return leaves mLayoutReady false, so a later sized message only stores its
    // rectangles and Layout does not touch controls that were never made.
    if (!Make(cVXWinTreeView::kCLSID, mTree) || !Make(kButtonClassID, mFindButton) ||
        !Make(kButtonClassID, mMoreButton)) {
        return false;
    }
    for (cKJAutoRefCount<cIVXWinText>& text : mTexts) {
        if (!Make(kTextClassID, text)) {
            return false;
        }
    }
    for (cIVXWinBtn* button : {mFindButton.operator->(), mMoreButton.operator->()}) {
        button->SetFontColor(0, cKJColor(mTextColor));
    }
    frame->ChildAdd(mTree->AsIVXWin());
    mTree->SetLineProperties(mTree->AsIVXWin()->ConvertPackedRGBToNative(0x000000), 1);
    // The one-space caption is in place when the window is fitted to its text. Layout later reads
    // the resulting height with GetH to reserve room for the lines, so the fitting has to come
    // before it.
    for (cKJAutoRefCount<cIVXWinText>& text : mTexts) {
        text->SetCaption(cKJString(" "));
        text->SetWinTextFlag(4, false);
        frame->ChildAdd(text->AsIVXWin());
        text->FitWindowToText(false, false);
    }
    mFindButton->SetCaption(cKJString("Find"));
    mFindButton->SetID(kFindButtonID);
    frame->ChildAdd(mFindButton->AsIVXWin());
    mFindButton->FitSizeToContent();
    mMoreButton->SetCaption(cKJString("More"));
    mMoreButton->SetID(kMoreButtonID);
    frame->ChildAdd(mMoreButton->AsIVXWin());
    mMoreButton->FitSizeToContent();

    frame->SetArea(700, 100, 1024, 400);
    // Set only after the controls are made, added and sized. A sized message that came in before
    // this point has left its rectangles in the stored members, and the call below applies them.
    mLayoutReady = true;
    Layout(mStoredUserArea, mStoredWindowArea);
    frame->PrivateBuffer(true);
    return true;
}

bool cVXWinProcSpy::Layout(const cKJRect& userArea, const cKJRect& windowArea) {
    if (!mLayoutReady) {
        mStoredUserArea = userArea;
        mStoredWindowArea = windowArea;
        return false;
    }
    mStoredUserArea = userArea;
    mStoredWindowArea = windowArea;
    const int32_t hb = mFindButton->AsIVXWin()->GetH();
    int32_t texts = 0;
    for (const cKJAutoRefCount<cIVXWinText>& text : mTexts) {
        texts += text->AsIVXWin()->GetH();
    }
    const cKJRect& u = userArea;
    // Places the rows from the bottom up. With a user area of 0, 0, 324, 300, buttons 20 high and
    // four texts of 15, y is 300 - 20 - 60 = 220: the tree takes 0 to 220, the buttons 220 to 240
    // and the texts 240 to 300. In profiling mode the texts are hidden, y is 280 and the tree gets
    // their space.
    const int32_t y = u.bottom - hb - (mProfiling ? 0 : texts);
    mTree->AsIVXWin()->SetArea(u.left, u.top, u.right, y);
    const int32_t middle = (u.left + u.right) >> 1;
    mFindButton->AsIVXWin()->SetArea(u.left, y, middle, y + hb);
    mMoreButton->AsIVXWin()->SetArea(middle, y, u.right, y + hb);
    int32_t top = y + hb;
    for (const cKJAutoRefCount<cIVXWinText>& text : mTexts) {
        cIVXWin* window = text->AsIVXWin();
        window->SetFlag(cIVXWin::kWinFlagVisible, !mProfiling);
        if (!mProfiling) {
            const int32_t h = window->GetH();
            window->SetArea(u.left, top, u.right, top + h);
            top += h;
        }
    }
    return true;
}

void cVXWinProcSpy::SetTree(cIVXWinTreeView* tree) {
    mTree = tree;
}

void cVXWinProcSpy::JumpToWindow(cIVXWin* window) {
    if (mTree == nullptr) {
        return;
    }
    for (const cWinNode& node : mNodes) {
        // Windows are compared by address only and not dereferenced, so a null or stale pointer
        // does no harm here.
        if (node.window == window) {
            mTree->SetNodeVisible(node.treeNode);
            mTree->AddSelection(node.treeNode, true);
            return;
        }
    }
}

void cVXWinProcSpy::OpenDetail(uint32_t notification) {
    cIVXWinMgr* manager = KJ::WM();
    if (mTree == nullptr || manager == nullptr) {
        return;
    }
    const int32_t selection = mTree->GetSelection();
    if (selection < 0) {
        return;
    }
    auto* window = static_cast<cIVXWin*>(mTree->GetNodeUserData(selection));
    // The pointer was stored when the tree was filled and the window may have gone since, so it is
    // checked before a detail procedure is made for it.
    if (!manager->IsWindowValid(window)) {
        return;
    }
    cKJAutoRefCount<cIVXWinProc> procedure(notification == kTreeMsgActivated
                                               ? VXToolsCreateSpyMessages(window)
                                               : VXToolsCreateShowProperties(window, this, mTextColor));
    if (procedure == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXWinGen> framed;
    if (!Make(kFramedWindowClassID, framed)) {
        return;
    }
    // Set before ChildAdd, so the procedure is already in place for the messages that adding the
    // window brings, such as the init in which it builds its controls.
    framed->SetWinProc(procedure);
    // The detail window becomes a sibling of the inspector's frame, not a child, so it is not
    // confined to the frame's area.
    cIVXWin* parent = mFrame != nullptr ? mFrame->GetParentWin() : nullptr;
    if (parent != nullptr && parent->ChildAdd(framed->AsIVXWin())) {
        framed->AsIVXWin()->PullToFront();
    }
}

void cVXWinProcSpy::ReleaseNodes(std::list<cWinNode>& nodes) {
    for (cWinNode& node : nodes) {
        if (node.profiler != nullptr) {
            // Detach is called while the node still holds its reference. Clearing the list alone
            // would drop the reference without that call.
            node.profiler->Detach();
            node.profiler = nullptr;
        }
    }
    nodes.clear();
}

void cVXWinProcSpy::Close() {
    cIVXWinMgr* manager = KJ::WM();
    // In interrupt mode the frame can sit in a modal container, whose loop has to end along with
    // the inspector. The message names the container, not the frame, as the window whose modal
    // state ends.
    if (mInterrupt && mFrame != nullptr && manager != nullptr) {
        cIVXWin* container = mFrame->GetParentWin();
        if (container != nullptr && container->GetFlag(cIVXWin::kWinFlagModal)) {
            manager->VXWinMsgPost(cIVXWin::kWinMsgEndModal, reinterpret_cast<uintptr_t>(container), 0);
        }
    }
    ReleaseNodes(mNodes);
    ReleaseNodes(mPreviousNodes);
    // Clearing the list invalidates iterators to its nodes, so the check position goes back to the
    // end.
    mCheckPosition = mNodes.cend();
    mTree = nullptr;
    for (cKJAutoRefCount<cIVXWinText>& text : mTexts) {
        text = nullptr;
    }
    mFindButton = nullptr;
    mMoreButton = nullptr;
}
