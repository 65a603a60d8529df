/*
 * Keeps a table of font files and live font objects, and hands out fonts by path, by family names
 * or by type. Files are registered under their path with family, style and type; font objects are
 * made on demand and, when shared, stay listed under their file. A request by type goes through
 * the one by names, which scores the registered files and passes the winner's path to the path
 * version, where fonts are created. The list owns one reference to a shared font and its callers
 * own theirs. The director at the end registers the classes and adds the service to the framework.
 */
#include "draw/fonts/VXFontSys.h"

#include <algorithm>
#include <cstring>

#include "draw/VXFontRenderer.h"
#include "draw/fonts/FontFusionFontData.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "draw/fonts/VXFont.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "shell/Win32Process.h"
#include "text/KJNumberText.h"
#include "text/KJTextEncoding.h"

namespace {

constexpr UINT kWindowsFolderRoom = 512;

// Folds only A to Z, so the result does not depend on the locale and other bytes pass through
// unchanged. Family names are compared in this form, while file paths keep their case.
std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string Lower(const cIVXString& text) {
    return Lower(std::string(text.Data(), text.Strlen()));
}

std::string Lower(const cKJString& text) {
    return Lower(static_cast<const std::string&>(text));
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// The Windows folder, empty when the Win32 layer has none (as on this platform).
std::string WindowsFolder() {
    char folder[kWindowsFolderRoom + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, kWindowsFolderRoom);
    // GetWindowsDirectoryA returns 0 on failure and the size it needs when the buffer is too
    // small, so a length above the room means there is no usable path in the buffer.
    if (length < 1 || length > kWindowsFolderRoom) {
        return {};
    }
    return std::string(folder, length);
}

cIVXUnknown* CreateFontSys() {
    // The object carries two interfaces, so the cast names the one to go through. It is the same
    // one that QueryInterface returns for iid 1.
    return static_cast<cIVXFontSys*>(new cVXFontSys());
}

cIVXUnknown* CreateFontA() {
    return static_cast<cIVXFont*>(new cVXFont());
}

cIVXUnknown* CreateBufferFontRenderer() {
    return static_cast<cIVXFontRenderer*>(new cVXBufferFontRenderer());
}

const cVXFontSysLibraryInitializer sLibraryInitializer;

} // namespace

cVXFontSys::cVXFontSys()
    : mDefaultCodePage(GetCurrentFrameworkCodePage()), mDirectoryFilters{"*.tt?", "*.pfb", "*.qdf", "*.otf"} {
}

cVXFontSys::~cVXFontSys() {
    Clear();
}

// A successful query adds a reference that the caller must release. An unknown iid returns false
// and leaves out untouched.
bool cVXFontSys::QueryInterface(uint32_t iid, void** out) {
    if (iid == 1 || iid == cIVXFontSys::kIID) {
        *out = static_cast<cIVXFontSys*>(this);
    } else if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXFontSys::AddRef() {
    return static_cast<uint32_t>(mRefCount.fetch_add(1) + 1);
}

uint32_t cVXFontSys::Release() {
    int32_t count = mRefCount.load();
    // A failed exchange reloads count, and the loop then tests the fresh value. Whoever holds the
    // last reference drops out of the loop and deletes the object, without storing 0 first.
    while (count > 1) {
        if (mRefCount.compare_exchange_weak(count, count - 1)) {
            return static_cast<uint32_t>(count - 1);
        }
    }
    // FinalRelease: the destructor shuts the service down.
    delete this;
    return 0;
}

bool cVXFontSys::Init() {
    // Clear drops these names and resets the flag, so an Init after Shutdown puts them back, while
    // a repeated Init leaves names changed through FontSetName alone.
    if (!mInitialised) {
        FontSetName(5, cKJString("Times New Roman"));
        FontSetName(9, cKJString("Arial"));
        FontSetName(6, cKJString("Courier New"));
        FontSetName(10, cKJString("Lucida Console"));
        mInitialised = true;
    }
    return true;
}

bool cVXFontSys::FontSetName(int32_t id, const cIVXString& name) {
    mNamesById[id] = cKJString(name);
    return true;
}

// The entries hold plain pointers, so emptying the list without these calls would leak the
// service's references. A font that a caller still holds lives on through that caller's own
// reference.
void cVXFontSys::ReleaseFonts(FontFixedInfo& info) {
    for (FontEntry& entry : info.fonts) {
        entry.font->Release();
    }
    info.fonts.clear();
}

bool cVXFontSys::Shutdown() {
    if (mInitialised) {
        Clear();
    }
    return true;
}

// Runs from Shutdown and again from the destructor, so it has to work on tables that are already
// empty. The default code page, antialiasing mode, size ranges and directory filters are left as
// they were set.
void cVXFontSys::Clear() {
    for (auto& [path, info] : mFontFiles) {
        ReleaseFonts(info);
    }
    mFontFiles.clear();
    mFamilyNames.clear();
    mNamesById.clear();
    mSubstitutions.clear();
    SetDefaultFontRenderer(nullptr);
    mInitialised = false;
}

uint32_t cVXFontSys::GetServiceID() {
    return mServiceId;
}

void cVXFontSys::SetServiceID(uint32_t serviceId) {
    mServiceId = serviceId;
}

int32_t cVXFontSys::GetServicePriority() {
    return kPriority;
}

bool cVXFontSys::IsServiceRunning() {
    return true;
}

void cVXFontSys::SetServiceRunning(bool) {}

bool cVXFontSys::OnTick(uint32_t) {
    return true;
}

bool cVXFontSys::OnIdle(uint32_t) {
    return false;
}

int32_t cVXFontSys::GetServiceTickPriority() {
    return kPriority;
}

bool cVXFontSys::SetDefaultCodePage(int32_t codePage) {
    mDefaultCodePage = codePage;
    return true;
}

bool cVXFontSys::SetDefaultFontRenderer(cIVXFontRenderer* renderer) {
    // The new renderer is referenced before the old one is released, so that setting the current
    // renderer again cannot destroy it in between.
    if (renderer != nullptr) {
        renderer->AddRef();
    }
    if (mDefaultRenderer != nullptr) {
        mDefaultRenderer->Release();
    }
    mDefaultRenderer = renderer;
    return true;
}

bool cVXFontSys::SetDefaultFontAntialiasing(int32_t mode) {
    mDefaultAntialiasing = mode;
    return true;
}

bool cVXFontSys::SetDefaultUnantialiasedSizeRange(int32_t minimum, int32_t maximum,
                                                  const cIVXString* family) {
    // Without a family the range holds for fonts of any family. With one, the key keeps its case
    // and has to equal the name the font itself reports; a minimum that is not below the maximum
    // removes the family's range.
    if (family == nullptr) {
        mDefaultUnantialiased = MinMax{minimum, maximum};
    } else if (minimum < maximum) {
        mUnantialiasedRanges.try_emplace(std::string(family->Data(), family->Strlen()),
                                         MinMax{minimum, maximum});
    } else {
        mUnantialiasedRanges.erase(std::string(family->Data(), family->Strlen()));
    }
    return true;
}

// A path that exists is used as it stands, otherwise it is taken as relative to the Windows fonts
// folder. With the folder C:\Windows, a missing arial.ttf becomes C:\Windows\Fonts\arial.ttf. The
// result is not checked for existence, so callers must handle a path that leads nowhere.
cKJString cVXFontSys::AdjustPath(const cIVXString& path) {
    cKJString adjusted(path);
    if (cKJFile::FileExists(adjusted)) {
        return adjusted;
    }
    std::string folder = WindowsFolder();
    if (folder.empty()) {
        return adjusted;
    }
    if (!EndsWithSeparator(folder)) {
        folder += '\\';
    }
    return cKJString(folder + "Fonts\\" + std::string(adjusted));
}

int32_t cVXFontSys::GetFontSourceTypeFromFileName(const cIVXString& path) {
    // The extension decides first, whatever its case, and the content is read only when the
    // extension is none of those below.
    const std::string name = Lower(path);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension == ".ttf") {
        return kSourceTrueType;
    }
    if (extension == ".ttc" || extension == ".otf") {
        return kSourceCollection;
    }
    if (extension == ".pfb") {
        return kSourceType1;
    }
    cKJFile file{cKJString(path)};
    uint8_t head[32] = {};
    if (!file.Open(cKJFile::kAccessRead, cKJFile::kOpenExisting, cKJFile::kShareRead)) {
        return kSourceUnknown;
    }
    const bool whole = file.Read(head, sizeof(head));
    file.Close();
    if (!whole) {
        return kSourceUnknown;
    }
    // In a PFB file a short binary segment header comes before the text, so the mark is sought at
    // each offset from 0 to 28 and not just at the start.
    for (size_t k = 0; k + 4 <= sizeof(head); ++k) {
        if (std::memcmp(head + k, "%!PS", 4) == 0) {
            return kSourceType1;
        }
    }
    static constexpr uint8_t kTrueType[4] = {0x00, 0x01, 0x00, 0x00};
    if (std::memcmp(head, kTrueType, 4) == 0) {
        return kSourceTrueType;
    }
    if (std::memcmp(head, "ttcf", 4) == 0) {
        return kSourceCollection;
    }
    return kSourceUnknown;
}

bool cVXFontSys::AddFont(const cIVXString& path) {
    // The path is looked up twice: as given, which saves disk access for a known key, and then
    // adjusted, since the adjusted path is the key that gets stored.
    if (mFontFiles.count(std::string(path.Data(), path.Strlen())) != 0) {
        return false;
    }
    const cKJString adjusted = AdjustPath(path);
    if (mFontFiles.count(adjusted) != 0 || !cKJFile::FileExists(adjusted)) {
        return false;
    }
    FontFusionFontData data;
    if (!data.Init(adjusted)) {
        return false;
    }
    // Only the facts about the file are recorded here. The font list stays empty until a shared
    // font is acquired or a font object is added.
    FontFixedInfo info;
    info.sourceType = GetFontSourceTypeFromFileName(adjusted);
    data.GetNameString(info.familyName, FontFusionFontData::kNameFamily);
    info.style = static_cast<uint32_t>(data.GetStyleFlags());
    info.type = data.IsFixedPitch() ? cIVXFont::kTypeFixedPitch : cIVXFont::kTypeProportional;
    data.Shutdown();
    if (info.familyName.empty()) {
        return false;
    }
    // The family name has to be read before the next statement moves info into the table.
    mFamilyNames.insert(Lower(info.familyName));
    mFontFiles.emplace(adjusted, std::move(info));
    return true;
}

uint32_t cVXFontSys::AddAllFontsFromDirectory(const cIVXString& folder) {
    std::string base(folder.Data(), folder.Strlen());
    // An empty folder name stands for the Windows fonts folder; if there is none, nothing is added
    // and the count is 0.
    if (base.empty()) {
        base = WindowsFolder();
        if (base.empty()) {
            return 0;
        }
        if (!EndsWithSeparator(base)) {
            base += '\\';
        }
        base += "Fonts";
    }
    if (!EndsWithSeparator(base)) {
        base += '\\';
    }
    uint32_t count = 0;
    cKJDirectory directory{cKJString(base), false};
    // A file that matches two filters still counts once, because AddFont refuses a path it already
    // has. A filter that cannot be set is skipped and the others still run.
    for (const std::string& filter : mDirectoryFilters) {
        if (!directory.SetNewDirectoryEntryFilter(cKJString(filter), true)) {
            continue;
        }
        std::vector<std::string> names;
        for (uint32_t k = 0; const cKJDirectoryEntry* entry = directory.GetNthEntry(k); ++k) {
            if (!entry->IsFolder()) {
                names.push_back(entry->GetName());
            }
        }
        for (const std::string& name : names) {
            // Only files that register are counted.
            if (AddFont(cKJString(base + name))) {
                ++count;
            }
        }
    }
    return count;
}

bool cVXFontSys::AddFont(cIVXFont* font) {
    if (font == nullptr) {
        return false;
    }
    cKJString path;
    font->GetFilePath(path);
    // The key is the path the font reports, without AdjustPath. An unknown path gets a new record
    // described by the font itself, and in both cases the list takes its own reference, so the
    // caller keeps the one it had.
    auto found = mFontFiles.find(path);
    if (found == mFontFiles.end()) {
        FontFixedInfo info;
        font->GetName(info.familyName);
        info.style = font->GetStyle();
        info.type = font->GetType();
        font->AddRef();
        info.fonts.push_back(FontEntry{font, font->GetStyle()});
        mFamilyNames.insert(Lower(info.familyName));
        mFontFiles.emplace(path, std::move(info));
        return true;
    }
    for (const FontEntry& entry : found->second.fonts) {
        if (entry.font->GetSize() == font->GetSize()) {
            return false;
        }
    }
    font->AddRef();
    found->second.fonts.push_back(FontEntry{font, font->GetStyle()});
    return true;
}

bool cVXFontSys::RemoveFontByFile(const cIVXString&) {
    return false;
}

bool cVXFontSys::RemoveFontByName(const cIVXString& name) {
    const std::string lower = Lower(name);
    mFamilyNames.erase(lower);
    // Erasing returns the next position, so the loop steps forward by itself only past records
    // that stay. The fonts are released first, as the record does not do so when it is destroyed.
    for (auto file = mFontFiles.begin(); file != mFontFiles.end();) {
        if (Lower(file->second.familyName) == lower) {
            ReleaseFonts(file->second);
            file = mFontFiles.erase(file);
        } else {
            ++file;
        }
    }
    return false;
}

uint32_t cVXFontSys::EnumerateFontInfo(FontInfo* records, uint32_t count) {
    // A call with no buffer or a count of 0 returns the number of records, so a caller can size
    // its array and call again.
    if (count == 0 || records == nullptr) {
        return static_cast<uint32_t>(mFontFiles.size());
    }
    uint32_t written = 0;
    for (const auto& [path, info] : mFontFiles) {
        if (written == count) {
            break;
        }
        FontInfo& record = records[written++];
        // A name too long for the record is cut to leave room for the closing zero.
        const size_t length = std::min(info.familyName.size(), sizeof(record.name) - 1);
        std::memcpy(record.name, info.familyName.data(), length);
        record.name[length] = 0;
        record.style = info.style;
        record.type = info.type;
    }
    return written;
}

uint32_t cVXFontSys::EnumerateManagedFonts(cIVXFont** fonts, uint32_t count) {
    uint32_t total = 0;
    uint32_t written = 0;
    for (const auto& [path, info] : mFontFiles) {
        for (const FontEntry& entry : info.fonts) {
            ++total;
            if (fonts != nullptr && written < count) {
                // The pointers are handed out without an added reference, so a caller that keeps
                // one must call AddRef itself.
                fonts[written++] = entry.font;
            }
        }
    }
    return count == 0 ? total : written;
}

bool cVXFontSys::AddSubstitution(const cIVXString& name, const cIVXString& other) {
    mSubstitutions[std::string(name.Data(), name.Strlen())].emplace_back(other.Data(), other.Strlen());
    return true;
}

uint32_t cVXFontSys::EnumerateFontSubstitutions(const cIVXString& name, cIVXString** names, uint32_t count) {
    const auto found = mSubstitutions.find(std::string(name.Data(), name.Strlen()));
    if (found == mSubstitutions.end()) {
        return 0;
    }
    const uint32_t number = std::min<uint32_t>(count, static_cast<uint32_t>(found->second.size()));
    for (uint32_t k = 0; k < number; ++k) {
        if (names != nullptr && names[k] != nullptr) {
            names[k]->Copy(cKJString(found->second[k]));
        }
    }
    return number;
}

bool cVXFontSys::IsFontAvailable(const cIVXString& name, uint32_t, uint32_t style) {
    const std::string lower = Lower(name);
    // The set of family names gives a quick no. A yes still needs a file whose style equals the
    // two lowest bits of the request.
    if (mFamilyNames.count(lower) == 0) {
        return false;
    }
    for (const auto& [path, info] : mFontFiles) {
        if (info.style == (style & 3) && Lower(info.familyName) == lower) {
            return true;
        }
    }
    return false;
}

bool cVXFontSys::IsSubstitutionAvailable(const cIVXString& name, cIVXString& substitute) {
    const auto found = mSubstitutions.find(std::string(name.Data(), name.Strlen()));
    if (found == mSubstitutions.end()) {
        return false;
    }
    // Replacements are tried in the order they were added, and the first one available in style 0
    // wins.
    for (const std::string& entry : found->second) {
        if (IsFontAvailable(cKJString(entry), 0, 0)) {
            substitute.Copy(cKJString(entry));
            return true;
        }
    }
    return false;
}

cIVXFont* cVXFontSys::FontAcquire(const cIVXString& requestedPath, uint32_t size, uint32_t style,
                                  bool shared) {
    const cKJString path = AdjustPath(requestedPath);
    if (size == 0) {
        return nullptr;
    }
    cIVXFont* font = nullptr;
    if (shared) {
        const auto found = mFontFiles.find(path);
        if (found != mFontFiles.end()) {
            for (const FontEntry& entry : found->second.fonts) {
                // The entry's style is the one asked for when the font was made, which can differ
                // from what the font reports, so a repeated request finds the same object.
                if (entry.font->GetSize() == size && entry.style == style) {
                    font = entry.font;
                    break;
                }
            }
        }
    }
    if (font == nullptr) {
        cIVXCOM* com = VXCOM();
        if (com == nullptr ||
            !com->GetClassObject(cVXFont::kCLSID, cIVXFont::kIID, reinterpret_cast<void**>(&font)) ||
            font == nullptr) {
            font = new cVXFont();
            font->AddRef();
        }
        // Path, size, style, code page and renderer are set before Init; the family name is asked
        // for only after it, since the size range below depends on it.
        font->SetFilePath(path);
        font->SetSize(size);
        font->SetStyle(style, true);
        font->SetCodePage(mDefaultCodePage);
        font->SetRenderer(mDefaultRenderer);
        if (!font->Init()) {
            font->Release();
            return nullptr;
        }
        int32_t antialiasing = mDefaultAntialiasing;
        const int32_t signedSize = static_cast<int32_t>(size);
        // Both ends of a range are included: with 8 to 12, size 12 is drawn without antialiasing
        // and size 13 is not covered. The family's own range is consulted only when the default
        // range does not apply.
        if (mDefaultUnantialiased.minimum <= signedSize && signedSize <= mDefaultUnantialiased.maximum) {
            antialiasing = cIVXFont::kAntialiasNone;
        } else {
            cKJString family;
            font->GetName(family);
            const auto range = mUnantialiasedRanges.find(family);
            if (range != mUnantialiasedRanges.end() && range->second.minimum <= signedSize &&
                signedSize <= range->second.maximum) {
                antialiasing = cIVXFont::kAntialiasNone;
            }
        }
        font->SetAntialiasing(antialiasing);
        if (shared) {
            auto found = mFontFiles.find(path);
            // A file that was never registered gets its record here, so acquiring a shared font by
            // path also makes its family available to requests by name.
            if (found == mFontFiles.end()) {
                FontFixedInfo info;
                font->GetName(info.familyName);
                info.style = font->GetStyle();
                info.type = font->GetType();
                mFamilyNames.insert(Lower(info.familyName));
                found = mFontFiles.emplace(path, std::move(info)).first;
            }
            // The list keeps the reference the font was made with.
            found->second.fonts.push_back(FontEntry{font, style});
        }
        // This reference is the caller's. A shared font now has two, one for the list and one for
        // the caller; for an unshared font the release below gives up the creation reference and
        // leaves the caller's alone.
        font->AddRef();
        if (!shared) {
            font->Release();
        }
        return font;
    }
    font->AddRef();
    return font;
}

cIVXFont* cVXFontSys::FontAcquire(const cIVXString& namesText, uint32_t type, uint32_t size, uint32_t style,
                                  bool shared) {
    const std::string lowered = Lower(namesText);
    cKJString fields[kMaximumRequestNames];
    // Goes in as the room in fields and is read afterwards as the number of names found.
    unsigned int fieldCount = kMaximumRequestNames;
    KJParseDelimitedText(lowered.data(), static_cast<unsigned int>(lowered.size()), ',', fields, fieldCount);
    std::vector<std::string> names(fields, fields + fieldCount);

    // A name with no registered family is replaced by the name it was listed under. After
    // AddSubstitution("Arial", "Helvetica"), a request for helvetica looks for arial unless a
    // Helvetica is registered. The break leaves only the inner list, so a replaced name can be
    // replaced again by a later list.
    for (size_t k = names.size(); k-- > 0;) {
        for (const auto& [listName, list] : mSubstitutions) {
            for (const std::string& entry : list) {
                if (names[k] == Lower(entry) && mFamilyNames.count(names[k]) == 0) {
                    names[k] = Lower(listName);
                    break;
                }
            }
        }
    }

    // The masked bits do not affect the score, but the full style is still used to match and
    // create the font.
    const uint32_t requested = style & ~kStyleNotScored;
    const std::pair<const std::string, FontFixedInfo>* winner = nullptr;
    // The highest possible score is 32 + 16 = 48, so some file wins whenever the table is not
    // empty. On a tie the first one met stays.
    int32_t best = 1000;
    for (const auto& file : mFontFiles) {
        const FontFixedInfo& info = file.second;
        int32_t score = 0;
        if (!names.empty()) {
            const std::string family = Lower(info.familyName);
            if (family == names[0]) {
                score = 0;
            } else if (std::find(names.begin() + 1, names.end(), family) != names.end()) {
                score = 2;
            } else {
                score = 32;
            }
        } else {
            score = info.type == type ? 0 : 4;
        }
        if (info.style != requested) {
            // Style bits the file has but the request lacks cost 16, missing ones 8. For
            // "arial,verdana" in style 1, an Arial of style 0 scores 8 and a Verdana of style 1
            // scores 2, so Verdana wins.
            score += (info.style & ~requested) != 0 ? 16 : 8;
        }
        if (score < best) {
            best = score;
            winner = &file;
        }
    }
    if (winner == nullptr) {
        return nullptr;
    }
    if (shared) {
        for (const FontEntry& entry : winner->second.fonts) {
            if (entry.font->GetSize() == size && entry.style == style) {
                entry.font->AddRef();
                return entry.font;
            }
        }
    }
    // The path version creates the font and, when shared, lists it under the winner's record.
    return FontAcquire(cKJString(winner->first), size, style, shared);
}

cIVXFont* cVXFontSys::FontAcquire(uint32_t type, uint32_t size, uint32_t style, uint32_t color, bool shared) {
    // The empty name list leaves the choice to type and style.
    cIVXFont* font = FontAcquire(cKJString(), type, size, style, shared);
    if (font != nullptr) {
        font->SetFontColor(color, kDefaultFontColor);
    }
    return font;
}

uint32_t cVXFontSys::FontRelease(cIVXFont* font) {
    if (font == nullptr) {
        return 0;
    }
    for (auto& [path, info] : mFontFiles) {
        for (auto entry = info.fonts.begin(); entry != info.fonts.end(); ++entry) {
            if (entry->font != font) {
                continue;
            }
            uint32_t count = font->Release();
            // The caller's reference is already gone here, so a count of 1 is the list's own.
            // Dropping it frees the font, but the file's record stays and the font can be acquired
            // again.
            if (count == 1) {
                // Only the service holds it now.
                count = font->Release();
                info.fonts.erase(entry);
            }
            // Returning at once matters, because the erase above has invalidated the iterator.
            return count;
        }
    }
    return 0;
}

cFontCOMDirector::cFontCOMDirector() {
    // Each class id is paired with the function that makes a new object for it; FontAcquire asks
    // for its fonts by such an id.
    AddCls(cVXFontSys::kCLSID, CreateFontSys);
    AddCls(cVXFont::kCLSID, CreateFontA);
    AddCls(cVXBufferFontRenderer::kCLSID, CreateBufferFontRenderer);
}

uint32_t cFontCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cFontCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFrameWork();
    // A missing framework is not an error: the classes stay registered and only the system service
    // is not added.
    if (com == nullptr || framework == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXSystemService> service;
    if (com->GetClassObject(cVXFontSys::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam())) {
        // The framework keeps its own reference.
        framework->AddSystemService(service);
    }
    return true;
}

cFontCOMDirector* GetFontComDirector() {
    // Built on the first call, so its classes are registered no matter in which order the static
    // objects of other files are set up.
    static cFontCOMDirector sDirector;
    return &sDirector;
}
