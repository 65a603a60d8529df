/*
 * Keeps numbered tags as entries of a text-keyed property set and moves that set to and from the
 * persist system. Tag numbers turn into decimal text keys on the way in and are parsed back when
 * they are listed. The set is created on the first write or save and replaced by a load; the
 * readers treat a missing set as having no tags. A caller therefore fills in the tags before Save,
 * and calls Load before reading the tags of an existing record.
 */
#include "family/common/QVSaveGameInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "system/KJVersion.h"
#include "text/KJLanguageManager.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

using tPropertySet = cIVXPropertySetT<tVXPropertyKeyStringTraits>;
using tKey = tVXPropertyKeyStringTraits::tKey;

// The text has no padding, so 10 becomes "10". The largest 32-bit number needs ten digits and a
// terminator, which fits the 16 bytes.
tKey KeyOf(uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", number);
    return tKey(text);
}

// The literals must match what KeyOf makes of the three named tags. For other keys the result
// points into the key itself, so it must be used before the key changes, as PrintInfo does.
const char* PrintedName(const tKey& key) {
    if (key == "0") {
        return "Application Name";
    }
    if (key == "1") {
        return "Application Version";
    }
    if (key == "2") {
        return "Language";
    }
    return key.c_str();
}

} // namespace

cQVSaveGameInfo::~cQVSaveGameInfo() = default;

// On success the caller owns one reference; on failure `*out` is left as it was.
bool cQVSaveGameInfo::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIQVSaveGameInfo::kIID)) {
        return false;
    }
    *out = static_cast<cIQVSaveGameInfo*>(this);
    AddRef();
    return true;
}

uint32_t cQVSaveGameInfo::AddRef() {
    return ++mRefCount;
}

// The count starts at zero, so a release at either 0 or 1 deletes the object and the count cannot
// wrap below zero. Nothing touches a member after the delete.
uint32_t cQVSaveGameInfo::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// An existing set is kept, so calling this before each write loses no tags.
bool cQVSaveGameInfo::MakePropertySet() {
    if (mPropertySet == nullptr) {
        auto* resource = new cVXPropertySetResourceString();
        resource->QueryInterface(tPropertySet::kIID, mPropertySet.AsPPVoidParam());
    }
    return mPropertySet != nullptr;
}

// Writes only the three named tags and leaves others alone. Without a framework or application no
// tag changes, although an empty property set may have been created by then.
void cQVSaveGameInfo::PopulateDefaults() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    if (!MakePropertySet() || application == nullptr) {
        return;
    }
    const char* name = application->ModuleName();
    SetTag(kTagApplicationName, cKJString(name != nullptr ? name : ""));
    cKJVersion version;
    cKJString versionText;
    version.GetModuleVersion(versionText);
    SetTag(kTagApplicationVersion, versionText);
    // Without a language manager the language tag keeps whatever it held before.
    if (cIVXLanguageManager* languages = QV::LanguageManager()) {
        SetTag(kTagLanguage, languages->GetCurrentLanguage());
    }
}

void cQVSaveGameInfo::SetTag(uint32_t number, const cIVXString& text) {
    if (MakePropertySet()) {
        // A value of another kind is not overwritten by SetValue: the old entry goes first.
        mPropertySet->ClearValue(KeyOf(number));
        mPropertySet->SetValue(KeyOf(number), AnyString(text.Data()));
    }
}

// Changes the tag's kind as well as its value: once a text tag is set to 7 here, the text form of
// GetTag answers false for it.
void cQVSaveGameInfo::SetTag(uint32_t number, uint32_t value) {
    if (MakePropertySet()) {
        mPropertySet->ClearValue(KeyOf(number));
        mPropertySet->SetValue(KeyOf(number), AnyUint32(value));
    }
}

// The kind is checked before the cast, which is valid only for a matching type id. Nothing is
// converted, so a number is not returned as text.
bool cQVSaveGameInfo::GetTag(uint32_t number, cIVXString& text) {
    const cIVXAny* value = mPropertySet != nullptr ? mPropertySet->Value(KeyOf(number)) : nullptr;
    if (value == nullptr || value->TypeID() != AnyString::kTypeID) {
        return false;
    }
    text = static_cast<const AnyString*>(value)->String();
    return true;
}

bool cQVSaveGameInfo::GetTag(uint32_t number, uint32_t& out) {
    const cIVXAny* value = mPropertySet != nullptr ? mPropertySet->Value(KeyOf(number)) : nullptr;
    if (value == nullptr || value->TypeID() != AnyUint32::kTypeID) {
        return false;
    }
    out = static_cast<const AnyUint32*>(value)->Get();
    return true;
}

void cQVSaveGameInfo::GetTags(std::vector<uint32_t>& numbers) {
    if (mPropertySet == nullptr) {
        return;
    }
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = mPropertySet->FirstKeyAndValue(&key, &value); more;
         more = mPropertySet->NextKeyAndValue(&key, &value)) {
        // Undoes KeyOf; base 10 is given explicitly to match its "%u".
        numbers.push_back(uint32_t(std::strtoul(key.c_str(), nullptr, 10)));
    }
}

void cQVSaveGameInfo::PrintInfo(cIVXString& text) {
    if (mPropertySet == nullptr || mPropertySet->NumValues() == 0) {
        return;
    }
    // Built in a local string and assigned once at the end. A tag 7 holding the number 42 gives
    // the line "7 = 42".
    std::string printed = "===== Save Game Info =====\n";
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = mPropertySet->FirstKeyAndValue(&key, &value); more;
         more = mPropertySet->NextKeyAndValue(&key, &value)) {
        printed += PrintedName(key);
        printed += " = ";
        if (value->TypeID() == AnyString::kTypeID) {
            printed += static_cast<const AnyString*>(value)->String().Data();
        } else if (value->TypeID() == AnyUint32::kTypeID) {
            printed += std::to_string(static_cast<const AnyUint32*>(value)->Get());
        } else {
            printed += "<unsupported value>";
        }
        printed += "\n";
    }
    text = cKJString(printed);
}

bool cQVSaveGameInfo::Save(uint32_t group, uint32_t instance) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (!MakePropertySet() || persist == nullptr ||
        !mPropertySet->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam())) {
        return false;
    }
    // The resource takes the target key just for the save. An earlier key with a nonzero group is
    // put back whether or not the save worked; otherwise the resource keeps the new key.
    const cVXPersistResourceKey previous = resource->GetKey();
    resource->SetKey(cVXPersistResourceKey(kResourceType, group, instance, 0));
    const bool saved = persist->SaveResource(resource, nullptr);
    if (previous.group != 0) {
        resource->SetKey(previous);
    }
    return saved;
}

bool cQVSaveGameInfo::Load(uint32_t group, uint32_t instance) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return false;
    }
    // The current set is let go before the look-up, so unsaved tags are lost even if the look-up
    // fails. Without a persist system the method has already returned and the tags stay.
    mPropertySet = nullptr;
    return persist->AsIVXPersistResourceManager()->GetResource(
        cVXPersistResourceKey(kResourceType, group, instance, 0), tPropertySet::kIID,
        mPropertySet.AsPPVoidParam(), 0, nullptr);
}

cIVXUnknown* VXCOM_CreatecQVSaveGameInfo() {
    // The object leaves with a count of zero, so the receiver must take the first reference.
    return static_cast<cIQVSaveGameInfo*>(new cQVSaveGameInfo());
}

uint32_t VXCOM_cQVSaveGameInfoCLSID() {
    return cQVSaveGameInfo::kCLSID;
}
