#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"

namespace nPendra {

struct tCosmeticButtons;

// One control of the editor screen's record: its window id and whether the record holds it as a button
// (cIVXWinBtn, interface 0x8810) or as a window.
struct tSelectPartRow {
    uint32_t id;
    bool button;
};

inline constexpr std::size_t kSelectPartCount = 97;

// The editor screen's 97 controls in the record's field order, shared by the editor, its task panels and
// the item pickers.
inline constexpr std::array<tSelectPartRow, kSelectPartCount> kSelectPartRows = {{
    {0x4001, false}, {0x4100, false}, {0x4200, false}, {0x4300, false}, {0x4101, true},  {0x4102, true},
    {0x4103, true},  {0x4104, true},  {0x4105, true},  {0x4210, false}, {0x4211, true},  {0x4212, true},
    {0x4213, true},  {0x4220, false}, {0x4221, true},  {0x4222, true},  {0x4223, true},  {0x4224, true},
    {0x4225, true},  {0x4226, true},  {0x4230, false}, {0x4231, true},  {0x4232, true},  {0x4233, true},
    {0x4236, true},  {0x4234, true},  {0x4235, true},  {0x4240, false}, {0x4241, true},  {0x4242, true},
    {0x4243, true},  {0x4244, true},  {0x4245, true},  {0x4246, true},  {0x4B00, false}, {0x4B01, false},
    {0x4B02, true},  {0x4B03, true},  {0x4B04, false}, {0x4B05, true},  {0x4B06, false}, {0x4B07, true},
    {0x4B08, true},  {0x4B09, true},  {0x4C00, true},  {0x4D00, true},  {0x4E00, true},  {0x4400, false},
    {0x4401, true},  {0x4402, true},  {0x4403, false}, {0x4404, false}, {0x4405, true},  {0x4500, false},
    {0x4501, true},  {0x4502, true},  {0x4503, false}, {0x4504, false}, {0x4505, true},  {0x4600, false},
    {0x4601, true},  {0x4602, true},  {0x4603, false}, {0x4604, false}, {0x4605, true},  {0x4611, true},
    {0x4612, true},  {0x4613, true},  {0x4614, true},  {0x4616, true},  {0x4615, true},  {0x4700, false},
    {0x4701, false}, {0x4703, true},  {0x4704, true},  {0x4705, false}, {0x4800, false}, {0x4801, false},
    {0x4803, true},  {0x4804, true},  {0x4805, false}, {0x4900, false}, {0x4901, false}, {0x4902, true},
    {0x4903, true},  {0x4904, false}, {0x4905, true},  {0x4A00, false}, {0x4A03, false}, {0x4A01, true},
    {0x4A02, true},  {0x4A04, false}, {0x4A06, true},  {0x4A07, true},  {0x4A08, true},  {0x4A09, true},
    {0x4A05, true},
}};

// The position of the id in kSelectPartRows; kSelectPartCount for an id the record does not hold.
constexpr std::size_t SelectPartIndex(uint32_t id) {
    for (std::size_t index = 0; index < kSelectPartCount; ++index) {
        if (kSelectPartRows[index].id == id) {
            return index;
        }
    }
    return kSelectPartCount;
}

// The record of the editor screen's controls: one holder per row of kSelectPartRows, a window holder or a
// button holder as the row says, each holding one reference. Main thread only.
class cJQUISelectParts {
public:
    // Fills every holder, in field order, with the descendant of `screen` of the row's id (a button row
    // takes the window's cIVXWinBtn); a control that is missing, or no button, leaves its holder empty.
    // Holders filled earlier are replaced. Answers whether every holder was filled.
    bool Fill(cIVXWin* screen);
    // Releases every holder.
    void Clear();

    // The control of the id, as a window (a button row gives its button's window); null when the record
    // does not hold the id or its holder is empty.
    cIVXWin* Window(uint32_t id) const;
    // The button of the id; null for a window row, an id the record does not hold or an empty holder.
    cIVXWinBtn* Button(uint32_t id) const;
    // Whether the button of the id is pressed; false without it.
    bool IsOn(uint32_t id) const;
    // The holder in field position `index` is filled.
    bool IsFilled(std::size_t index) const;

    // The five accessory buttons in the order UpdateCosmeticsOptions takes them (its kinds 3, 1, 2, 5, 4):
    // 0x4232, 0x4233, 0x4236, 0x4234, 0x4235 (borrowed windows; a missing one is null).
    void GetCosmeticButtons(tCosmeticButtons& buttons) const;

private:
    std::array<cKJAutoRefCount<cIVXWin>, kSelectPartCount> mWindows;
    std::array<cKJAutoRefCount<cIVXWinBtn>, kSelectPartCount> mButtons;
};

} // namespace nPendra
