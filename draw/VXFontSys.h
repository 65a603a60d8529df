#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXFont;
class cIVXFontRenderer;
class cIVXString;

// The system service through which the rest of the system gets fonts: a registry of font files, the
// defaults new fonts get, family-name substitutions, and shared fonts. Main thread; only the reference
// count is thread-safe.
class cIVXFontSys : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x00673960;
    static constexpr uint32_t kServiceID = 0x20673960;

    struct FontInfo {
        char name[128] = {}; // zero-terminated, at most 127 characters
        uint32_t style = 0;
        uint32_t type = 0;
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool SetDefaultCodePage(int32_t codePage) = 0;
    virtual bool SetDefaultFontRenderer(cIVXFontRenderer* renderer) = 0;
    virtual bool SetDefaultFontAntialiasing(int32_t mode) = 0;
    // `family` may be null for the default range.
    virtual bool SetDefaultUnantialiasedSizeRange(int32_t minimum, int32_t maximum,
                                                  const cIVXString* family) = 0;
    // The fonts returned carry a reference for the caller; shared ones are given back with FontRelease.
    virtual cIVXFont* FontAcquire(const cIVXString& names, uint32_t type, uint32_t size, uint32_t style,
                                  bool shared) = 0;
    virtual cIVXFont* FontAcquire(const cIVXString& path, uint32_t size, uint32_t style, bool shared) = 0;
    virtual uint32_t FontRelease(cIVXFont* font) = 0;
    virtual bool AddFont(const cIVXString& path) = 0;
    virtual uint32_t AddAllFontsFromDirectory(const cIVXString& folder) = 0;
    virtual bool AddFont(cIVXFont* font) = 0;
    virtual bool RemoveFontByFile(const cIVXString& path) = 0;
    virtual bool RemoveFontByName(const cIVXString& name) = 0;
    virtual uint32_t EnumerateFontInfo(FontInfo* records, uint32_t count) = 0;
    // The pointers are borrowed.
    virtual uint32_t EnumerateManagedFonts(cIVXFont** fonts, uint32_t count) = 0;
    virtual bool AddSubstitution(const cIVXString& name, const cIVXString& other) = 0;
    virtual uint32_t EnumerateFontSubstitutions(const cIVXString& name, cIVXString** names,
                                                uint32_t count) = 0;
    virtual bool IsFontAvailable(const cIVXString& name, uint32_t size, uint32_t style) = 0;
    virtual bool IsSubstitutionAvailable(const cIVXString& name, cIVXString& substitute) = 0;
    virtual cIVXFont* FontAcquire(uint32_t type, uint32_t size, uint32_t style, uint32_t color,
                                  bool shared) = 0;

protected:
    ~cIVXFontSys() = default;
};
