#pragma once

// The package-character screen on the screen program: the user bin holding only the test's characters
// (SavedCharacters), the desktop folder emptied after each test, and the helpers that press the package
// button and answer its dialogs. Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/screens/JQUIPackageKivo.h"
#include "app/screens/tests/program/JQDialogAnswers.h"
#include "app/screens/tests/program/JQSavedCharacters.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "family/common/QVArchiveReader.h"
#include "family/common/QVCommonSystem.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra::screenstest {

using nProjectScreens::cJQThumbnailGrid;

using Package = cJQUIPackageKivo;
using tAnswer = DialogAnswers::tAnswer;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;
using tBins = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                            nQVMKRCore::cQVBinCatalog::kServiceID>;

inline std::string FileBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Types the name and description into the name dialog.
inline std::function<void(cIVXWin*)> Type(const std::string& name, const std::string& description) {
    return [name, description](cIVXWin* dialog) {
        for (const auto& [id, text] : {std::pair{0x10100u, name}, std::pair{0x10200u, description}}) {
            if (auto* edit = dynamic_cast<cIVXWinTextEdit*>(dialog->GetChildWindowFromIDRecursive(id))) {
                edit->SetText(text.c_str(), uint32_t(text.size()), false);
            }
        }
    };
}

class PackageKivoTest : public ScreenHost {
protected:
    void SetUp() override {
        ScreenHost::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        saved = std::make_unique<SavedCharacters>(program->Layout().userDataDir);
        desktop = std::getenv("VX_DESKTOP_DIR") != nullptr ? std::getenv("VX_DESKTOP_DIR") : "";
        ASSERT_FALSE(desktop.empty());
        std::filesystem::create_directories(desktop);
        desktop += "/";
        HideForeignCharacters();
    }
    void TearDown() override {
        if (Screen() != nullptr) {
            Enter(cIJQUIController::kUIModeParts);
        }
        saved.reset();
        for (auto& segment : hidden) {
            tBins()->AddSegment(segment);
        }
        hidden.clear();
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(desktop, ignored)) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
        ScreenHost::TearDown();
    }

    // Characters of the user bin that other packages (the sample's) file there are left out of the catalog
    // for the test, so that it sees only its own.
    void HideForeignCharacters() {
        const tBins bins;
        nQVMKRCore::cIQVBinInfo* bin = bins->GetUserBin(nQVMKRCore::eBITypeFlags(1));
        ASSERT_NE(bin, nullptr);
        nQVMKRCore::tFragmentList fragments;
        bins->GetSortedFragments(bin, fragments);
        for (auto& fragment : fragments) {
            cKJAutoRefCount<cIVXPersistDBSegment> segment;
            if (QV::PersistSystem()->FindPreferredGameSegment(fragment->GetKey(), cIVXPersistDBSegment::kIID,
                                                              segment.AsPPVoidParam()) &&
                segment != nullptr && bins->RemoveSegment(segment)) {
                hidden.push_back(segment);
            }
        }
        controller->ClearBinFragmentCache(bin->GetKey());
    }

    // What the editor's save does after adding a character: the controller loads the user bin again.
    void ForgetBinCache() {
        controller->ClearBinFragmentCache(tBins()->GetUserBin(nQVMKRCore::eBITypeFlags(1))->GetKey());
    }
    Package* EnterPackage() {
        if (controller->CurrentMode() == cIJQUIController::kUIModePackageKivo) {
            Enter(cIJQUIController::kUIModeParts);
        }
        return dynamic_cast<Package*>(Enter(cIJQUIController::kUIModePackageKivo));
    }
    // `count` characters saved in order (the last is the newest).
    std::vector<SavedCharacters::tCharacter> SaveMany(int count) {
        std::vector<SavedCharacters::tCharacter> made(count);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(saved->Save("Kivo" + std::to_string(i), {}, made[i])) << i;
        }
        return made;
    }
    bool Enabled(uint32_t id) { return Control(id) != nullptr && Control(id)->IsEnabled(); }
    bool Visible(uint32_t id) { return Control(id) != nullptr && Control(id)->IsVisible(); }
    cIVXWinScrollbar2* Bar() { return dynamic_cast<cIVXWinScrollbar2*>(Control(Package::kScrollBarID)); }
    size_t VisibleCells(Package* screen) {
        size_t shown = 0;
        for (size_t i = 0; i < screen->Grid().CellCount(); ++i) {
            shown += screen->Grid().Cell(i)->IsVisible() ? 1 : 0;
        }
        return shown;
    }
    // Paints until the thumbnail queue is served.
    void PaintThumbnails(Package* screen) {
        for (int i = 0; i < 200 && screen->QueuedThumbnails() > 0; ++i) {
            Paint();
        }
    }
    // Presses the package button, answering the dialogs in order.
    std::unique_ptr<DialogAnswers> PackageAnswering(std::vector<tAnswer> answers) {
        auto dialogs = std::make_unique<DialogAnswers>(std::move(answers));
        EXPECT_TRUE(Press(Package::kPackageID));
        return dialogs;
    }

    std::unique_ptr<SavedCharacters> saved;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> hidden;
    std::string desktop;
};

} // namespace nPendra::screenstest
