#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

// What the sample's character-data packages share: the "C-NN" ids, keys from names, entries with the
// sample's defaults and the writer of records in their factories' stored form.
namespace nQVSampleGame::nSampleRecords {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// The "C-NN" ids.
inline cQVLID C(uint32_t number) {
    return cQVLID(0x7F00C001, 0, 0, number);
}

inline Key K(const std::string& name) {
    Key key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

template <typename Kind>
cKJAutoRefCount<Kind> Make(uint32_t instance, uint8_t ages = 0x3F, uint8_t genders = 3, uint32_t flags = 0) {
    cKJAutoRefCount<Kind> entry(new Kind());
    entry->SetKey(Key(Kind::kResourceType, kCharacterGroup, instance));
    entry->SetSpecies(1);
    entry->SetAge(ages);
    entry->SetGender(genders);
    entry->SetFlags(flags);
    return entry;
}

inline cKJAutoRefCount<cQVSkinMaterialOverride> Override(const char* subset, const Key& material) {
    cKJAutoRefCount<cQVSkinMaterialOverride> made(new cQVSkinMaterialOverride());
    made->SetSubsetName(subset);
    made->SetResourceKey(material);
    return made;
}

// A saved character package (its outfit, fragment in the user bin, facial data and key lists) at `path`,
// replacing an earlier one: the one described for "SavedKivos/SampleKivo.package" in
// QVSampleCharacterData.h, its records in `group`, with skin tone 2 instead of 1 when `otherSkinTone`.
bool WriteSavedKivo(const std::string& path, uint32_t group, bool otherSkinTone);

// Writes the entry's property set in the binary form and the key list it refers to by position, as the
// entry factory stores them, without needing a running persistence system.
class cEntryWriter {
public:
    // Replaces the package at `path`, or with `append` adds to the one there (made when missing).
    explicit cEntryWriter(const std::string& path, bool append = false) {
        std::error_code error;
        if (!append) {
            std::filesystem::remove(path, error);
        }
        mOk = mPackage->Init() && mPackage->SetPath(cKJString(path)) && mPackage->Open(true, true);
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        resource->QueryInterface(cIVXPropertySetString::kIID, mSet.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 mSerializer.AsPPVoidParam());
        mOk = mOk && mSet != nullptr && mSerializer != nullptr;
    }

    // Any record that fills a property set with its keys as positions: skin entries, bins, fragments
    // and outfits. Records of one group, instance and fourth word share a key list, as the factories
    // keep it; the lists are written by Finish.
    template <typename Record> void Put(Record& entry) {
        if (!mOk) {
            return;
        }
        const Key key = entry.GetKey();
        tResourceKeyList& keys = mKeyLists[cQVSkinEntryFactory::KeyListKey(key)];
        mSet->ClearAll();
        entry.FillProperties(*mSet, &keys);
        mOk = Write(key, [&](cIVXOStream& stream) { return mSerializer->Write(stream, *mSet, true); });
    }

    // A record written by a factory (one that writes into the record itself).
    template <typename Body> void PutRecord(const Key& key, Body&& body) {
        if (!mOk) {
            return;
        }
        cIVXPersistDBRecord* record = nullptr;
        cIVXPersistDBSegment* segment = mPackage->AsIVXPersistDBSegment();
        if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
            mOk = false;
            return;
        }
        const bool written = body(record);
        mOk = (written ? segment->CloseRecord(record) : segment->AbortRecord(record)) && written;
        record->Release();
    }

    void PutBytes(const Key& key, const std::vector<uint8_t>& bytes) {
        if (mOk) {
            mOk = Write(key, [&](cIVXOStream& stream) {
                return stream.SetVoid(bytes.data(), uint32_t(bytes.size()));
            });
        }
    }

    bool Finish() {
        for (const auto& [listKey, keys] : mKeyLists) {
            if (mOk) {
                cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
                list->Data() = keys;
                mOk = Write(listKey, [&](cIVXOStream& stream) { return list->Write(stream); });
            }
        }
        const bool closed = mPackage->Close();
        mPackage->Shutdown();
        return mOk && closed;
    }

private:
    template <typename Body> bool Write(const Key& key, Body&& body) {
        cIVXPersistDBRecord* record = nullptr;
        cIVXPersistDBSegment* segment = mPackage->AsIVXPersistDBSegment();
        if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
            return false;
        }
        cKJAutoRefCount<cIVXOStream> stream;
        record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam());
        const bool written = stream != nullptr && body(*stream);
        stream = nullptr;
        const bool closed = written ? segment->CloseRecord(record) : segment->AbortRecord(record);
        record->Release();
        return written && closed;
    }

    bool mOk = false;
    std::map<Key, tResourceKeyList> mKeyLists;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mPackage{new cVXDBSegmentPackedFile()};
    cKJAutoRefCount<cIVXPropertySetString> mSet;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> mSerializer;
};

} // namespace nQVSampleGame::nSampleRecords
