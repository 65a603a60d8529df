// Damaged "ContentRegistry" records: the first input byte gives the length of the product record, the
// rest is the segment map. Reading must stop at the first field that does not fit, skip names that are
// not one bare file name, and never allocate by an untrusted count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "family/common/QVContentRegistry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDBSerialRecord.h"

namespace {

// A read-only serial record over a copy of some bytes.
class cMemoryRecord : public cVXPersistDBSerialRecord {
public:
    cMemoryRecord(const uint8_t* data, size_t size)
        : cVXPersistDBSerialRecord(nullptr, kLittleEndian), mBytes(data, data + size) {}
    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    bool GetFieldVoid(void* buffer, uint32_t size) override {
        if (size > mBytes.size() - mPosition) {
            return false;
        }
        std::copy_n(mBytes.data() + mPosition, size, static_cast<uint8_t*>(buffer));
        mPosition += size;
        return true;
    }
    bool SetFieldVoid(const void*, uint32_t) override { return false; }
    uint32_t GetSize() override { return uint32_t(mBytes.size()); }
    bool SetSize(uint32_t) override { return false; }
    uint32_t GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32_t position) override {
        if (position > mBytes.size()) {
            return false;
        }
        mPosition = position;
        return true;
    }
    bool SeekRelative(int32_t distance) override {
        const int64_t target = int64_t(mPosition) + distance;
        if (target < 0 || target > int64_t(mBytes.size())) {
            return false;
        }
        mPosition = uint32_t(target);
        return true;
    }

private:
    std::vector<uint8_t> mBytes;
    uint32_t mPosition = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t infoSize = std::min<size_t>(data[0], size - 1);
    cKJAutoRefCount<cMemoryRecord> info(new cMemoryRecord(data + 1, infoSize));
    cKJAutoRefCount<cMemoryRecord> map(new cMemoryRecord(data + 1 + infoSize, size - 1 - infoSize));
    cQVContentRegistry::tProductRecord product;
    std::map<cKJString, cQVCrc128, cQVContentRegistry::tLessNoCase> names;
    cQVContentRegistry::ReadRecords(info, map, product, names);
    for (const auto& [name, checksum] : names) {
        const char* text = name.Data();
        for (uint32_t i = 0; i < name.Strlen(); ++i) {
            if (text[i] == '/' || text[i] == '\\') {
                __builtin_trap();
            }
        }
        if (name.Strlen() == 0 || (name.Strlen() == 2 && text[0] == '.' && text[1] == '.')) {
            __builtin_trap();
        }
    }
    return 0;
}
