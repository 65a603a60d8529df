// Writes the seeds of catalogrecord_fuzz into the folder given as its argument: one record of each
// pattern kind and a model-material record as the catalogs' factories write them (XML), the same entries
// in the binary property-set form, each behind the selector byte that picks its pattern type.
//
// Not part of the build; made once by hand against a build folder, for example (the libraries of
// build/catalogs, inside -Wl,--start-group ... -Wl,--end-group, with that build's sanitizer flags):
//   c++ -std=c++20 -I. -fsanitize=address,undefined fuzz/catalogrecord_seeds.cpp -o /tmp/catalogrecord_seeds \
//     build/catalogs/family/common/libvx_family_common.a build/catalogs/resdb/libvx_resdb.a ... -lexpat -lz
//   /tmp/catalogrecord_seeds fuzz/seeds/catalogrecord_fuzz

#include <cstdio>
#include <string>
#include <vector>

#include "family/common/QVMaterialCatalog.h"
#include "family/common/QVPatternCatalog.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXStream.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXPropertySetSerializer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the selector byte and then the record, replacing an existing file. The result of fclose
// counts as well, since buffered bytes may reach the disk only then and a full disk would show up
// there.
bool Save(const std::string& path, uint8_t selector, const Bytes& record) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fputc(selector, file);
    std::fwrite(record.data(), 1, record.size(), file);
    return std::fclose(file) == 0;
}

// Lets the factory write the resource into an in-memory record and returns the bytes. The key
// carries the same group and instance that catalogrecord_fuzz uses when it reads a record back.
Bytes Xml(cIVXPersistResourceFactory& factory, cIVXPersistResource* resource, uint32_t type) {
    cKJAutoRefCount<cVXMemoryRecord> record(
        new cVXMemoryRecord(cVXPersistResourceKey(type, 0x4C8CC5C0, 1), nullptr, {}));
    factory.Write(resource, record);
    return record->GetBytes();
}

// Bypasses the factories: one property-set object is asked for both its set and its serializer
// interface, the entry fills the set, and the serializer writes it out. It is a template because
// FillProperties is called on the entry's own class.
template <typename Entry> Bytes Binary(const Entry& entry) {
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
    resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
    resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID, serializer.AsPPVoidParam());
    entry.FillProperties(*set);
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    // The record is written through its stream interface, so the bytes end up where GetBytes
    // collects them.
    cKJAutoRefCount<cIVXOStream> stream;
    record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam());
    serializer->Write(*stream, *set, true);
    return record->GetBytes();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalogrecord_seeds FOLDER\n");
        return 2;
    }
    KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
    KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
    // Declared ahead of the entries and factories, so it is destroyed after them when main
    // returns.
    vx::testing::FakeFrameWork framework;
    framework.COM().RealInit();
    const std::string folder = argv[1];
    cKJAutoRefCount<cQVProductPatternFactory> patterns(new cQVProductPatternFactory());
    cKJAutoRefCount<cQVModelMaterialEntryFactory> materials(new cQVModelMaterialEntryFactory());

    cKJAutoRefCount<cQVProductPatternEntry> floor(new cQVProductPatternEntry());
    // The qualified name calls the version in cQVPatternBase, even if the entry class hides or
    // overrides it.
    floor->cQVPatternBase::SetType(cIQVPatternEntryBase::kPatternFloor);
    floor->SetName("Oak boards");
    floor->SetDescription("Boards of oak, oiled.");
    floor->SetMaterialName("floor_oak");
    floor->SetFileName("Patterns/Floors/oak.bmp");
    floor->SetSubsort("wood");
    // 1.5, like the 1.25 and 0.5 further down, has an exact binary form, so no rounding enters the
    // seeds.
    floor->SetRoutingCost(1.5F);
    floor->SetCost(12);
    floor->SetStringSetKey({0x53545223, 0x7F001234, 0x10});
    cKJAutoRefCount<cQVRoofPatternEntry> roof(new cQVRoofPatternEntry());
    roof->SetName("Slate");
    roof->SetTextureTop("roof_slate");
    roof->SetTextureTrim("roof_slate_trim");
    roof->SetMayUseBump(1);
    cKJAutoRefCount<cQVFenceEntry> fence(new cQVFenceEntry());
    // The bytes C3 A9 are the UTF-8 form of an accented e, which puts non-ASCII text into a seed.
    // The hex escape ends at the t because that is no hex digit; a letter from a to f there would
    // be taken into the escape.
    fence->SetName("Picket \xC3\xA9t\xC3\xA9");
    fence->SetRail("picket_rail");
    fence->SetPost("picket_post");
    fence->SetHeight(1.25F);
    cKJAutoRefCount<cQVCANHEntry> canh(new cQVCANHEntry());
    canh->SetModelName("hedge_cres");
    canh->SetSort("plants");
    canh->SetThumbnailGroupID(0x7F001111);
    cKJAutoRefCount<cQVTerrainPaintEntry> paint(new cQVTerrainPaintEntry());
    // The ampersand and angle brackets have to be escaped in XML, so this name covers that path.
    paint->SetName("Grass & <dirt>");
    paint->SetNicenessMultiplier(0.5F);

    // The three arrays run in parallel, and their order must match kPatternTypes in
    // catalogrecord_fuzz, which picks a type by the first byte modulo 5. For the fence, i is 2:
    // the selector is 2, and the target reads the record under 0x2CB230B8, the type it was written
    // with here.
    const uint32_t types[] = {0xCCA8E925, 0xACA8EA06, 0x2CB230B8, 0x6D619378, 0x4DCADB7E};
    cQVPatternBase* entries[] = {floor, roof, fence, canh, paint};
    const char* names[] = {"floor", "roof", "fence", "canh", "terrainpaint"};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        // Xml takes the entry as a resource, reached through this interface, while Binary needs
        // the cQVPatternBase object itself.
        cIQVPatternEntryBase* entry = entries[i];
        // Once a save fails, ok short-circuits the remaining ones, so later seeds are neither
        // built nor written and the exit status becomes 1.
        ok = ok && Save(folder + "/" + names[i] + ".xml", uint8_t(i), Xml(*patterns, entry, types[i]));
        ok = ok && Save(folder + "/" + names[i] + ".bin", uint8_t(i), Binary(*entries[i]));
    }

    cKJAutoRefCount<cQVModelMaterialEntry> material(new cQVModelMaterialEntry());
    material->SetObjectGUID(0x0C0FFEE5);
    material->SetModelName("Chair_CRES");
    material->SetSubsetName("body");
    material->SetName("chair_wood_oak");
    material->SetDefaultMaterial(1);
    material->SetObjectStateIndex(2);
    const uint32_t creator[4] = {0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978};
    material->SetCreator(cQVLID(creator));
    material->SetFamilyId(cQVLID(creator));
    cIQVModelMaterialEntryBase* base = material->AsIQVMaterialEntryBase();
    // The material factory in catalogrecord_fuzz ignores the selector. Zero merely fills the byte
    // that is skipped there, and makes the pattern factory try the same record under the first
    // pattern type.
    ok = ok && Save(folder + "/material.xml", 0, Xml(*materials, base, cQVModelMaterialEntry::kResourceType));
    ok = ok && Save(folder + "/material.bin", 0, Binary(*material));
    return ok ? 0 : 1;
}
