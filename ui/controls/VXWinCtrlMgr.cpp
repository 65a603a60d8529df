/*
 * Keeps shared lookup tables of fonts, bitmaps, default colours, texts and font names, and builds
 * UI controls dressed from them. Init fetches the graphics and sound services and fills the colour
 * table, so it has to run before controls are made if they are to get native colours. CreateCtrl
 * offers a request to the registered creators, newest first, and falls back to CreateDefaultCtrl,
 * which maps preset ids to the Create functions and the dressing helpers. Those obtain their
 * objects through create_control, which tries VXCOM and then a built-in table. A created control
 * is returned with one reference that the caller must release, while pointers from the lookup
 * functions are borrowed.
 */
#include "ui/controls/VXWinCtrlMgr.h"

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinLineInput.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinOptGrp.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

constexpr uint32_t kGraphicSystemServiceID = 0xC416025C;
constexpr uint32_t kGraphicSystemIID = 0x0073283C;

// The preset ids are the cases of the switch in CreateDefaultCtrl. They name a ready-dressed
// control, not a class, so they are not meant for create_control, which looks up class ids.
constexpr uint32_t kPresetLabel = 0x48963E33;
constexpr uint32_t kPresetBitmap = 0xE8963E4D;
constexpr uint32_t kPresetFramedWindow = 0x88963E39;
constexpr uint32_t kPresetTextEdit = 0xE8963E41;
constexpr uint32_t kPresetOneLineTextEdit = 0x68963E45;
constexpr uint32_t kFramedWindowCLSID = 0x4386D516;
constexpr uint32_t kPresetHorizontalScrollbar = 0x28963E2C;
constexpr uint32_t kPresetVerticalScrollbar = 0x48963E30;

constexpr uint32_t kSliderCLSID = 0x21325208;
constexpr uint32_t kScrollbarCLSID = 0x61325A2E;
constexpr uint32_t kSpinnerCLSID = 0x612CE0C4;
constexpr uint32_t kOptGrpCLSID = 0xA1336CC1;
constexpr uint32_t kLineInputCLSID = 0x21335C5A;
constexpr uint32_t kPresetLineInput = 0x48963E28;
constexpr uint32_t kPresetOptGrp = 0xC8963E3C;
constexpr uint32_t kPresetPushButton = 0x88963E15;
constexpr uint32_t kPresetStyledPushButton = 0xC8963E1D;
constexpr uint32_t kPresetToggleButton = 0x68963E21;
constexpr uint32_t kPresetStyledToggleButton = 0xE8963E24;
constexpr uint32_t kPresetCheckButton = 0x68963E48;
constexpr uint32_t kPresetOptionButton = 0xA8963E4B;
constexpr uint32_t kPresetListBox = 0x28963E36;
// The font and image ids are keys into mSystemFonts and mSystemBitmaps. Init puts nothing in those
// two maps, so a lookup gives null until SetSystemFont or SetSystemBMP has supplied an object
// under the id.
constexpr uint32_t kButtonFontID = 0x68963C54;
constexpr uint32_t kCheckButtonFontID = 0xC8963C5C;
constexpr uint32_t kButtonImageID = 0xE8963EF1;
constexpr uint32_t kCheckButtonImageID = 0xA8963EF3;
constexpr uint32_t kOptionButtonImageID = 0xC8963EF6;
constexpr uint32_t kButtonFillColorID = 0x28963F93;
// The automatic fill's column height of an option group made without an area.
constexpr int32_t kDefaultColumnHeight = 128;
constexpr uint32_t kHorizontalSliderImage = 0x88963EC1;
constexpr uint32_t kVerticalSliderImage = 0xA8963EC4;
constexpr uint32_t kScrollbarImage = 0xE8963EC7;
constexpr uint32_t kSpinnerImage = 0x68963ED6;
// Equal to kButtonFillColorID, so one table entry, 192, 192, 192 by default, serves both the
// button fill and the disabled text of spinners. Changing the colour under this id changes both.
constexpr uint32_t kColorFace = 0x28963F93;
constexpr uint32_t kColorDark = 0xA8963FAD;
constexpr uint32_t kColorLight = 0x08963FAF;

struct DefaultColour {
    uint32_t id;
    uint8_t red, green, blue;
};

