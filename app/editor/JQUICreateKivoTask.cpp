#include "app/editor/JQUICreateKivoTask.h"

#include <array>

#include "app/editor/JQUICreateKivoTaskClothing.h"
#include "app/editor/JQUICreateKivoTaskHair.h"
#include "app/editor/JQUICreateKivoTaskSwatch.h"

namespace nPendra {

namespace {

// Each panel's issue puts its maker in its row. Clothing has two rows because modes 41 to 43 have no
// outfit-category button.
std::array<tTaskPanelRow, 9> gRows = {{
    // The swatch panels: skin tone, eye colour.
    {0x4211, 0x4211, &cJQUICreateKivoTaskSkinTone::Make, 1},
    {0x4212, 0x4212, &cJQUICreateKivoTaskEyeColor::Make, 0},
    {0x4213, 0x4213, &cJQUICreateKivoTaskHair::Make, 0}, // hair
    {10, 15, nullptr, 0},         // face archetypes
    {20, 25, nullptr, 0},         // face modifiers
    {30, 30, nullptr, 0},         // make-up
    {31, 35, nullptr, 0},         // accessories
    // The clothing panel.
    {40, 40, &cJQUICreateKivoTaskClothing::Make, 1},
    {44, 48, &cJQUICreateKivoTaskClothing::Make, 1},
}};

tTaskPanelRow* FindRow(uint32_t mode) {
    for (tTaskPanelRow& row : gRows) {
        if (mode >= row.firstMode && mode <= row.lastMode) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

bool cJQUICreateKivoTaskBase::QueryInterface(uint32_t iid, void** out) {
    const uint32_t own = OwnIID();
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIJQUICreateKivoTask::kIID && (own == 0 || iid != own))) {
        return false;
    }
    *out = static_cast<cIJQUICreateKivoTask*>(this);
    AddRef();
    return true;
}

uint32_t cJQUICreateKivoTaskBase::AddRef() {
    return ++mRefCount;
}

uint32_t cJQUICreateKivoTaskBase::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

std::span<const tTaskPanelRow> TaskPanelRows() {
    return gRows;
}

const tTaskPanelRow* FindTaskPanelRow(uint32_t mode) {
    return FindRow(mode);
}

tTaskPanelMaker ReplaceTaskPanelMaker(uint32_t mode, tTaskPanelMaker make) {
    tTaskPanelRow* row = FindRow(mode);
    if (row == nullptr) {
        return nullptr;
    }
    tTaskPanelMaker old = row->make;
    row->make = make;
    return old;
}

} // namespace nPendra
