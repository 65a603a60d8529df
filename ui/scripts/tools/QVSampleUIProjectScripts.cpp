#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/internal/QVUIScriptWidgets.h"

// The project screens, the bins and the dialogs of packaging and upload. The ids are the ones the
// screens look up; layout, colours and captions are ours.
namespace nQVSampleGame {
namespace {

using namespace nUIScripts;

constexpr uint32_t kBackground = 0x283048;
constexpr uint32_t kFrame = 0x384462;
constexpr uint32_t kGrid = 0x1C2238;
constexpr uint32_t kBar = 0x0C101C;
constexpr bool kToggle = true;

cIVXWin* Screen(cUIScriptBuilder& builder, uint32_t id) {
    return Panel(builder, nullptr, id, {0, 0, kScreenWidth, kScreenHeight}, kBackground);
}

void Hide(cIVXWin* window) {
    if (window != nullptr) {
        window->HideWindow();
    }
}

// Page back, the page scroll bar and page on, in one line under a grid.
void Pager(cUIScriptBuilder& builder, cIVXWin* parent, int32_t left, int32_t top, int32_t right,
           uint32_t back, uint32_t scrollBar, uint32_t on) {
    Button(builder, parent, back, {left, top, left + 64, top + 24}, "<");
    Slider(builder, parent, scrollBar, {left + 72, top + 4, right - 72, top + 20}, 0, 1);
    Button(builder, parent, on, {right - 64, top, right, top + 24}, ">");
}

// A dialog's buttons along its bottom edge, from the right.
void DialogButtons(cUIScriptBuilder& builder, cIVXWin* dialog, const cKJRect& area,
                   std::initializer_list<std::pair<uint32_t, const char*>> buttons) {
    int32_t right = area.Width() - 16;
    for (const auto& [id, caption] : buttons) {
        Button(builder, dialog, id, {right - 80, area.Height() - 36, right, area.Height() - 12}, caption);
        right -= 88;
    }
}

// The upload's name dialog: name 0x10100 and description 0x10200, the character's picture 0x10300 and its
// mask 0x10350, Cancel and OK.
bool NameDialog(cUIScriptBuilder& builder, const char* caption) {
    const cKJRect area{0, 0, 420, 280};
    cIVXWin* dialog = Framed(builder, kDialogID, area, caption);
    Picture(builder, dialog, 0x10350, 16, 32, kUploadMaskPicture);
    Picture(builder, dialog, 0x10300, {16, 32, 144, 160});
    Text(builder, dialog, 0x10101, {156, 32, 404, 48}, "Name");
    Edit(builder, dialog, 0x10100, {156, 52, 404, 74}, "Name of the character");
    Text(builder, dialog, 0x10201, {156, 84, 404, 100}, "Description");
    Edit(builder, dialog, 0x10200, {156, 104, 404, 126}, "Say something about the character");
    DialogButtons(builder, dialog, area, {{kDialogYesOKID, "OK"}, {kDialogCancelID, "Cancel"}});
    return !builder.Failed();
}

} // namespace

// The character bin: the grid of characters, its pager, edit and delete, the bins and their pager, and
// the ways out.
bool BuildCharacterBin(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0xA000);
    Panel(builder, top, 0xA100, {16, 16, 592, 480}, kGrid);
    Pager(builder, top, 16, 488, 592, 0xA200, 0xA600, 0xA300);
    Button(builder, top, 0xA400, {16, 520, 112, 544}, "Edit");
    Button(builder, top, 0xA500, {120, 520, 216, 544}, "Delete");
    cIVXWin* bins = Panel(builder, top, 0xA800, {608, 16, 784, 296}, kFrame);
    Button(builder, bins, 0xA850, {8, 8, 168, 32}, "All characters", kToggle);
    for (uint32_t bin = 0; bin < 5; ++bin) {
        const int32_t y = 40 + int32_t(bin) * 32;
        Button(builder, bins, 0xA851 + bin, {8, y, 168, y + 24}, "Bin", kToggle);
    }
    Button(builder, bins, 0xA810, {8, 208, 84, 232}, "<");
    Button(builder, bins, 0xA820, {92, 208, 168, 232}, ">");
    cIVXWin* binTools = Area(builder, bins, 0xA840, {8, 240, 168, 272});
    Text(builder, binTools, 0xA841, {0, 0, 160, 32}, "Bin chosen");
    Button(builder, top, 0xA960, {608, 440, 784, 472}, "New character");
    Button(builder, top, 0xA900, {608, 488, 784, 520}, "Build");
    return !builder.Failed();
}

