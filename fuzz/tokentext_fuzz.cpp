// Reads the fuzz input as the body of a token record, in the text form ("TKT1") and in the binary form
// ("TKB1"). Nothing may crash, hang or allocate without bound; a failed read leaves the record closed
// with no fields, and reading the same bytes twice gives the same answer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistTokenRecord.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

bool ReadAs(uint32_t cookie, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(cookie >> shift));
    }
    bytes.insert(bytes.end(), data, data + size);
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(std::move(bytes)));
    cKJAutoRefCount<cWBTokenRecord> token(new cWBTokenRecord());
    const bool read = token->InitRead(record);
    if (!read) {
        Check(token->GetCookie() == 0);
        Check(!token->IsTokenAvailable(cVXPersistTokenDef(2, nVXTokenKind::kUint32, 1)));
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (uint32_t cookie : {cWBTokenRecord::kTokenTextV1, cWBTokenRecord::kTokenBinaryV1}) {
        const bool first = ReadAs(cookie, data, size);
        Check(ReadAs(cookie, data, size) == first);
    }
    return 0;
}
