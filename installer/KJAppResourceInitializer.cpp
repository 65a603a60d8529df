/*
 * Turns a registration file into open database segments in two phases. LoadRegistry copies three
 * ini sections into categories of the framework registry; CreateRegisteredObjects then walks the
 * factory and segment categories, calling a creation callback for their entries. A missing file, a
 * missing registry or a failed enumeration fails the setup, while a segment that cannot be created
 * or opened is merely skipped.
 */
#include "installer/KJAppResourceInitializer.h"

#include <cstring>

#include "app/core/setup/JQAppSetup.h"
#include "files/KJFile.h"
#include "files/KJIniFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXRegistry.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJNumberText.h"

namespace {

// Works on a copy, so the registry's own text stays as stored: "a/b/c" comes back as "a\b\c".
cKJString WithBackslashes(const char* text) {
    cKJString result(text);
    for (char& c : result) {
        if (c == '/') {
            c = '\\';
        }
    }
    return result;
}

} // namespace

bool cKJAppResourceInitializer::SetupResources(const cKJString& dataDirectory,
                                               const cKJString& registrationFile,
                                               const cKJString& fallbackFile) {
    // Stored before anything is loaded, because CreateDBSegmentCallback reads it through its
    // context. The slashes are turned here since that callback converts a path before it inserts
    // the directory.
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
    // The fallback is read only when the first file does not exist. The two are never merged, and
    // an existing file without entries still wins.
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
    // True means that a file was found, not that it held any entries.
    return true;
}

bool cKJAppResourceInitializer::CreateRegisteredObjects() {
    cIVXRegistry* registry = nPendra::FrameworkRegistry();
    if (registry == nullptr) {
        return false;
    }
    // Factories come first, and a failed enumeration of them leaves the segments untouched. The
    // context must be this object, as CreateDBSegmentCallback casts it back to this class.
    return registry->EnumCategory(nPendra::kFactoriesCategory, &nPendra::CreateResourceFactoryCallback,
                                  this) &&
           registry->EnumCategory(nPendra::kSegmentsCategory, &CreateDBSegmentCallback, this);
}

void cKJAppResourceInitializer::RegisterResourceFactoryCallback(const cKJString& key, const cKJString& value,
                                                                void*) {
    nPendra::AddRegistration(nPendra::kFactoriesCategory, key, value);
}

void cKJAppResourceInitializer::RegisterDBSegmentCallback(const cKJString& key, const cKJString& value,
                                                          void*) {
    nPendra::AddRegistration(nPendra::kSegmentsCategory, key, value);
}

void cKJAppResourceInitializer::RegisterDBSegmentDirectoryFilesCallback(const cKJString& key,
                                                                        const cKJString& value, void*) {
    nPendra::AddRegistration(nPendra::kDirectoryFilesCategory, key, value);
}

void cKJAppResourceInitializer::CreateDBSegmentCallback(const cIVXString& key, const cIVXString& value,
                                                        void* context) {
    const char* keyText = key.ToChar();
    // Group markers name no segment. Without this test their leading hexadecimal letters would be
    // read as ids: "BEGIN_GROUP" as 0xBE, "END_GROUP" as 0xE.
    if (std::strcmp(keyText, "BEGIN_GROUP") == 0 || std::strcmp(keyText, "END_GROUP") == 0) {
        return;
    }
    // At most eight hexadecimal digits after an optional "0x"; what follows them is ignored, as stored
    // registration files expect.
    const uint32_t segmentId = KJAtoUint32HexA(keyText);
    const char* valueText = value.ToChar();
    // Only the first ";" separates: "0x10;a/b;c" gives class id 0x10 and the path "a\b;c".
    const char* separator = std::strchr(valueText, ';');
    // Without ";" the whole value is the path and the class id is 0, which names no class: a value that
    // merely begins like a class id must not open a segment at a path relative to the working folder.
    const uint32_t classId =
        separator != nullptr ? KJAtoUint32HexA(cKJString(valueText, uint32_t(separator - valueText)).ToChar())
                             : 0;
    cKJString path = WithBackslashes(separator != nullptr ? separator + 1 : valueText);

    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!nPendra::CreateInitialisedSegment(classId, segmentId, segment.AsPPTypeParam())) {
        return;
    }

    const auto* initializer = static_cast<const cKJAppResourceInitializer*>(context);
    // Only the first occurrence of each word is replaced; without a context the data directory
    // word becomes empty text.
    nPendra::ReplaceFirst(path, nPendra::kDataDirectoryWord,
                          initializer != nullptr ? initializer->mDataDirectory : cKJString());
    nPendra::ReplaceFirst(path, nPendra::kLanguageWord, nPendra::CurrentLanguageFolderName());

    cIVXPersistResourceManager* resources = KJ::RM();
    // The steps run in this order and stop at the first failure, so only a segment that has opened
    // is registered; otherwise the local reference is simply dropped on return.
    if (resources != nullptr && segment->SetPath(path) && segment->Init() && segment->Open(true, false)) {
        resources->RegisterDBSegment(segment);
    }
}