// The preview screens' panel: the common part (instruction, description, name, import, continue, back)
// and the group of every kind of project, hidden until its screen shows it.
bool BuildPreviewPanel(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0x1500);
    Text(builder, top, 0x1507, {16, 16, 400, 40}, "Project");
    Text(builder, top, 0x1505, {16, 48, 400, 160}, "Put your files in the project folder: %D");
    Edit(builder, top, 0x1504, {16, 176, 400, 198}, "Describe your project");
    Button(builder, top, 0x1506, {16, 216, 144, 244}, "Import");
    Button(builder, top, 0x1509, {16, 520, 144, 548}, "Back");
    Button(builder, top, 0x1508, {656, 520, 784, 548}, "Continue");
    const cKJRect group{416, 16, 784, 504};
    const auto Group = [&](uint32_t id) {
        cIVXWin* window = Panel(builder, top, id, group, kFrame);
        Hide(window);
        return window;
    };
    const auto Thumbnail = [&](cIVXWin* parent, uint32_t mask, uint32_t image) {
        Picture(builder, parent, mask, 56, 16, kPreviewMaskPicture);
        Picture(builder, parent, image, {56, 16, 312, 272});
    };
    cIVXWin* skinTone = Group(0x1600);
    Thumbnail(skinTone, 0x1623, 0x1624);
    const char* const kAges[] = {"Baby", "Toddler", "Child", "Teen", "Adult", "Elder"};
    for (uint32_t age = 0; age < 6; ++age) {
        const int32_t x = 8 + int32_t(age) * 60;
        Button(builder, skinTone, 0x1601 + age, {x, 288, x + 56, 312}, kAges[age], kToggle);
    }
    Button(builder, skinTone, 0x1610, {8, 320, 176, 344}, "Female", kToggle);
    Button(builder, skinTone, 0x1611, {184, 320, 352, 344}, "Male", kToggle);
    Button(builder, skinTone, 0x1620, {8, 352, 116, 376}, "Normal", kToggle);
    Button(builder, skinTone, 0x1622, {124, 352, 232, 376}, "Fit", kToggle);
    Button(builder, skinTone, 0x1621, {240, 352, 348, 376}, "Heavy", kToggle);
    cIVXWin* hair = Group(0x1700);
    Panel(builder, hair, 0x1710, {8, 8, 360, 424}, kGrid);
    Pager(builder, hair, 8, 432, 360, 0x1730, 0x1720, 0x1740);
    Thumbnail(Group(0x1800), 0x1810, 0x1811);
    Thumbnail(Group(0x1900), 0x1910, 0x1911);
    // The make-up swatch's mask, and the thumbnail showing the same oval until a swatch is imported.
    cIVXWin* makeup = Group(0x1A00);
    Picture(builder, makeup, 0x1A10, 56, 16, kMakeupMaskPicture);
    Picture(builder, makeup, 0x1A11, 56, 16, kMakeupMaskPicture);
    cIVXWin* clothing = Group(0x1B00);
    Thumbnail(clothing, 0x1B10, 0x1B11);
    const char* const kCategories[] = {"Everyday", "Formal", "Sleep", "Swim", "Sport", "Outer"};
    for (uint32_t category = 0; category < 6; ++category) {
        const int32_t x = 8 + int32_t(category % 3) * 120;
        const int32_t y = 288 + int32_t(category / 3) * 32;
        Button(builder, clothing, 0x1B20 + category, {x, y, x + 112, y + 24}, kCategories[category], kToggle);
    }
    Thumbnail(Group(0x1C00), 0x1C10, 0x1C11);
    // The age and gender panel: a row per age, the button of gender flag 1 (female) left and that of flag 2
    // (male) right.
    cIVXWin* ages = Panel(builder, top, 0x1D00, {416, 296, 784, 504}, kFrame);
    Hide(ages);
    for (uint32_t age = 0; age < 6; ++age) {
        const int32_t y = 8 + int32_t(age) * 32;
        Text(builder, ages, 0x1D30 + age, {8, y, 120, y + 24}, kAges[age]);
        Button(builder, ages, 0x1D10 + age, {128, y, 240, y + 24}, "Female", kToggle);
        Button(builder, ages, 0x1D20 + age, {248, y, 360, y + 24}, "Male", kToggle);
    }
    return !builder.Failed();
}

// The mannequin bin: the tones' grid and pager, OK and Cancel.
bool BuildMannequinBin(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0x2600);
    Text(builder, top, 0x2601, {16, 16, 784, 40}, "Choose the mannequin's skin tone");
    Panel(builder, top, 0x2700, {16, 48, 784, 464}, kGrid);
    Pager(builder, top, 16, 472, 784, 0x2612, 0x2614, 0x2613);
    Button(builder, top, 0x2617, {576, 520, 672, 548}, "Cancel");
    Button(builder, top, 0x2616, {688, 520, 784, 548}, "OK");
    return !builder.Failed();
}

// The export screen: the name panel, then the progress panel while the project is written.
bool BuildExportScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0x1300);
    cIVXWin* name = Panel(builder, top, 0x1400, {200, 160, 600, 360}, kFrame);
    Text(builder, name, 0x1402, {16, 16, 384, 48}, "Name your project");
    Edit(builder, name, 0x1401, {16, 64, 384, 86}, "Project name", cIVXWinTextEdit::kNotifyOnChange);
    Button(builder, name, 0x1412, {200, 160, 288, 188}, "Cancel");
    Button(builder, name, 0x1411, {296, 160, 384, 188}, "OK");
    cIVXWin* progress = Panel(builder, top, 0x1500, {200, 160, 600, 360}, kFrame);
    Text(builder, progress, 0x1501, {16, 16, 384, 96}, "");
    Panel(builder, progress, 0x1503, {16, 120, 384, 144}, kBar);
    Picture(builder, progress, 0x1502, {20, 124, 380, 140});
    Hide(progress);
    return !builder.Failed();
}

