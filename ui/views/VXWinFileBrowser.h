#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "ui/views/VXWinGridInterface.h"

class cIVXBuffer;
class cIVXFont;
class cIVXWinTextEdit;
class cKJDirectory;

// The file browser: a dialog-like window in which the user picks a file or folder of the host. Paths are
// DOS-style texts; every folder the browser enters ends with one backslash. Operations answer true unless
// stated; setters that mark for update make the next paint relist the current folder. Images and fonts
// handed in gain a reference held by the browser; images and fonts handed out are borrowed. Colours are
// native values of the browser's drawing buffer unless a cKJColor (packed 0xAARRGGBB) is named. Main
// thread only.
class cIVXWinFileBrowser : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AA52E64;

    // Browser flags.
    static constexpr uint32_t kFlagParentEntry = 0x1;
    static constexpr uint32_t kFlagOpaqueBuffer = 0x2;
    static constexpr uint32_t kFlagListDirectories = 0x4;
    static constexpr uint32_t kFlagListFiles = 0x8;
    static constexpr uint32_t kFlagsDefault = kFlagParentEntry | kFlagListDirectories | kFlagListFiles;

    // The children's window ids.
    static constexpr uint32_t kDriveFieldID = 0xBAA55D50;
    static constexpr uint32_t kDriveListID = 0xBAA55D51;
    static constexpr uint32_t kDriveButtonID = 0xBAA55D52;
    static constexpr uint32_t kUpOneLevelButtonID = 0xBAA55D53;
    static constexpr uint32_t kNewFolderButtonID = 0xBAA55D54;
    static constexpr uint32_t kFileListID = 0xBAA55D55;
    static constexpr uint32_t kFileNameFieldID = 0xBAA55D56;
    static constexpr uint32_t kFileTypeBoxID = 0xBAA55D57;
    static constexpr uint32_t kOKButtonID = 0xBAA55D58;
    static constexpr uint32_t kCancelButtonID = 0xBAA55D59;
    static constexpr uint32_t kLookInLabelID = 0xBAA55D5A;
    static constexpr uint32_t kFileNameLabelID = 0xBAA55D5B;
    static constexpr uint32_t kFileTypeLabelID = 0xBAA55D5C;
    static constexpr uint32_t kChildCount = 13;

    // Notifications to the notification target: data 1 the browser's window id, data 3 zero; data 2 the
    // address of a Selection (selection changed, double click) or of the current folder's cIVXString
    // (listed), valid during the call.
    static constexpr uint32_t kMsgSelectionChanged = 0x7ABE7203;
    static constexpr uint32_t kMsgDoubleClick = 0x7ABE7204;
    static constexpr uint32_t kMsgPathUpdated = 0x7ABE7205;

    // A set index that names the current filter set.
    static constexpr uint32_t kCurrentSet = 0xFFFFFFFF;

    enum IconType : uint32_t {
        kIconParentFolder = 0,
        kIconFolder = 1,
        kIconDocument = 2,
        kIconFixedDrive = 3,
        kIconNetworkDrive = 4,
        kIconCDROMDrive = 5,
        kIconRemovableDrive = 6,
        kIconCount = 7,
    };
    enum ButtonType : uint32_t {
        kButtonOK = 0,
        kButtonCancel = 1,
        kButtonUpOneLevel = 2,
        kButtonNewFolder = 3,
        kButtonCount = 4,
    };
    // Selection types.
    enum SelectionType : uint32_t {
        kSelectionParent = 0,
        kSelectionDirectory = 1,
        kSelectionFile = 2,
    };
    // Column kinds of the file list.
    enum ColumnKind : uint32_t {
        kColumnIcon = 0,
        kColumnName = 1,
        kColumnExtension = 2,
        kColumnReserved1 = 3,
        kColumnReserved2 = 4,
        kColumnSpacer = 5,
        kColumnKindCount = 6,
    };

    // A selection as handed out: the strings belong to the browser and stay valid while it lives; they
    // change with the next selection.
    struct Selection {
        uint32_t type = kSelectionParent;
        uint32_t value = 0;
        cIVXString* path = nullptr;
        cIVXString* directory = nullptr;
        cIVXString* name = nullptr;
    };

    virtual cIVXWin* AsIVXWin() = 0;
    // Ends a modal run with the result when window flag 0x1000 is set, else has the parent delete the
    // browser; answers what the post answers.
    virtual bool EndDialog(int32_t result) = 0;
    // Sets the bits when none of them is set yet.
    virtual bool SetFlag(uint32_t bits) = 0;
    virtual bool SetFlags(uint32_t flags) = 0;
    // Clears the bits when any of them is set.
    virtual bool ClearFlag(uint32_t bits) = 0;
    virtual bool IsFlagSet(uint32_t bits) = 0;
    virtual uint32_t GetFlags() = 0;
    // Borrowed; null when the child does not exist.
    virtual cIVXWin* GetChildControl(uint32_t id) = 0;
    // Disabling removes the child (but the drive and file lists); enabling makes it at the next AddControls.
    virtual bool EnableChildControl(uint32_t id, bool enable) = 0;
    // Ignored for types out of range and for the image already held.
    virtual bool SetIconBuffer(uint32_t type, cIVXBuffer* image) = 0;
    virtual bool SetButtonBuffer(uint32_t type, cIVXBuffer* image) = 0;
    virtual bool GetDefaultDirectoryLocation(cIVXString& path) = 0;
    // False, with the known initial folder made current, when the folder does not exist.
    virtual bool SetDefaultDirectoryLocation(const cIVXString& path) = 0;
    virtual bool GetCurrentDirectoryLocation(cIVXString& path) = 0;
    virtual bool SetCurrentDirectoryLocation(const cIVXString& path) = 0;
    // The selection with the file-name field's text applied.
    virtual bool GetSelection(Selection& selection) = 0;
    // Selects a file by path and enters its folder; false, changing nothing, when the folder does not exist
    // or its text is longer than 255 bytes.
    virtual bool SetSelection(const cIVXString& path) = 0;
    virtual uint32_t GetFilterCount(uint32_t set) = 0;
    virtual bool GetFilter(uint32_t index, cIVXString& pattern, cIVXBuffer*& icon, uint32_t& value,
                           uint32_t set) = 0;
    virtual bool AddFilter(const cIVXString& pattern, cIVXBuffer* icon, uint32_t value, uint32_t set) = 0;
    virtual bool AddFilterSetDescription(const cIVXString& text, uint32_t set) = 0;
    virtual bool RemoveFilter(uint32_t value, uint32_t set) = 0;
    virtual bool RemoveFilter(const cIVXString& pattern, uint32_t set) = 0;
    virtual bool RemoveFilters(uint32_t first, uint32_t count, uint32_t set) = 0;
    virtual bool RemoveAllFilters() = 0;
    virtual bool SetCurrentFilterSet(uint32_t set) = 0;
    // `name` gets the stored name and extension together; `extension` is left as it is.
    virtual bool GetDefaultSelection(uint32_t& type, cIVXString& name, cIVXString& extension) = 0;
    virtual bool SetDefaultSelection(uint32_t type, const cIVXString& name, const cIVXString& extension) = 0;
    virtual bool SetNewDirectoryName(const cIVXString& name) = 0;
    // False at a root.
    virtual bool GoToParentDirectory() = 0;
    virtual bool ChangeDirectory(const cIVXString& path) = 0;
    // Makes a folder of the new-folder name (with " (N)" when taken) in the current folder.
    virtual bool CreateNewDirectory() = 0;
    // Removes a folder strictly below the current folder with its contents.
    virtual bool DeleteDirectory(const cIVXString& path) = 0;
    virtual bool GetFileSort(uint32_t& primary, uint32_t& secondary) = 0;
    virtual bool SetFileSort(uint32_t primary, uint32_t secondary) = 0;
    virtual bool GetDirectorySort(uint32_t& sort) = 0;
    virtual bool SetDirectorySort(uint32_t sort) = 0;
    virtual bool GetFileListLayout(uint32_t* kinds, uint32_t& count) = 0;
    // False, showing icon and name only, when the layout has no name column.
    virtual bool SetFileListLayout(const uint32_t* kinds, uint32_t count) = 0;
    virtual bool GetFileListLayout(uint32_t& first, uint32_t& second, uint32_t& third) = 0;
    virtual bool SetFileListLayout(uint32_t first, uint32_t second, uint32_t third) = 0;
    virtual cIVXFont* GetNameFieldFont() = 0;
    virtual bool GetNameFieldFontStyle(uint32_t& style) = 0;
    virtual uint32_t GetNameFieldColors(int32_t index) = 0;
    virtual bool GetNameFieldColors(int32_t index, cKJColor& color) = 0;
    virtual uint32_t GetNameFieldAlignment() = 0;
    virtual bool SetNameFieldFont(cIVXFont* font) = 0;
    virtual bool SetNameFieldFontStyle(uint32_t style) = 0;
    virtual bool SetNameFieldColors(int32_t index, uint32_t native) = 0;
    virtual bool SetNameFieldColors(int32_t index, cKJColor color) = 0;
    virtual bool SetNameFieldAlignment(uint32_t alignment) = 0;
    virtual cIVXFont* GetTypeFieldFont() = 0;
    virtual bool GetTypeFieldFontStyle(uint32_t& style) = 0;
    virtual uint32_t GetTypeFieldColors(int32_t index) = 0;
    virtual bool GetTypeFieldColors(int32_t index, cKJColor& color) = 0;
    virtual uint32_t GetTypeFieldAlignment() = 0;
    virtual bool SetTypeFieldFont(cIVXFont* font) = 0;
    virtual bool SetTypeFieldFontStyle(uint32_t style) = 0;
    virtual bool SetTypeFieldColors(int32_t index, uint32_t native) = 0;
    virtual bool SetTypeFieldColors(int32_t index, cKJColor color) = 0;
    virtual bool SetTypeFieldAlignment(uint32_t alignment) = 0;
    virtual cIVXFont* GetDriveFieldFont() = 0;
    virtual bool GetDriveFieldFontStyle(uint32_t& style) = 0;
    virtual uint32_t GetDriveFieldColors(int32_t index) = 0;
    virtual bool GetDriveFieldColors(int32_t index, cKJColor& color) = 0;
    virtual uint32_t GetDriveFieldAlignment() = 0;
    virtual bool SetDriveFieldFont(cIVXFont* font) = 0;
    virtual bool SetDriveFieldFontStyle(uint32_t style) = 0;
    virtual bool SetDriveFieldColors(int32_t index, uint32_t native) = 0;
    virtual bool SetDriveFieldColors(int32_t index, cKJColor color) = 0;
    virtual bool SetDriveFieldAlignment(uint32_t alignment) = 0;
    virtual uint32_t GetIconColumnWidth() = 0;
    virtual bool SetIconColumnWidth(uint32_t width) = 0;
    virtual uint32_t GetTypeColumnWidth() = 0;
    virtual bool SetTypeColumnWidth(uint32_t width) = 0;
    virtual int32_t GetRowHeight() = 0;
    // Values below 1 are stored as 1.
    virtual bool SetRowHeight(int32_t height) = 0;
    virtual bool GetLineGrid(bool& enabled, uint32_t& native) = 0;
    virtual bool SetLineGrid(bool enabled, uint32_t native) = 0;
    virtual bool GetLineGridColor(cKJColor& color) = 0;
    virtual bool SetLineGridColor(cKJColor color) = 0;
    virtual bool GetColumnGrid(bool& enabled, uint32_t& native) = 0;
    virtual bool SetColumnGrid(bool enabled, uint32_t native) = 0;
    virtual bool GetColumnGridColor(cKJColor& color) = 0;
    virtual bool SetColumnGridColor(cKJColor color) = 0;
    virtual bool GetHighlightColor(uint32_t& foreground, uint32_t& background) = 0;
    virtual bool SetHighlightColor(uint32_t foreground, uint32_t background) = 0;
    virtual bool GetGutters(uint32_t& first, uint32_t& second, uint32_t& third) = 0;
    virtual bool SetGutters(uint32_t first, uint32_t second, uint32_t third) = 0;
    virtual cIVXFont* GetDefaultFont() = 0;
    virtual bool SetDefaultFont(cIVXFont* font) = 0;
    virtual bool GetParentDirectoryText(cIVXString& text) = 0;
    virtual bool SetParentDirectoryText(const cIVXString& text) = 0;
    virtual bool GetOutlineUse() = 0;
    virtual bool SetOutlineUse(bool use) = 0;
    virtual uint32_t GetDriveListSize() = 0;
    // Values below 4 are stored as 4.
    virtual bool SetDriveListSize(uint32_t rows) = 0;
    virtual uint32_t GetBackgroundColor() = 0;
    virtual bool SetBackgroundColor(uint32_t native) = 0;
    virtual bool GetBackgroundColor(cKJColor& color) = 0;
    virtual bool SetBackgroundColor(cKJColor color) = 0;
    virtual cIVXBuffer* GetBackgroundImage() = 0;
    virtual bool SetBackgroundImage(cIVXBuffer* image) = 0;
    virtual bool GetBackgroundTransparent() = 0;
    virtual bool SetBackgroundTransparent(bool transparent) = 0;
    virtual bool Refresh() = 0;

