// Reads the fuzz input as a skin catalog entry record through the entry factory, over each record kind a
// package hands out: the first byte picks one of the nine entry types, the rest is the record (a property
// set in the binary or the XML form). A refused record hands nothing out and leaves a fresh entry as it
// was; the property form of an entry that reads survives both stored forms of a set unchanged.

#include <cstddef>
#include <cstdint>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "fuzz/RecordFuzzSupport.h"

namespace {

using namespace nQVMKRCore;

constexpr uint32_t kTypes[] = {
    kSkinResourceType,           kSkinToneResourceType,      kHairToneResourceType,
    kTextureOverlayResourceType, kMeshOverlayResourceType,   kFaceNeutralResourceType,
    kFaceRegionMaskResourceType, kFaceArchetypeResourceType, kFaceModifierResourceType};

void Evaluate(cIQVSkinEntryBase& entry) {
    recordfuzz::Check(entry.Name() != nullptr);
    entry.EntryType();
    entry.CreatorId();
    entry.GeneticValue();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    static cQVSkinEntryFactory* sFactory = [] {
        auto* factory = new cQVSkinEntryFactory();
        factory->AddRef();
        return factory;
    }();
    if (size == 0) {
        return 0;
    }
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(kTypes[data[0] % 9], 0x7E5CF001, 0x10);
    recordfuzz::KeyedRecordKinds<cIQVSkinEntryBase>(*sFactory, key, data + 1, size - 1, Evaluate);
    return 0;
}
