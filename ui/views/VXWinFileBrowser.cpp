/*
 * Runs the browser window's life cycle and turns messages from its child controls into browser
 * actions. Init prepares icons, drives, the starting folder and the appearance before it makes the
 * children, and Shutdown releases what the browser holds before the base class closes the window.
 * In between, DoMessage is the hub: button, combo, grid and text messages go to the handlers for
 * navigation, drive list, filters and selection, and the notification target is told of changes.
 * mChildren and mChildEnabled are both indexed by a child's id minus kDriveFieldID.
 */
#include "ui/views/VXWinFileBrowser.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "files/KJDirectory.h"
#include "files/KJPathFunctions.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/internal/VXWinFileBrowserPaths.h"

using namespace vx::filebrowser;

namespace {

// These bits belong to the window's flag word, read with GetFlag and written with the two-argument
// SetFlag. The browser's own kFlag bits live in mFlags, so the two sets must not be mixed.
constexpr uint32_t kWinFlagEndsModal = 0x1000;
constexpr uint32_t kWinFlagPrivateBuffer = 0x10000;
constexpr uint32_t kWinFlagBufferTransparent = 0x20000;
constexpr uint32_t kWinFlagBufferErase = 0x40000;

cIVXWinGrid::CellFormat FieldFormat() {
    cIVXWinGrid::CellFormat format;
    format.mWrapping = 0;
    return format;
}

} // namespace

cVXWinFileBrowser::cVXWinFileBrowser() {
    // mChildEnabled has no initializer in the class, so each constructor has to fill it.
    std::fill(std::begin(mChildEnabled), std::end(mChildEnabled), true);
    mNameFormat = mTypeFormat = mIconFormat = mDriveFormat = FieldFormat();
    // The values are shown, grid column and width: icon in column 0, spacer in 1, name in 2. Kinds
    // not set here stay hidden with column -1.
    mColumns[kColumnIcon] = {true, 0, 10};
    mColumns[kColumnName] = {true, 2, 10};
    mColumns[kColumnSpacer] = {true, 1, 2};
}

cVXWinFileBrowser::cVXWinFileBrowser(cIVXWinMgr* manager, cIVXKeyboard* keyboard)
    : cVXWin(manager, keyboard) {
    std::fill(std::begin(mChildEnabled), std::end(mChildEnabled), true);
    mNameFormat = mTypeFormat = mIconFormat = mDriveFormat = FieldFormat();
    mColumns[kColumnIcon] = {true, 0, 10};
    mColumns[kColumnName] = {true, 2, 10};
    mColumns[kColumnSpacer] = {true, 1, 2};
}

// A virtual call from a destructor stops at this class, so an override of Shutdown in a derived
// class is not reached from here.
cVXWinFileBrowser::~cVXWinFileBrowser() {
    Shutdown();
}