protected:
    ~cIVXWinFileBrowser() = default;
};

// The file browser (see cIVXWinFileBrowser). The model (folders, filters, listing, selection, messages) is
// in VXWinFileBrowser.cpp and VXWinFileBrowserListing.cpp, the children and appearance in
// VXWinFileBrowserLayout.cpp, the drawn icons and button images in VXWinFileBrowserImages.cpp.
class cVXWinFileBrowser : public cIVXWinFileBrowser, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x1AA52EA4;
    static constexpr uint32_t kDefaultFontStyle = 0x68963C4C;
    static constexpr uint32_t kDriveArrowBitmapID = 0x68963ED8;
    static constexpr uint32_t kUpOneLevelBitmapID = 0x683DB4E5;
    static constexpr uint32_t kNewFolderBitmapID = 0x683DB4E6;
    static constexpr uint32_t kIconStripBitmapID = 0xA8963EEA;
    static constexpr uint32_t kEllipsisTextID = 0x5377BE31;
    static constexpr int32_t kDefaultWidth = 396;
    static constexpr int32_t kDefaultHeight = 236;
    static constexpr int32_t kIconWidth = 18;
    static constexpr int32_t kIconHeight = 17;
    // Room kept free for the file list's vertical scroll bar.
    static constexpr int32_t kScrollBarRoom = 20;
    // A folder text longer than this cannot be split into folder and name without cutting it.
    static constexpr uint32_t kMaximumDirectoryLength = 255;
    // The longest name of one folder the browser makes.
    static constexpr uint32_t kMaximumNameLength = 255;

    static constexpr const char* SZ_DEFAULT_PARENT_DIRECTORY_TEXT = "..";
    static constexpr const char* SZ_DEFAULT_ELLIPSIS_TEXT = "...";
    static constexpr const char* SZ_DEFAULT_NEW_DIRECTORY_NAME = "New Folder";
    static constexpr const char* SZ_DEFAULT_OK_TEXT = "OK";
    static constexpr const char* SZ_DEFAULT_CANCEL_TEXT = "Cancel";
    static constexpr const char* SZ_DEFAULT_DIRECTORY_TEXT = "Look in:";
    static constexpr const char* SZ_DEFAULT_FILE_NAME_TEXT = "File name:";
    static constexpr const char* SZ_DEFAULT_FILE_TYPE_TEXT = "Files of type:";
    static constexpr const char* SZ_FILE_FILTER_ALL_FILES = "*";
    static constexpr const char* kFallbackInitialDirectory = "c:\\";
    static constexpr const char* kNewDirectorySuffix = " (%d)";

    // File-list entry kinds.
    static constexpr uint32_t kEntryParent = 0xBAA88501;
    static constexpr uint32_t kEntryDirectory = 0xBAA88502;
    static constexpr uint32_t kEntryFile = 0xBAA88503;

    // Drive-list entry kinds.
    enum DriveKind : uint32_t {
        kDriveFixed = 0,
        kDriveRemovable = 1,
        kDriveCDROM = 2,
        kDriveRemote = 3,
        kDriveOther = 4,
        kDrivePathComponent = 5,
    };

    struct FilterListEntry {
        uint32_t value = 0;
        // One reference held, may be null.
        cIVXBuffer* icon = nullptr;
        cKJString pattern;
    };
    struct DriveListEntry {
        cKJString name;
        uint32_t kind = kDriveFixed;
        // Borrowed from the browser's icons.
        cIVXBuffer* icon = nullptr;
        uint32_t indent = 0;
    };
    struct FileListEntry {
        uint32_t kind = kEntryFile;
        cKJString name;
    };
    struct SelectionInternal {
        uint32_t type = kSelectionParent;
        uint32_t value = 0;
        cKJString path;
        cKJString directory;
        cKJString name;
    };
    struct ColumnInfo {
        bool shown = false;
        int32_t column = -1;
        int32_t width = 10;
    };

    cVXWinFileBrowser();
    cVXWinFileBrowser(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinFileBrowser() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    cIVXWin* AsIVXWin() override { return this; }
    bool EndDialog(int32_t result) override;
    bool SetFlag(uint32_t bits) override;
    bool SetFlags(uint32_t flags) override;
    bool ClearFlag(uint32_t bits) override;
    bool IsFlagSet(uint32_t bits) override { return (mFlags & bits) != 0; }
    uint32_t GetFlags() override { return mFlags; }
    cIVXWin* GetChildControl(uint32_t id) override { return GetChildWindowFromID(id); }
    bool EnableChildControl(uint32_t id, bool enable) override;
    bool SetIconBuffer(uint32_t type, cIVXBuffer* image) override;
    bool SetButtonBuffer(uint32_t type, cIVXBuffer* image) override;
    bool GetDefaultDirectoryLocation(cIVXString& path) override;
    bool SetDefaultDirectoryLocation(const cIVXString& path) override;
    bool GetCurrentDirectoryLocation(cIVXString& path) override;
    bool SetCurrentDirectoryLocation(const cIVXString& path) override;
    bool GetSelection(Selection& selection) override;
    bool SetSelection(const cIVXString& path) override;
    uint32_t GetFilterCount(uint32_t set) override;
    bool GetFilter(uint32_t index, cIVXString& pattern, cIVXBuffer*& icon, uint32_t& value,
                   uint32_t set) override;
    bool AddFilter(const cIVXString& pattern, cIVXBuffer* icon, uint32_t value, uint32_t set) override;
    bool AddFilterSetDescription(const cIVXString& text, uint32_t set) override;
    bool RemoveFilter(uint32_t value, uint32_t set) override;
    bool RemoveFilter(const cIVXString& pattern, uint32_t set) override;
    bool RemoveFilters(uint32_t first, uint32_t count, uint32_t set) override;
    bool RemoveAllFilters() override;
    bool SetCurrentFilterSet(uint32_t set) override;
    bool GetDefaultSelection(uint32_t& type, cIVXString& name, cIVXString& extension) override;
    bool SetDefaultSelection(uint32_t type, const cIVXString& name, const cIVXString& extension) override;
    bool SetNewDirectoryName(const cIVXString& name) override;
    bool GoToParentDirectory() override;
    bool ChangeDirectory(const cIVXString& path) override;
    bool CreateNewDirectory() override;
    bool DeleteDirectory(const cIVXString& path) override;
    bool GetFileSort(uint32_t& primary, uint32_t& secondary) override;
    bool SetFileSort(uint32_t primary, uint32_t secondary) override;
    bool GetDirectorySort(uint32_t& sort) override;
    bool SetDirectorySort(uint32_t sort) override;
    bool GetFileListLayout(uint32_t* kinds, uint32_t& count) override;
    bool SetFileListLayout(const uint32_t* kinds, uint32_t count) override;
    bool GetFileListLayout(uint32_t& first, uint32_t& second, uint32_t& third) override;
    bool SetFileListLayout(uint32_t first, uint32_t second, uint32_t third) override;
    cIVXFont* GetNameFieldFont() override { return mNameFormat.mFont; }
    bool GetNameFieldFontStyle(uint32_t& style) override;
    uint32_t GetNameFieldColors(int32_t index) override;
    bool GetNameFieldColors(int32_t index, cKJColor& color) override;
    uint32_t GetNameFieldAlignment() override { return mNameFormat.mHorizontalAlignment; }
    bool SetNameFieldFont(cIVXFont* font) override;
    bool SetNameFieldFontStyle(uint32_t style) override;
    bool SetNameFieldColors(int32_t index, uint32_t native) override;
    bool SetNameFieldColors(int32_t index, cKJColor color) override;
    bool SetNameFieldAlignment(uint32_t alignment) override;
    cIVXFont* GetTypeFieldFont() override { return mTypeFormat.mFont; }
    bool GetTypeFieldFontStyle(uint32_t& style) override;
    uint32_t GetTypeFieldColors(int32_t index) override;
    bool GetTypeFieldColors(int32_t index, cKJColor& color) override;
    uint32_t GetTypeFieldAlignment() override { return mTypeFormat.mHorizontalAlignment; }
    bool SetTypeFieldFont(cIVXFont* font) override;
    bool SetTypeFieldFontStyle(uint32_t style) override;
    bool SetTypeFieldColors(int32_t index, uint32_t native) override;
    bool SetTypeFieldColors(int32_t index, cKJColor color) override;
    bool SetTypeFieldAlignment(uint32_t alignment) override;
    cIVXFont* GetDriveFieldFont() override { return mDriveFormat.mFont; }
    bool GetDriveFieldFontStyle(uint32_t& style) override;
    uint32_t GetDriveFieldColors(int32_t index) override;
    bool GetDriveFieldColors(int32_t index, cKJColor& color) override;
    uint32_t GetDriveFieldAlignment() override { return mDriveFormat.mHorizontalAlignment; }
    bool SetDriveFieldFont(cIVXFont* font) override;
    bool SetDriveFieldFontStyle(uint32_t style) override;
    bool SetDriveFieldColors(int32_t index, uint32_t native) override;
    bool SetDriveFieldColors(int32_t index, cKJColor color) override;
    bool SetDriveFieldAlignment(uint32_t alignment) override;
    uint32_t GetIconColumnWidth() override { return uint32_t(mColumns[kColumnIcon].width); }
    bool SetIconColumnWidth(uint32_t width) override;
    uint32_t GetTypeColumnWidth() override { return uint32_t(mColumns[kColumnExtension].width); }
    bool SetTypeColumnWidth(uint32_t width) override;
    int32_t GetRowHeight() override { return mRowHeight; }
    bool SetRowHeight(int32_t height) override;
    bool GetLineGrid(bool& enabled, uint32_t& native) override;
    bool SetLineGrid(bool enabled, uint32_t native) override;
    bool GetLineGridColor(cKJColor& color) override;
    bool SetLineGridColor(cKJColor color) override;
    bool GetColumnGrid(bool& enabled, uint32_t& native) override;
    bool SetColumnGrid(bool enabled, uint32_t native) override;
    bool GetColumnGridColor(cKJColor& color) override;
    bool SetColumnGridColor(cKJColor color) override;
    bool GetHighlightColor(uint32_t& foreground, uint32_t& background) override;
    bool SetHighlightColor(uint32_t foreground, uint32_t background) override;
    bool GetGutters(uint32_t& first, uint32_t& second, uint32_t& third) override;
    bool SetGutters(uint32_t first, uint32_t second, uint32_t third) override;
    cIVXFont* GetDefaultFont() override { return mDefaultFont; }
    bool SetDefaultFont(cIVXFont* font) override;
    bool GetParentDirectoryText(cIVXString& text) override;
    bool SetParentDirectoryText(const cIVXString& text) override;
    bool GetOutlineUse() override { return mOutlineUse; }
    bool SetOutlineUse(bool use) override;
    uint32_t GetDriveListSize() override { return mDriveListSize; }
    bool SetDriveListSize(uint32_t rows) override;
    uint32_t GetBackgroundColor() override;
    bool SetBackgroundColor(uint32_t native) override;
    bool GetBackgroundColor(cKJColor& color) override;
    bool SetBackgroundColor(cKJColor color) override;
    cIVXBuffer* GetBackgroundImage() override { return mBackgroundImage; }
    bool SetBackgroundImage(cIVXBuffer* image) override;
    bool GetBackgroundTransparent() override { return !mBackgroundPainted; }
    bool SetBackgroundTransparent(bool transparent) override;
    bool Refresh() override { return VXPaint(); }

    // The window's operations.
    bool Init() override;
    bool Shutdown() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    bool SetArea(const cKJRect& area) override {
        return SetArea(area.left, area.top, area.right, area.bottom);
    }
    bool VXPaint() override;
    bool DoMessage(cVXMessage& message) override;
    uint32_t SetFlag(uint32_t flags, bool on) override { return cVXWin::SetFlag(flags, on); }

    // The class's own operations.
    virtual bool GetSelectionInternal(Selection& selection);
    virtual bool AddControls();
    virtual bool LayoutControls() { return true; }
    virtual bool InitDriveList();
    virtual bool InitKnownInitialDirectory();
    virtual bool UpdatePath();
    virtual bool UpdateFileList();
    virtual bool UpdateDirectoryList();
    virtual bool PullDriveListDown();
    virtual bool PullDriveListUp();
    virtual bool HandleFileListDoubleClick(int32_t row);
    virtual bool HandleDriveListClick(int32_t row);
    virtual bool HandleSelectionChange(int32_t row);
    virtual bool HandleSelectionDoubleClick(int32_t row);
    virtual bool ClearFileList();
    virtual bool ClearDirectoryList();
    virtual bool ClearFilterList();

    // Images: true (or a buffer with one reference for the caller) when the image was made.
    bool LoadDefaultIcon(uint32_t type);
    bool CreateDefaultIcon(uint32_t type, cIVXBuffer* buffer, const cKJRect& rect);
    bool CreateComboDownArrowBuffer(cIVXBuffer*& out);
    bool CreateDefaultButtonBuffer(uint32_t type, cIVXBuffer*& out);
    // Cuts `text` to what fits in `width` pixels with the font, ending it with the ellipsis when cut.
    bool FitStringIntoWidth(cIVXString& text, int32_t width, cIVXFont* font);
    // The first row whose name cell holds exactly `name`; 0 when none.
    int32_t GetRowOfEntryByName(const cIVXString& name);

    // Read access for tests and the benchmarks.
    cIVXBuffer* GetIconBuffer(uint32_t type) const { return type < kIconCount ? mIcons[type] : nullptr; }
    cIVXBuffer* GetButtonBuffer(uint32_t type) const {
        return type < kButtonCount ? mButtons[type] : nullptr;
    }
    const std::vector<FileListEntry>& FileList() const { return mFileList; }
    const std::vector<DriveListEntry>& DriveList() const { return mDriveList; }
    const ColumnInfo& Column(uint32_t kind) const { return mColumns[kind]; }
    uint32_t GetColumnCount() const { return mColumnCount; }
    bool NeedsUpdate() const { return mNeedsUpdate; }
    bool GetBackgroundPainted() const { return mBackgroundPainted; }
    const cKJString& GetKnownInitialDirectory() const { return mKnownInitialDirectory; }
    const cIVXWinGrid::CellFormat& IconFormat() const { return mIconFormat; }
    const cIVXWinGrid::CellFormat& DriveFormat() const { return mDriveFormat; }
    // The layout table's rectangle of a child, false for the drive list and unknown ids.
    static bool GetLayoutRect(uint32_t id, cKJRect& rect);

private:
    // Sets the needs-update flag and asks for a repaint.
    void mark_for_update();
    bool send_notification(uint32_t type, uintptr_t data);
    cIVXWinGrid* file_list();
    cIVXWinGrid* drive_field();
    cIVXWinTextEdit* name_field();
    bool apply_grid_colors();
    void apply_buffer_flags();
    void grow_filter_sets(uint32_t set);
    std::vector<FilterListEntry>* filter_set(uint32_t set);
    bool set_field_font(cIVXWinGrid::CellFormat& format, cIVXFont* font);
    bool set_field_font_style(cIVXWinGrid::CellFormat& format, uint32_t& stored, uint32_t style);
    bool set_field_color(cIVXWinGrid::CellFormat& format, int32_t index, uint32_t native);
    cIVXFont* font_or_default(cIVXFont* font) const { return font != nullptr ? font : mDefaultFont; }
    bool fill_selection(SelectionInternal& selection, int32_t row);
    bool is_deletable(const cKJString& path) const;
    bool make_buffer(uint32_t width, uint32_t height, cKJAutoRefCount<cIVXBuffer>& out);
    void paint_background();
    void release_children();
    // An entry's sort key: its name folded to lower case and, for a file, the folded extension.
    struct tSortKey {
        uint32_t kind;
        uint32_t index;
        std::string name;
        std::string extension;
    };
    tSortKey sort_key(uint32_t index) const;
    // The sort order of the file list: the parent entry first, then by the directory and file sorts.
    bool file_before(const tSortKey& a, const tSortKey& b) const;
    void sort_file_list();
    void fill_file_list(cIVXWinGrid* list);

    uint32_t mFlags = kFlagsDefault;
    cIVXWin* mChildren[kChildCount] = {};
    bool mChildEnabled[kChildCount];
    std::vector<std::vector<FilterListEntry>> mFilterSets;
    std::vector<cKJString> mFilterDescriptions;
    uint32_t mCurrentFilterSet = 0;
    cKJString mCurrentDirectory;
    cKJString mKnownInitialDirectory;
    cKJString mParentDirectoryText{SZ_DEFAULT_PARENT_DIRECTORY_TEXT};
    cKJString mNewDirectoryName{SZ_DEFAULT_NEW_DIRECTORY_NAME};
    std::vector<DriveListEntry> mDriveList;
    int32_t mCurrentDriveRow = 0;
    int32_t mIndentColumnCount = 0;
    uint32_t mDriveListSize = 8;
    std::vector<FileListEntry> mFileList;
    // The listing UpdatePath made, handed to the UpdateFileList it calls.
    std::unique_ptr<cKJDirectory> mPendingListing;
    int32_t mLastSelectionRow = 0;
    ColumnInfo mColumns[kColumnKindCount];
    uint32_t mColumnCount = 0;
    uint32_t mPrimaryFileSort = 0;
    uint32_t mSecondaryFileSort = 2;
    uint32_t mDirectorySort = 0;
    SelectionInternal mSelection;
    uint32_t mDefaultSelectionType = kSelectionParent;
    cKJString mDefaultSelectionName;
    bool mNeedsUpdate = false;
    cIVXFont* mDefaultFont = nullptr;
    cIVXWinGrid::CellFormat mNameFormat;
    cIVXWinGrid::CellFormat mTypeFormat;
    cIVXWinGrid::CellFormat mIconFormat;
    cIVXWinGrid::CellFormat mDriveFormat;
    uint32_t mNameFontStyle = 0;
    uint32_t mTypeFontStyle = 0;
    uint32_t mDriveFontStyle = 0;
    bool mCaseSensitiveFilters = false;
    cIVXBuffer* mIcons[kIconCount] = {};
    cIVXBuffer* mButtons[kButtonCount] = {};
    int32_t mRowHeight = 20;
    bool mLineGrid = false;
    bool mColumnGrid = false;
    uint32_t mLineGridColor = 0xFF000000;
    uint32_t mColumnGridColor = 0xFF000000;
    bool mOutlineUse = false;
    uint32_t mGutters[3] = {};
    uint32_t mBackgroundColor = 0xFFFFFFFF;
    cIVXBuffer* mBackgroundImage = nullptr;
    bool mBackgroundPainted = false;
};

cIVXUnknown* CreateVXWinFileBrowser();
