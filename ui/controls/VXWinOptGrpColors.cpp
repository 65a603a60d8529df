/*
 * Holds the option group's colours as packed RGB and hands those that differ from the font's
 * colour on to the caption and the buttons. Native and packed setters end in the cKJColor form of
 * SetColor, which stores the slot, refreshes the bits in mGroupFlags that mark own colours and
 * then pushes the colours to the child windows. That order matters, because the push looks at the
 * bits and not at the font. ClearFontColor goes the same way with the font's colour, which drops
 * the bit again.
 */
#include "draw/VXFont.h"
#include "ui/controls/VXWinOptGrp.h"

namespace {

// Kept in the group flags: the colour differs from its font's and is handed on.
constexpr uint32_t kLabelColorOwn = 0x00100000;
constexpr uint32_t kLabelDisabledColorOwn = 0x00400000;
// The order is that of the slots from kOptGrpColorBtn on, since a bit is picked by its slot's
// offset.
constexpr uint32_t kButtonColorOwn[3] = {0x01000000, 0x02000000, 0x04000000};
constexpr uint32_t kRGB = 0x00FFFFFF;

bool valid_index(uint32_t index) {
    return index < cIVXWinOptGrp::kOptGrpColorCount;
}

} // namespace

bool cVXWinOptGrp::SetFontColor(tOptGrpFontColorIdx index, uint32_t native) {
    return SetColor(index, cKJColor(ConvertNativeToPackedRGB(native)));
}

bool cVXWinOptGrp::GetFontColor(tOptGrpFontColorIdx index, uint32_t& native) const {
    cKJColor color;
    if (!GetColor(index, color)) {
        return false;
    }
    native = const_cast<cVXWinOptGrp*>(this)->ConvertPackedRGBToNative(color.value);
    return true;
}

bool cVXWinOptGrp::GetColor(tOptGrpFontColorIdx index, uint32_t& packed) const {
    cKJColor color;
    if (!GetColor(index, color)) {
        return false;
    }
    packed = color.value;
    return true;
}

bool cVXWinOptGrp::SetColor(tOptGrpFontColorIdx index, uint32_t packed) {
    return SetColor(index, cKJColor(packed));
}

bool cVXWinOptGrp::GetColor(tOptGrpFontColorIdx index, cKJColor& color) const {
    // A slot still at kOptGrpColorUnset counts as having no colour, so the output keeps the
    // caller's value and the answer is false.
    if (!valid_index(index) || mColors[index].value == kOptGrpColorUnset) {
        return false;
    }
    color = mColors[index];
    return true;
}

bool cVXWinOptGrp::SetColor(tOptGrpFontColorIdx index, cKJColor color) {
    if (!valid_index(index)) {
        return false;
    }
    mColors[index] = color;
    // The comparisons rest on the order of the indices: label slots first, then button slots, then
    // the outline.
    if (index <= kOptGrpColorLabelDisabled) {
        update_label_flags();
        update_caption_color();
        return true;
    }
    if (index <= kOptGrpColorBtnDisabled) {
        update_button_flags();
        update_button_colors();
        return true;
    }
    // The outline colours are only stored; the next paint draws them.
    return false;
}

bool cVXWinOptGrp::ClearFontColor(tOptGrpFontColorIdx index) {
    // An index past the button slots, or a missing font, changes nothing. Otherwise the slot takes
    // the font's colour, so it is set but no longer differs, and for a button slot
    // update_button_colors then clears the colour on the buttons.
    cIVXFont* font = index <= kOptGrpColorLabelDisabled ? mLabelFont.operator->()
                     : index <= kOptGrpColorBtnDisabled ? mButtonFont.operator->()
                                                        : nullptr;
    if (font == nullptr) {
        return false;
    }
    return SetFontColor(index, font->GetFontColor());
}

