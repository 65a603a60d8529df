#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "draw/KJColor.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXWinText;

// The option group: option buttons (the control factory's option-button preset) as child windows whose
// ids are the option ids, the id of the one that is on as the value, an optional caption (a static text
// child from the label preset) above them. The buttons are laid out in columns of at most the column
// height (automatic) or left where the caller put them (manual); the group paints a fill or a tiled back
// bitmap and a four-colour outline. Setting the value posts kOptGrpValueCommand to the notification
// target. Fonts and buttons come from the control factory; without it or a font, adding and Init fail.
// Main thread only.
class cVXWinOptGrp : public cVXWin, public cIVXWinOptGrp {
public:
    static constexpr uint32_t kCLSID = 0xA1336CC1;
    static constexpr uint32_t kOptionButtonPreset = 0xA8963E4B;
    static constexpr uint32_t kLabelPreset = 0x48963E33;
    static constexpr uint32_t kGroupFontID = 0xC8963C5C;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr int32_t kLayoutAutomatic = 0;
    static constexpr int32_t kLayoutManual = 1;

    cVXWinOptGrp();
    ~cVXWinOptGrp() override;

    // A new group for the class table, as its option-group interface.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    bool Init() override;
    bool Shutdown() override;
    // Keeps at least 1 x 1 and, after a change of size, the minimum and maximum size; lays out again.
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;
    // The enabled flag also enables or disables every button and recolours the caption.
    uint32_t SetFlag(uint32_t flags, bool on) override;
    bool SetCaption(const cIVXString& caption) override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    // A button's activation selects it.
    bool VXOnCommand(uintptr_t command, uintptr_t data) override;

    cIVXWin* AsIVXWin() override { return this; }
    bool GetOptGrpFlag(int32_t mask) const override { return (mGroupFlags & uint32_t(mask)) != 0; }
    bool SetOptGrpFlag(int32_t mask, bool on) override;
    bool SetGutters(uint8_t x, uint8_t y) override;
    bool GetGutters(int32_t& x, int32_t& y) const override;
    bool SetLabelFont(cIVXFont* font) override;
    bool SetBtnFont(cIVXFont* font) override;
    bool GetLabelFontStyle(uint32_t& style) const override;
    bool SetLabelFontStyle(uint32_t style) override;
    bool GetBtnFontStyle(uint32_t& style) const override;
    bool SetBtnFontStyle(uint32_t style) override;
    bool SetFontColor(tOptGrpFontColorIdx index, uint32_t native) override;
    bool GetFontColor(tOptGrpFontColorIdx index, uint32_t& native) const override;
    bool GetColor(tOptGrpFontColorIdx index, uint32_t& packed) const override;
    bool SetColor(tOptGrpFontColorIdx index, uint32_t packed) override;
    bool GetColor(tOptGrpFontColorIdx index, cKJColor& color) const override;
    // Stores indices 0 to 8; true for the label and button colours, false for the outline colours.
    bool SetColor(tOptGrpFontColorIdx index, cKJColor color) override;
    bool ClearFontColor(tOptGrpFontColorIdx index) override;
    uint32_t GetValue() const override { return mValue; }
    bool SetValue(uint32_t id) override;
    bool OptBtnAdd(uint32_t id, const cIVXString& caption, uint32_t unused, cIVXBuffer* image,
                   cKJRect* imageArea) override;
    bool OptBtnDelete(uint32_t id) override;
    bool OptBtnMoveTo(uint32_t id, int32_t x, int32_t y) override;
    bool OptBtnSize(uint32_t id, int32_t width, int32_t height) override;
    bool GetOptBtn(uint32_t id, cIVXWinBtn** out) override;
    bool SetBackBMP(cIVXBuffer* image) override;
    bool SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) override;
    bool GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) const override;
    bool SetBtnCLSID(uint32_t clsid) override;
    bool AutoSize() override;
    int32_t LayoutW(int32_t) override { return 0; }
    int32_t LayoutH(int32_t) override { return 0; }
    bool GetMinMaxInfo(cKJRect& minMax) override;
    bool SetAutoFillType(int32_t type, int32_t columnHeight) override;
    bool GetAutoFillType(int32_t& type, int32_t& columnHeight) const override;

    // The option ids in the order the buttons were added.
    const std::vector<uint32_t>& GetButtonIds() const { return mButtonIds; }

private:
    // The button child of the id, borrowed; null when there is none.
    cIVXWinBtn* button_of(uint32_t id);
    // The caption child, borrowed; null when there is none.
    cIVXWinText* caption_child();
    // The control factory's group font, else its system font (borrowed, null without either); the unset
    // colour slots given take its colour.
    cIVXFont* factory_font(std::initializer_list<uint32_t> unsetSlots);
    bool ensure_label_font();
    bool ensure_button_font();
    bool create_main_caption();
    void fit_caption();
    void on_layout(int32_t width, int32_t height);
    // Visits the buttons in the order added with their automatic places: down from `top`, a new column
    // when a button would pass `limit`, past the widest button of every earlier column.
    void walk_columns(int32_t top, int32_t limit,
                      const std::function<void(cIVXWin*, int32_t, int32_t)>& visit);
    void get_min_max_info_auto(cKJRect& minMax);
    void get_min_max_info_manual(cKJRect& minMax);
    void update_label_flags();
    void update_caption_color();
    void update_button_flags();
    void update_button_colors();
    // Whether the colour of the index is set and differs from the font's colour.
    bool differs_from_font(uint32_t index, cIVXFont* font) const;

    uint32_t mGroupFlags = kOptGrpFlagMainCaption | kOptGrpFlagItemCaption | kOptGrpFlagOutline;
    uint32_t mButtonCLSID = 0;
    int32_t mLayoutType = kLayoutAutomatic;
    int32_t mColumnHeight = 128;
    uint8_t mGutterX = 4;
    uint8_t mGutterY = 4;
    uint32_t mValue = 0;
    cKJAutoRefCount<cIVXBuffer> mBackBitmap;
    uint32_t mLabelFontStyle = 0;
    uint32_t mButtonFontStyle = 0;
    cKJAutoRefCount<cIVXFont> mLabelFont;
    cKJAutoRefCount<cIVXFont> mButtonFont;
    cKJColor mColors[kOptGrpColorCount] = {cKJColor(kOptGrpColorUnset),
                                           cKJColor(kOptGrpColorUnset),
                                           cKJColor(kOptGrpColorUnset),
                                           cKJColor(kOptGrpColorUnset),
                                           cKJColor(kOptGrpColorUnset),
                                           cKJColor(0),
                                           cKJColor(0),
                                           cKJColor(0),
                                           cKJColor(0)};
    std::vector<uint32_t> mButtonIds;
};
