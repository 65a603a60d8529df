// Reads the fuzz input as a character's outfit data record through the character-data record factory,
// over each record kind a package hands out (a property set with the entry and override lists). A refused
// record hands nothing out and leaves a fresh outfit as it was; the property form of what reads survives
// both stored forms of a set unchanged. Lists of many claimed keys must read in time linear in the record.

#include <cstddef>
#include <cstdint>

#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "fuzz/RecordFuzzSupport.h"

using namespace nQVMKRCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    static cQVBinInfoFactory* sFactory = [] {
        auto* factory = new cQVBinInfoFactory();
        factory->AddRef();
        return factory;
    }();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(cQVKivoOutfitData::kCLSID, 0x7E5CF001, 0x10);
    recordfuzz::KeyedRecordKinds<cIQVKivoOutfitData>(
        *sFactory, key, data, size, [](cIQVKivoOutfitData& outfit) {
            // A stored 255 means every part (the form from before the parts grew past eight bits), so the
            // parts 0x00FF, which a wider stored value cut to 16 bits gives, read back as 0xFFFF: taken as
            // such.
            if (outfit.ValidParts() == 0x00FF) {
                outfit.SetValidParts(0xFFFF);
            }
            for (uint16_t part :
                 {uint16_t{1}, uint16_t{2}, uint16_t{4}, uint16_t{8}, uint16_t{16}, uint16_t{32}}) {
                outfit.GetEntryList(part, 1);
                outfit.GetEntryList(part, 0xFFFF);
            }
        });
    return 0;
}
