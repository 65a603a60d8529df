/*
 * Lets a folder of resource files serve as a segment with rollback: interface queries, reference
 * counts and group changes go down to cQVPersistFolderRollback, which does the real work. Added
 * here are a count of live objects, a location value, a table of type scores, and key translation
 * that leaves keys as they are.
 */
#include "family/persist/QVPersistDBSegments.h"

std::atomic<uint32_t> cQVPersistFolderSegment::sLive{0};

cQVPersistFolderSegment::cQVPersistDBSegmentDirectoryFilesT() {
    ++sLive;
}

cQVPersistFolderSegment::~cQVPersistDBSegmentDirectoryFilesT() {
    --sLive;
}

bool cQVPersistFolderSegment::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVPersistDBSegment::kIID) {
        *out = static_cast<cIQVPersistDBSegment*>(this);
        AddRef();
        return true;
    }
    return cQVPersistFolderRollback::QueryInterface(iid, out);
}

uint32_t cQVPersistFolderSegment::AddRef() {
    return cQVPersistFolderRollback::AddRef();
}

uint32_t cQVPersistFolderSegment::Release() {
    return cQVPersistFolderRollback::Release();
}

cIVXPersistDBSegment* cQVPersistFolderSegment::AsIVXPersistDBSegment() {
    return cQVPersistFolderRollback::AsIVXPersistDBSegment();
}

uint32_t cQVPersistFolderSegment::GetDefaultGroupId() {
    return GroupId();
}

void cQVPersistFolderSegment::SetDefaultGroupId(uint32_t group) {
    cQVPersistFolderRollback::SetDefaultGroupId(group);
}

uint32_t cQVPersistFolderSegment::GetLocation_DEPRECATED() {
    return mLocation;
}

void cQVPersistFolderSegment::SetLocation_DEPRECATED(uint32_t location) {
    mLocation = location;
}

// The translation is neither kept nor referenced, so adding one has no effect on the Translate
// functions below.
void cQVPersistFolderSegment::AddLocalToGlobalKeyTranslation(cIQVPersistKeyTranslation* /*translation*/) {}

void cQVPersistFolderSegment::AddGlobalToLocalKeyTranslation(cIQVPersistKeyTranslation* /*translation*/) {}

// False means that no translation took place, yet `out` still receives the key and can be used as
// it is. A null `out` asks for the result alone.
bool cQVPersistFolderSegment::TranslateToLocalKey(const cVXPersistResourceKey& key,
                                                  cVXPersistResourceKey* out) {
    if (out != nullptr) {
        *out = key;
    }
    return false;
}

bool cQVPersistFolderSegment::TranslateToGlobalKey(const cVXPersistResourceKey& key,
                                                   cVXPersistResourceKey* out) {
    if (out != nullptr) {
        *out = key;
    }
    return false;
}

bool cQVPersistFolderSegment::AddTypeAffinity(uint32_t type, int32_t score) {
    // The helper is shared with the package segment; a score of kNoAffinity erases the entry
    // instead of storing it.
    return nQVPersistSegments::AddTypeAffinity(mTypeAffinities, type, score);
}

int32_t cQVPersistFolderSegment::QueryTypeAffinity(uint32_t type) {
    return nQVPersistSegments::QueryTypeAffinity(mTypeAffinities, type);
}
