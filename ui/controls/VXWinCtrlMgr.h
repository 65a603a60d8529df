#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/KJWinProcInterfaces.h"

class cIVXFont;
class cIVXGraphicSystem;
class cIVXWinListBox;

// The control factory service: the system fonts, system bitmaps, default colours, default texts and
// font-style names under 32-bit ids, the double-click time, the sound settings passed to the sound
// manager, and standard controls built with those defaults, control creators asked first for presets.
// Each map holds one reference per entry. Main thread only.
class cVXWinCtrlMgr : public cKJSystemService, public cIVXWinCtrlMgr {
public:
    static constexpr uint32_t kCLSID = 0xC2C2EB0F;
    static constexpr uint32_t kSystemFontID = 0x68963C4C;
    static constexpr uint32_t kDefaultDoubleClickMilliseconds = 750;

    cVXWinCtrlMgr();
    ~cVXWinCtrlMgr() override;
    cVXWinCtrlMgr(const cVXWinCtrlMgr&) = delete;
    cVXWinCtrlMgr& operator=(const cVXWinCtrlMgr&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // Once: the graphic system and the sound manager (either may be absent) and the default colours.
    bool Init() override;
    // Empties everything but the double-click time; Init may follow again.
    bool Shutdown() override;
    cIVXFont* SystemFont(uint32_t id) override;
    void SetSystemFont(uint32_t id, cIVXFont* font) override;
    cIVXBuffer* SystemBMP(uint32_t id) override;
    void SetSystemBMP(uint32_t id, cIVXBuffer* image) override;
    cIVXWinBtn* CreateButton(uint32_t style, uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                             const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image, const cKJRect* strip,
                             uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                   const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateRadioCheck(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                 const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinText* CreateLabel(uint32_t id, const cIVXString& caption) override;
    cIVXWinOptGrp* CreateOptGrp(uint32_t id, const cIVXString& caption, const cKJRect* area) override;
    cIVXWinBMP* CreateWinBMP(uint32_t id, cIVXBuffer* image, bool sizeToImage) override;
    cIVXWinSlider* CreateSlider(uint32_t id, int32_t direction, int32_t minimum, int32_t maximum,
                                int32_t value) override;
    cIVXWinScrollbar* CreateScrollbar(uint32_t id, int32_t direction, int32_t minimum, int32_t maximum,
                                      int32_t value) override;
    cIVXWinSpinner* CreateSpinner(uint32_t id, int32_t spinnerType, int32_t minimum, int32_t maximum,
                                  int32_t step, int32_t value) override;
    cIVXWinLineInput* CreateLineInput(uint32_t id, bool editable) override;
    cIVXWinBtn* CreateFixedButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                  const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateFixedToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                        const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateCheckBox(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                               const cKJRect* strip, uint32_t keyEquivalent) override;
    cIVXWinBtn* CreateRadioButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                  const cKJRect* strip, uint32_t keyEquivalent) override;
    bool RegisterCtrlCreator(cIVXCtrlCreator* creator) override;
    bool RemoveCtrlCreator(cIVXCtrlCreator* creator) override;
    bool CreateCtrl(uint32_t clsid, uint32_t iid, cKJAutoRefCount<cIVXUnknown>& control) override;
    void SetSystemSndVol(int32_t volume) override;
    int32_t GetSystemSndVol() override;
    uint32_t SystemSndID(int32_t index) override;
    void SetSystemSndID(int32_t index, uint32_t soundId) override;
    uint32_t DefaultColor(uint32_t id) override;
    void SetDefaultColor(uint32_t id, uint32_t native) override;
    void SetDefaultColor(uint32_t id, uint8_t red, uint8_t green, uint8_t blue) override;
    void DefaultColor(uint32_t id, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    cIVXString* DefaultText(uint32_t id) override;
    void SetDefaultText(uint32_t id, const cIVXString* text) override;
    cIVXString* GetFontMapping(uint32_t id) override;
    int32_t GetFontMappingID(const cIVXString* name) override;
    void SetFontMapping(uint32_t id, const cIVXString* name) override;
    uint32_t GetDoubleClickTimeMilliseconds() override { return mDoubleClickMilliseconds; }
    void SetDoubleClickTimeMilliseconds(uint32_t milliseconds) override {
        mDoubleClickMilliseconds = milliseconds;
    }
    bool CreateDefaultCtrl(uint32_t presetId, uint32_t iid, void** out) override;

    // SystemFont (id), or the system font when the id has none.
    cIVXFont* getFontOrSystemFont(uint32_t id);
    // The creators, the newest first.
    const std::vector<cKJAutoRefCount<cIVXCtrlCreator>>& CtrlCreators() const { return mCreators; }

    // A control of the class with its interface `iid` and one reference for the caller: through VXCOM, else
    // constructed directly when the class is one of this library's; null when neither gives one.
    static cIVXUnknown* create_control(uint32_t clsid, uint32_t iid);
    // The text-edit preset: the class with the factory's font and colours, one reference for the caller.
    cIVXUnknown* create_text_edit();
    // The check buttons of the presets, with the image of the id.
    cIVXUnknown* create_check_button(uint32_t imageId);

private:
    template <typename Map, typename Object> static void set_held(Map& map, uint32_t id, Object* object);
    void release_all();
    // The option group's flags and outline colours, as CreateOptGrp and the option-group preset set them.
    void dress_option_group(cIVXWinOptGrp* group);
    // The list-box preset's font, colours and sunken outline.
    void dress_list_box(cIVXWinListBox* list);

    bool mInitialised = false;
    cKJAutoRefCount<cIVXGraphicSystem> mGraphics;
    cKJAutoRefCount<cIVXSndMgr> mSounds;
    std::unordered_map<uint32_t, uint32_t> mDefaultColors;
    std::unordered_map<uint32_t, cIVXFont*> mSystemFonts;
    std::unordered_map<uint32_t, cIVXBuffer*> mSystemBitmaps;
    std::unordered_map<uint32_t, cIVXString*> mDefaultTexts;
    // Ordered by id, so that a name carried by two ids finds the lower one.
    std::map<uint32_t, cIVXString*> mFontMappings;
    std::vector<cKJAutoRefCount<cIVXCtrlCreator>> mCreators;
    uint32_t mDoubleClickMilliseconds = kDefaultDoubleClickMilliseconds;
};

cIVXUnknown* VXCOM_CreatecVXWinCtrlMgr();
