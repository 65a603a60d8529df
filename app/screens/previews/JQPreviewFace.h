#pragma once

#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

class cIJQProject;
class cIJQUIController;

// The face thumbnail of the overlay preview screens (facial hair, full face, accessories): a figure of the
// preview character's age, gender and category, in its bare body entries and the mannequin skin tone,
// wearing the project's imported overlay, rendered through a face-operation brush; then the preview
// character's face is rebuilt. Main thread only.
namespace nPreviewFace {

// A rendering never reaches a final state after this many slot updates: it counts as no picture.
inline constexpr int kMaxSlotUpdates = 10000;

// 256 when the larger side of the mask window is at least 100 pixels, else 128.
uint32_t RenderSize(int32_t maskWidth, int32_t maskHeight);
// The skeleton base name ("puskel", "cuskel", "auskel", "buskel") and stretch of an age flag.
const char* SkeletonName(uint32_t ageFlag);
float SkeletonStretch(uint32_t ageFlag);
// The figure's outfit: species 1, age, gender and category of `preview`, the mannequin skin tone, the
// skeleton of its age and its naked entries. Null when the outfit class is missing.
cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> MakeFigure(nQVMKRCore::cIQVKivoOutfitData& preview);
// What the figure wears: the imported family of a texture-overlay project, else of a mesh-overlay project;
// empty for a project of neither kind, or null.
std::vector<cQVLID> OverlayList(cIJQProject* project);
// The figure of `preview` with `project`'s imported overlay (none when the project is of neither overlay
// kind, or null) rendered at size x size; null when no picture came back.
cKJAutoRefCount<cIVXBuffer> Render(nQVMKRCore::cIQVKivoOutfitData& preview, cIJQProject* project,
                                   uint32_t size);
// The face system back on the preview character's skin tone, `pushedOverlay` (when not null) pushed, the
// face material and the preview character rebuilt.
void RebuildPreview(cIJQUIController& controller, nQVMKRCore::cIQVKivoOutfitData& preview,
                    const char* pushedOverlay);

} // namespace nPreviewFace
} // namespace nPendra
