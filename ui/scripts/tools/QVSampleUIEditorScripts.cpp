#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

#include <cstdint>
#include <initializer_list>

#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/internal/QVUIScriptWidgets.h"

// The build, parts and editor screens, loaded into the frame's window 0x100. The ids are the ones the
// screens, the editor's task panels and the pickers look up; layout, colours and captions are ours.
namespace nQVSampleGame {
namespace {

using namespace nUIScripts;

constexpr uint32_t kBackground = 0x283048;
constexpr uint32_t kBar = 0x4A5678;
constexpr uint32_t kFrame = 0x384462;
constexpr uint32_t kGrid = 0x1C2238;

constexpr bool kToggle = true;

struct tLabelledID {
    uint32_t id;
    const char* caption;
};

// Buttons side by side from the left of `parent`, each `width` wide, with a gap of 4.
void ButtonRow(cUIScriptBuilder& builder, cIVXWin* parent, int32_t left, int32_t top, int32_t width,
               int32_t height, std::initializer_list<tLabelledID> buttons, bool toggle) {
    int32_t x = left;
    for (const tLabelledID& button : buttons) {
        Button(builder, parent, button.id, {x, top, x + width, top + height}, button.caption, toggle);
        x += width + 4;
    }
}

// One task panel's area under the frame 0x4300: the grid of cells, the page buttons either side of the
// page scroll bar, the panel's own toggles below them, and the delete button and the windows the screen
// only shows, hides or enables along the bottom.
struct tTaskPanel {
    uint32_t area;
    uint32_t grid;
    uint32_t left;
    uint32_t right;
    uint32_t scrollBar;
    uint32_t remove;
    std::initializer_list<tLabelledID> toggles;
    std::initializer_list<uint32_t> holders;
};

void TaskPanel(cUIScriptBuilder& builder, cIVXWin* frame, const tTaskPanel& panel) {
    cIVXWin* area = Area(builder, frame, panel.area, {8, 8, 432, 392});
    Panel(builder, area, panel.grid, {8, 8, 424, 288}, kGrid);
    Button(builder, area, panel.left, {8, 296, 64, 320}, "<");
    Slider(builder, area, panel.scrollBar, {72, 300, 360, 316}, 0, 1);
    Button(builder, area, panel.right, {368, 296, 424, 320}, ">");
    ButtonRow(builder, area, 8, 328, 66, 24, panel.toggles, kToggle);
    if (panel.remove != 0) {
        Button(builder, area, panel.remove, {344, 360, 424, 384}, "Delete");
    }
    int32_t x = 8;
    for (uint32_t id : panel.holders) {
        Area(builder, area, id, {x, 360, x + 24, 384});
        x += 28;
    }
    if (area != nullptr) {
        area->HideWindow();
    }
}

} // namespace

// The build screen: on to packaging, the character bin or the main menu.
bool BuildBuildScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Panel(builder, nullptr, 0xD000, {0, 0, kScreenWidth, kScreenHeight}, kBackground);
    Text(builder, top, 0xD001, {200, 120, 600, 160}, "Build a character");
    ButtonRow(builder, top, 172, 240, 148, 32,
              {{0xD002, "Package"}, {0xD003, "Character bin"}, {0xD004, "Main menu"}}, !kToggle);
    return !builder.Failed();
}

// The parts screen: the top panel and the parts panel, one shown at a time.
bool BuildPartsScreen(cUIScriptBuilder& builder) {
    cIVXWin* top = Panel(builder, nullptr, 0x1001, {0, 0, kScreenWidth, kScreenHeight}, kBackground);
    cIVXWin* menu = Panel(builder, top, 0x1100, {200, 100, 600, 400}, kFrame);
    Text(builder, menu, 0x1101, {0, 16, 400, 48}, "Parts");
    Button(builder, menu, 0x1111, {100, 80, 300, 112}, "Make a part");
    Button(builder, menu, 0x1112, {100, 128, 300, 160}, "Load a project");
    Button(builder, menu, 0x1113, {100, 176, 300, 208}, "Main menu");
    cIVXWin* parts = Panel(builder, top, 0x1200, {200, 100, 600, 400}, kFrame);
    Text(builder, parts, 0x1201, {0, 16, 400, 48}, "Choose a kind of part");
    Button(builder, parts, 0x1211, {100, 64, 300, 96}, "Genetics");
    Button(builder, parts, 0x1212, {100, 104, 300, 136}, "Full face");
    Button(builder, parts, 0x1213, {100, 144, 300, 176}, "Clothing");
    Button(builder, parts, 0x1214, {100, 232, 300, 264}, "Back");
    if (parts != nullptr) {
        parts->HideWindow();
    }
    return !builder.Failed();
}

