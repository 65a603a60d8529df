// String-set and resource-key-list records from a package: the first byte chooses the reader and the
// set language, the rest is the record.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVStringSetFormat.h"
#include "framework/KJAutoRefCount.h"

// Bit 7 of the first byte picks the reader: clear means a string set, set means a key list. The
// language is the byte modulo 44, so 0x2D (45) reads language 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) {
        return 0;
    }
    const uint8_t selector = data[0];
    const uint8_t* record = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    if ((selector & 0x80) == 0) {
        std::vector<std::string> strings;
        std::vector<std::string> descriptions;
        const int8_t language = static_cast<int8_t>(selector % 44);
        // A refused record must leave both lists empty. The encoder below runs either way, after a
        // refusal with empty lists.
        if (!nQVStringSetFormat::Decode(record, length, language, &strings, &descriptions) &&
            (!strings.empty() || !descriptions.empty())) {
            __builtin_trap();
        }
        std::map<int8_t, std::vector<std::string>> written = {{language, strings}};
        std::vector<uint8_t> out;
        nQVStringSetFormat::EncodeMultilingual(written, {{language, descriptions}}, out);
        return 0;
    }
    cKJAutoRefCount<cQVPersistDBRecord> stream(new cQVPersistDBRecord(true));
    // An empty record skips this call, so the list is also read from a stream that was given no
    // bytes.
    if (length != 0) {
        stream->SetVoid(record, length);
    }
    stream->SetReadPosition(0);
    cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
    list->Read(*stream->AsIVXIStream());
    // Never more keys than the record could hold.
    if (list->Data().size() > length / 12 + 1) {
        // A 30-byte record allows 30 / 12 + 1 = 3 keys, so a fourth traps.
        __builtin_trap();
    }
    return 0;
}
