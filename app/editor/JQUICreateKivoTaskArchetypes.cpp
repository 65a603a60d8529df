/*
 * Offers the face archetypes that fit the preview character and turns slider moves into undoable
 * face edits. ShowCell queues a thumbnail request for a cell, and Paint works the queue off from
 * the front through RenderNext. Paint also copies the face system's amounts into the sliders, so
 * they follow undo and other edits without being told. In the other direction a cell button moves
 * its slider with notification, and OnSlider applies the edit to the face system. The queue holds
 * plain cell pointers, so ResetPage has to empty it before the cells go away.
 */
#include "app/editor/JQUICreateKivoTaskArchetypes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <strings.h>

#include "app/core/JQUIController.h"
#include "app/editor/JQFaceActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kCellScript = 0xEECA0008;
constexpr uint32_t kMaskChild = 3;
constexpr uint32_t kPictureChild = 5;
constexpr uint8_t kArchetypeImage = 3;
constexpr int32_t kFramesPerThumbnail = 2;

// Case is ignored and a null mask name compares like an empty one, so strcasecmp is not handed a
// null pointer.
bool SameMask(const char* first, const char* second) {
    return strcasecmp(first != nullptr ? first : "", second != nullptr ? second : "") == 0;
}

// Comes back null when the window is null or no matching child is found, so callers test the
// result before using it.
template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

} // namespace

// The last argument pairs child 2 of a cell, its button, with kButtonBit, the bit OnCellButton
// looks for in a command's id.
cJQUICreateKivoTaskArchetypes::cJQUICreateKivoTaskArchetypes()
    : cJQFacePanel(tTaskPanelLayout{0x4701, 0x4703, 0x4704, 0x4705, 0, kCellScript, 0, false, false}, 0x4102,
                   {{2, kButtonBit}}) {}

