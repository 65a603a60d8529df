/*
 * Keeps numbered strings per language in memory and moves them between an object-file record,
 * callers and string resources. The Preload methods read a language through ReadLanguage when it
 * is first asked for and then serve it from the maps, which also hold unsaved edits. Methods that
 * renumber or write load every language first. Save and the set factory's Write both encode the
 * maps through EncodeRecord, while the string factory gets a set from the resource manager and
 * wraps one text as a resource.
 */
#include "family/persist/QVStringSet.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistDBRecord.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/KJStringResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJLanguageManager.h"

namespace {

constexpr uint32_t kSetType = 0x53545223;
constexpr uint32_t kOpenReadFlags = 4;
constexpr int32_t kNoSegment = -94;
constexpr int32_t kNotMade = -96;
constexpr int32_t kNotFound = -98;
// -1000 means not worked out yet; it lies outside the 0 to 43 that CurrentLanguage stores.
std::atomic<int> sCurrentLanguage{-1000};

const cKJString& EmptyString() {
    static const cKJString sEmpty;
    return sEmpty;
}

std::string_view View(const cIVXString& text) {
    return std::string_view(text.Data(), text.Strlen());
}

// Never shortens a list. Callers pass number - 1, so that a string then appended to a short list
// gets exactly that number.
void Pad(std::vector<cKJString>& list, size_t count) {
    if (list.size() < count) {
        list.resize(count);
    }
}

} // namespace

VXCOM_DECLARE_FACTORY_PAIR(cQVStringSet);
VXCOM_DEFINE_FACTORY_PAIR(cQVStringSet, cIQVStringSet, cQVStringSet::kCLSID);

int8_t cQVStringSet::CurrentLanguage() {
    int value = sCurrentLanguage.load();
    if (value == -1000) {
        uint32_t language = 0;
        if (cIVXLanguageManager* manager = QV::LanguageManager()) {
            language = manager->GetCurrentLanguage();
        }
        // Framework languages 1 to 44 become 0 to 43, so 5 gives 4; 0, 255 and anything above 44
        // give 0, as does a missing manager. The result is kept, so a later change of language
        // shows only after ResetCurrentLanguage.
        value = (language == 0 || language == 255 || language > kLanguageCount) ? 0 : static_cast<int>(language) - 1;
        sCurrentLanguage.store(value);
    }
    return static_cast<int8_t>(value);
}

void cQVStringSet::ResetCurrentLanguage() {
    sCurrentLanguage.store(-1000);
}

