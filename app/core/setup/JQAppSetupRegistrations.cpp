/*
 * Supplies the steps that turn registration entries into database segments: finding the registry
 * service, storing an entry, reading a segment id, making the segment and filling in path words.
 * AddRegistration goes through FrameworkRegistry for each entry, so it works as soon as the
 * service is there. The other functions keep no state and can be called in any order.
 */
#include "app/core/setup/JQAppSetup.h"

#include <cctype>
#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXRegistry.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistDB.h"
#include "text/KJLanguageManager.h"
#include "text/KJNumberText.h"

namespace nPendra {
namespace {

// Eight hexadecimal digits fill the 32 bits of an id.
constexpr size_t kSegmentIDDigits = 8;
constexpr const char* kDefaultLanguageFolder = "English";

} // namespace

cIVXRegistry* FrameworkRegistry() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cVXRegistry::kServiceID, cIVXRegistry::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    // The framework keeps the service for its life.
    auto* registry = static_cast<cIVXRegistry*>(out);
    // The lookup's reference is given up here, so callers must not release the pointer they get.
    registry->Release();
    return registry;
}

bool AddRegistration(const char* category, const cIVXString& key, const cIVXString& value) {
    cIVXRegistry* registry = FrameworkRegistry();
    if (registry == nullptr) {
        return false;
    }
    // The slashes are changed in a copy; the caller's value stays as it is.
    cKJString stored(value);
    for (char& c : stored) {
        if (c == '/') {
            c = '\\';
        }
    }
    cKJString name;
    return registry->MakeRegistryName(category, key, stored, name) && registry->Register(name);
}

bool SegmentIDFromKey(const char* key, uint32_t& id) {
    if (key == nullptr) {
        return false;
    }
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
    // Leading zeros count as digits: "00000000A" has nine and is refused, although its number
    // would fit.
    if (count > kSegmentIDDigits) {
        return false;
    }
    // The conversion gets the whole key, since the scan above only counts digits.
    id = KJAtoUint32HexA(key);
    return true;
}

bool CreateInitialisedSegment(uint32_t classId, uint32_t segmentId, cIVXPersistDBSegment** segment) {
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIVXPersistDBSegment> made;
    if (segment == nullptr || com == nullptr ||
        !com->GetClassObject(classId, cIVXPersistDBSegment::kIID, made.AsPPVoidParam()) || made == nullptr ||
        !made->Init()) {
        return false;
    }
    made->SetSegmentID(segmentId);
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    // A segment without the folder interface is complete as it is, so a failed query is no error.
    if (made->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam())) {
        folder->SetAllowedIDPositions(true, true);
    }
    // `made` drops its own reference on return; this one goes to the caller.
    made->AddRef();
    *segment = made;
    return true;
}

void ReplaceFirst(cKJString& text, const char* word, const cIVXString& by) {
    const size_t at = text.find(word);
    if (at != std::string::npos) {
        // The inserted text is not searched again, so a `by` that holds the word cannot cause a
        // loop.
        text.replace(at, std::strlen(word), by.ToChar(), by.Strlen());
    }
}

cKJString CurrentLanguageFolderName() {
    cKJString name;
    cIVXLanguageManager* languages = KJ::LM();
    if (languages == nullptr || !languages->GetLanguageDirectoryName(name, languages->GetCurrentLanguage()) ||
        name.empty()) {
        return cKJString(kDefaultLanguageFolder);
    }
    return name;
}

} // namespace nPendra