// The load screen: the list of projects, its pager and sort toggles, open, delete and back.
bool BuildLoadScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0x2900);
    Button(builder, top, 0x2913, {120, 16, 272, 40}, "By name", kToggle);
    Button(builder, top, 0x2914, {280, 16, 432, 40}, "By date", kToggle);
    Panel(builder, top, 0x2A00, {112, 48, 688, 464}, kGrid);
    Pager(builder, top, 112, 472, 688, 0x2911, 0x2920, 0x2912);
    Button(builder, top, 0x2917, {16, 520, 144, 548}, "Back");
    Button(builder, top, 0x2918, {520, 520, 648, 548}, "Delete");
    Button(builder, top, 0x2916, {656, 520, 784, 548}, "Open");
    return !builder.Failed();
}

// The import screen: the panel with the progress text and bar.
bool BuildImportScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0x1003);
    cIVXWin* panel = Panel(builder, top, 0x1000, {200, 200, 600, 360}, kFrame);
    Text(builder, panel, 0x1010, {16, 16, 384, 96}, "");
    Panel(builder, panel, 0x1011, {16, 112, 384, 136}, kBar);
    Picture(builder, panel, 0x1020, {20, 116, 380, 132});
    return !builder.Failed();
}

bool BuildNameDialog(cUIScriptBuilder& builder) {
    return NameDialog(builder, "Upload the character");
}

bool BuildFilteredNameDialog(cUIScriptBuilder& builder) {
    return NameDialog(builder, "Name the package");
}

// The login: the login box 0x20000 and the login-information dialog 0x10000, both hidden until their
// users show them. Each carries the edits 0x20001 and 0x20002: their users look for them below their own
// window.
bool BuildLoginDialog(cUIScriptBuilder& builder) {
    const cKJRect area{0, 0, 360, 200};
    cIVXWin* login = Framed(builder, 0x20000, area, "Log in");
    Text(builder, login, 0x20005, {16, 36, 120, 56}, "Screen name");
    Edit(builder, login, 0x20001, {128, 34, 344, 56}, "Screen name");
    Text(builder, login, 0x20006, {16, 76, 120, 96}, "Password");
    Edit(builder, login, 0x20002, {128, 74, 344, 96}, "Password");
    DialogButtons(builder, login, area, {{0x20004, "OK"}, {0x20003, "Cancel"}});
    Hide(login);
    cIVXWin* information = Framed(builder, kDialogID, area, "Login information");
    Text(builder, information, 0x20007, {16, 36, 120, 56}, "Screen name");
    Edit(builder, information, 0x20001, {128, 34, 344, 56}, "Screen name");
    Text(builder, information, 0x20008, {16, 76, 120, 96}, "Password");
    Edit(builder, information, 0x20002, {128, 74, 344, 96}, "Password");
    Text(builder, information, kDialogTextID, {16, 110, 344, 140}, "");
    DialogButtons(builder, information, area,
                  {{kDialogYesOKID, "OK"}, {kDialogNoID, "Later"}, {kDialogCancelID, "Cancel"}});
    Hide(information);
    return !builder.Failed();
}

// The package screen: the dialogs' parent behind everything, the grid of characters and its pager,
// package, upload and back.
bool BuildPackageScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Screen(builder, 0xB000);
    // The dialogs' parent over the whole screen: it paints nothing and is hit only where a dialog is, so
    // the screen stays seen and usable once a dialog raised it above the grid and buttons.
    if (cIVXWin* dialogs = Area(builder, top, 0xB001, {0, 0, kScreenWidth, kScreenHeight})) {
        dialogs->SetFlag(cIVXWin::kWinFlagContainer, true);
    }
    Panel(builder, top, 0xB100, {16, 16, 592, 480}, kGrid);
    Pager(builder, top, 16, 488, 592, 0xB200, 0xB400, 0xB300);
    Button(builder, top, 0xB500, {608, 16, 784, 48}, "Package");
    Button(builder, top, 0xB600, {608, 56, 784, 88}, "Upload");
    Button(builder, top, 0xB900, {608, 488, 784, 520}, "Back");
    return !builder.Failed();
}

// The message when a character is packaged: the archive's name and OK.
bool BuildPackagedMessage(cUIScriptBuilder& builder) {
    const cKJRect area{0, 0, 360, 160};
    cIVXWin* dialog = Framed(builder, kDialogID, area, "Packaged");
    Text(builder, dialog, kDialogTextID, {16, 36, 344, 112}, "");
    DialogButtons(builder, dialog, area, {{kDialogYesOKID, "OK"}});
    return !builder.Failed();
}

} // namespace nQVSampleGame
