/*
 * Shows the user what an archive would install and passes the answer on to the application. Init
 * runs the window script, connects the text control's scroll bar, loads the two labels and fills
 * the control with the text that ConfirmationText builds from the reader. DoMessage then turns the
 * install and cancel buttons into posted messages; nothing is installed here. The window holds one
 * reference to the reader from construction until Shutdown or the destructor, whichever comes
 * first.
 */
#include <cctype>
#include <string>
#include <string_view>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVCrc128.h"
#include "files/KJPath.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "installer/InstallerApp.h"
#include "installer/InstallerWindows.h"
#include "installer/internal/InstallerWindowSupport.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nInstallerWindows {
namespace {

constexpr int32_t kVerticalOrientation = 1;
constexpr const char* kLabelGap = "  ";

// Ignores case, so "LOT" matches too, whereas "kivo" and "part" further down must match exactly.
// The length is checked first, which keeps the three reads within the text.
bool IsLot(const cIVXString& type) {
    const char* text = type.ToChar();
    const size_t length = type.Strlen();
    if (length != 3) {
        return false;
    }
    // The casts matter: tolower is undefined for a negative char other than EOF.
    return std::tolower(static_cast<unsigned char>(text[0])) == 'l' &&
           std::tolower(static_cast<unsigned char>(text[1])) == 'o' &&
           std::tolower(static_cast<unsigned char>(text[2])) == 't';
}

// A description may hold line ends and other control characters; each shows as a blank.
void AppendDescription(std::string& text, const std::string& description) {
    // Blanking starts here, so the line ends already in the text survive. A "\r\n" in the
    // description becomes two blanks, and bytes from 0x80 up stay, which keeps UTF-8 intact.
    const size_t from = text.size();
    text.append(description);
    // Copied whole, then blanked in place: a loop without branches, which the compiler vectorises.
    for (char* at = text.data() + from; at != text.data() + text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        *at = byte < 0x20 || byte == 0x7F ? ' ' : *at;
    }
}

void LoadLabel(cIVXUIScriptServiceResourceFactory* factory, uint32_t id, cKJString& label) {
    label.clear();
    if (factory == nullptr ||
        !factory->VXUIScriptLoadString(cVXPersistResourceKey(kUITextType, 0, id), label)) {
        // The factory's own fallback, so that a missing string reads the same with and without one.
        char fallback[16];
        // An id of 0x1A reads "0x0000001a": ten characters and the NUL, which fit the 16 bytes.
        std::snprintf(fallback, sizeof fallback, "0x%08x", unsigned(id));
        label.FromChar(fallback);
    }
}

// The part of a part file's name that is shown: after its first "_", up to its first "." (none without
// one).
std::string_view PartName(std::string_view fileName) {
    if (const size_t underscore = fileName.find('_'); underscore != std::string_view::npos) {
        fileName.remove_prefix(underscore + 1);
    }
    // Searched only after the front is cut off, so a point before the underscore does not count:
    // "a.b_c.d" gives "c". A name without an underscore is used from its start, so "c.d" gives "c"
    // as well.
    const size_t point = fileName.find('.');
    return point == std::string_view::npos ? std::string_view() : fileName.substr(0, point);
}

// The display name with the archive's file name without extension already worked out: a path is split
// once per list, not once per file, and nothing is copied but into the text.
std::string_view DisplayNameWithStem(const std::string& archiveStem, const std::string& type,
                                     const std::string& fileName) {
    // Files of this type show the archive's name instead of their own. The result is a view into
    // one of the arguments, so it holds only while that string lives unchanged.
    if (type == "kivo") {
        return archiveStem;
    }
    return type == "part" ? PartName(fileName) : std::string_view(fileName);
}

} // namespace

void DisplayName(const cKJString& archivePath, const cKJString& type, const cKJString& fileName,
                 cKJString& name) {
    // Kept in a variable because the view below may point into it.
    const cKJString stem = cKJPath(archivePath).GetFileName();
    const std::string_view shown = DisplayNameWithStem(stem, type, fileName);
    // The length is passed along because a view may end in the middle of a file name, with no NUL
    // there.
    name.FromChar(shown.data(), uint32_t(shown.size()));
}

