#include "installer/KJAppResourceInitializer.h"

#include <cctype>
#include <cstring>

#include "app/core/setup/JQAppSetup.h"
#include "files/KJFile.h"
#include "files/KJIniFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXRegistry.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJLanguageManager.h"
#include "text/KJNumberText.h"

namespace {

constexpr const char* kFactoriesCategory = "CN_PRF";
constexpr const char* kSegmentsCategory = "CN_PDBS";
constexpr const char* kDirectoryFilesCategory = "CN_DBSDF";
constexpr const char* kDataDirectoryWord = "%DataDirectory%";
constexpr const char* kLanguageWord = "%Language%";
// The longest segment id the file may give: eight hexadecimal digits, after an optional "0x".
constexpr size_t kSegmentIdDigits = 8;

cIVXRegistry* Registry() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cVXRegistry::kServiceID, cIVXRegistry::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    // The framework keeps the service for its life.
    auto* registry = static_cast<cIVXRegistry*>(out);
    registry->Release();
    return registry;
}

cKJString WithBackslashes(const char* text) {
    cKJString result(text);
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    return result;
}

void Register(const char* category, const cKJString& key, const cKJString& value) {
    cIVXRegistry* registry = Registry();
    cKJString name;
    if (registry != nullptr && registry->MakeRegistryName(category, key, value, name)) {
        registry->Register(name);
    }
}

// Replaces the first occurrence of `word` in `text`.
void ReplaceFirst(cKJString& text, const char* word, const cIVXString& by) {
    const size_t at = text.find(word);
    if (at != std::string::npos) {
        text.replace(at, std::strlen(word), by.ToChar(), by.Strlen());
    }
}

// A hexadecimal segment id of at most eight digits, with or without "0x" and leading blanks.
bool SegmentId(const char* key, uint32_t& id) {
    const char* digits = key;
    while (*digits == ' ' || *digits == '\t') {
        ++digits;
    }
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
    }
    size_t count = 0;
    while (std::isxdigit(static_cast<unsigned char>(digits[count])) != 0) {
        ++count;
    }
    if (count > kSegmentIdDigits) {
        return false;
    }
    id = KJAtoUint32HexA(key);
    return true;
}

} // namespace

bool cKJAppResourceInitializer::SetupResources(const cKJString& dataDirectory,
                                               const cKJString& registrationFile,
                                               const cKJString& fallbackFile) {
    mDataDirectory = dataDirectory;
    for (char& c : mDataDirectory) {
        if (c == '/') {
            c = '\\';
        }
    }
    return LoadRegistry(registrationFile, fallbackFile) && CreateRegisteredObjects();
}

bool cKJAppResourceInitializer::LoadRegistry(const cKJString& registrationFile,
                                             const cKJString& fallbackFile) {
    const cKJString* file = nullptr;
    if (cKJFile::FileExists(registrationFile)) {
        file = &registrationFile;
    } else if (cKJFile::FileExists(fallbackFile)) {
        file = &fallbackFile;
    } else {
        return false;
    }
    cKJIniFile ini(*file);
    ini.EnumEntries(cKJString(SZ_SECTION_RESOURCEFACTORIES), &RegisterResourceFactoryCallback, this);
    ini.EnumEntries(cKJString(SZ_SECTION_DBSEGMENT), &RegisterDBSegmentCallback, this);
    ini.EnumEntries(cKJString(SZ_SECTION_DBSEGMENTDIRECTORYFILES), &RegisterDBSegmentDirectoryFilesCallback,
                    this);
    return true;
}

bool cKJAppResourceInitializer::CreateRegisteredObjects() {
    cIVXRegistry* registry = Registry();
    if (registry == nullptr) {
        return false;
    }
    return registry->EnumCategory(kFactoriesCategory, &nPendra::CreateResourceFactoryCallback, this) &&
           registry->EnumCategory(kSegmentsCategory, &CreateDBSegmentCallback, this);
}

void cKJAppResourceInitializer::RegisterResourceFactoryCallback(const cKJString& key, const cKJString& value,
                                                                void*) {
    Register(kFactoriesCategory, key, value);
}

void cKJAppResourceInitializer::RegisterDBSegmentCallback(const cKJString& key, const cKJString& value,
                                                          void*) {
    Register(kSegmentsCategory, key, WithBackslashes(value.ToChar()));
}

void cKJAppResourceInitializer::RegisterDBSegmentDirectoryFilesCallback(const cKJString& key,
                                                                        const cKJString& value, void*) {
    Register(kDirectoryFilesCategory, key, WithBackslashes(value.ToChar()));
}

void cKJAppResourceInitializer::CreateDBSegmentCallback(const cIVXString& key, const cIVXString& value,
                                                        void* context) {
    const char* keyText = key.ToChar();
    if (std::strcmp(keyText, "BEGIN_GROUP") == 0 || std::strcmp(keyText, "END_GROUP") == 0) {
        return;
    }
    // A longer id would be cut into another segment's id.
    uint32_t segmentId = 0;
    if (!SegmentId(keyText, segmentId)) {
        return;
    }
    const char* valueText = value.ToChar();
    const char* separator = std::strchr(valueText, ';');
    // Without ";" the whole value is the path and the class id is 0, which names no class: a value that
    // merely begins like a class id must not open a segment at a path relative to the working folder.
    const uint32_t classId =
        separator != nullptr ? KJAtoUint32HexA(cKJString(valueText, uint32_t(separator - valueText)).ToChar())
                             : 0;
    cKJString path = WithBackslashes(separator != nullptr ? separator + 1 : valueText);

    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(classId, cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
        segment == nullptr || !segment->Init()) {
        return;
    }
    segment->SetSegmentID(segmentId);
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    if (segment->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam())) {
        folder->SetAllowedIDPositions(true, true);
    }

    const auto* initializer = static_cast<const cKJAppResourceInitializer*>(context);
    ReplaceFirst(path, kDataDirectoryWord,
                 initializer != nullptr ? initializer->mDataDirectory : cKJString());
    cKJString language;
    cIVXLanguageManager* languages = KJ::LM();
    if (languages == nullptr ||
        !languages->GetLanguageDirectoryName(language, languages->GetCurrentLanguage())) {
        language = cKJString("English");
    }
    ReplaceFirst(path, kLanguageWord, language);

    cIVXPersistResourceManager* resources = KJ::RM();
    if (resources != nullptr && segment->SetPath(path) && segment->Init() && segment->Open(true, false)) {
        resources->RegisterDBSegment(segment);
    }
}