bool cQVStringSet::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // A kClassIID caller gets the cIQVStringSet pointer, and Copy uses it directly as a
    // cQVStringSet, which depends on cIQVStringSet staying the first base.
    if (iid == cIVXUnknown::kIID || iid == cIQVStringSet::kIID || iid == kClassIID) {
        *out = static_cast<cIQVStringSet*>(this);
    } else if (iid == cIVXPersistResource::kIID) {
        *out = static_cast<cIVXPersistResource*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cQVStringSet::AddRef() {
    return ++mRefCount;
}

uint32_t cQVStringSet::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Opens the object file of the key's group and decodes one language from the record with the key's
// type and 16-bit id. A list passed as null is not decoded. As a side effect mName takes the
// record's name, even when decoding then fails, so callers that must keep a changed name have to
// guard it.
bool cQVStringSet::ReadLanguage(int8_t language, tList* strings, tList* descriptions) {
    cKJAutoRefCount<cQVObjectFileRef> file(new cQVObjectFileRef());
    if (file->Open(mKey.group, kOpenReadFlags) != 0) {
        return false;
    }
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    if (!file->GetByID(mKey.type, GetID(), record.AsPPTypeParam()) || record == nullptr) {
        return false;
    }
    cKJString name;
    if (record->GetRecordName(name)) {
        mName = name;
    }
    std::vector<std::string> decodedStrings;
    std::vector<std::string> decodedDescriptions;
    if (!nQVStringSetFormat::Decode(record->GetDataStart(), record->GetCurrentSize(), language,
                                    strings != nullptr ? &decodedStrings : nullptr,
                                    descriptions != nullptr ? &decodedDescriptions : nullptr)) {
        return false;
    }
    if (strings != nullptr) {
        for (const std::string& text : decodedStrings) {
            strings->emplace_back(text);
        }
    }
    if (descriptions != nullptr) {
        for (const std::string& text : decodedDescriptions) {
            descriptions->emplace_back(text);
        }
    }
    return true;
}

// Null means group 0 with nothing in memory, or a read that has just failed. A failed read leaves
// its empty entry in the map, so until ReleaseStrings the file is not tried again for that
// language and later calls return the empty list. Pointers to a list stay good while other
// languages are added, since std::map does not move its entries.
cQVStringSet::tList* cQVStringSet::PreloadStrings(int8_t language) {
    if (language == -1) {
        language = CurrentLanguage();
    }
    auto found = mStrings.find(language);
    if (found != mStrings.end()) {
        return &found->second;
    }
    if (mKey.group == 0) {
        return nullptr;
    }
    tList& list = mStrings[language];
    if (!ReadLanguage(language, &list, nullptr)) {
        list.clear();
        return nullptr;
    }
    return &list;
}

cQVStringSet::tList* cQVStringSet::PreloadDescriptions(int8_t language) {
    if (language == -1) {
        language = CurrentLanguage();
    }
    auto found = mDescriptions.find(language);
    if (found != mDescriptions.end()) {
        return &found->second;
    }
    if (mKey.group == 0) {
        return nullptr;
    }
    tList& list = mDescriptions[language];
    if (!ReadLanguage(language, nullptr, &list)) {
        list.clear();
        return nullptr;
    }
    return &list;
}

void cQVStringSet::LoadAllLanguages() {
    for (int language = 0; language < kLanguageCount; ++language) {
        PreloadStrings(static_cast<int8_t>(language));
    }
}

void cQVStringSet::ForceLoadAll() {
    // Each read can overwrite mName with the record's name, so the name held before is put back
    // afterwards.
    const cKJString name = mName;
    LoadAllLanguages();
    PreloadDescriptions(0);
    mName = name;
}

// When PreloadStrings gives null, the language 0 list is counted instead, but only if it is
// already in memory: a set with group 0 and three strings in language 0 gives 3 for a language it
// does not hold.
uint32_t cQVStringSet::Count(int8_t language) {
    if (tList* list = PreloadStrings(language)) {
        return static_cast<uint32_t>(list->size());
    }
    auto zero = mStrings.find(0);
    return zero != mStrings.end() ? static_cast<uint32_t>(zero->second.size()) : 0;
}

bool cQVStringSet::GetString(cIVXString& out, uint32_t number, int8_t language) {
    const cIVXString* found = nullptr;
    if (number >= 1) {
        const int8_t first = language == -1 ? CurrentLanguage() : language;
        tList* list = PreloadStrings(first);
        // A missing or empty text falls back to language 0; in language 0 itself an empty text
        // counts as found. Asking for number 3 in language 5 when that list has two strings gives
        // the third string of language 0.
        if (list != nullptr && number <= list->size() && (first == 0 || (*list)[number - 1].Strlen() != 0)) {
            found = &(*list)[number - 1];
        } else if (first != 0) {
            tList* zero = PreloadStrings(0);
            if (zero != nullptr && number <= zero->size()) {
                found = &(*zero)[number - 1];
            }
        }
    }
    if (found == nullptr) {
        return false;
    }
    out.FromChar(found->Data(), found->Strlen());
    return true;
}

// Makes the same choice as the other GetString, but the reference points into the stored list, so
// it holds only until that list is changed or released.
const cIVXString& cQVStringSet::GetString(uint32_t number, int8_t language) {
    if (number >= 1) {
        const int8_t first = language == -1 ? CurrentLanguage() : language;
        tList* list = PreloadStrings(first);
        if (list != nullptr && number <= list->size() && (first == 0 || (*list)[number - 1].Strlen() != 0)) {
            return (*list)[number - 1];
        }
        if (first != 0) {
            tList* zero = PreloadStrings(0);
            if (zero != nullptr && number <= zero->size()) {
                return (*zero)[number - 1];
            }
        }
    }
    return EmptyString();
}

void cQVStringSet::SetString(const cIVXString& text, uint32_t number, int8_t language) {
    if (number < 1) {
        return;
    }
    if (language == -1) {
        language = CurrentLanguage();
    }
    tList* list = PreloadStrings(language);
    // A language without strings starts as a copy of language 0, so its other numbers are not left
    // blank: with three strings in language 0, setting number 2 in language 4 gives language 4 all
    // three and then replaces the second.
    if (list == nullptr || (list->empty() && language != 0)) {
        tList copy;
        if (language != 0) {
            if (tList* zero = PreloadStrings(0)) {
                copy = *zero;
            }
        }
        tList& created = mStrings[language];
        if (created.empty()) {
            created = std::move(copy);
        }
        list = &created;
    }
    if (number <= list->size()) {
        (*list)[number - 1] = cKJString(text);
    } else {
        // Setting number 5 on a list of two pads it to four, then appends the text as the fifth.
        Pad(*list, number - 1);
        list->emplace_back(text);
    }
}

// Inserts the text at the same number in every language held, whatever language is passed, so that
// a number goes on meaning the same string. All are loaded first, because a language read later
// would still have the record's old numbering.
void cQVStringSet::InsertString(const cIVXString& text, uint32_t number, int8_t /*language*/) {
    if (number < 1) {
        number = 1;
    }
    LoadAllLanguages();
    tList& zero = mStrings[0];
    Pad(zero, number - 1);
    zero.insert(zero.begin() + (number - 1), cKJString(text));
    for (auto& [language, list] : mStrings) {
        if (language == 0) {
            continue;
        }
        // Short lists are filled from language 0. That list already holds the new text, but at
        // index number - 1, so the entries copied from below it are the old ones: inserting number
        // 4 into a list of one first copies numbers 2 and 3.
        while (list.size() < number - 1) {
            list.push_back(list.size() < zero.size() ? zero[list.size()] : cKJString());
        }
        list.insert(list.begin() + (number - 1), cKJString(text));
    }
    if (tList* descriptions = PreloadDescriptions(0); descriptions != nullptr || mDescriptions.count(0) != 0) {
        tList& list = mDescriptions[0];
        Pad(list, number - 1);
        list.insert(list.begin() + (number - 1), cKJString());
    }
}

// Later strings move down by one in every language, so all lists are loaded first, as in
// InsertString. Lists shorter than the number are left alone.
void cQVStringSet::RemoveString(uint32_t number, int8_t /*language*/) {
    if (number < 1) {
        return;
    }
    LoadAllLanguages();
    PreloadDescriptions(0);
    for (auto& [language, list] : mStrings) {
        if (number <= list.size()) {
            list.erase(list.begin() + (number - 1));
        }
    }
    auto descriptions = mDescriptions.find(0);
    if (descriptions != mDescriptions.end() && number <= descriptions->second.size()) {
        descriptions->second.erase(descriptions->second.begin() + (number - 1));
    }
}

bool cQVStringSet::GetDescription(cIVXString& out, uint32_t number, int8_t /*language*/) {
    // Descriptions are looked up under language 0, whatever language the caller passes.
    tList* list = PreloadDescriptions(0);
    if (list == nullptr) {
        auto found = mDescriptions.find(0);
        list = found != mDescriptions.end() ? &found->second : nullptr;
    }
    if (list == nullptr || number < 1 || number > list->size()) {
        return false;
    }
    out.FromChar((*list)[number - 1].Data(), (*list)[number - 1].Strlen());
    return true;
}

void cQVStringSet::SetDescription(const cIVXString& text, uint32_t number, int8_t /*language*/) {
    if (number < 1) {
        return;
    }
    // Must come before mDescriptions[0] creates the entry: an entry already there counts as
    // loaded, and the record's descriptions would not be read.
    PreloadDescriptions(0);
    tList& list = mDescriptions[0];
    if (number <= list.size()) {
        list[number - 1] = cKJString(text);
    } else {
        Pad(list, number - 1);
        list.emplace_back(text);
    }
}

bool cQVStringSet::SetInfo(const cVXPersistResourceKey& key) {
    cVXPersistResourceKey stored = key;
    if (stored.type == 0) {
        stored.type = kSetType;
    }
    // The lists belong to the record of the old key, so a different key drops them, unsaved edits
    // included; setting the same key again keeps them.
    if (!(stored == mKey)) {
        ReleaseStrings();
    }
    mKey = stored;
    return true;
}

bool cQVStringSet::SetInfo(cIQVObjectFileRef* file, uint16_t id, uint32_t type) {
    // Without a file the group is 0, which keeps the Preload methods from reading.
    return SetInfo(cVXPersistResourceKey(type, file != nullptr ? file->GetGroupId() : 0, id, 0));
}

bool cQVStringSet::Load(cIQVObjectFileRef* file, uint16_t id) {
    SetInfo(file, id, mKey.type);
    return Load();
}

int32_t cQVStringSet::Save(cIQVObjectFileRef* file, uint16_t id) {
    SetInfo(file, id, mKey.type);
    return Save();
}

// Encodes just what the maps hold, so callers run ForceLoadAll first; a language not yet loaded
// would be missing from the result. Texts are copied by length, so zero bytes inside them reach
// the encoder.
bool cQVStringSet::EncodeRecord(std::vector<uint8_t>& out) {
    std::map<int8_t, std::vector<std::string>> strings;
    std::map<int8_t, std::vector<std::string>> descriptions;
    for (const auto& [language, list] : mStrings) {
        auto& target = strings[language];
        for (const cKJString& text : list) {
            target.emplace_back(text.Data(), text.Strlen());
        }
    }
    for (const auto& [language, list] : mDescriptions) {
        auto& target = descriptions[language];
        for (const cKJString& text : list) {
            target.emplace_back(text.Data(), text.Strlen());
        }
    }
    return nQVStringSetFormat::EncodeMultilingual(strings, descriptions, out);
}

int32_t cQVStringSet::Save() {
    ForceLoadAll();
    cIQVPersistSystem* system = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (system == nullptr ||
        !system->FindPreferredGameSegment(mKey, cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
        segment == nullptr) {
        return kNoSegment;
    }
    std::vector<uint8_t> bytes;
    if (!EncodeRecord(bytes)) {
        return kNotMade;
    }
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
    if (!bytes.empty() && !record->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return kNotMade;
    }
    cKJAutoRefCount<cQVObjectFileRef> file(new cQVObjectFileRef());
    if (file->Open(mKey.group, 0) != 0) {
        return kNotFound;
    }
    const int32_t result = file->Add(record, mKey.type, GetID(), mName, true);
    file->QVClose(false);
    return result;
}

bool cQVStringSet::GetName(cIVXString& out) {
    // The name comes with the record, so language 0 is read first if it is not yet in memory.
    PreloadStrings(0);
    out.FromChar(mName.Data(), mName.Strlen());
    return true;
}

bool cQVStringSet::SetName(const cIVXString& name) {
    // Reading a language can set mName from the record, so these reads are done before the new
    // name is stored.
    LoadAllLanguages();
    mName = cKJString(name);
    return true;
}

bool cQVStringSet::SetID(uint16_t id) {
    mKey.instance = id;
    return true;
}

bool cQVStringSet::CanBeSaved() {
    cIQVPersistSystem* system = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    return system != nullptr &&
           system->FindPreferredGameSegment(mKey, cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) &&
           segment != nullptr && system->IsDataSegmentWritable(*segment);
}

// Orders the string numbers by their text in the current language. Entry 0 stays 0 and the rest
// hold numbers: strings b, a, c give 0, 2, 1, 3. Edits do not touch mSortedIndex, so sort again
// after changing strings.
void cQVStringSet::SortStringIndexArray() {
    UnSortStringIndexArray();
    const uint32_t count = static_cast<uint32_t>(mSortedIndex.size()) - 1;
    // The strings GetString (number, -1) gives, taken from the two lists once rather than looked up per
    // number.
    const int8_t language = CurrentLanguage();
    const tList* own = PreloadStrings(language);
    const tList* zero = language != 0 ? PreloadStrings(0) : own;
    // The views point into the lists' own texts, so no list may change until the sort is done.
    std::vector<std::string_view> texts(count + 1);
    for (uint32_t number = 1; number <= count; ++number) {
        const cKJString* text = nullptr;
        if (own != nullptr && number <= own->size() && (language == 0 || (*own)[number - 1].Strlen() != 0)) {
            text = &(*own)[number - 1];
        } else if (language != 0 && zero != nullptr && number <= zero->size()) {
            text = &(*zero)[number - 1];
        }
        texts[number] = text != nullptr ? View(*text) : std::string_view();
    }
    // The strings are compared as unsigned bytes, a prefix first; equal strings keep their order.
    std::stable_sort(mSortedIndex.begin() + 1, mSortedIndex.end(),
                     [&texts](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
}

void cQVStringSet::UnSortStringIndexArray() {
    const uint32_t count = Count(0);
    mSortedIndex.resize(count + 1);
    for (uint32_t index = 0; index <= count; ++index) {
        mSortedIndex[index] = index;
    }
}

// An index past the table, or the first call before there is one, rebuilds the plain order, which
// drops any sorting, and returns the index unchanged.
uint32_t cQVStringSet::GetSortedIndex(uint32_t index) {
    if (index < mSortedIndex.size()) {
        return mSortedIndex[index];
    }
    UnSortStringIndexArray();
    return index;
}

// The next use reads the record again if the group is not 0, so unsaved edits are lost and
// references from GetString end. mName and mSortedIndex stay.
void cQVStringSet::ReleaseStrings() {
    mStrings.clear();
    mDescriptions.clear();
}

bool cQVStringSet::Copy(cIQVStringSet* other) {
    cQVStringSet* source = nullptr;
    if (other == nullptr || !other->QueryInterface(kClassIID, reinterpret_cast<void**>(&source)) || source == nullptr) {
        return false;
    }
    // Everything is loaded into the source first, because the copy cannot read for itself: its key
    // below gets group 0.
    source->ForceLoadAll();
    mName = source->mName;
    mStrings = source->mStrings;
    mDescriptions = source->mDescriptions;
    mKey = cVXPersistResourceKey(0, 0, 0, mKey.resource);
    static_cast<cIQVStringSet*>(source)->Release();
    return true;
}

// Unlike SetInfo, this and the single-field setters keep the loaded lists when the key changes.
bool cQVStringSet::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

bool cQVStringSet::SetGroupId(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cQVStringSet::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cQVStringSet::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cQVStringSet::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

// Factories.

bool cQVResourceFactoryStringSet::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistResourceFactory::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceFactory*>(this);
    AddRef();
    return true;
}

uint32_t cQVResourceFactoryStringSet::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVResourceFactoryStringSet::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t /*creationNumber*/,
                                                 cIVXUnknown* /*outer*/) {
    cKJAutoRefCount<cQVStringSet> set(new cQVStringSet());
    // With only a type set the group is 0, so this set starts empty and reads no record.
    set->SetType(type);
    return static_cast<cIQVStringSet*>(set)->QueryInterface(iid, out);
}

bool cQVResourceFactoryStringSet::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                                 uint32_t /*creationNumber*/, cIVXUnknown* /*outer*/) {
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVStringSet> set(new cQVStringSet());
    // Only the record's key is taken; the texts are read through the object file on first use.
    set->SetInfo(record->GetKey());
    return static_cast<cIQVStringSet*>(set)->QueryInterface(iid, out);
}

bool cQVResourceFactoryStringSet::Read(cIVXPersistResource* /*resource*/, cIVXPersistDBRecord* /*record*/) {
    return false;
}

bool cQVResourceFactoryStringSet::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVStringSet> set;
    cKJAutoRefCount<cIVXOStream> stream;
    if (!resource->QueryInterface(cQVStringSet::kClassIID, set.AsPPVoidParam()) || set == nullptr ||
        !record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()) || stream == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    cKJString name;
    set->GetName(name);
    set->ForceLoadAll();
    // Encoding comes before the first write, so a set too large to encode leaves the stream
    // untouched.
    if (!set->EncodeRecord(bytes)) {
        return false;
    }
    // The name field has a fixed size and is zero-filled: a 5-byte name is followed by 59 zeros,
    // and a name of 64 bytes or more fills it with no closing zero, the rest being cut.
    uint8_t header[cQVObjectFileRef::kNameSize] = {};
    std::memcpy(header, name.Data(), std::min<uint32_t>(name.Strlen(), cQVObjectFileRef::kNameSize));
    stream->SetVoid(header, sizeof(header));
    if (!bytes.empty()) {
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return !stream->GetError();
}

bool cQVResourceFactoryString::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistResourceFactory::kIID &&
                           iid != cIQVPersistResourceFactory::kIID)) {
        return false;
    }
    *out = static_cast<cIQVPersistResourceFactory*>(this);
    AddRef();
    return true;
}

