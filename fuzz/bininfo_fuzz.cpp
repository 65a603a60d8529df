// Reads the fuzz input as a bin information or a fragment record through the character-data record
// factory, over each record kind a package hands out: the first byte picks the type, the rest is the
// record (a property set). A refused record hands nothing out and leaves a fresh object as it was; the
// property form of what reads survives both stored forms of a set unchanged.

#include <cstddef>
#include <cstdint>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "fuzz/RecordFuzzSupport.h"

using namespace nQVMKRCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    static cQVBinInfoFactory* sFactory = [] {
        auto* factory = new cQVBinInfoFactory();
        factory->AddRef();
        return factory;
    }();
    if (size == 0) {
        return 0;
    }
    recordfuzz::cInputScope scope(size);
    const bool bin = (data[0] & 1) == 0;
    const cVXPersistResourceKey key(bin ? cQVBinInfo::kCLSID : cQVKivoFragment::kCLSID, 0x7E5CF001, 0x10);
    if (bin) {
        recordfuzz::KeyedRecordKinds<cIQVBinInfo>(*sFactory, key, data + 1, size - 1, [](cIQVBinInfo& info) {
            info.BinType();
            info.IconKey();
            info.StringSetKey();
        });
    } else {
        recordfuzz::KeyedRecordKinds<cIQVKivoFragment>(*sFactory, key, data + 1, size - 1,
                                                       [](cIQVKivoFragment& fragment) {
                                                           fragment.BinKey();
                                                           fragment.ObjectKey();
                                                       });
    }
    return 0;
}
