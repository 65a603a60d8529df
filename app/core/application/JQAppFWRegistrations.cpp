/*
 * Turns entries of an ini file into resource factories and open database segments, in two stages.
 * LoadRegistry files the entries of three sections under categories, and CreateRegisteredObjects
 * later walks two of those categories in the framework registry and builds an object for each
 * usable entry. The language has to be set between the stages, because segment paths can contain
 * its folder name. ShutdownRegisteredSegments is the counterpart that closes what the resource
 * manager holds.
 */
#include "app/core/application/JQAppFW.h"

#include <cstring>

#include "app/core/setup/JQAppSetup.h"
#include "family/common/QVCommonSystem.h"
#include "files/KJIniFile.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXRegistry.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJNumberText.h"

namespace nPendra {
namespace {

constexpr uint32_t kReleaseResourcesFile = 0x0BE7523C;
constexpr uint32_t kResourcesFile = 0x4BE75253;
constexpr const char* kLanguageSubKey = "\\1.0";

} // namespace

bool cJQAppFW::ReadKivosRegKey(const char* name, uint32_t& value) {
    cIVXFrameWork* framework = FrameWork();
    cKJAutoRefCount<cIQVCommonSystem> common;
    if (framework == nullptr ||
        !framework->GetSystemService(cIQVCommonSystem::kServiceID, cIQVCommonSystem::kIID,
                                     common.AsPPVoidParam()) ||
        common == nullptr) {
        return false;
    }
    // Reads into a local first, so the caller's value is untouched when the key cannot be read.
    uint32_t read = 0;
    if (!common->ReadKivos2RegValue(name, read, kLanguageSubKey)) {
        return false;
    }
    value = read;
    return true;
}

bool cJQAppFW::LoadRegistry() {
    cKJString file;
    for (uint32_t id : {kReleaseResourcesFile, kResourcesFile}) {
        cKJString path;
        // The release file is tried first and the first one that exists wins; the two are not
        // merged.
        if (Dir(id, &path, true, false) && cKJFile::FileExists(path)) {
            file = path;
            break;
        }
    }
    // Having no file is not a failure: the registrations are skipped and the result is still true.
    if (file.empty()) {
        return true;
    }
    cKJIniFile ini(file);
    ini.EnumEntries(cKJString("ResourceFactories"), &RegisterResourceFactoryCallback, this);
    ini.EnumEntries(cKJString("DBSegments"), &RegisterDBSegmentCallback, this);
    ini.EnumEntries(cKJString("DBSegmentDirectoryFiles"), &RegisterDBSegmentDirectoryFilesCallback, this);
    return true;
}

void cJQAppFW::RegisterResourceFactoryCallback(const cKJString& key, const cKJString& value, void*) {
    AddRegistration(kFactoriesCategory, key, value);
}

void cJQAppFW::RegisterDBSegmentCallback(const cKJString& key, const cKJString& value, void*) {
    AddRegistration(kSegmentsCategory, key, value);
}

void cJQAppFW::RegisterDBSegmentDirectoryFilesCallback(const cKJString& key, const cKJString& value, void*) {
    AddRegistration(kDirectoryFilesCategory, key, value);
}

void cJQAppFW::CreateRegisteredObjects() {
    cIVXRegistry* registry = FrameworkRegistry();
    if (registry == nullptr) {
        return;
    }
    registry->EnumCategory(kFactoriesCategory, &CreateResourceFactoryCallback, this);
    registry->EnumCategory(kSegmentsCategory, &CreateDBSegmentCallback, this);
}

void cJQAppFW::CreateDBSegmentCallback(const cIVXString& key, const cIVXString& value, void* context) {
    const char* keyText = key.ToChar();
    // Group markers stand among the entries and describe no segment.
    if (std::strcmp(keyText, "BEGIN_GROUP") == 0 || std::strcmp(keyText, "END_GROUP") == 0) {
        return;
    }
    uint32_t segmentId = 0;
    if (!SegmentIDFromKey(keyText, segmentId)) {
        return;
    }
    // Without ";" there is no path, and a segment without one never opens.
    const char* valueText = value.ToChar();
    const char* separator = std::strchr(valueText, ';');
    if (separator == nullptr) {
        return;
    }
    // The value has the form "class;path". For "1A;Res/x.package" the separator is at offset 2, so
    // "1A" is read as the hexadecimal class id and the path starts at offset 3. A further ";"
    // stays part of the path.
    const uint32_t classId =
        KJAtoUint32HexA(cKJString(valueText, static_cast<uint32_t>(separator - valueText)).ToChar());
    cKJString path(separator + 1);

    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!CreateInitialisedSegment(classId, segmentId, segment.AsPPTypeParam())) {
        return;
    }

    const auto* application = static_cast<cJQAppFW*>(context);
    // The context is the application passed to EnumCategory; without one, the data directory word
    // is replaced by empty text.
    ReplaceFirst(path, kDataDirectoryWord, application != nullptr ? application->mGameDataDir : cKJString());
    ReplaceFirst(path, kLanguageWord, CurrentLanguageFolderName());

    cIVXPersistResourceManager* resources = KJ::RM();
    // The path must be set before the segment opens, and only an opened segment is registered.
    if (resources != nullptr && segment->SetPath(path) && segment->Open(true, false)) {
        resources->RegisterDBSegment(segment);
        return;
    }
    // Reached when there is no resource manager or the path or the opening failed; the segment is
    // already initialised, so it is shut down before the holder lets go.
    segment->Shutdown();
}

void cJQAppFW::ShutdownRegisteredSegments() {
    cIVXPersistResourceManager* resources = KJ::RM();
    if (resources == nullptr) {
        return;
    }
    const uint32_t count = resources->GetSegmentCount();
    for (uint32_t index = 0; index < count; ++index) {
        // An empty slot is skipped, and each segment is closed before it is shut down.
        if (cIVXPersistDBSegment* segment = resources->GetSegmentByIndex(index)) {
            segment->Close();
            segment->Shutdown();
        }
    }
}

} // namespace nPendra