uint32_t cQVResourceFactoryString::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVResourceFactoryString::GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                           uint32_t language, cIVXUnknown* /*outer*/) {
    cIQVPersistSystem* system = QV::PersistSystem();
    cIVXPersistResourceManager* manager = system != nullptr ? system->AsIVXPersistResourceManager() : nullptr;
    if (manager == nullptr || out == nullptr) {
        return false;
    }
    // An instance of 0x00120003 asks for string 3 of set 0x12; group and resource carry over from
    // the string's key.
    const cVXPersistResourceKey setKey(kSetType, key.group, key.instance >> 16, key.resource);
    cKJAutoRefCount<cIQVStringSet> set;
    if (!manager->GetResource(setKey, cIQVStringSet::kIID, set.AsPPVoidParam(), 0, nullptr) || set == nullptr) {
        return false;
    }
    cKJString text;
    const uint32_t number = key.instance & 0xFFFF;
    // Framework language 1 becomes set language 0, and 0 becomes -1, the current language.
    const int8_t setLanguage = static_cast<int8_t>(static_cast<int32_t>(language) - 1);
    const bool found = mDescriptions ? set->GetDescription(text, number, setLanguage)
                                     : set->GetString(text, number, setLanguage);
    if (!found) {
        return false;
    }
    cKJAutoRefCount<cKJStringResource> resource(new cKJStringResource(text.ToChar()));
    // The text is set again with its length, since a plain character pointer cannot show where a
    // text with zero bytes inside ends.
    resource->FromChar(text.Data(), text.Strlen());
    return static_cast<cIVXPersistResource*>(resource)->QueryInterface(iid, out);
}

bool cQVResourceFactoryString::GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                  uint32_t language, cIVXUnknown* outer) {
    // GetResource already makes a new string resource on each successful call, so a private one
    // needs no other path.
    return GetResource(key, iid, out, language, outer);
}