bool cVXWinFileBrowser::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The cast matters because the class has two bases: the caller reads the void pointer back as
    // cIVXWinFileBrowser, so that base's address must be stored. The added reference belongs to
    // the caller.
    if (iid == cIVXWinFileBrowser::kIID) {
        *out = static_cast<cIVXWinFileBrowser*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinFileBrowser::Init() {
    if (get_init_flag()) {
        return true;
    }
    cVXWin::Init();
    SetW(kDefaultWidth);
    SetH(kDefaultHeight);
    // Icons come before InitDriveList because drive entries borrow their images from mIcons.
    for (uint32_t type = 0; type < kIconCount; ++type) {
        LoadDefaultIcon(type);
    }
    InitDriveList();
    InitKnownInitialDirectory();
    // A folder chosen before Init is kept; the known initial folder only fills an empty one.
    if (mCurrentDirectory.empty()) {
        mCurrentDirectory = mKnownInitialDirectory;
    }
    mBackgroundColor = 0xFF7C90FF;
    SetFileListLayout(kColumnIcon, kColumnSpacer, kColumnName);
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (mDefaultFont == nullptr && factory != nullptr) {
        Replace(mDefaultFont, factory->SystemFont(kDefaultFontStyle));
    }
    if (mDefaultFont != nullptr) {
        // The font can only raise the row height: from the default 20, a character height of 24
        // gives 24 and one of 16 leaves 20.
        mRowHeight = std::max(mRowHeight, mDefaultFont->CharHeight(nullptr, 0));
    }
    SetGutters(5, 5, 5);
    SetIconColumnWidth(20);
    SetTypeColumnWidth(20);
    SetRowHeight(mRowHeight);
    SetLineGrid(false, 0);
    SetColumnGrid(false, 0);
    mIconFormat.mVerticalAlignment = 6;
    mDriveFormat.mVerticalAlignment = 6;
    SetHighlightColor(MakeFillColor(255, 255, 255), MakeFillColor(8, 36, 107));
    SetOutlineUse(true);
    // SetFlags touches the window's buffer flags only on a change, so the starting state has to be
    // applied here.
    apply_buffer_flags();
    const struct {
        uint32_t type;
        uint32_t bitmap;
    } buttons[] = {{kButtonUpOneLevel, kUpOneLevelBitmapID}, {kButtonNewFolder, kNewFolderBitmapID}};
    for (const auto& button : buttons) {
        cIVXBuffer* stock = factory != nullptr ? factory->SystemBMP(button.bitmap) : nullptr;
        if (stock != nullptr) {
            SetButtonBuffer(button.type, stock);
        } else if (cIVXBuffer* drawn = nullptr; CreateDefaultButtonBuffer(button.type, drawn)) {
            SetButtonBuffer(button.type, drawn);
            // SetButtonBuffer takes its own reference, so the one that came with the drawn image
            // is given back.
            drawn->Release();
        }
    }
    if (AddControls()) {
        SetCurrentFilterSet(mCurrentFilterSet);
        LayoutControls();
        UpdatePath();
    }
    // Cleared last, since setters above can raise it and the first paint would then list the
    // folder again.
    mNeedsUpdate = false;
    return true;
}

void cVXWinFileBrowser::release_children() {
    // The children stay in the child list, which cVXWin::Shutdown empties, shutting each down.
    for (cIVXWin*& child : mChildren) {
        Drop(child);
    }
}

bool cVXWinFileBrowser::Shutdown() {
    ClearFileList();
    ClearDirectoryList();
    // Drive entries hold borrowed icon pointers, so the list is emptied before the icons are
    // dropped.
    mDriveList.clear();
    ClearFilterList();
    release_children();
    Drop(mDefaultFont);
    for (cIVXBuffer*& icon : mIcons) {
        Drop(icon);
    }
    for (cIVXBuffer*& button : mButtons) {
        Drop(button);
    }
    Drop(mBackgroundImage);
    Drop(mNameFormat.mFont);
    Drop(mTypeFormat.mFont);
    Drop(mDriveFormat.mFont);
    return cVXWin::Shutdown();
}

bool cVXWinFileBrowser::EndDialog(int32_t result) {
    cIVXWinMgr* manager = GetWindowManager();
    // A modal run gets the result through the manager, and fails without one. Otherwise the parent
    // is asked to delete the browser and the result is not passed on. Both messages carry the
    // address as cIVXWin, the type its receiver must cast back to.
    if (GetFlag(kWinFlagEndsModal)) {
        return manager != nullptr &&
               manager->VXWinMsgPost(kWinMsgEndModal, uintptr_t(static_cast<cIVXWin*>(this)),
                                     uintptr_t(result));
    }
    return PostMsg(GetParentWin(), kWinMsgChildDelete, uintptr_t(static_cast<cIVXWin*>(this)), 0, 0);
}

bool cVXWinFileBrowser::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mark_for_update();
    return cVXWin::SetArea(left, top, right, bottom);
}

void cVXWinFileBrowser::mark_for_update() {
    mNeedsUpdate = true;
    InvalidateSelfAndParents();
}

