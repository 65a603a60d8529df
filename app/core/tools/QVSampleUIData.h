#pragma once

#include <cstdint>

#include "family/common/tools/QVSampleGame.h"

// What the sample game gives the editor's window-control set-up, written by WriteApplicationData: the fonts
// and styles of "Res/UI/Fonts/", and "Res/Text/uitext.package" with the application's texts (string sets
// in the strings-only form, served as single strings of type 0x2026960B, instance = set << 16 | index)
// and the interface images (the system bitmaps and the tooltip's background).
namespace nQVSampleGame::nUIData {

inline constexpr const char* kFontFolder = "Res/UI/Fonts/";
inline constexpr const char* kFontStyleFile = "FontStyle.ini";
// Copied from Debian's fonts-dejavu-core.
inline constexpr const char* kDebianFontFolder = "/usr/share/fonts/truetype/dejavu/";
inline constexpr const char* kDejaVuFonts[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
// Our own font (make_password_font.py): one dot for every character.
inline constexpr const char* kPasswordFontFile = "VNPassword.ttf";
inline constexpr const char* kPasswordFontFamily = "VN Password";

// The styles of the style file, in file order: one per id the programs name and one per mapping name
// the sample UI scripts use.
struct tFontStyle {
    const char* name;
    const char* styleLine;
    uint32_t id;
};
inline constexpr tFontStyle kFontStyles[] = {
    {"system", "DejaVu Sans,11,aa=bg,0x68963C4C", 0x68963C4C},
    {"button", "DejaVu Sans,11,bold|aa=bg,0x68963C54", 0x68963C54},
    {"tiptext", "DejaVu Sans,10,aa=bg,0xA85F1A83", 0xA85F1A83},
    {"tiptitle", "DejaVu Sans,11,bold|aa=bg,0xE9C86C9D", 0xE9C86C9D},
    {"password", "VN Password,12,aa=bg,0xAD76C7CB", 0xAD76C7CB},
    {"mono", "DejaVu Sans Mono,10,aa=bg,0x7F5A2010", 0x7F5A2010},
    {"main9", "DejaVu Sans,9,aa=bg,0x7F5A2009", 0x7F5A2009},
};

inline constexpr const char* kUITextPackage = "Res/Text/uitext.package";
inline constexpr uint32_t kApplicationTextGroup = 0x7F8760BB;
inline constexpr uint32_t kCrashTextGroup = 0x7F2128D7;

struct tText {
    uint32_t group;
    uint16_t set;
    uint16_t index;
    const char* text;
};
inline constexpr tText kTexts[] = {
    {kApplicationTextGroup, 5, 10, "Describe your project"},
    {kApplicationTextGroup, 7, 22, "Morphery"},
    {kApplicationTextGroup, 8, 0x10, "Please quit The Kivos 2 before starting Morphery."},
    {kApplicationTextGroup, 8, 0x11, "Morphery is already running."},
    {kApplicationTextGroup, 8, 0x12, "Retry"},
    {kApplicationTextGroup, 8, 0x13, "Abort"},
    {kApplicationTextGroup, 8, 0x14, "No"},
    {kApplicationTextGroup, 8, 0x20, "Do you really want to quit Morphery?"},
    {kApplicationTextGroup, 8, 0x24, "OK"},
    {kApplicationTextGroup, 8, 0x25, "Cancel"},
    {kApplicationTextGroup, 8, 0x26, "Yes"},
    {kApplicationTextGroup, 8, 0x27, "Ignore"},
    {kCrashTextGroup, 153, 8, "Morphery has met a problem and has to close. We are sorry."},
};

// Interface images: BMP files of our own drawing, each of one colour with a border of another.
inline constexpr uint32_t kImageType = 0x856DDBAC;
inline constexpr uint32_t kImageGroup = 0x499DB772;
struct tImage {
    uint32_t instance;
    uint16_t width;
    uint16_t height;
    uint8_t fill[3];
    uint8_t border[3];
};
inline constexpr tImage kImages[] = {
    // The framed windows' background, tiled over their whole body: its border is its fill, since a border
    // of another colour would cross the dialogs' texts with a grid of lines.
    {0xE2B14580, 32, 32, {232, 236, 246}, {232, 236, 246}},
    {0xE2B14581, 16, 48, {168, 180, 255}, {26, 32, 107}},
    {0xE2B14582, 48, 16, {218, 221, 255}, {26, 32, 107}},
    {0x14416190, 32, 24, {255, 242, 200}, {160, 160, 160}},
};

} // namespace nQVSampleGame::nUIData

namespace nQVSampleGame {
// Writes the fonts folder and the UI-text package. False when a font cannot be read or a file written.
bool WriteUIData(const tLayout& layout);
} // namespace nQVSampleGame