// Set by Init in this order.
constexpr DefaultColour kDefaultColours[] = {
    {0x68963F7D, 0, 0, 0},       {0x28963FC5, 128, 0, 0},     {0xA8963F82, 0, 128, 0},
    {0x48963F84, 128, 128, 64},  {0x68963F8A, 0, 0, 128},     {0xA8963F8C, 128, 0, 128},
    {0x68963F8F, 0, 128, 128},   {0x08963F91, 128, 128, 128}, {0x28963F93, 192, 192, 192},
    {0xE8963F95, 255, 0, 0},     {0x28963F98, 0, 255, 0},     {0xE8963F9A, 255, 255, 0},
    {0xC8963FA2, 0, 0, 255},     {0x08963FA5, 0, 255, 255},   {0x28963FA8, 255, 255, 255},
    {0x88963FAB, 64, 64, 64},    {0xA8963FAD, 64, 64, 64},    {0x08963FAF, 192, 192, 192},
    {0xA8963FB2, 255, 255, 255}, {0x88963FB4, 192, 192, 192}, {0x08963FB9, 160, 160, 160},
    {0x28963FBC, 255, 255, 255},
};

// The classes of this library that the factory builds itself when VXCOM does not know them.
struct DirectClass {
    // Compared with the requested class id; rows are tried in order and the first match decides
    // the result.
    uint32_t clsid;
    // Makes a bare object; create_control then asks it for the wanted interface.
    cIVXUnknown* (*create)();
};

// cVXWinListBox has no row here, so a list box can be made only if VXCOM supplies the class.
constexpr DirectClass kDirectClasses[] = {
    {cVXWinFlatRect::kCLSID, VXCOM_CreatecVXWinFlatRect},
    {cVXWinText::kCLSID, VXCOM_CreatecVXWinText},
    {cVXWinTextEdit::kCLSID, VXCOM_CreatecVXWinTextEdit},
    {cVXWinBtn::kCLSID, cVXWinBtn::CreateNewObject},
    {cVXWinBMP::kCLSID, VXCOM_CreatecVXWinBMP},
    {cVXWinOptGrp::kCLSID, cVXWinOptGrp::CreateNewObject},
    {cVXWinLineInput::kCLSID, cVXWinLineInput::CreateNewObject},
    {cVXWinGen::kCLSID, cVXWinGen::CreateNewObject},
};

// The downcast is valid because the object was asked for exactly Interface::kIID, so the pointer
// that comes back already is an Interface. Asking for one id and casting to another type would
// break this.
template <typename Interface> Interface* create_as(uint32_t clsid) {
    return static_cast<Interface*>(cVXWinCtrlMgr::create_control(clsid, Interface::kIID));
}

} // namespace

cVXWinCtrlMgr::cVXWinCtrlMgr() : cKJSystemService(kCLSID, 0) {}

// The second clear matters when a creator registers itself again from OnUnregister: release_all
// leaves such a creator in mCreators. It is dropped here without another OnUnregister call.
cVXWinCtrlMgr::~cVXWinCtrlMgr() {
    release_all();
    mCreators.clear();
}

// Answers for the manager's own interface and leaves other ids to the base class. The cast comes
// before the store because the interface may sit at a different address from the object, and a
// void pointer cannot adjust that later.
bool cVXWinCtrlMgr::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinCtrlMgr::kIID) {
        *out = static_cast<cIVXWinCtrlMgr*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Repeated calls do nothing until Shutdown clears the flag. The result is true even when the
// framework or a service is absent; the members then stay null and the functions that use them
// fall back to 0 or do nothing.
bool cVXWinCtrlMgr::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = true;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(kGraphicSystemServiceID, kGraphicSystemIID, mGraphics.AsPPVoidParam());
        framework->GetSystemService(cIVXSndMgr::kServiceID, cIVXSndMgr::kIID, mSounds.AsPPVoidParam());
    }
    // Passes separate red, green and blue values, which are packed without the graphics service,
    // so the table is filled even if mGraphics is null. It also overwrites a colour that was set
    // under one of these ids before Init.
    for (const DefaultColour& colour : kDefaultColours) {
        SetDefaultColor(colour.id, colour.red, colour.green, colour.blue);
    }
    return true;
}

// Each map entry owns one reference, because the maps hold plain pointers, so every object is
// released before its map is cleared. The services go last, which leaves mGraphics and mSounds
// usable while creators run OnUnregister, though the fonts, bitmaps, colours and texts are already
// gone by then.
void cVXWinCtrlMgr::release_all() {
    mDefaultColors.clear();
    for (auto& entry : mSystemFonts) {
        entry.second->Release();
    }
    mSystemFonts.clear();
    for (auto& entry : mSystemBitmaps) {
        entry.second->Release();
    }
    mSystemBitmaps.clear();
    for (auto& entry : mDefaultTexts) {
        entry.second->Release();
    }
    mDefaultTexts.clear();
    for (auto& entry : mFontMappings) {
        entry.second->Release();
    }
    mFontMappings.clear();
    // The list is taken first: a creator that registers itself again from OnUnregister lands in the
    // emptied list and stays registered, instead of keeping a loop over the live list going for ever.
    std::vector<cKJAutoRefCount<cIVXCtrlCreator>> creators;
    creators.swap(mCreators);
    for (cKJAutoRefCount<cIVXCtrlCreator>& creator : creators) {
        creator->OnUnregister();
    }
    creators.clear();
    mGraphics = nullptr;
    mSounds = nullptr;
}