bool cVXWinFileBrowser::send_notification(uint32_t type, uintptr_t data) {
    // Sent rather than posted, because data may point to a caller's local, such as the Selection
    // in DoMessage.
    return SendMsg(GetNotificationTarget(), type, GetID(), data, 0);
}

cIVXWinGrid* cVXWinFileBrowser::file_list() {
    // The id offset gives the slot, here 5. A missing child yields null, so callers must check.
    return dynamic_cast<cIVXWinGrid*>(mChildren[kFileListID - kDriveFieldID]);
}

cIVXWinGrid* cVXWinFileBrowser::drive_field() {
    return dynamic_cast<cIVXWinGrid*>(mChildren[kDriveFieldID - kDriveFieldID]);
}

cIVXWinTextEdit* cVXWinFileBrowser::name_field() {
    return dynamic_cast<cIVXWinTextEdit*>(mChildren[kFileNameFieldID - kDriveFieldID]);
}

// Flags.

void cVXWinFileBrowser::apply_buffer_flags() {
    const bool opaque = (mFlags & kFlagOpaqueBuffer) != 0;
    // Turning opacity off again leaves the private buffer on; only the transparent and erase flags
    // follow the setting both ways.
    if (opaque) {
        cVXWin::SetFlag(kWinFlagPrivateBuffer, true);
    }
    cVXWin::SetFlag(kWinFlagBufferTransparent, !opaque);
    cVXWin::SetFlag(kWinFlagBufferErase, !opaque);
}

bool cVXWinFileBrowser::SetFlag(uint32_t bits) {
    // One bit already set is enough to stop: with the default 0xD, SetFlag(0x3) changes nothing
    // because 0x1 is set.
    if ((mFlags & bits) != 0) {
        return true;
    }
    return SetFlags(mFlags | bits);
}

bool cVXWinFileBrowser::ClearFlag(uint32_t bits) {
    // Any set bit lets the whole mask through: 0xD with ClearFlag(0x6) becomes 0x9.
    if ((mFlags & bits) == 0) {
        return true;
    }
    return SetFlags(mFlags & ~bits);
}

bool cVXWinFileBrowser::SetFlags(uint32_t flags) {
    if (flags == mFlags) {
        return true;
    }
    const uint32_t changed = flags ^ mFlags;
    // Stored before the calls below because apply_buffer_flags reads mFlags. Going from 0xD to 0x9
    // gives changed 0x4, which relists the folder.
    mFlags = flags;
    if ((changed & kFlagOpaqueBuffer) != 0) {
        apply_buffer_flags();
        InvalidateSelf();
    } else if ((changed & (kFlagParentEntry | kFlagListDirectories | kFlagListFiles)) != 0) {
        UpdatePath();
    }
    return true;
}

// Children.

bool cVXWinFileBrowser::EnableChildControl(uint32_t id, bool enable) {
    if (id < kDriveFieldID || id > kFileTypeLabelID) {
        return true;
    }
    const uint32_t index = id - kDriveFieldID;
    if (mChildEnabled[index] == enable) {
        return true;
    }
    // Enabling only records the wish. The drive and file lists keep their windows even when
    // disabled.
    mChildEnabled[index] = enable;
    if (!enable && id != kDriveListID && id != kFileListID && mChildren[index] != nullptr) {
        // Deleted rather than only removed: a child that is never shut down keeps its timers and the
        // references they hold.
        ChildDelete(mChildren[index]);
        // Dropped after ChildDelete, so the array's reference keeps the child alive during that
        // call.
        Drop(mChildren[index]);
    }
    return true;
}

// Messages.