void cJQUICreateKivoTaskArchetypes::ListEntries() {
    uint32_t age = 0;
    uint32_t gender = 0;
    cIQVPersistSystem* persist = QV::PersistSystem();
    // Without a region, the persist system or the preview's flags nothing is added, and the panel
    // has no entries to page through.
    if (SelectedRegion() == nullptr || persist == nullptr || !PreviewFlags(age, gender)) {
        return;
    }
    const uint8_t wantedAge = uint8_t(age);
    const uint8_t wantedGender = uint8_t(gender);
    std::set<cVXPersistResourceKey> listed;
    ForEachFragment(kBinTypes, [&](nQVMKRCore::cIQVKivoFragment& fragment) {
        cKJAutoRefCount<nQVMKRCore::cIQVFaceArchetypeEntry> entry;
        if (!persist->GetResource(fragment.ObjectKey(), nQVMKRCore::cIQVFaceArchetypeEntry::kIID,
                                  entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr) {
            return;
        }
        nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
        // Each wanted bit must be present in the entry, while further bits do no harm. With a
        // wanted age of 0x10, an entry with 0x30 gives 0x30 & 0x10 = 0x10 and fits; one with 0x20
        // gives 0 and is skipped.
        if ((uint8_t(base->Age()) & wantedAge) != wantedAge ||
            (uint8_t(base->Gender()) & wantedGender) != wantedGender) {
            return;
        }
        // Several fragments can lead to the same entry. The set lets the first one through, so an
        // archetype gets one cell and the entries keep the order in which they were found.
        if (listed.insert(base->GetKey()).second) {
            mEntries.push_back(entry);
        }
    });
}

void cJQUICreateKivoTaskArchetypes::ResetPage() {
    mRenderQueue.clear();
    // Starting again at 2 leaves one Paint without a render: the first Paint counts to 1, the
    // second to 0 and draws.
    mRenderCountdown = kFramesPerThumbnail;
}

void cJQUICreateKivoTaskArchetypes::ShowCell(std::size_t position, uint32_t, cIVXWin* cell) {
    nQVMKRCore::cIQVFaceArchetypeEntry* entry = mEntries[position];
    const tFaceRegion* region = SelectedRegion();
    uint32_t age = 0;
    uint32_t gender = 0;
    PreviewFlags(age, gender);
    cJQImageGenData request;
    request.cameraSetting = region != nullptr ? region->camera : kNoRegionCamera;
    request.imageKind = kArchetypeImage;
    request.itemKey = entry->AsIQVSkinEntryBase()->GetKey();
    request.age = uint8_t(age);
    request.gender = uint8_t(gender);
    request.skinToneId.FromString(kThumbnailSkinTone);
    // The cell stays hidden until Paint draws its thumbnail.
    mRenderQueue.emplace_back(cell, request);
}

bool cJQUICreateKivoTaskArchetypes::OnCellButton(cIJQUICreateKivo*, uint32_t id) {
    if ((id & kButtonBit) == 0) {
        return false;
    }
    // Taking the bit off leaves the slot number shared by the button, slider and entry of a cell:
    // 0x20000003 becomes 3.
    const uint32_t number = id & ~kButtonBit;
    cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
    // A button whose slot has no slider or entry does nothing, but the command still counts as
    // handled.
    if (slider != nullptr && SlotEntry(number) != nullptr) {
        // Notifies: the edit runs as for a drag to full.
        slider->SetValue(100, true);
    }
    return true;
}

void cJQUICreateKivoTaskArchetypes::OnSlider(cIJQUICreateKivo* editor, uint32_t id) {
    const uint32_t number = id & ~kSliderBit;
    cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
    auto* entry = static_cast<nQVMKRCore::cIQVFaceArchetypeEntry*>(SlotEntry(number));
    const tFaceRegion* region = SelectedRegion();
    tFaceSystem faces;
    if (slider == nullptr || entry == nullptr || region == nullptr || faces == nullptr || editor == nullptr) {
        return;
    }
    cKJAutoRefCount<cJQActionFaceArchetype> action;
    // The current action is carried on when it is for the same archetype and mask. The many
    // notifications of one drag so end up in a single undo step instead of one each.
    if (cIJQUndoable* current = editor->CurrentAction()) {
        current->QueryInterface(cJQActionFaceArchetype::kIID, action.AsPPVoidParam());
    }
    const bool extended =
        action != nullptr && action->Archetype() == entry && SameMask(action->Mask(), region->mask);
    const cKJString name = FaceOperationName(entry->FamilyId());
    // Read before this edit pushes anything.
    float start = faces->ArchetypeAmount(name.c_str());
    // The amount just read belongs to the face system's current region mask. Under a different
    // mask it says nothing about this region, so the edit starts from 0.
    if (!SameMask(faces->CurrentRegionMask(), region->mask)) {
        start = 0.0F;
    }
    if (!extended) {
        action = new cJQActionFaceArchetype(entry, region->mask, start);
        // The operations are saved under the action's key before the mask operation is pushed, so
        // the snapshot holds the face as it was before this edit. When an action is carried on,
        // neither step is repeated.
        faces->SaveOperations(action->SnapshotKey());
        editor->AddAction(action);
        faces->PushRegionMaskOperation(region->mask);
    }
    // Clamped before the cast, since a negative value would turn into a huge unsigned one.
    action->SetValue(uint32_t(std::clamp(slider->GetValue(), 0, 100)));
    PushArchetypeStep(*faces, name.c_str(), action->Value(), start);
    // Both ends must be near 0. A drag from 0 to 40 and back leaves nothing to undo, so its action
    // is dropped; a drag from 40 down to 0 started at 0.4 and stays as a real edit.
    if (std::fabs(faces->ArchetypeAmount(name.c_str())) < 0.01F && std::fabs(action->StartValue()) < 0.01F) {
        // Back where it began: the history steps back over the edit.
        editor->UndoAction();
    }
    editor->UpdateFaceGeometry();
}

bool cJQUICreateKivoTaskArchetypes::Shutdown(cIJQUICreateKivo* editor) {
    // Emptied before the base class shuts down, while the borrowed cell pointers are still good.
    ResetPage();
    return cJQFacePanel::Shutdown(editor);
}

bool cJQUICreateKivoTaskArchetypes::Paint(cIJQUICreateKivo*) {
    if (SelectedRegion() == nullptr) {
        return true;
    }
    // Raised after the early return above, so that return cannot leave it set; it is lowered again
    // once the sliders and the thumbnail are done.
    mPaintGuard = true;
    UpdateSliders();
    // Stops at 0 while the queue is empty instead of running negative, which the == 0 test below
    // relies on.
    if (mRenderCountdown > 0) {
        --mRenderCountdown;
    }
    if (mRenderCountdown == 0 && !mRenderQueue.empty()) {
        RenderNext();
        mRenderCountdown = kFramesPerThumbnail;
        // Erased after RenderNext, which works on a reference to the front element. The request
        // goes even when RenderNext gave up early, so one that cannot be drawn does not hold up
        // those behind it.
        mRenderQueue.erase(mRenderQueue.begin());
    }
    mPaintGuard = false;
    return true;
}

void cJQUICreateKivoTaskArchetypes::UpdateSliders() {
    const tFaceRegion* region = SelectedRegion();
    tFaceSystem faces;
    if (region == nullptr || faces == nullptr) {
        return;
    }
    // Amounts count for the face system's current region mask only. When another region is
    // selected here, the visible sliders are set to 0.
    const bool sameMask = SameMask(faces->CurrentRegionMask(), region->mask);
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        cIVXWin* cell = button->GetParentWin();
        // Cells still waiting for their thumbnail are hidden and are skipped too; they get their
        // value on a Paint after they are shown.
        if (cell == nullptr || !cell->IsVisible()) {
            continue;
        }
        const uint32_t number = cell->GetID() & ~kCellBit;
        cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
        auto* entry = static_cast<nQVMKRCore::cIQVFaceArchetypeEntry*>(SlotEntry(number));
        if (slider == nullptr || entry == nullptr) {
            continue;
        }
        int32_t value = 0;
        if (sameMask) {
            const float amount = faces->ArchetypeAmount(FaceOperationName(entry->FamilyId()).c_str());
            // The amount is limited to 0 to 1 and the fraction cut off, so 0.5 gives 50 and 1.7
            // gives 100. A value that is not finite becomes 0, because converting NaN to an
            // integer is undefined.
            value = std::isfinite(amount) ? int32_t(std::clamp(amount, 0.0F, 1.0F) * 100.0F) : 0;
        }
        // Notifying here would send the value back through OnSlider and make an edit out of a mere
        // display update.
        slider->SetValue(value, false);
    }
}

