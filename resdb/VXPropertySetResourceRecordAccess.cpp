#include "resdb/VXPropertySetResourceRecordAccess.h"

#include <mutex>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "text/VXPropertySetRecordAccess.h"

namespace {

// Forwards to the record that the stream answers for, holding it only for the call.
class cVXPersistDBRecordAccess final : public cIVXPropertySetRecordAccess {
public:
    bool IsRecord(cIVXUnknown& stream) override { return Record(stream) != nullptr; }
    bool GetSize(cIVXUnknown& stream, uint32_t& size) override {
        cKJAutoRefCount<cIVXPersistDBRecord> record = Record(stream);
        if (record == nullptr) {
            return false;
        }
        size = record->GetSize();
        return true;
    }
    bool SetSize(cIVXUnknown& stream, uint32_t size) override {
        cKJAutoRefCount<cIVXPersistDBRecord> record = Record(stream);
        return record != nullptr && record->SetSize(size);
    }
    bool GetPosition(cIVXUnknown& stream, uint32_t& position) override {
        cKJAutoRefCount<cIVXPersistDBRecord> record = Record(stream);
        if (record == nullptr) {
            return false;
        }
        position = record->GetPosition();
        return true;
    }
    bool SeekAbsolute(cIVXUnknown& stream, uint32_t position) override {
        cKJAutoRefCount<cIVXPersistDBRecord> record = Record(stream);
        return record != nullptr && record->SeekAbsolute(position);
    }

private:
    static cKJAutoRefCount<cIVXPersistDBRecord> Record(cIVXUnknown& stream) {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        stream.QueryInterface(cIVXPersistDBRecord::kIID, record.AsPPVoidParam());
        return record;
    }
};

} // namespace

void VXInstallPropertySetRecordAccess() {
    // Factories may be made on several threads; the access object is installed once and lives as long
    // as the program.
    static cVXPersistDBRecordAccess sAccess;
    static std::once_flag sInstalled;
    std::call_once(sInstalled, [] { VXSetPropertySetRecordAccess(&sAccess); });
}