// Clears the flag so that a later Init fetches the services and sets the default colours again.
// Fonts, bitmaps, texts and font mappings are not restored by Init and must be supplied anew.
bool cVXWinCtrlMgr::Shutdown() {
    release_all();
    mInitialised = false;
    return true;
}

// Shared setter for the maps that own references. A null object just removes the entry, so a
// stored pointer is never null and the loops that call Release on entries need no check. A new
// object gets one reference on behalf of the map, separate from the caller's.
template <typename Map, typename Object> void cVXWinCtrlMgr::set_held(Map& map, uint32_t id, Object* object) {
    // Held for the call, so that replacing an entry by itself never drops its last reference.
    cKJAutoRefCount<Object> keep(object);
    auto found = map.find(id);
    if (found != map.end()) {
        found->second->Release();
        map.erase(found);
    }
    if (object != nullptr) {
        object->AddRef();
        map.emplace(id, object);
    }
}

// The pointer is borrowed: no reference is added, so a caller that keeps it beyond the next
// SetSystemFont or Shutdown must call AddRef itself.
cIVXFont* cVXWinCtrlMgr::SystemFont(uint32_t id) {
    auto found = mSystemFonts.find(id);
    return found != mSystemFonts.end() ? found->second : nullptr;
}

void cVXWinCtrlMgr::SetSystemFont(uint32_t id, cIVXFont* font) {
    set_held(mSystemFonts, id, font);
}

cIVXBuffer* cVXWinCtrlMgr::SystemBMP(uint32_t id) {
    auto found = mSystemBitmaps.find(id);
    return found != mSystemBitmaps.end() ? found->second : nullptr;
}

void cVXWinCtrlMgr::SetSystemBMP(uint32_t id, cIVXBuffer* image) {
    set_held(mSystemBitmaps, id, image);
}

// Falls back to the font under kSystemFontID, and still gives null when that one is not set
// either, so callers have to check.
cIVXFont* cVXWinCtrlMgr::getFontOrSystemFont(uint32_t id) {
    cIVXFont* font = SystemFont(id);
    return font != nullptr ? font : SystemFont(kSystemFontID);
}

// Returns the object as the interface named by iid, carrying one reference for the caller, or
// null. The static type is cIVXUnknown only for transport; callers cast it to the interface they
// asked for.
cIVXUnknown* cVXWinCtrlMgr::create_control(uint32_t clsid, uint32_t iid) {
    void* out = nullptr;
    // VXCOM comes first, so a class registered there takes precedence over the row in
    // kDirectClasses with the same id. A success that leaves out null counts as a failure and goes
    // on to the table.
    if (cIVXCOM* com = VXCOM(); com != nullptr && com->GetClassObject(clsid, iid, &out) && out != nullptr) {
        return static_cast<cIVXUnknown*>(out);
    }
    for (const DirectClass& direct : kDirectClasses) {
        if (direct.clsid != clsid) {
            continue;
        }
        // The holder's reference ends on return. If QueryInterface succeeded, the reference it
        // took keeps the object alive for the caller; if it failed, dropping the holder's
        // reference is what disposes of the object.
        cKJAutoRefCount<cIVXUnknown> made(direct.create());
        if (made == nullptr || !made->QueryInterface(iid, &out)) {
            return nullptr;
        }
        return static_cast<cIVXUnknown*>(out);
    }
    return nullptr;
}

// The common path for the button functions. A null image is replaced by the shared button image,
// but the font has no fallback to kSystemFontID here, so SetFont receives null when kButtonFontID
// is unset.
cIVXWinBtn* cVXWinCtrlMgr::CreateButton(uint32_t style, uint32_t id, const cIVXString& caption,
                                        cIVXBuffer* image, const cKJRect* strip, uint32_t keyEquivalent) {
    cIVXFont* font = SystemFont(kButtonFontID);
    if (image == nullptr) {
        image = SystemBMP(kButtonImageID);
    }
    cIVXWinBtn* button = create_as<cIVXWinBtn>(cVXWinBtn::kCLSID);
    if (button == nullptr) {
        return nullptr;
    }
    button->SetID(id);
    button->SetCaption(caption);
    button->AsIVXWin()->SetFillColor(DefaultColor(kButtonFillColorID));
    button->SetFont(font);
    button->SetStyle(int32_t(style), image, strip);
    button->AsIVXWin()->SetKeyEquivalent(keyEquivalent);
    return button;
}

