#include <cctype>
#include <string>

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

bool IsLot(const cIVXString& type) {
    const char* text = type.ToChar();
    const size_t length = type.Strlen();
    if (length != 3) {
        return false;
    }
    return std::tolower(static_cast<unsigned char>(text[0])) == 'l' &&
           std::tolower(static_cast<unsigned char>(text[1])) == 'o' &&
           std::tolower(static_cast<unsigned char>(text[2])) == 't';
}

// A description may hold line ends and other control characters; each shows as a blank.
void AppendDescription(cKJString& text, const cIVXString& description) {
    const char* bytes = description.ToChar();
    const size_t length = description.Strlen();
    size_t from = 0;
    for (size_t at = 0; at < length; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x20 || byte == 0x7F) {
            text.append(bytes + from, at - from);
            text.push_back(' ');
            from = at + 1;
        }
    }
    text.append(bytes + from, length - from);
}

void LoadLabel(cIVXUIScriptServiceResourceFactory* factory, uint32_t id, cKJString& label) {
    label.clear();
    if (factory == nullptr ||
        !factory->VXUIScriptLoadString(cVXPersistResourceKey(kUITextType, 0, id), label)) {
        // The factory's own fallback, so that a missing string reads the same with and without one.
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "0x%08x", unsigned(id));
        label.FromChar(fallback);
    }
}

} // namespace

void DisplayName(const cKJString& archivePath, const cKJString& type, const cKJString& fileName,
                 cKJString& name) {
    if (type == "kivo") {
        name = cKJPath(archivePath).GetFileName();
        return;
    }
    if (type != "part") {
        name = fileName;
        return;
    }
    std::string rest(fileName.ToChar(), fileName.Strlen());
    if (const size_t underscore = rest.find('_'); underscore != std::string::npos) {
        rest.erase(0, underscore + 1);
    }
    const size_t point = rest.find('.');
    name.FromChar(point == std::string::npos ? "" : rest.substr(0, point).c_str());
}

void ConfirmationText(cIQVArchiveReader* reader, const cKJString& nameLabel,
                      const cKJString& descriptionLabel, cKJString& text) {
    text.clear();
    const cKJString archivePath(reader->GetArchivePath());
    // The count reads the manifest, which the type comes from.
    uint32_t count = 0;
    const bool counted = reader->GetPackageFileCount(count);
    if (IsLot(reader->GetArchiveType())) {
        text = cKJPath(archivePath).GetFileNameAndExtension();
        return;
    }
    if (!counted) {
        return;
    }
    cKJString fileName;
    cKJString type;
    cKJString description;
    cKJString shown;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        if (!reader->GetPackageFileInfo(index, fileName, length, type, description, hasChecksum, checksum)) {
            return;
        }
        DisplayName(archivePath, type, fileName, shown);
        text.append(nameLabel.ToChar(), nameLabel.Strlen());
        text.append(kLabelGap);
        text.append(shown.ToChar(), shown.Strlen());
        text.push_back('\n');
        text.append(descriptionLabel.ToChar(), descriptionLabel.Strlen());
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
    if (mReader != nullptr) {
        mReader->Release();
        mReader = nullptr;
    }
}

bool cConfirmInstallWin::Init() {
    cKJAutoRefCount<cIVXUnknown> controls;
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
    if (!IsControlCommand(message, control)) {
        cVXWin::DoMessage(message);
        return true;
    }
    if (control == kInstallButtonID) {
        PostToApplication(cInstallerApp::kInstallMessage);
    } else if (control == kCancelButtonID) {
        PostToApplication(cInstallerApp::kQuitMessage);
    }
    return true;
}
