#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXPixovFactory;
class cIVXScriptVocab;
class cIVXWinCtrlMgr;

// The parts of the window-control set-up the editor shares with the installer: named font styles, the
// vocabulary that makes their names words of the UI-script language, and the system bitmaps. Main thread
// only.
namespace nPendra {

// Whoever registers font styles: the application object of each program. SetFontStyleStatic calls it for
// every entry of a style file.
class cIJQFontStyleSink : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x7F5A3301;

    // Creates one font style from its style line and registers it under its id and `name`. False when
    // the line gives no font.
    virtual bool SetFontStyle(const cKJString& name, const cKJString& styleLine) = 0;

protected:
    ~cIJQFontStyleSink() = default;
};

// The style file's name in a font folder, and its section.
constexpr const char* kFontStyleFileName = "FontStyle.ini";
constexpr const char* kFontStyleSection = "Font Styles";

// The process-wide vocabulary the font-style names go into while a style file is read; borrowed, null
// outside that time. Setting holds a reference and releases the one held before; null empties it.
cIVXScriptVocab* FontStyleVocabulary();
void SetFontStyleVocabulary(cIVXScriptVocab* vocabulary);

// Makes the font of `styleLine` (the font-style line of CreateFontStyleFromSpecification) and, when
// the control factory exists, registers it as its system font under the line's id and that id's font
// mapping `name`; when the vocabulary holder is filled, `name` becomes a word for the id there. False
// when the line gives no font; nothing is registered then.
bool SetFontStyle(const cKJString& name, const cKJString& styleLine);

// The ini-enumeration callback of a style file: calls SetFontStyle of `context`, a cIJQFontStyleSink*
// (nothing for null).
void SetFontStyleStatic(const cKJString& name, const cKJString& styleLine, void* context);

// Reads every entry of the style file's "Font Styles" section, in file order, into `sink`. When the
// UI-script service has an interpreter, a new vocabulary fills the holder and is pushed on the
// interpreter first, so that scripts can name the styles; the holder is emptied afterwards (the
// interpreter keeps the vocabulary). False, with no style read, for a missing file or section.
bool LoadFontStyles(const cKJString& styleFile, cIJQFontStyleSink* sink);

// The image resources of the system bitmaps: type and group; the instance is the hexadecimal number at
// the start of an image name. Codec 50 picks the decoder by content; format 9 is the controls' buffer format.
constexpr uint32_t kSystemImageType = 0x856DDBAC;
constexpr uint32_t kSystemImageGroup = 0x499DB772;
constexpr int32_t kSystemImageCodec = 50;
constexpr int32_t kSystemImageFormat = 9;

// Loads one system bitmap: the image whose instance `imageName` starts with, made by `images`, becomes
// the control factory's bitmap `bitmapId`. False, and the bitmap left as it was, for a null argument, a
// name that starts with no hexadecimal number or an image that does not load.
bool wcm_init_bmp(cIVXWinCtrlMgr* controls, cIVXPixovFactory* images, const char* imageName,
                  uint32_t bitmapId);

} // namespace nPendra