// The editor: the step bar, the second-level bars over the frame with every task panel's area on the
// right (the preview character stands on the left), and the editor's own buttons along the bottom. The
// pickers load the same script and use its ids.
bool BuildEditorScreen(cUIScriptBuilder& builder) {
    // The top window paints nothing and lets the cursor through where it has no child: the preview
    // character stands on the stage left of the task panels' frame.
    cIVXWin* top = Area(builder, nullptr, 0x4001, {0, 0, kScreenWidth, kScreenHeight});
    if (top != nullptr) {
        top->SetFlag(cIVXWin::kWinFlagContainer, true);
    }
    cIVXWin* steps = Panel(builder, top, 0x4100, {8, 8, 792, 40}, kBar);
    ButtonRow(builder, steps, 4, 4, 152, 24,
              {{0x4101, "Skin, eyes, hair"},
               {0x4102, "Face shape"},
               {0x4103, "Face details"},
               {0x4104, "Make-up"},
               {0x4105, "Clothing"}},
              kToggle);
    cIVXWin* bars = Area(builder, top, 0x4200, {352, 48, 792, 80});
    struct tBar {
        uint32_t id;
        std::initializer_list<tLabelledID> buttons;
    };
    const tBar kBars[] = {
        {0x4210, {{0x4211, "Skin"}, {0x4212, "Eyes"}, {0x4213, "Hair"}}},
        {0x4220,
         {{0x4221, "Head"},
          {0x4222, "Brow"},
          {0x4223, "Eyes"},
          {0x4224, "Nose"},
          {0x4225, "Mouth"},
          {0x4226, "Jaw"}}},
        {0x4230,
         {{0x4231, "Make-up"},
          {0x4232, "Glasses"},
          {0x4233, "Hats"},
          {0x4234, "Ears"},
          {0x4235, "Neck"},
          {0x4236, "Hands"}}},
        {0x4240,
         {{0x4241, "Everyday"},
          {0x4242, "Formal"},
          {0x4243, "Sleep"},
          {0x4244, "Swim"},
          {0x4245, "Sport"},
          {0x4246, "Outer"}}},
    };
    for (const tBar& bar : kBars) {
        cIVXWin* window = Panel(builder, bars, bar.id, {0, 0, 440, 32}, kBar);
        ButtonRow(builder, window, 4, 4, 68, 24, bar.buttons, kToggle);
        if (window != nullptr && bar.id != 0x4210) {
            window->HideWindow();
        }
    }
    cIVXWin* frame = Panel(builder, top, 0x4300, {352, 88, 792, 488}, kFrame);
    const tTaskPanel kPanels[] = {
        {0x4400, 0x4403, 0x4401, 0x4402, 0x4404, 0x4405, {}, {}},
        {0x4500, 0x4503, 0x4501, 0x4502, 0x4504, 0x4505, {}, {}},
        {0x4600,
         0x4603,
         0x4601,
         0x4602,
         0x4604,
         0x4605,
         {{0x4611, "Black"},
          {0x4612, "Brown"},
          {0x4613, "Red"},
          {0x4614, "Blond"},
          {0x4616, "Grey"},
          {0x4615, "Custom"}},
         {}},
        {0x4700, 0x4701, 0x4703, 0x4704, 0x4705, 0, {}, {}},
        {0x4800, 0x4801, 0x4803, 0x4804, 0x4805, 0, {}, {}},
        {0x4900, 0x4901, 0x4902, 0x4903, 0x4904, 0x4905, {}, {}},
        {0x4A00,
         0x4A03,
         0x4A01,
         0x4A02,
         0x4A04,
         0x4A05,
         {{0x4A06, "Lips"}, {0x4A07, "Cheeks"}, {0x4A08, "Eyes"}, {0x4A09, "Liner"}},
         {}},
        {0x4B00,
         0x4B01,
         0x4B02,
         0x4B03,
         0x4B04,
         0x4B05,
         {{0x4B07, "Outfit 1"}, {0x4B08, "Outfit 2"}, {0x4B09, "Outfit 3"}},
         {0x4B06}},
    };
    for (const tTaskPanel& panel : kPanels) {
        TaskPanel(builder, frame, panel);
    }
    ButtonRow(builder, top, 352, 496, 70, 24,
              {{0x500, "Random"},
               {0x40B000, "Undo"},
               {0x40B001, "Redo"},
               {0x4C00, "Save"},
               {0x4D00, "Bin"},
               {0x4E00, "Project"}},
              !kToggle);
    ButtonRow(builder, top, 352, 528, 70, 24, {{0x401, "Fit"}, {0x402, "Fat"}}, kToggle);
    ButtonRow(builder, top, 532, 528, 70, 24, {{0x411, "Fit"}, {0x412, "Fat"}}, !kToggle);
    return !builder.Failed();
}

} // namespace nQVSampleGame
