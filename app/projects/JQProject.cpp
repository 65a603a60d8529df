/*
 * Implements the common part of a project: a reference-counted resource with a key, a name, a
 * tooltip, a modification time and a type. FillProperties writes the descriptive fields to a
 * property set under fixed names and ReadProperties takes them back; a field whose name is absent
 * keeps its value. The resource key is not part of that pair, and two free functions store such a
 * key as three separate values under a prefix. Export, import and packaging report failure here,
 * since this class has no content of its own to work on. The functions at the end create an
 * instance and give its class ID.
 */
#include "app/projects/JQProject.h"

#include <cstdio>

#include "app/projects/JQProjectIds.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/VXAny.h"

namespace nPendra {

namespace {

constexpr const char* kKeyName = "name";
constexpr const char* kKeyToolTip = "tooltip";
constexpr const char* kKeyTimeLow = "timelow";
constexpr const char* kKeyTimeHigh = "timehigh";
constexpr const char* kKeyProjectType = "projecttype";

// Value copies a stored value only when its value type matches, so a key of another type reads as absent.
bool ReadUint32(cIVXPropertySetString& set, const char* key, uint32_t& value) {
    AnyUint32 holder;
    if (!set.Value(ibasic_string<char>(key), &holder)) {
        return false;
    }
    // Written after a successful read and not before, so a caller that passes a member keeps the
    // old value when the key is absent.
    value = holder.Get();
    return true;
}

bool ReadText(cIVXPropertySetString& set, const char* key, cKJString& text) {
    AnyString holder;
    if (!set.Value(ibasic_string<char>(key), &holder)) {
        return false;
    }
    text = cKJString(holder.String().Data(), holder.String().Strlen());
    return true;
}

} // namespace

bool IsProjectType(uint32_t type) {
    for (uint32_t projectType : kProjectTypes) {
        if (projectType == type) {
            return true;
        }
    }
    return false;
}

cJQProject::cJQProject() = default;

cJQProject::~cJQProject() = default;

// Makes a new ID, writes it as GUID text and derives the hash prefix and group from that text. If
// no ID can be made, both members stay as they were.
void cJQProject::CreateHashValues() {
    cQVLID id;
    if (!CreateQVLID(id)) {
        return;
    }
    // The text takes 36 characters, 32 hex digits and 4 hyphens, plus the terminating zero, so 40
    // is enough.
    char text[40];
    // Words 1 and 2 are split into halves to fit the GUID layout. A word 1 of 0x3A084755, for
    // example, is written as "3a08-4755".
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%04x%08x", id.Word(0), id.Word(1) >> 16,
                  id.Word(1) & 0xFFFF, id.Word(2) >> 16, id.Word(2) & 0xFFFF, id.Word(3));
    nKJSceneGraph::CreateAbsolutePrefix(mHashPrefix, 0, text, nKJSceneGraph::kHashedGroupBits, &mHashGroup);
}

// The three accepted IDs give the same cIJQProject pointer, with a reference added for the caller
// to release. On false the output is not written, so the caller must not read it.
bool cJQProject::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVXPersistResource::kIID && iid != cIJQProject::kIID)) {
        return false;
    }
    *out = static_cast<cIJQProject*>(this);
    AddRef();
    return true;
}

uint32_t cJQProject::AddRef() {
    return ++mRefCount;
}

uint32_t cJQProject::Release() {
    // Testing before the decrement keeps the count from passing below 0. A count of 1 or 0 deletes
    // the object, and no member may be touched after that.
    if (mRefCount > 1) {
        return --mRefCount;
    }
    delete this;
    return 0;
}

cVXPersistResourceKey cJQProject::GetKey() {
    return mKey;
}

bool cJQProject::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

uint32_t cJQProject::GetType() {
    return mKey.type;
}

uint32_t cJQProject::GetGroup() {
    return mKey.group;
}

uint32_t cJQProject::GetInstance() {
    return mKey.instance;
}

bool cJQProject::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cJQProject::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cJQProject::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

uint32_t cJQProject::GetRefCount() {
    return mRefCount;
}

const char* cJQProject::Name() {
    // The pointer leads into mName, so a caller should copy the text before the name is set or
    // read again.
    return mName.Data();
}

void cJQProject::SetName(const char* name) {
    // Null is stored as an empty name, because a string cannot be built from a null pointer.
    mName = cKJString(name != nullptr ? name : "");
}

const char* cJQProject::ToolTipText() {
    return mToolTipText.Data();
}

