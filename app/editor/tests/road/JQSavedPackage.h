#pragma once

// A saved character's package read straight from its file, as the test's own process finds it on the disk
// after the program wrote it: its keys, its outfit and fragment records (property sets whose keys are
// positions in the key list beside each, in the binary form) and its key lists. The keys of the package's own
// group stay in the file's local form.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVKeyedRecordFactory.h"
#include "family/persist/QVPersistResKeyList.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDBRecord.h"
#include "resdb/VXPropertySetResource.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

namespace nPendra::road {

constexpr uint32_t kOutfitType = 0xAC598EAC;
constexpr bool kBinaryForm = true;

class SavedPackage {
public:
    explicit SavedPackage(const std::string& path) : mFile(new cVXDBSegmentPackedFile()) {
        mFile->Init();
        mFile->SetPath(cKJString(path.c_str()));
        mOpen = mFile->Open(true, false);
    }
    SavedPackage(const SavedPackage&) = delete;
    SavedPackage& operator=(const SavedPackage&) = delete;
    ~SavedPackage() {
        if (mOpen) {
            mFile->Shutdown();
        }
    }

    bool Open() const { return mOpen; }

    std::vector<cVXPersistResourceKey> Keys() const {
        std::vector<cVXPersistResourceKey> keys;
        if (mOpen) {
            cVXPersistResourceKeyList list;
            mFile->AsIVXPersistDBSegment()->GetResourceKeyList(&list, nullptr);
            keys.assign(list.begin(), list.end());
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The first key of `type`; the empty key when there is none.
    cVXPersistResourceKey FirstOfType(uint32_t type) const {
        for (const cVXPersistResourceKey& key : Keys()) {
            if (key.type == type) {
                return key;
            }
        }
        return {};
    }

    // The key list of `key`, as stored; false when it is missing or does not read.
    bool KeyList(const cVXPersistResourceKey& key, std::vector<cVXPersistResourceKey>& keys) {
        cKJAutoRefCount<cIVXIStream> stream;
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        if (!Stream(key, record, stream)) {
            return false;
        }
        cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
        const bool read = list->Read(*stream);
        mFile->AsIVXPersistDBSegment()->CloseRecord(record);
        keys = list->Data();
        return read;
    }

    // Reads the record of `key` into `object` (an outfit or a fragment) with its key list.
    template <typename Record> bool Read(const cVXPersistResourceKey& key, Record& object) {
        std::vector<cVXPersistResourceKey> keys;
        if (!KeyList(nQVMKRCore::cQVKeyedRecordFactory::KeyListKey(key), keys)) {
            return false;
        }
        cKJAutoRefCount<cIVXIStream> stream;
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        if (!Stream(key, record, stream)) {
            return false;
        }
        // The program writes the binary form of the set.
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        cKJAutoRefCount<cIVXPropertySetString> set;
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        cKJAutoRefCount<cVXPropertySetSerializerString> serializer(new cVXPropertySetSerializerString());
        const bool read = set != nullptr && serializer->Read(*stream, *set, kBinaryForm);
        mFile->AsIVXPersistDBSegment()->CloseRecord(record);
        if (read) {
            object.ReadProperties(*set, &keys);
        }
        return read;
    }

private:
    bool Stream(const cVXPersistResourceKey& key, cKJAutoRefCount<cIVXPersistDBRecord>& record,
                cKJAutoRefCount<cIVXIStream>& stream) {
        if (!mOpen || !mFile->AsIVXPersistDBSegment()->OpenRecord(key, record.AsPPTypeParam(),
                                                                  cIVXPersistDBSegment::kAccessRead)) {
            return false;
        }
        if (!record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam()) || stream == nullptr) {
            mFile->AsIVXPersistDBSegment()->CloseRecord(record);
            return false;
        }
        return true;
    }

    cKJAutoRefCount<cVXDBSegmentPackedFile> mFile;
    bool mOpen = false;
};

} // namespace nPendra::road
