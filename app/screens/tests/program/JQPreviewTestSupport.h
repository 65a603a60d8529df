#pragma once

// What the preview screens' tests share, on the screen program's host: the eye-colour project of the
// sample's item 59, the edits a content creator makes to an exported folder (ImageMagick for the colour
// files, Pillow for the alpha files), the pixels of a control's image, and a recorder that answers every
// dialog of a command and keeps its messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/previews/JQUIPreviewPrj.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "draw/VXBuffer.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/core/VXWinMgrBase.h"

namespace nPendra::screenstest {

constexpr uint32_t kEyeColorKind = 0xCCAE1B54;
constexpr uint32_t kEyeColorItem = 59;
constexpr uint32_t kDialogText = 0x10005;

// Answers every modal dialog that begins while it lives with the button of the id, and keeps each
// dialog's message in order. Register before the command that shows them.
class DialogRecorder : public cKJUnknown, public cIVXMessageTarget {
public:
    explicit DialogRecorder(uint32_t buttonId) : mButtonId(buttonId) {
        cKJUnknown::AddRef();
        KJ::MS()->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
    }
    ~DialogRecorder() override { KJ::MS()->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        auto* window = reinterpret_cast<cIVXWin*>(message.mData2);
        if (message.mType != cVXWinMgrBase::kMsgModalBegin || window == nullptr) {
            return true;
        }
        cIVXWin* text = window->GetChildWindowFromIDRecursive(kDialogText);
        messages.push_back(text != nullptr
                               ? std::string(text->GetCaption().Data(), text->GetCaption().Strlen())
                               : "<no text>");
        if (auto* button = dynamic_cast<cVXWinBtn*>(window->GetChildWindowFromIDRecursive(mButtonId))) {
            button->ButtonActivated();
        }
        return true;
    }

    std::vector<std::string> messages;

private:
    uint32_t mButtonId;
};

// A texture-overlay project of `kind` started from the sample's catalog entry `item`; null without it.
inline cKJAutoRefCount<cJQProjectTextureOverlay> OverlayProject(uint32_t item, uint32_t kind) {
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        catalog;
    ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
    catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
    const cVXPersistResourceKey key(nQVMKRCore::kTextureOverlayResourceType,
                                    nQVSampleGame::kCharacterGroup, item, 0);
    for (const nQVMKRCore::cIQVTextureOverlayEntry* entry : found) {
        if (const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() ==
            key) {
            cKJAutoRefCount<cJQProjectTextureOverlay> project(new cJQProjectTextureOverlay());
            project->SetTemplate(entry);
            project->SetProjectType(kind);
            return project;
        }
    }
    return nullptr;
}

// The pixels of a buffer as 0xAARRGGBB words, rows top first; empty without one.
struct tPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};
inline tPixels PixelsOf(cIVXBuffer* buffer) {
    tPixels out;
    if (buffer == nullptr || !buffer->Lock(0)) {
        return out;
    }
    out.width = buffer->Width();
    out.height = buffer->Height();
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    for (uint32_t y = 0; y < out.height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(bits + size_t(y) * buffer->GetColorSurfaceStride());
        out.argb.insert(out.argb.end(), row, row + out.width);
    }
    buffer->Unlock(0);
    return out;
}

// What a thumbnail shows where its mask is opaque: the share of those pixels that are drawn (opaque), and
// the drawn pixels' mean colour. A picture of another size than the mask shows nothing.
struct tDrawn {
    double share = 0;
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
};
inline tDrawn DrawnWhereMaskIsOpaque(const tPixels& picture, const tPixels& mask) {
    tDrawn drawn;
    if (picture.width != mask.width || picture.height != mask.height) {
        return drawn;
    }
    size_t opaque = 0;
    size_t count = 0;
    uint64_t sums[3] = {0, 0, 0};
    for (size_t i = 0; i < picture.argb.size(); ++i) {
        if ((mask.argb[i] >> 24) != 0xFF) {
            continue;
        }
        ++opaque;
        if ((picture.argb[i] >> 24) == 0xFF) {
            ++count;
            for (int channel = 0; channel < 3; ++channel) {
                sums[channel] += (picture.argb[i] >> (16 - 8 * channel)) & 0xFF;
            }
        }
    }
    if (opaque == 0 || count == 0) {
        return drawn;
    }
    drawn.share = double(count) / double(opaque);
    drawn.red = uint32_t(sums[0] / count);
    drawn.green = uint32_t(sums[1] / count);
    drawn.blue = uint32_t(sums[2] / count);
    return drawn;
}
// The sample's character as the thumbnail cameras light it: it fills most of the mask, in the warm tone of
// the sample's skin and clothing material (red over green over blue), neither black nor white.
inline void ExpectCharacterDrawn(const tPixels& picture, const tPixels& mask) {
    const tDrawn drawn = DrawnWhereMaskIsOpaque(picture, mask);
    EXPECT_GT(drawn.share, 0.5) << "drawn share of the mask";
    EXPECT_GT(drawn.red, 160u);
    EXPECT_GT(drawn.red, drawn.green + 16);
    EXPECT_GT(drawn.green, drawn.blue + 16);
}

