/*
 * Turns stored project records into live project objects and writes projects back as property
 * sets. A table maps a record type to a creation function. CreateInstance by type makes an empty
 * project from that table, and CreateInstance by record goes through the same path before Read
 * fills the object. Read and Write both reach the project through its cIJQProject interface, and
 * the project itself decides which properties it takes or gives. One serializer member serves both
 * directions, so calls on a factory must not overlap.
 */
#include "app/projects/JQProjectFactory.h"

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/internal/JQRecordPropertySet.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"

namespace nPendra {

namespace {

// A constructor has no address, so the table below needs a plain function for each kind. No
// reference is taken here; the caller has to put the result in a holder.
cIJQProject* CreatePlainProject() {
    return new cJQProject();
}

cIJQProject* CreateSkinProject() {
    return new cJQProjectSkin();
}

cIJQProject* CreateSkinToneProject() {
    return new cJQProjectSkinTone();
}

cIJQProject* CreateEyeColorProject() {
    return new cJQProjectEyeColor();
}

cIJQProject* CreateTextureOverlayProject() {
    return new cJQProjectTextureOverlay();
}

cIJQProject* CreateMeshOverlayProject() {
    return new cJQProjectMeshOverlay();
}

cIJQProject* CreateHairProject() {
    return new cJQProjectHair();
}

// One row per project kind; a kind that this program does not build yet has no creation function.
struct tKindRow {
    uint32_t type;
    cIJQProject* (*create)();
};

// The lookup takes the first row that matches, so row order would matter only if a type were
// listed twice. A new kind needs a row here, and IsProjectType must accept its type too, or Read
// and Write refuse its records.
constexpr tKindRow kKinds[] = {
    {kProjectTypePlain, CreatePlainProject},
    {kProjectTypeSkin, CreateSkinProject},
    {kProjectTypeSkinTone, CreateSkinToneProject},
    {kProjectTypeEyeColor, CreateEyeColorProject},
    {kProjectTypeHair, CreateHairProject},
    {kProjectTypeTextureOverlay, CreateTextureOverlayProject},
    {kProjectTypeMeshOverlay, CreateMeshOverlayProject},
};

} // namespace

cIJQProject* CreateProjectOfType(uint32_t type) {
    for (const tKindRow& row : kKinds) {
        if (row.type == type) {
            // A row without a function ends the search with null, the same answer as for a type
            // that has no row.
            return row.create != nullptr ? row.create() : nullptr;
        }
    }
    return nullptr;
}

cJQProjectFactory::cJQProjectFactory() {
    // The serializers size their input by the record and cut a rewritten record to what they wrote.
    VXInstallPropertySetRecordAccess();
}

bool cJQProjectFactory::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXPersistResourceFactory::kIID && out != nullptr) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        // The pointer handed out carries a reference that the caller must release.
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

// Forwarding to cKJUnknown keeps a single count for the object, whichever of its two bases a
// caller holds.
uint32_t cJQProjectFactory::AddRef() {
    return cKJUnknown::AddRef();
}

uint32_t cJQProjectFactory::Release() {
    return cKJUnknown::Release();
}

// The creation number and the outer object are part of the interface and are ignored here.
bool cJQProjectFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    if (out == nullptr) {
        return false;
    }
    cIJQProject* made = CreateProjectOfType(type);
    if (made == nullptr) {
        return false;
    }
    // The holder takes the object's first reference, so an id the project does not answer destroys it.
    cKJAutoRefCount<cIJQProject> project(made);
    project->SetType(type);
    // A successful query gives the caller its own reference, so the project outlives the holder,
    // which drops its reference on return.
    return project->QueryInterface(iid, out);
}

bool cJQProjectFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                       uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr || out == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource> resource;
    // The project is asked for as cIVXPersistResource because Read takes that; the caller's
    // interface is queried only once the record has been read.
    if (!CreateInstance(record->GetKey().type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                        creationNumber, outer)) {
        return false;
    }
    // When Read fails the query is skipped, so the out pointer stays untouched and the holder lets
    // go of the half-filled project.
    return Read(resource, record) && resource->QueryInterface(iid, out);
}

bool cJQProjectFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> stream;
    if (!record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    // A record file is outside data: its size is checked before anything is parsed.
    if (record->GetSize() > kMaxProjectRecordBytes) {
        return false;
    }
    cVXPropertySetString set;
    if (!mSerializer.Read(*stream, set)) {
        return false;
    }
    // The number of keys is known only after parsing: 4096 pass, 4097 do not. The type is tested
    // here as well because Read can be called directly, with a resource that CreateInstance did
    // not make.
    if (set.NumValues() > kMaxProjectRecordKeys || !IsProjectType(record->GetKey().type)) {
        return false;
    }
    cKJAutoRefCount<cIJQProject> project;
    if (!resource->QueryInterface(cIJQProject::kIID, project.AsPPVoidParam())) {
        return false;
    }
    // ReadProperties returns nothing, so a single unusable value does not fail the read; the
    // project handles it by itself.
    project->ReadProperties(set);
    return true;
}

bool cJQProjectFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream;
    if (!record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    // Tested before the project is asked for its properties, so nothing is serialized into a
    // record of a foreign type.
    if (!IsProjectType(record->GetKey().type)) {
        return false;
    }
    cKJAutoRefCount<cIJQProject> project;
    if (!resource->QueryInterface(cIJQProject::kIID, project.AsPPVoidParam())) {
        return false;
    }
    // The record lists the properties in the order in which the project gives them.
    cRecordPropertySet set;
    project->FillProperties(set);
    return mSerializer.Write(*stream, set, false);
}

bool cProjectFilter::IsKeyIncluded(const cVXPersistResourceKey& key) {
    return IsProjectType(key.type);
}

} // namespace nPendra