bool cVXWinOptGrp::SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    // The answers are not used: SetColor returns false for outline slots although it has stored
    // them. It also repaints nothing for them, hence the one invalidation after all four.
    SetFontColor(kOptGrpColorOutlineLeft, left);
    SetFontColor(kOptGrpColorOutlineTop, top);
    SetFontColor(kOptGrpColorOutlineRight, right);
    SetFontColor(kOptGrpColorOutlineBottom, bottom);
    InvalidateSelfAndParents();
    return true;
}

bool cVXWinOptGrp::GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const {
    uint32_t colors[4] = {0, 0, 0, 0};
    for (uint32_t edge = 0; edge < 4; ++edge) {
        // Needs the four outline indices to follow one another as left, top, right, bottom.
        // Collecting into a local array leaves the caller's values alone when one edge is unset.
        if (!GetFontColor(tOptGrpFontColorIdx(kOptGrpColorOutlineLeft + edge), colors[edge])) {
            return false;
        }
    }
    left = colors[0];
    top = colors[1];
    right = colors[2];
    bottom = colors[3];
    return true;
}

bool cVXWinOptGrp::differs_from_font(uint32_t index, cIVXFont* font) const {
    // A slot never set has no colour of its own to hand on.
    if (mColors[index].value == kOptGrpColorUnset) {
        return false;
    }
    const uint32_t own = const_cast<cVXWinOptGrp*>(this)->ConvertNativeToPackedRGB(font->GetFontColor());
    // Only the RGB bits count: 0xFF102030 and 0x00102030 are the same colour here.
    return (mColors[index].value & kRGB) != (own & kRGB);
}

void cVXWinOptGrp::update_label_flags() {
    if ((mGroupFlags & kOptGrpFlagMainCaption) == 0 || mLabelFont == nullptr) {
        return;
    }
    const auto set = [this](uint32_t bit, bool on) {
        mGroupFlags = on ? (mGroupFlags | bit) : (mGroupFlags & ~bit);
    };
    set(kLabelColorOwn, differs_from_font(kOptGrpColorLabel, mLabelFont));
    set(kLabelDisabledColorOwn, differs_from_font(kOptGrpColorLabelDisabled, mLabelFont));
}

void cVXWinOptGrp::update_caption_color() {
    if ((mGroupFlags & kOptGrpFlagMainCaption) == 0) {
        return;
    }
    cIVXWinText* caption = caption_child();
    if (caption == nullptr) {
        return;
    }
    const bool enabled = GetFlag(kWinFlagEnabled);
    if (enabled && (mGroupFlags & kLabelColorOwn) != 0) {
        caption->SetTextColor(cIVXWinText::kFontColorText, mColors[kOptGrpColorLabel]);
    } else if (!enabled && (mGroupFlags & kLabelDisabledColorOwn) != 0) {
        caption->SetTextColor(cIVXWinText::kFontColorText, mColors[kOptGrpColorLabelDisabled]);
    }
    InvalidateSelfAndParents();
}

void cVXWinOptGrp::update_button_flags() {
    if (mButtonFont == nullptr) {
        return;
    }
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const bool own = differs_from_font(kOptGrpColorBtn + slot, mButtonFont);
        mGroupFlags = own ? (mGroupFlags | kButtonColorOwn[slot]) : (mGroupFlags & ~kButtonColorOwn[slot]);
    }
}

void cVXWinOptGrp::update_button_colors() {
    update_button_flags();
    InvalidateSelfAndParents();
    for (uint32_t id : mButtonIds) {
        cIVXWinBtn* button = button_of(id);
        if (button == nullptr) {
            continue;
        }
        // Slot s of the group colours the button's pair s: text and background.
        for (uint32_t slot = 0; slot < 3; ++slot) {
            // Slot 0 covers pairs 0 and 1, slot 1 pairs 2 and 3, slot 2 pairs 4 and 5.
            for (uint32_t pair = 2 * slot; pair < 2 * slot + 2; ++pair) {
                if ((mGroupFlags & kButtonColorOwn[slot]) != 0) {
                    button->SetFontColor(pair, mColors[kOptGrpColorBtn + slot]);
                } else {
                    button->ClearFontColor(pair);
                }
            }
        }
    }
}