class PreviewHost : public ScreenHost {
protected:
    // Enters the mode with the project current; the screen, or null.
    // A screen of the same mode is left first, so that each call starts a fresh screen.
    cJQUIPreviewPrj* EnterPreview(cIJQProject* project, eUIModes mode) {
        if (Screen() != nullptr) {
            Enter(cIJQUIController::kUIModeParts);
        }
        controller->SetCurrentProject(project);
        return dynamic_cast<cJQUIPreviewPrj*>(Enter(mode));
    }
    // What a click on a button does: its pressed state turns over, then it posts its command.
    bool Click(uint32_t id) {
        auto* button = dynamic_cast<cVXWinBtn*>(Control(id));
        if (button == nullptr) {
            return false;
        }
        button->SetBtnFlag(cVXWinBtn::kBtnFlagOn, !button->IsOn());
        return Press(id);
    }
    cJQUIPreviewPrj* Preview() { return dynamic_cast<cJQUIPreviewPrj*>(Screen()); }

    // The eye-colour project a picker makes from the sample's item 59, not saved.
    static cKJAutoRefCount<cJQProjectEyeColor> EyeColorProject() {
        cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                      nQVMKRCore::cQVSkinCatalog::kServiceID>
            catalog;
        if (catalog == nullptr) {
            return nullptr;
        }
        ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
        catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF, 0xFFFF);
        const cVXPersistResourceKey key(nQVMKRCore::kTextureOverlayResourceType,
                                        nQVSampleGame::kCharacterGroup, kEyeColorItem, 0);
        for (const nQVMKRCore::cIQVTextureOverlayEntry* entry : found) {
            if (const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() ==
                key) {
                cKJAutoRefCount<cJQProjectEyeColor> project(new cJQProjectEyeColor());
                project->SetTemplate(entry);
                project->SetSwatchKey(cVXPersistResourceKey(
                    nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, kEyeColorItem, 0));
                project->SetProjectType(kEyeColorKind);
                return project;
            }
        }
        return nullptr;
    }

    // The edits of an exported folder: ImageMagick strengthens every colour file, Pillow maps every alpha
    // file (a wide band of each alpha file becomes fully transparent).
    static void EditFolder(const std::string& folder) {
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int edited = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            const std::string path = file.path().string();
            if (file.path().extension() != ".bmp") {
                continue;
            }
            std::string output;
            const std::string command =
                path.find("_alpha") == std::string::npos
                    ? "convert-im6.q16 '" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path +
                          "'"
                    : "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                      "image = Image.open(sys.argv[1]).convert('L').point(lambda v: 0 if v < 128 else 255); "
                      "image.save(sys.argv[1])\" '" +
                          path + "'";
            ASSERT_EQ(Run(command, output), 0) << output;
            ++edited;
        }
        ASSERT_GT(edited, 0) << "nothing exported into " << folder;
    }
    // The image a bitmap control shows, held; null when it shows none.
    cKJAutoRefCount<cIVXBuffer> ImageOf(uint32_t id) {
        cKJAutoRefCount<cIVXBuffer> image;
        cKJAutoRefCount<cIVXWinBMP> bitmap;
        if (Screen() != nullptr &&
            Screen()->GetChildAsRecursive(id, cIVXWinBMP::kIID, bitmap.AsPPVoidParam())) {
            bitmap->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam());
        }
        return image;
    }
    // Every pixel of the picture whose mask pixel has alpha 0 is 0; the count of such pixels.
    static size_t ExpectZeroWhereMaskIsClear(const tPixels& picture, const tPixels& mask) {
        EXPECT_EQ(picture.width, mask.width);
        EXPECT_EQ(picture.height, mask.height);
        size_t clear = 0;
        for (size_t i = 0; i < picture.argb.size() && i < mask.argb.size(); ++i) {
            if ((mask.argb[i] >> 24) == 0) {
                ++clear;
                if (picture.argb[i] != 0) {
                    ADD_FAILURE() << "pixel " << i << " is " << std::hex << picture.argb[i];
                    return clear;
                }
            }
        }
        return clear;
    }
};

} // namespace nPendra::screenstest