void cJQProject::SetToolTipText(const char* text) {
    mToolTipText = cKJString(text != nullptr ? text : "");
}

const KJDateTime& cJQProject::LastModified() {
    return mLastModified;
}

void cJQProject::SetLastModified(KJDateTime time) {
    mLastModified = time;
}

uint32_t cJQProject::ProjectType() {
    return mProjectType;
}

void cJQProject::SetProjectType(uint32_t type) {
    mProjectType = type;
}

void cJQProject::FillProperties(cIVXPropertySetString& set) {
    // The record keeps the time as signed 32-bit seconds with their sign word.
    const int32_t seconds = static_cast<int32_t>(mLastModified.time());
    set.SetValue(ibasic_string<char>(kKeyName), AnyString(mName.Data()));
    set.SetValue(ibasic_string<char>(kKeyToolTip), AnyString(mToolTipText.Data()));
    // The low word holds the bits of the seconds and the high word repeats their sign: 1000 is
    // stored as 1000 and 0, and -1 as 0xFFFFFFFF twice.
    set.SetValue(ibasic_string<char>(kKeyTimeLow), AnyUint32(static_cast<uint32_t>(seconds)));
    set.SetValue(ibasic_string<char>(kKeyTimeHigh), AnyUint32(static_cast<uint32_t>(seconds >> 31)));
    set.SetValue(ibasic_string<char>(kKeyProjectType), AnyUint32(mProjectType));
}

void cJQProject::ReadProperties(cIVXPropertySetString& set) {
    uint32_t low = 0;
    uint32_t high = 0;
    // Both words must be present for the time to change, but the value comes from the low one
    // alone: the high word repeats its sign bit and adds nothing.
    if (ReadUint32(set, kKeyTimeLow, low) && ReadUint32(set, kKeyTimeHigh, high)) {
        mLastModified = KJDateTime(static_cast<int32_t>(low));
    }
    // The results are ignored on purpose of the defaults: a record without one of these keys
    // leaves that member unchanged.
    ReadUint32(set, kKeyProjectType, mProjectType);
    ReadText(set, kKeyName, mName);
    ReadText(set, kKeyToolTip, mToolTipText);
}

int32_t cJQProject::Export() {
    return kProgressFailed;
}

int32_t cJQProject::Import() {
    return kProgressFailed;
}

int32_t cJQProject::Package() {
    return kProgressFailed;
}

void cJQProject::SetupPreview() {}

namespace {

// Joins prefix and suffix, with a null prefix taken as empty. Passing the array by reference lets
// sizeof give 256 and not the size of a pointer. Longer text is cut at 255 characters, so a prefix
// of up to 246 leaves room for the longest suffix.
void FormatKeyName(char (&name)[256], const char* prefix, const char* suffix) {
    std::snprintf(name, sizeof(name), "%s%s", prefix != nullptr ? prefix : "", suffix);
}

// The order must match the ids arrays in the two functions below, which pair type, group and
// instance with these names by index.
constexpr const char* kKeySuffixes[] = {"restypeid", "groupid", "id"};

} // namespace

bool SetPersistenceKeyInPropertySet(const cVXPersistResourceKey& key, const char* prefix,
                                    cIVXPropertySetString& set) {
    const uint32_t ids[] = {key.type, key.group, key.instance};
    for (int index = 0; index < 3; ++index) {
        char name[256];
        // A prefix of "template" gives the names "templaterestypeid", "templategroupid" and
        // "templateid".
        FormatKeyName(name, prefix, kKeySuffixes[index]);
        set.SetValue(ibasic_string<char>(name), AnyUint32(ids[index]));
    }
    return true;
}

bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* prefix,
                                       cIVXPropertySetString& set) {
    uint32_t* ids[] = {&key.type, &key.group, &key.instance};
    for (int index = 0; index < 3; ++index) {
        char name[256];
        FormatKeyName(name, prefix, kKeySuffixes[index]);
        // A part that is absent keeps what the key held before, and the function still answers
        // true. A caller that must notice missing parts has to preset the key and compare.
        ReadUint32(set, name, *ids[index]);
    }
    return true;
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProject() {
    // The cast picks the cIJQProject base, the same one QueryInterface hands out, for the
    // conversion to cIVXUnknown. No reference is added here.
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProject());
}

uint32_t VXCOM_nPendra_cJQProjectCLSID() {
    return nPendra::cJQProject::kCLSID;
}
