#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "draw/VXFontSys.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "text/KJString.h"

// The font system service: a registry of font files read from font folders, the choice of the best
// registered file for a request by family names, pitch and style, fonts shared between callers or made
// private to one, the defaults every new font gets, and family-name substitutions.
//
// Main thread; only the reference count is thread-safe. Release destroys the service (after Shutdown)
// when it finds the count at 1 or below.
class cVXFontSys : public cIVXFontSys, public cIVXSystemService {
public:
    static constexpr uint32_t kCLSID = 0x20673960;
    static constexpr int32_t kPriority = 900000;
    static constexpr size_t kMaximumRequestNames = 32;
    // Bits of a requested style that a file's style is not compared with.
    static constexpr uint32_t kStyleNotScored = 0x3C;

    // Type of a font file as its name or first bytes tell.
    enum eSourceType : int32_t {
        kSourceUnknown = 0,
        kSourceTrueType = 1,
        kSourceType1 = 2,
        kSourceCollection = 4, // a collection or an OpenType file
    };

    struct FontEntry {
        cIVXFont* font = nullptr; // the service holds one reference
        uint32_t style = 0;       // the style it was acquired with
    };

    struct FontFixedInfo {
        std::list<FontEntry> fonts;
        cKJString familyName; // as read from the file
        uint32_t style = 0;   // bold 1, italic 2
        uint32_t type = 0;    // 1 proportional, 2 fixed-pitch
        int32_t sourceType = kSourceUnknown;
    };

    struct MinMax {
        int32_t minimum = 0;
        int32_t maximum = 0;
    };

    cVXFontSys();
    cVXFontSys(const cVXFontSys&) = delete;
    cVXFontSys& operator=(const cVXFontSys&) = delete;
    virtual ~cVXFontSys();

    // 1 and cIVXFontSys::kIID give the font system, cIVXSystemService::kIID the service.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIVXFontSys and cIVXSystemService
    bool Init() override;
    bool Shutdown() override;

    // cIVXSystemService
    uint32_t GetServiceID() override;
    void SetServiceID(uint32_t serviceId) override;
    int32_t GetServicePriority() override;
    bool IsServiceRunning() override;
    void SetServiceRunning(bool running) override;
    bool OnTick(uint32_t frame) override;
    bool OnIdle(uint32_t idleCall) override;
    int32_t GetServiceTickPriority() override;

    // cIVXFontSys
    bool SetDefaultCodePage(int32_t codePage) override;
    bool SetDefaultFontRenderer(cIVXFontRenderer* renderer) override;
    bool SetDefaultFontAntialiasing(int32_t mode) override;
    bool SetDefaultUnantialiasedSizeRange(int32_t minimum, int32_t maximum,
                                          const cIVXString* family) override;
    cIVXFont* FontAcquire(const cIVXString& names, uint32_t type, uint32_t size, uint32_t style,
                          bool shared) override;
    cIVXFont* FontAcquire(const cIVXString& path, uint32_t size, uint32_t style, bool shared) override;
    uint32_t FontRelease(cIVXFont* font) override;
    bool AddFont(const cIVXString& path) override;
    // The number of files registered.
    uint32_t AddAllFontsFromDirectory(const cIVXString& folder) override;
    bool AddFont(cIVXFont* font) override;
    bool RemoveFontByFile(const cIVXString& path) override;
    bool RemoveFontByName(const cIVXString& name) override;
    uint32_t EnumerateFontInfo(FontInfo* records, uint32_t count) override;
    uint32_t EnumerateManagedFonts(cIVXFont** fonts, uint32_t count) override;
    bool AddSubstitution(const cIVXString& name, const cIVXString& other) override;
    uint32_t EnumerateFontSubstitutions(const cIVXString& name, cIVXString** names, uint32_t count) override;
    bool IsFontAvailable(const cIVXString& name, uint32_t size, uint32_t style) override;
    bool IsSubstitutionAvailable(const cIVXString& name, cIVXString& substitute) override;
    cIVXFont* FontAcquire(uint32_t type, uint32_t size, uint32_t style, uint32_t color, bool shared) override;

    // Sets the family name of a numeric id, adding the id when new. True.
    bool FontSetName(int32_t id, const cIVXString& name);

    static int32_t GetFontSourceTypeFromFileName(const cIVXString& path);

    const std::map<std::string, FontFixedInfo>& GetFontFiles() const { return mFontFiles; }

private:
    // A path that names no file is looked for in the Windows folder's font folder, when there is one.
    static cKJString AdjustPath(const cIVXString& path);
    void ReleaseFonts(FontFixedInfo& info);
    // Releases every font and the default renderer and empties the registry.
    void Clear();

    bool mInitialised = false;
    std::atomic<int32_t> mRefCount{0};
    uint32_t mServiceId = kCLSID;
    int32_t mDefaultAntialiasing = 0;
    MinMax mDefaultUnantialiased;
    int32_t mDefaultCodePage = 0;
    cIVXFontRenderer* mDefaultRenderer = nullptr;
    std::set<std::string> mFamilyNames;
    std::map<int32_t, cKJString> mNamesById;
    std::map<std::string, FontFixedInfo> mFontFiles;
    std::map<std::string, std::vector<std::string>> mSubstitutions;
    std::vector<std::string> mDirectoryFilters;
    std::map<std::string, MinMax> mUnantialiasedRanges;
};

// The font library's director: registers the font system, the font and the buffer font renderer, and
// on start adds the font system to the framework.
class cFontCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x5AA40BD3;

    cFontCOMDirector();
    uint32_t GetDirectorID() override;
    bool OnStart(cIVXCOM* com) override;
};

// The one director, made on the first call and destroyed at program exit.
cFontCOMDirector* GetFontComDirector();

// Set by the library's static initialisation.
class cVXFontSysLibraryInitializer {
public:
    cVXFontSysLibraryInitializer() : mInitialised(true) {}
    bool IsInitialised() const { return mInitialised; }

private:
    bool mInitialised;
};
