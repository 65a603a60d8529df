/*
 * Gives the user interface its defaults: fonts and font styles, colours, button captions and
 * system bitmaps. SetupWindowControlManager does this in one call, fonts first, and Init calls it
 * before it creates a window. The fixed values come from the tables below, while font styles come
 * from a file whose entries return to the application through its cIJQFontStyleSink interface. A
 * missing manager skips only the work that depends on it.
 */
#include "app/core/application/JQAppFW.h"

#include <filesystem>

#include "app/core/setup/JQWindowControlSetup.h"
#include "draw/VXFontSys.h"
#include "family/common/QVString.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "imagelib/VXPixov.h"

namespace nPendra {
namespace {

// The framework's encoding (UTF-8), and antialiasing against the text colour.
constexpr int32_t kFontCodePage = -2;
constexpr int32_t kFontAntialiasing = 3;
constexpr const char* kFontFolder = "Res/UI/Fonts/";
constexpr uint32_t kLocaleFontFolder = 0xEC4F2A83;

struct tDefaultColor {
    uint32_t id;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr tDefaultColor kDefaultColors[] = {
    {0xBB5B2EC6, 124, 144, 255}, {0xBB5B2EC7, 168, 180, 255}, {0x08963F6C, 255, 0, 255},
    {0x68963F6F, 218, 221, 255}, {0xC8963F7A, 255, 255, 255}, {0xA8963FB2, 255, 255, 255},
    {0x88963FB4, 26, 32, 107},   {0x28963FBC, 255, 255, 255}, {0x08963FB9, 160, 160, 160},
    {0xA8963FAD, 127, 136, 255}, {0x08963FAF, 255, 242, 255},
};

// The captions of the standard message-box buttons, localized strings of one set of the application's
// texts; the ellipsis is the one fixed text.
constexpr uint32_t kEllipsisText = 0x5377BE31;
constexpr int16_t kButtonCaptionSet = 8;
constexpr uint32_t kApplicationTextGroup = 0x7F8760BB;

struct tDefaultText {
    uint32_t id;
    // Index within text set 8, so {0x53018149, 20} takes string 20 of that set as the caption.
    int16_t index;
};

constexpr tDefaultText kButtonCaptions[] = {
    {0x53018146, 36}, {0x53018147, 37}, {0x53018148, 38}, {0x53018149, 20},
    {0x5301814A, 18}, {0x5301814B, 39}, {0x5301814C, 19},
};

struct tSystemBitmap {
    uint32_t id;
    const char* imageName;
};

// The table alone decides the pairing, not the number in the file name: id 0xE8963EC7 takes the
// file that starts with e2b14581.
constexpr tSystemBitmap kSystemBitmaps[] = {
    {0xE2B14588, "e2b14580_Vantu_WinGen.bmp"},
    {0xE8963EC7, "e2b14581_Vantu_VXScrollbar.bmp"},
    {0xE2B14589, "e2b14582_Vantu_SysBtns.bmp"},
};

constexpr uint32_t kImageFactoryCLSID = 0xA2FFB5D3;

} // namespace

void cJQAppFW::SetupFonts() {
    cIVXFontSys* fonts = KJ::FO();
    if (fonts == nullptr) {
        return;
    }
    fonts->SetDefaultCodePage(kFontCodePage);
    fonts->SetDefaultFontAntialiasing(kFontAntialiasing);
    cKJString folder(GameDataDir());
    // The parts are joined without a separator, so GameDataDir has to end with one.
    folder.Append(cKJString(kFontFolder));
    fonts->AddAllFontsFromDirectory(folder);
    cKJString styleFile(folder);
    styleFile.Append(cKJString(kFontStyleFileName));
    cKJString localeFolder;
    if (IsLocaleSpecific(kLocaleFontFolder) && Dir(kLocaleFontFolder, &localeFolder, false, false) &&
        !localeFolder.empty()) {
        // The locale's fonts are added to the general ones and do not replace them.
        fonts->AddAllFontsFromDirectory(localeFolder);
        cKJString localeStyleFile(localeFolder);
        localeStyleFile.Append(cKJString(kFontStyleFileName));
        std::error_code error;
        // A locale folder may hold fonts but no style file; the general style file then stays in
        // use. If it has one, that file is loaded instead of the general one, not after it.
        if (std::filesystem::is_regular_file(localeStyleFile.ToChar(), error)) {
            styleFile = localeStyleFile;
        }
    }
    // Comes after the fonts are added, so styles can refer to the general fonts and the locale's.
    LoadFontStyles(styleFile, static_cast<cIJQFontStyleSink*>(this));
}

void cJQAppFW::SetupWindowControlManager() {
    SetupFonts();
    cIVXWinCtrlMgr* controls = KJ::WCM();
    if (controls == nullptr) {
        return;
    }
    for (const tDefaultColor& color : kDefaultColors) {
        controls->SetDefaultColor(color.id, color.red, color.green, color.blue);
    }
    // The manager holds each text it is given.
    controls->SetDefaultText(kEllipsisText, new cKJString("..."));
    for (const tDefaultText& text : kButtonCaptions) {
        // Each caption is a new string because the manager keeps the pointer; one shared string
        // would make the buttons read alike.
        auto* caption = new cKJString();
        *caption = cQVString(kButtonCaptionSet, text.index, kApplicationTextGroup);
        controls->SetDefaultText(text.id, caption);
    }
    cKJAutoRefCount<cIVXPixovFactory> images;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kImageFactoryCLSID, cIVXPixovFactory::kIID, images.AsPPVoidParam())) {
        // Without the image factory only the bitmaps are left out; colours and captions are
        // already set.
        return;
    }
    for (const tSystemBitmap& bitmap : kSystemBitmaps) {
        wcm_init_bmp(controls, images, bitmap.imageName, bitmap.id);
    }
}

bool cJQAppFW::SetFontStyle(const cKJString& name, const cKJString& styleLine) {
    // The namespace is required: inside this method the bare name finds the method itself, which
    // would call itself without end.
    return nPendra::SetFontStyle(name, styleLine);
}

} // namespace nPendra