bool cVXWinFileBrowser::DoMessage(cVXMessage& message) {
    const uint32_t type = message.mType;
    if (type == kWinMsgCommand && message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
        switch (uint32_t(message.mData2)) {
        case kDriveButtonID:
            PullDriveListDown();
            break;
        case kUpOneLevelButtonID:
            GoToParentDirectory();
            break;
        case kNewFolderButtonID:
            CreateNewDirectory();
            break;
        case kOKButtonID:
        case kCancelButtonID:
            // The original message is passed on unchanged; the browser does not close itself here,
            // so the target decides.
            SendMsg(GetNotificationTarget(), message);
            break;
        default:
            break;
        }
    } else if (type == kWinMsgCommand && message.mData1 == cIVXWinCombo::kComboMsgChanged &&
               message.mData2 == kFileTypeBoxID) {
        if (auto* box = dynamic_cast<cIVXWinCombo*>(mChildren[kFileTypeBoxID - kDriveFieldID])) {
            const int32_t index = box->GetSelection();
            // The sign is tested before the cast, as a negative index would become a huge set
            // number.
            if (index >= 0 && uint32_t(index) != mCurrentFilterSet) {
                SetCurrentFilterSet(uint32_t(index));
            }
        }
    } else if (type >= cIVXWinGrid::kGridMsgSelectionChanged &&
               type <= cIVXWinGrid::kGridMsgDropDownDismiss && message.mData1 != 0) {
        auto* grid = reinterpret_cast<cIVXWinGrid*>(message.mData1);
        const uint32_t source = grid->AsIVXWin()->GetID();
        // Only click branches may read hit. For a selection change data 2 points to cell
        // coordinates, and for a key press it is the key code itself.
        const auto* hit = reinterpret_cast<const cIVXWinGrid::CursorHitTestResultData*>(message.mData2);
        if (type == cIVXWinGrid::kGridMsgSelectionChanged && source == kFileListID && message.mData2 != 0) {
            const auto* cell = reinterpret_cast<const cIVXWinGrid::CellCoordinates*>(message.mData2);
            if (cell->row != mLastSelectionRow) {
                HandleSelectionChange(cell->row);
            }
        } else if (type == cIVXWinGrid::kGridMsgClick && source == kDriveListID && hit != nullptr) {
            if (hit->result == cIVXWinGrid::kHitTestCell) {
                HandleDriveListClick(hit->cell.row);
            }
            // The list closes even when the click missed a cell.
            PullDriveListUp();
        } else if (type == cIVXWinGrid::kGridMsgClick && source == kDriveFieldID) {
            grid->ClearSelection();
            PullDriveListDown();
        } else if (type == cIVXWinGrid::kGridMsgDoubleClick && source == kFileListID && hit != nullptr &&
                   hit->result == cIVXWinGrid::kHitTestCell) {
            const int32_t row = hit->cell.row;
            HandleSelectionDoubleClick(row);
            HandleFileListDoubleClick(row);
        } else if (type == cIVXWinGrid::kGridMsgKeyDown && source == kDriveListID) {
            // 13 takes the selected row, if there is one, and closes the list; 27 closes it
            // without choosing.
            if (message.mData2 == 13) {
                int32_t column = 0;
                int32_t row = 0;
                if (grid->GetSelection(column, row)) {
                    HandleDriveListClick(row);
                }
                PullDriveListUp();
            } else if (message.mData2 == 27) {
                PullDriveListUp();
            }
        } else if (type == cIVXWinGrid::kGridMsgDropDownDismiss && source == kDriveListID) {
            PullDriveListUp();
        }
    } else if (type == cIVXWinTextEdit::kMsgTextChanged && message.mData1 != 0 &&
               reinterpret_cast<cIVXWinTextEdit*>(message.mData1) == name_field()) {
        // Typing a name counts as a selection change. The structure is a local, so receivers must
        // not keep its address.
        Selection selection;
        GetSelectionInternal(selection);
        send_notification(kMsgSelectionChanged, uintptr_t(&selection));
    }
    // Handled messages reach the base class too, and its answer is the one returned.
    return cVXWin::DoMessage(message);
}

cIVXUnknown* CreateVXWinFileBrowser() {
    // The new object has no manager or keyboard and is not initialized; Init must still be called.
    return static_cast<cIVXWinFileBrowser*>(new cVXWinFileBrowser());
}
