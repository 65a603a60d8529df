// Catalog data of the sample installation: model-material entries in "Res/Catalog/Materials/" (in
// "materials.package", or as loose ".matle" files) and a user package of pattern entries of every kind.

#include <filesystem>
#include <string>

#include "family/common/QVMaterialCatalog.h"
#include "family/common/QVPatternCatalog.h"
#include "family/common/tools/QVSampleGame.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXRESIDtoExtensionMap.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVSampleGame {

namespace {

constexpr uint32_t kMaterialGroup = 0x8C6965AC;
constexpr uint32_t kPatternGroup = 0x4C8CC5C0;

// Writes one record through a factory; with `binary` the entry's properties go in the binary form.
bool PutRecord(cIVXPersistDBSegment& segment, cIVXPersistResourceFactory& factory, cIVXPersistResource* entry,
               bool binary = false) {
    // On success this function holds a reference to the record, which the Release at the end gives
    // back.
    cIVXPersistDBRecord* record = nullptr;
    if (!segment.CreateNewRecord(entry->GetKey(), &record)) {
        return false;
    }
    bool written = false;
    if (!binary) {
        written = factory.Write(entry, record);
    } else {
        // The binary form bypasses the factory. One resource object is used through two
        // interfaces: the entry fills it as a property set, and its serializer then writes that
        // set into the record's stream.
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        cKJAutoRefCount<cIVXPropertySetString> set;
        cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
        cKJAutoRefCount<cIVXOStream> stream;
        cKJAutoRefCount<cIQVPatternEntryBase> pattern;
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                 serializer.AsPPVoidParam());
        record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam());
        entry->QueryInterface(cIQVPatternEntryBase::kIID, pattern.AsPPVoidParam());
        // If any interface is missing, for instance because the entry is not a pattern entry,
        // written stays false, but the record is still closed and released below.
        if (set != nullptr && serializer != nullptr && stream != nullptr && pattern != nullptr) {
            pattern->FillProperties(*set);
            written = serializer->Write(*stream, *set, true);
        }
    }
    // The record is closed even when writing failed, and before its reference is released. Keeping
    // the result apart lets the return value need both steps to succeed.
    const bool closed = segment.CloseRecord(record);
    record->Release();
    return written && closed;
}

// Returns an entry held by a counted pointer. The instance must differ between calls, since type
// and group are the same for every material.
cKJAutoRefCount<cQVModelMaterialEntry> Material(uint32_t instance, uint32_t object, const char* model,
                                                const char* subset, const char* name) {
    cKJAutoRefCount<cQVModelMaterialEntry> entry(new cQVModelMaterialEntry());
    entry->SetKey(cVXPersistResourceKey(cQVModelMaterialEntry::kResourceType, kMaterialGroup, instance));
    entry->SetObjectGUID(object);
    entry->SetModelName(model);
    entry->SetSubsetName(subset);
    entry->SetName(name);
    return entry;
}

// Takes the general segment interface, so the same three entries go into a package or into loose
// files.
bool WriteMaterials(cIVXPersistDBSegment& segment) {
    cKJAutoRefCount<cQVModelMaterialEntryFactory> factory(new cQVModelMaterialEntryFactory());
    // The temporary returned by Material lives until the whole expression ends, so the raw pointer
    // taken from it stays valid during PutRecord. Entries 1 and 2 share object, model and subset
    // and differ in name and instance, which gives one subset two materials.
    return PutRecord(segment, *factory, Material(1, 0x1001, "chair", "seat", "Wood")->AsIQVMaterialEntryBase()) &&
           PutRecord(segment, *factory, Material(2, 0x1001, "chair", "seat", "Leather")->AsIQVMaterialEntryBase()) &&
           PutRecord(segment, *factory, Material(3, 0x1002, "lamp_cres", "shade", "Cloth")->AsIQVMaterialEntryBase());
}

} // namespace