cIVXWinBtn* cVXWinCtrlMgr::CreateButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                        const cKJRect* strip, uint32_t keyEquivalent) {
    // The six-argument overload takes the style first and this one takes the id first. Both are
    // plain integers, so leaving out an argument selects the other overload without an error and
    // turns a style into an id.
    return CreateButton(2, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                              const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(3, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateRadioCheck(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                            const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(4, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateFixedButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                             const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(2, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateFixedToggleButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                                   const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(3, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateCheckBox(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                          const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(4, id, caption, image, strip, keyEquivalent);
}

cIVXWinBtn* cVXWinCtrlMgr::CreateRadioButton(uint32_t id, const cIVXString& caption, cIVXBuffer* image,
                                             const cKJRect* strip, uint32_t keyEquivalent) {
    return CreateButton(4, id, caption, image, strip, keyEquivalent);
}

// Used both by CreateOptGrp and by the option group preset, so a change here affects both. The
// colours are read at this moment; later SetDefaultColor calls do not reach groups already
// dressed.
void cVXWinCtrlMgr::dress_option_group(cIVXWinOptGrp* group) {
    const uint32_t outer = DefaultColor(kColorDark);
    const uint32_t inner = DefaultColor(kColorLight);
    group->SetOptGrpFlag(1, true);
    group->SetOptGrpFlag(4, false);
    group->SetOptGrpFlag(8, true);
    group->SetOutlineColors(outer, outer, inner, outer);
}

void cVXWinCtrlMgr::dress_list_box(cIVXWinListBox* list) {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // The fill is taken as red, green and blue, which needs no graphics service. The native
    // colours below come out as 0 when mGraphics is null.
    DefaultColor(0xA8963FB2, red, green, blue);
    list->AsIVXWin()->SetFillColor(red, green, blue);
    list->SetFont(SystemFont(kSystemFontID));
    list->SetFontColor(cIVXWinListBox::kListBoxColorText, DefaultColor(0x08963FB7));
    list->SetFontColor(cIVXWinListBox::kListBoxColorTextSelected, DefaultColor(0x28963FBC));
    list->SetFontColor(cIVXWinListBox::kListBoxColorTextDisabled, DefaultColor(0x08963FB9));
    list->SetHighlightColor(DefaultColor(0x88963FB4));
    list->SetHighlightFillAlpha(1.0f);
    list->SetOutlineDrawing(true);
    // The sunken outline replaces the flat one just set.
    list->SetDrawSunkenRect(true);
    list->SetOutlineColors(DefaultColor(kColorDark), DefaultColor(kColorLight));
}

cIVXWinOptGrp* cVXWinCtrlMgr::CreateOptGrp(uint32_t id, const cIVXString& caption, const cKJRect* area) {
    cIVXWinOptGrp* group = create_as<cIVXWinOptGrp>(kOptGrpCLSID);
    if (group == nullptr) {
        return nullptr;
    }
    group->AsIVXWin()->SetID(id);
    group->AsIVXWin()->SetCaption(caption);
    if (area != nullptr) {
        group->AsIVXWin()->SetArea(*area);
    }
    dress_option_group(group);
    // With an area 200 high the fill height is 200; with no area it is 128. The option group
    // preset in CreateDefaultCtrl does not pass through here, so it gets neither this fill setting
    // nor an id or caption.
    group->SetAutoFillType(0, area != nullptr ? area->Height() : kDefaultColumnHeight);
    return group;
}

cIVXWinSlider* cVXWinCtrlMgr::CreateSlider(uint32_t id, int32_t direction, int32_t minimum, int32_t maximum,
                                           int32_t value) {
    cIVXWinSlider* slider = create_as<cIVXWinSlider>(kSliderCLSID);
    if (slider == nullptr) {
        return nullptr;
    }
    slider->AsIVXWin()->SetID(id);
    slider->SetDirection(cIVXWinSlider::tSliderWindowDirection(direction));
    // Any direction other than kDirectionHorizontal selects the vertical image. The image may be
    // null if none was stored under the id.
    slider->SetImage(SystemBMP(direction == cIVXWinSlider::kDirectionHorizontal ? kHorizontalSliderImage
                                                                                : kVerticalSliderImage),
                     nullptr);
    slider->SetMinimumValue(minimum);
    slider->SetMaximumValue(maximum);
    slider->SetValue(value);
    return slider;
}

cIVXWinScrollbar* cVXWinCtrlMgr::CreateScrollbar(uint32_t id, int32_t direction, int32_t minimum,
                                                 int32_t maximum, int32_t value) {
    cIVXWinScrollbar* scrollbar = create_as<cIVXWinScrollbar>(kScrollbarCLSID);
    if (scrollbar == nullptr) {
        return nullptr;
    }
    cIVXBuffer* image = SystemBMP(kScrollbarImage);
    scrollbar->AsIVXWin()->SetID(id);
    // Range, direction and image are set through the slider interface of the scrollbar. If that
    // interface is null they are skipped, and the caller still gets a scrollbar with its id and
    // value set. The pointer is not released here, so it is treated as borrowed.
    if (cIVXWinSlider* slider = scrollbar->AsIVXWinSlider()) {
        slider->SetDirection(cIVXWinSlider::tSliderWindowDirection(direction));
        slider->SetImage(image, nullptr);
        slider->SetMinimumValue(minimum);
        slider->SetMaximumValue(maximum);
    }
    scrollbar->SetValue(value);
    return scrollbar;
}

cIVXWinSpinner* cVXWinCtrlMgr::CreateSpinner(uint32_t id, int32_t spinnerType, int32_t minimum,
                                             int32_t maximum, int32_t step, int32_t value) {
    cIVXWinSpinner* spinner = create_as<cIVXWinSpinner>(kSpinnerCLSID);
    if (spinner == nullptr) {
        return nullptr;
    }
    cIVXBuffer* image = SystemBMP(kSpinnerImage);
    const uint32_t outer = DefaultColor(kColorDark);
    const uint32_t inner = DefaultColor(kColorLight);
    spinner->SetImage(image, nullptr);
    spinner->SetMinMax(minimum, maximum);
    spinner->SetValue(value);
    spinner->SetStepSize(step);
    spinner->SetSpinnerType(cIVXWinSpinner::tSpinnerType(spinnerType));
    spinner->SetOutlineColors(outer, outer, inner, inner);
    spinner->SetFontColor(cIVXWinSpinner::kFontColorDisabled, DefaultColor(kColorFace));
    spinner->AsIVXWin()->SetID(id);
    return spinner;
}

cIVXWinLineInput* cVXWinCtrlMgr::CreateLineInput(uint32_t id, bool editable) {
    cIVXWinLineInput* input = create_as<cIVXWinLineInput>(kLineInputCLSID);
    if (input == nullptr) {
        return nullptr;
    }
    input->SetEditable(editable);
    // With the 3D outline, the dark colour at the top left and the light one at the bottom right
    // make the field look sunken.
    input->SetOutlineType(cIVXWinLineInput::kLineInputOutline3D);
    input->SetOutlineColor(cIVXWinLineInput::kLineInputOutlineColorTopLeft, DefaultColor(kColorDark));
    input->SetOutlineColor(cIVXWinLineInput::kLineInputOutlineColorBottomRight, DefaultColor(kColorLight));
    input->AsIVXWin()->SetID(id);
    return input;
}

cIVXWinText* cVXWinCtrlMgr::CreateLabel(uint32_t id, const cIVXString& caption) {
    cIVXWinText* label = create_as<cIVXWinText>(cVXWinText::kCLSID);
    if (label == nullptr) {
        return nullptr;
    }
    cIVXFont* font = SystemFont(kSystemFontID);
    // The label copies the font's own colour instead of using the default colour table, so
    // changing table colours does not affect labels. Without a system font the colour is 0.
    const uint32_t textColor = font != nullptr ? font->GetFontColor() : 0;
    label->AsIVXWin()->SetID(id);
    label->SetCaption(caption);
    label->SetFont(font);
    label->SetTextColor(textColor);
    label->SetAlignment(1);
    label->SetBackgroundOpaque(false);
    label->SetWinTextFlag(cIVXWinText::kWinTextFlagWrapped, false);
    // Comes after the caption, font and wrapping flag, because the size of the text depends on
    // them. Setting any of these later leaves the window at the size fitted here.
    label->FitWindowToText(false, false);
    return label;
}

cIVXWinBMP* cVXWinCtrlMgr::CreateWinBMP(uint32_t id, cIVXBuffer* image, bool sizeToImage) {
    cIVXWinBMP* bitmap = create_as<cIVXWinBMP>(cVXWinBMP::kCLSID);
    if (bitmap == nullptr) {
        return nullptr;
    }
    bitmap->AsIVXWin()->SetID(id);
    bitmap->SetBMP(image);
    if (sizeToImage && image != nullptr) {
        // The size comes from the width and height of the buffer's area; its origin is not used.
        // Without sizeToImage, or with a null image, the window keeps the size it was created
        // with.
        const cKJRect& area = image->GetBufferArea();
        bitmap->AsIVXWin()->SetSize(area.Width(), area.Height());
    }
    return bitmap;
}

bool cVXWinCtrlMgr::RegisterCtrlCreator(cIVXCtrlCreator* creator) {
    if (creator == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXCtrlCreator> held;
    // Asks for the creator interface explicitly so that the list stores the pointer QueryInterface
    // gives. RemoveCtrlCreator compares plain pointers, so it finds an entry only when it is
    // passed that same pointer.
    if (!creator->QueryInterface(cIVXCtrlCreator::kIID, held.AsPPVoidParam()) || held == nullptr) {
        return false;
    }
    // A creator already in the list is taken out first, so it gets OnUnregister and then
    // OnRegister and never appears twice. If OnRegister then refuses, the creator ends up
    // unregistered even though it was registered before the call.
    RemoveCtrlCreator(held);
    if (!held->OnRegister()) {
        return false;
    }
    // New creators go to the front and are asked first. Registering A and then B gives B, A;
    // registering A again gives A, B.
    mCreators.insert(mCreators.begin(), held);
    return true;
}

bool cVXWinCtrlMgr::RemoveCtrlCreator(cIVXCtrlCreator* creator) {
    for (auto entry = mCreators.begin(); entry != mCreators.end(); ++entry) {
        if (*entry == creator) {
            // Keeps the creator alive after erase has dropped the list's reference. The entry
            // leaves the list before OnUnregister runs, so the callback may change the list; the
            // loop must return afterwards because its iterator is no longer valid.
            cKJAutoRefCount<cIVXCtrlCreator> held = *entry;
            mCreators.erase(entry);
            held->OnUnregister();
            return true;
        }
    }
    return false;
}

// The id is passed unchanged to the creators and then to CreateDefaultCtrl, so it may be a preset
// id or any other id a creator understands. If no creator answers, only the preset ids succeed.
// The result is the interface named by iid, although control holds it as cIVXUnknown.
bool cVXWinCtrlMgr::CreateCtrl(uint32_t clsid, uint32_t iid, cKJAutoRefCount<cIVXUnknown>& control) {
    // A creator may register or remove creators while it is asked: walk a copy.
    const std::vector<cKJAutoRefCount<cIVXCtrlCreator>> creators = mCreators;
    void* out = nullptr;
    for (const cKJAutoRefCount<cIVXCtrlCreator>& creator : creators) {
        // A creator has to report success and also supply a pointer; success with null moves on to
        // the next one.
        if (creator->TryCreateCtrl(clsid, iid, &out) && out != nullptr) {
            *control.AsPPTypeParam() = static_cast<cIVXUnknown*>(out);
            return true;
        }
    }
    if (!CreateDefaultCtrl(clsid, iid, &out) || out == nullptr) {
        return false;
    }
    *control.AsPPTypeParam() = static_cast<cIVXUnknown*>(out);
    return true;
}

// Makes the multi-line form; CreateDefaultCtrl turns the same control into the one-line form by
// setting kSingleLine again. The reference passes to the caller.
cIVXUnknown* cVXWinCtrlMgr::create_text_edit() {
    cIVXUnknown* made = create_control(cVXWinTextEdit::kCLSID, cIVXWinTextEdit::kIID);
    if (made == nullptr) {
        return nullptr;
    }
    auto* edit = static_cast<cIVXWinTextEdit*>(made);
    edit->SetFont(SystemFont(kSystemFontID));
    edit->ClearFlag(int32_t(cIVXWinTextEdit::kSingleLine));
    edit->SetFillColor(DefaultColor(0xA8963FB2));
    edit->SetHighlightFillColor(DefaultColor(0x88963FB4));
    edit->SetFontColor(cIVXWinTextEdit::ColorIndex(4), DefaultColor(0x28963FBC));
    // Init sets no colour under this id, so text is 0 until SetDefaultColor stores one. The same
    // value is used for the text, the caret and the outline.
    const uint32_t text = DefaultColor(0x08963FB7);
    edit->SetFontColor(cIVXWinTextEdit::kColorText, text);
    edit->SetFontColor(text);
    edit->SetCaretColor(text);
    edit->SetOutlineUse(true, text);
    return made;
}

cIVXUnknown* cVXWinCtrlMgr::create_check_button(uint32_t imageId) {
    cIVXUnknown* made = create_control(cVXWinBtn::kCLSID, cIVXWinBtn::kIID);
    if (made == nullptr) {
        return nullptr;
    }
    auto* button = static_cast<cIVXWinBtn*>(made);
    cIVXBuffer* image = SystemBMP(imageId);
    cIVXFont* font = getFontOrSystemFont(kCheckButtonFontID);
    cKJRect strip{0, 0, 128, font != nullptr ? font->CharHeight(nullptr, 0) : 32};
    if (image != nullptr) {
        strip = image->GetBufferArea();
    }
    button->SetFont(font);
    button->SetFontColor(cIVXWinBtn::kBtnColorDisabled, DefaultColor(0x08963FB9));
    button->SetFontColor(cIVXWinBtn::kBtnColorHilited, DefaultColor(0x28963FBC));
    button->SetFontColor(cIVXWinBtn::kBtnColorNormal, DefaultColor(0x08963FB7));
    button->SetCaptionStyle(cIVXWinBtn::kCaptionRight);
    button->SetGutters(2, 2);
    button->SetStyle(cIVXWinBtn::kBtnStyleRadioCheck, image, &strip);
    return made;
}

// Builds the preset while control holds a reference, then asks it for iid, which gives the caller
// a reference of its own. On failure out is left untouched and the control is released when
// control goes out of scope. It does not consult the registered creators itself, except through
// the one-line text edit.
bool cVXWinCtrlMgr::CreateDefaultCtrl(uint32_t presetId, uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXUnknown> control;
    switch (presetId) {
    case kPresetLabel: {
        cIVXWinText* label = CreateLabel(0, cKJString());
        if (label != nullptr) {
            control = label;
            // CreateLabel returned one reference and the assignment to control added another, so
            // the first has to be given back. Cases that write through AsPPTypeParam take over the
            // returned reference and need no Release.
            label->Release();
        }
        break;
    }
    case kPresetBitmap:
        *control.AsPPTypeParam() = create_control(cVXWinBMP::kCLSID, cIVXWinBMP::kIID);
        break;
    case kPresetTextEdit:
        *control.AsPPTypeParam() = create_text_edit();
        break;
    case kPresetOneLineTextEdit: {
        cKJAutoRefCount<cIVXUnknown> made;
        // Goes through CreateCtrl, so a registered creator that supplies its own text edit also
        // determines the one-line version. Asking for cIVXWinTextEdit::kIID is what makes the cast
        // below valid.
        if (!CreateCtrl(kPresetTextEdit, cIVXWinTextEdit::kIID, made)) {
            return false;
        }
        auto* edit = static_cast<cIVXWinTextEdit*>(static_cast<cIVXUnknown*>(made));
        cIVXFont* font = SystemFont(kSystemFontID);
        // One and a half character heights, with the fraction cut off: a height of 13 gives 19.5
        // and so 19. Without a font it is 16. ResizeWindowForExactLineHeights is called
        // afterwards, so this is a starting size.
        const int32_t height = font != nullptr ? int32_t(float(font->CharHeight(nullptr, 0)) * 1.5f) : 16;
        edit->SetFont(font);
        edit->SetFlag(int32_t(cIVXWinTextEdit::kSingleLine));
        edit->SetArea(0, 0, 16, height);
        edit->ResizeWindowForExactLineHeights();
        control = made;
        break;
    }
    case kPresetHorizontalScrollbar:
    case kPresetVerticalScrollbar: {
        const int32_t direction = presetId == kPresetHorizontalScrollbar ? cIVXWinSlider::kDirectionHorizontal
                                                                         : cIVXWinSlider::kDirectionVertical;
        // Id 0, range 0 to 200, starting in the middle at 100; the caller is expected to set its
        // own id and range.
        cIVXWinScrollbar* scrollbar = CreateScrollbar(0, direction, 0, 200, 100);
        if (scrollbar != nullptr) {
            control = scrollbar;
            scrollbar->Release();
        }
        break;
    }
    case kPresetLineInput:
        if (cIVXWinLineInput* input = CreateLineInput(0, true)) {
            control = input;
            input->Release();
        }
        break;
    case kPresetOptGrp:
        *control.AsPPTypeParam() = create_control(kOptGrpCLSID, cIVXWinOptGrp::kIID);
        if (control != nullptr) {
            dress_option_group(static_cast<cIVXWinOptGrp*>(static_cast<cIVXUnknown*>(control)));
        }
        break;
    case kPresetFramedWindow:
        *control.AsPPTypeParam() = create_control(kFramedWindowCLSID, cIVXWinGen::kIID);
        break;
    case kPresetPushButton:
    case kPresetStyledPushButton:
    case kPresetToggleButton:
    case kPresetStyledToggleButton: {
        // Only matters for the two styled presets, which use the last branch below: the styled
        // toggle gets kBtnStyleToggle and the styled push button kBtnStyleStandard. The plain
        // presets use the styles fixed in CreateButton and CreateToggleButton. In the
        // five-argument calls the leading 0 is the id, not the style.
        const bool toggle = presetId == kPresetToggleButton || presetId == kPresetStyledToggleButton;
        const cKJString empty;
        cIVXWinBtn* button =
            presetId == kPresetPushButton ? CreateButton(0, empty, nullptr, nullptr, 0)
            : presetId == kPresetToggleButton
                ? CreateToggleButton(0, empty, nullptr, nullptr, 0)
                : CreateButton(toggle ? cIVXWinBtn::kBtnStyleToggle : cIVXWinBtn::kBtnStyleStandard, 0, empty,
                               nullptr, nullptr, 0);
        if (button != nullptr) {
            control = button;
            button->Release();
        }
        break;
    }
    case kPresetCheckButton:
    case kPresetOptionButton:
        *control.AsPPTypeParam() =
            create_check_button(presetId == kPresetCheckButton ? kCheckButtonImageID : kOptionButtonImageID);
        break;
    case kPresetListBox:
        *control.AsPPTypeParam() = create_control(cVXWinListBox::kCLSID, cIVXWinListBox::kIID);
        if (control != nullptr) {
            dress_list_box(static_cast<cIVXWinListBox*>(static_cast<cIVXUnknown*>(control)));
        }
        break;
    default:
        return false;
    }
    void* answer = nullptr;
    // Catches every case above whose creation gave null, so those cases need no failure return of
    // their own.
    if (control == nullptr || !control->QueryInterface(iid, &answer)) {
        return false;
    }
    *out = answer;
    return true;
}

// The sound functions pass straight to the sound manager. Without one the setters do nothing and
// the getters return 0, so a result of 0 does not tell whether the service is missing.
void cVXWinCtrlMgr::SetSystemSndVol(int32_t volume) {
    if (mSounds != nullptr) {
        mSounds->SetSystemSndVol(volume);
    }
}

int32_t cVXWinCtrlMgr::GetSystemSndVol() {
    return mSounds != nullptr ? mSounds->GetSystemSndVol() : 0;
}

uint32_t cVXWinCtrlMgr::SystemSndID(int32_t index) {
    return mSounds != nullptr ? mSounds->SystemSndID(index) : 0;
}

void cVXWinCtrlMgr::SetSystemSndID(int32_t index, uint32_t soundId) {
    if (mSounds != nullptr) {
        mSounds->SetSystemSndID(index, soundId, 0);
    }
}

// Converts at each call, so the result follows the current native format of the graphics service.
// It returns 0 for an unknown id and also without the service, so 0 cannot be told from a real
// colour with that value.
uint32_t cVXWinCtrlMgr::DefaultColor(uint32_t id) {
    auto found = mDefaultColors.find(id);
    if (found == mDefaultColors.end() || mGraphics == nullptr) {
        return 0;
    }
    const uint32_t packed = found->second;
    return mGraphics->ConvertRGBValueToNative(uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed));
}

// The table keeps red, green and blue, so a native value is converted back before it is stored.
// Without the graphics service the three stay 0, and black replaces whatever was under the id.
void cVXWinCtrlMgr::SetDefaultColor(uint32_t id, uint32_t native) {
    uint8_t red = 0, green = 0, blue = 0;
    if (mGraphics != nullptr) {
        mGraphics->ConvertNativeValueToRGB(native, red, green, blue);
    }
    SetDefaultColor(id, red, green, blue);
}

void cVXWinCtrlMgr::SetDefaultColor(uint32_t id, uint8_t red, uint8_t green, uint8_t blue) {
    // Red goes in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 128, 128, 64 becomes
    // 0x808040. The readers undo this by shifting and cutting to eight bits.
    mDefaultColors[id] = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
}

// Works without the graphics service, unlike the form that returns a native value. An unknown id
// gives black.
void cVXWinCtrlMgr::DefaultColor(uint32_t id, uint8_t& red, uint8_t& green, uint8_t& blue) {
    auto found = mDefaultColors.find(id);
    const uint32_t packed = found != mDefaultColors.end() ? found->second : 0;
    red = uint8_t(packed >> 16);
    green = uint8_t(packed >> 8);
    blue = uint8_t(packed);
}

cIVXString* cVXWinCtrlMgr::DefaultText(uint32_t id) {
    auto found = mDefaultTexts.find(id);
    return found != mDefaultTexts.end() ? found->second : nullptr;
}

void cVXWinCtrlMgr::SetDefaultText(uint32_t id, const cIVXString* text) {
    // The const is cast away because taking and dropping references changes the object. The string
    // itself is stored, not a copy, so later changes the caller makes to it show up in
    // DefaultText.
    set_held(mDefaultTexts, id, const_cast<cIVXString*>(text));
}

cIVXString* cVXWinCtrlMgr::GetFontMapping(uint32_t id) {
    auto found = mFontMappings.find(id);
    return found != mFontMappings.end() ? found->second : nullptr;
}

// Searches the mappings one by one for the name. It returns 0 for a null name or no match, so a
// mapping stored under id 0 looks the same as none. Ids of 0x80000000 and above come back negative
// and must be cast to uint32_t before use as a key.
int32_t cVXWinCtrlMgr::GetFontMappingID(const cIVXString* name) {
    if (name == nullptr) {
        return 0;
    }
    for (const auto& entry : mFontMappings) {
        if (entry.second->IsEqual(*name, true)) {
            return int32_t(entry.first);
        }
    }
    return 0;
}

void cVXWinCtrlMgr::SetFontMapping(uint32_t id, const cIVXString* name) {
    set_held(mFontMappings, id, const_cast<cIVXString*>(name));
}

// The cast through cIVXSystemService picks which base supplies the cIVXUnknown pointer, since the
// manager also implements cIVXWinCtrlMgr. No reference is added here.
cIVXUnknown* VXCOM_CreatecVXWinCtrlMgr() {
    return static_cast<cIVXSystemService*>(new cVXWinCtrlMgr());
}