void cJQUICreateKivoTaskArchetypes::RenderNext() {
    auto& [cell, request] = mRenderQueue.front();
    if (cell == nullptr) {
        return;
    }
    // Shown before the picture is looked for, so a cell whose render fails still appears and its
    // slider stays usable.
    cell->ShowWindow();
    cKJAutoRefCount<cIVXWinBMP> mask = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    cKJAutoRefCount<cIVXWinBMP> picture = ChildAs<cIVXWinBMP>(cell, kPictureChild);
    cKJAutoRefCount<cIVXBuffer> maskPixels;
    cIJQUIController* controller = GetUIController();
    if (mask == nullptr || picture == nullptr ||
        !mask->GetBMP(cIVXBuffer::kIID, maskPixels.AsPPVoidParam()) || maskPixels == nullptr ||
        controller == nullptr) {
        return;
    }
    const uint32_t width = maskPixels->Width();
    const uint32_t height = maskPixels->Height();
    // The longer side of the mask picks the render size: a 90 × 120 mask gets a 256 square, a 64 ×
    // 64 one a 128 square. CenterBlt then fits the result to the mask's own size.
    const uint16_t side = std::max(width, height) >= 100 ? 256 : 128;
    request.width = side;
    request.height = side;
    cKJAutoRefCount<cIVXBuffer> image;
    // The return value tells a fresh render from an image that was already there; only the fresh
    // one needs the face restored below.
    const bool renderedAnew = controller->GetImage(request, false, image.AsPPTypeParam(), 0);
    if (image != nullptr) {
        cKJAutoRefCount<cIVXBuffer> fitted;
        // The mask is applied after fitting, when both buffers have the same width and height. If
        // either step fails the cell keeps the picture it had.
        if (CenterBlt(image, width, height, cIVXBuffer::kIID, fitted.AsPPVoidParam()) && fitted != nullptr &&
            ApplyAlphaMask(maskPixels, fitted)) {
            picture->SetBMP(fitted);
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    if (!renderedAnew || preview == nullptr) {
        return;
    }
    // A new render leaves the face system set up for the thumbnail's head: the preview's face comes back.
    if (tFaceSystem faces; faces != nullptr) {
        // The request was rendered with kThumbnailSkinTone, so the preview's own tone is set
        // before the material and the preview are updated.
        faces->SetSkinTone(preview->SkinColor());
    }
    UpdateMaterial(FACEAGE(uint16_t(preview->Age())), FACEGENDER(uint16_t(preview->Gender())), false);
    controller->UpdatePreviewKivo(int32_t(uint16_t(preview->ActiveCategory())), false, false);
}

} // namespace nPendra