// Writes the materials first and the user's patterns only if that worked. It creates just the
// materials folder, so the user-data folder must exist already, as it does when Generate has run
// WriteUserData before.
bool WriteCatalogEntries(const tLayout& layout, bool looseMaterials) {
    const std::string materials = layout.resDir + "Catalog/Materials/";
    std::error_code error;
    // The overload with an error code reports failure without throwing, and an existing folder is
    // no error.
    std::filesystem::create_directories(materials, error);
    bool ok = true;
    if (looseMaterials) {
        cKJAutoRefCount<cVXDBSegmentDirectoryFiles> folder(new cVXDBSegmentDirectoryFiles());
        cIVXPersistDBSegmentDirectoryFiles* files = folder;
        // The key rules and the link between the material type and the extension "matle" are set
        // before the segment is opened and written.
        files->SetAllowedIDPositions(true, true);
        files->SetAllowTextAsKey(true);
        files->ExtensionMap()->AddRESIDtoExtensionAssociation(cQVModelMaterialEntry::kResourceType,
                                                              cKJString("matle"));
        ok = files->Init() && files->SetPath(cKJString(materials.c_str())) && files->Open(true, true) &&
             WriteMaterials(*files->AsIDBSegment());
        // Runs on success and failure alike, as does the Close in the other branch.
        files->AsIDBSegment()->Close();
    } else {
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        cIVXPersistDBSegment* db = package->AsIVXPersistDBSegment();
        ok = db->Init() && db->SetPath(cKJString((materials + "materials.package").c_str())) && db->Open(true, true) &&
             WriteMaterials(*db);
        db->Close();
    }
    if (!ok) {
        return false;
    }

    cKJAutoRefCount<cVXDBSegmentPackedFile> user(new cVXDBSegmentPackedFile());
    cIVXPersistDBSegment* db = user->AsIVXPersistDBSegment();
    if (!db->Init() || !db->SetPath(cKJString((layout.userDataDir + "Patterns.package").c_str())) ||
        !db->Open(true, true)) {
        return false;
    }
    // One factory serves all the entries written in the plain form, although their classes and
    // resource types differ.
    cKJAutoRefCount<cQVProductPatternFactory> factory(new cQVProductPatternFactory());
    cKJAutoRefCount<cQVProductPatternEntry> floor(new cQVProductPatternEntry());
    // The floor entry is of the general product class and is told its kind here; the entries below
    // are of classes of their own and set none.
    floor->SetType(cIQVPatternEntryBase::kPatternFloor);
    floor->SetName("Oak floor");
    floor->SetMaterialName("oak");
    // Every entry needs its key before PutRecord, which creates the record under it. The instances
    // run from 1 to 5 within one group.
    floor->SetKey(cVXPersistResourceKey(cQVProductPatternEntry::kResourceType, kPatternGroup, 1));
    cKJAutoRefCount<cQVRoofPatternEntry> roof(new cQVRoofPatternEntry());
    roof->SetName("Slate roof");
    roof->SetKey(cVXPersistResourceKey(cQVRoofPatternEntry::kResourceType, kPatternGroup, 2));
    cKJAutoRefCount<cQVFenceEntry> fence(new cQVFenceEntry());
    fence->SetName("Picket fence");
    fence->SetKey(cVXPersistResourceKey(cQVFenceEntry::kResourceType, kPatternGroup, 3));
    cKJAutoRefCount<cQVCANHEntry> canh(new cQVCANHEntry());
    canh->SetName("Bench");
    canh->SetModelName("bench_cres");
    canh->SetKey(cVXPersistResourceKey(cQVCANHEntry::kResourceType, kPatternGroup, 4));
    cKJAutoRefCount<cQVTerrainPaintEntry> paint(new cQVTerrainPaintEntry());
    paint->SetName("Grass");
    paint->SetKey(cVXPersistResourceKey(cQVTerrainPaintEntry::kResourceType, kPatternGroup, 5));
    // The entries are written in instance order and the first failure stops the rest. The final
    // true sends only the terrain paint through the binary branch, so the package holds both
    // stored forms.
    ok = PutRecord(*db, *factory, static_cast<cIQVPatternEntryBase*>(floor.operator->())) &&
         PutRecord(*db, *factory, static_cast<cIQVPatternEntryBase*>(roof.operator->())) &&
         PutRecord(*db, *factory, static_cast<cIQVPatternEntryBase*>(fence.operator->())) &&
         PutRecord(*db, *factory, static_cast<cIQVPatternEntryBase*>(canh.operator->())) &&
         PutRecord(*db, *factory, static_cast<cIQVPatternEntryBase*>(paint.operator->()), true);
    // Reached after a failed entry too, so the package is closed in either case.
    db->Close();
    return ok;
}

} // namespace nQVSampleGame