// The reader must not be null; Init checks that before calling. The text is cleared first, so it
// ends up empty when the count cannot be read, unless the archive is a lot.
void ConfirmationText(cIQVArchiveReader* reader, const cKJString& nameLabel,
                      const cKJString& descriptionLabel, cKJString& text) {
    text.clear();
    const cKJString archivePath(reader->GetArchivePath());
    // The count reads the manifest, which the type comes from.
    uint32_t count = 0;
    const bool counted = reader->GetPackageFileCount(count);
    // A lot shows just its own file name with the extension, even when the count failed, so this
    // test comes before the one on counted.
    if (IsLot(reader->GetArchiveType())) {
        text = cKJPath(archivePath).GetFileNameAndExtension();
        return;
    }
    if (!counted) {
        return;
    }
    const cKJString stem = cKJPath(archivePath).GetFileName();
    cKJString fileName;
    cKJString type;
    cKJString description;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        // Stops at the first file that cannot be read; the entries before it stay in the text.
        if (!reader->GetPackageFileInfo(index, fileName, length, type, description, hasChecksum, checksum)) {
            return;
        }
        // Each file takes two lines, label and name, then label and description, followed by an
        // empty line. The name is copied into the text before the next round overwrites fileName,
        // which the view may point into.
        text.append(nameLabel);
        text.append(kLabelGap);
        text.append(DisplayNameWithStem(stem, type, fileName));
        text.push_back('\n');
        text.append(descriptionLabel);
        text.append(kLabelGap);
        AppendDescription(text, description);
        text.append("\n\n");
    }
}

} // namespace nInstallerWindows

using namespace nInstallerWindows;

cConfirmInstallWin::cConfirmInstallWin(cIQVArchiveReader* reader) : mReader(reader) {
    if (mReader != nullptr) {
        mReader->AddRef();
    }
}

cConfirmInstallWin::~cConfirmInstallWin() {
    // Does nothing after Shutdown, which sets mReader to null, so the reference is given back
    // once.
    if (mReader != nullptr) {
        mReader->Release();
        mReader = nullptr;
    }
}

bool cConfirmInstallWin::Init() {
    cKJAutoRefCount<cIVXUnknown> controls;
    // The order counts: the base window is set up before the script runs on it, and without a
    // reader neither happens.
    if (mReader == nullptr || !cVXWin::Init() || !RunWindowScript(this, kConfirmScript, controls)) {
        return false;
    }
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    if (!GetChildAsRecursive(kTextID, cIVXWinTextEdit::kIID, edit.AsPPVoidParam()) || edit == nullptr) {
        // The buttons work without the list.
        return true;
    }
    cKJAutoRefCount<cIVXWin> editWindow;
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    int32_t orientation = 0;
    // The bar is looked up as a direct child of the text control, which needs the control's window
    // interface. If any step fails, the text is still filled in, just without a bar connected
    // here.
    if (edit->QueryInterface(cIVXWin::kIID, editWindow.AsPPVoidParam()) && editWindow != nullptr &&
        editWindow->GetChildAs(kTextScrollBarID, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) &&
        bar != nullptr && bar->GetOrientation(orientation)) {
        if (orientation == kVerticalOrientation) {
            edit->SetScrollBarVertical(bar);
        } else {
            edit->SetScrollBarHorizontal(bar);
        }
    }
    cKJString nameLabel;
    cKJString descriptionLabel;
    // A plain pointer obtained from the service, which is held in this same scope until the labels
    // are loaded. It stays null when the framework or service is unavailable, and LoadLabel then
    // writes the ids.
    cIVXUIScriptServiceResourceFactory* factory = nullptr;
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (cIVXFrameWork* framework = KJGetFramework();
        framework != nullptr &&
        framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                    service.AsPPVoidParam()) &&
        service != nullptr) {
        factory = service->GetResourceFactory();
    }
    LoadLabel(factory, kFileNameLabel, nameLabel);
    LoadLabel(factory, kDescriptionLabel, descriptionLabel);
    cKJString text;
    ConfirmationText(mReader, nameLabel, descriptionLabel, text);
    edit->SetText(text, false);
    return true;
}

// Gives the reader back before the base window shuts down. Init fails from then on, as mReader is
// null.
bool cConfirmInstallWin::Shutdown() {
    if (mReader != nullptr) {
        mReader->Release();
        mReader = nullptr;
    }
    cVXWin::Shutdown();
    return true;
}

bool cConfirmInstallWin::DoMessage(cVXMessage& message) {
    uint32_t control = 0;
    // Anything but a control command goes to the base class, whose result is not passed on: this
    // method returns true in every case.
    if (!IsControlCommand(message, control)) {
        cVXWin::DoMessage(message);
        return true;
    }
    // Commands from other controls are dropped here and do not reach the base class.
    if (control == kInstallButtonID) {
        PostToApplication(cInstallerApp::kInstallMessage);
    } else if (control == kCancelButtonID) {
        PostToApplication(cInstallerApp::kQuitMessage);
    }
    return true;
}
