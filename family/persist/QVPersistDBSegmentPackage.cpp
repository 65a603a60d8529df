/*
 * Translates record keys between the global form and the form stored in a package, and ties a
 * package segment to the persist system. Open looks for a marker record that turns translation
 * off; otherwise the lists of translations are consulted. A separately counted face object offers
 * the same translations as a namespace and is cut off when the segment dies. Closing a written
 * record notifies the persist system, and the two affinity helpers here serve the folder segment
 * as well.
 */
#include "family/persist/QVPersistDBSegments.h"

#include "system/KJCriticalSection.h"

std::atomic<uint32_t> cQVPersistPackageSegment::sLive{0};
std::atomic<uint32_t> cQVPersistPackageSegment::sOpened{0};

namespace nQVPersistSegments {

// kNoAffinity is never stored. Setting type 7 to 3 and then to 5 leaves 5; setting it to
// kNoAffinity removes the entry and returns true, and doing so again returns false because nothing
// was left to erase.
bool AddTypeAffinity(std::map<uint32_t, int32_t>& affinities, uint32_t type, int32_t score) {
    if (score == cIQVPersistDBSegment::kNoAffinity) {
        return affinities.erase(type) != 0;
    }
    affinities[type] = score;
    return true;
}

int32_t QueryTypeAffinity(const std::map<uint32_t, int32_t>& affinities, uint32_t type) {
    auto found = affinities.find(type);
    return found == affinities.end() ? cIQVPersistDBSegment::kNoAffinity : found->second;
}

} // namespace nQVPersistSegments

// Forwards the namespace operations to its segment while the segment lives.
class cQVPersistPackageSegment::cNamespaceFace : public cIVXPersistDBSegmentNamespace {
public:
    // The owner is held by a plain pointer. The segment already holds a reference to the face, and
    // a counted one back would keep both alive for good.
    explicit cNamespaceFace(cQVPersistPackageSegment* owner) : mOwner(owner) {}
    virtual ~cNamespaceFace() = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXPersistDBSegmentNamespace::kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistDBSegmentNamespace*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        // The new count is kept in a local variable because mCount no longer exists after the
        // delete.
        const uint32_t left = --mCount;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override {
        // Without an owner the key comes back unchanged with false, the same answer as a segment
        // with no translations gives.
        if (mOwner == nullptr) {
            out = key;
            return false;
        }
        return mOwner->TranslateToLocalKey(key, out);
    }
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) override {
        if (mOwner == nullptr) {
            out = key;
            return false;
        }
        return mOwner->TranslateToGlobalKey(key, out);
    }
    uint32_t GetNamespaceID() override { return mOwner != nullptr ? mOwner->GetNamespaceID() : 0; }
    void SetNamespaceID(uint32_t id) override {
        if (mOwner != nullptr) {
            mOwner->SetNamespaceID(id);
        }
    }
    // From here on, holders of the face get the fallback answers instead of reaching a destroyed
    // segment.
    void Detach() { mOwner = nullptr; }

private:
    // Starts at zero, so whoever creates the face must take the first reference; the segment's
    // constructor does.
    std::atomic<uint32_t> mCount{0};
    cQVPersistPackageSegment* mOwner;
};

cQVPersistPackageSegment::cQVPersistDBSegmentT() : mFace(new cNamespaceFace(this)) {
    // The segment's own reference comes before the face is handed to SetNamespace, so a release
    // there cannot bring the count to zero and delete it.
    mFace->AddRef();
    ++sLive;
    InstallOwnNamespace();
}

cQVPersistPackageSegment::~cQVPersistDBSegmentT() {
    // Detaching comes before the release because others may still hold the face after the segment
    // has given up its reference.
    mFace->Detach();
    mFace->Release();
    --sLive;
}

void cQVPersistPackageSegment::InstallOwnNamespace() {
    SetNamespace(mFace);
}

// Each interface needs its own cast, as the base subobjects can lie at different addresses. Asking
// for the namespace gives the segment itself and not the face, so the reference added is the
// segment's.
bool cQVPersistPackageSegment::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVPersistDBSegment::kIID) {
        *out = static_cast<cIQVPersistDBSegment*>(this);
    } else if (iid == cIQVPersistDBSegmentWithRollback::kIID) {
        *out = static_cast<cIQVPersistDBSegmentWithRollback*>(this);
    } else if (iid == cIVXPersistDBSegmentNamespace::kIID) {
        *out = static_cast<cIVXPersistDBSegmentNamespace*>(this);
    } else {
        return cQVPersistPackageRollback::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cQVPersistPackageSegment::AddRef() {
    return cQVPersistPackageRollback::AddRef();
}

uint32_t cQVPersistPackageSegment::Release() {
    return cQVPersistPackageRollback::Release();
}

cIVXPersistDBSegment* cQVPersistPackageSegment::AsIVXPersistDBSegment() {
    return cQVPersistPackageRollback::AsIVXPersistDBSegment();
}

bool cQVPersistPackageSegment::Init() {
    // A Shutdown dropped the namespace with the rest of the segment base's state.
    InstallOwnNamespace();
    return cQVPersistPackageRollback::Init();
}

bool cQVPersistPackageSegment::Open(bool forReading, bool forWriting) {
    if (!cQVPersistPackageRollback::Open(forReading, forWriting)) {
        return false;
    }
    cKJLock lock(GetSegmentLock());
    // The marker is a record of this type with its other three key fields zero. If present, the
    // stored keys are already global and Translate passes them through. It can be looked up only
    // after the base has opened, and the lock covers the direct call to the Do function.
    mKeysAreGlobal = DoTestForRecord({kGlobalKeysMarkerType, 0, 0, 0});
    // Counts successful opens; closing does not lower it here.
    ++sOpened;
    return true;
}

bool cQVPersistPackageSegment::Shutdown() {
    // Pending changes are written while the translations still give their keys the stored (local) form.
    if (IsOpen()) {
        Close();
    }
    // Translations do not survive a shutdown, so a segment that is initialised again must be given
    // them anew.
    mLocalToGlobal.clear();
    mGlobalToLocal.clear();
    return cQVPersistPackageRollback::Shutdown();
}

bool cQVPersistPackageSegment::CloseRecord(cIVXPersistDBRecord* record) {
    if (record == nullptr) {
        return cVXPersistDBSegment::CloseRecord(record);
    }
    // Access flags and key are read before the close, after which the record may no longer be
    // usable.
    const int32_t access = record->GetAccessFlags();
    const cVXPersistResourceKey key = record->GetKey();
    const bool closed = cVXPersistDBSegment::CloseRecord(record);
    // Closing a record that was opened only for reading changes nothing, so no notification is
    // sent for it.
    if ((access & kAccessWrite) != 0) {
        if (cIQVPersistSystem* system = QV::PersistSystem()) {
            system->NotifyKeyStateChanged(*AsIVXPersistDBSegment(), key, true);
        }
    }
    return closed;
}

uint32_t cQVPersistPackageSegment::GetDefaultGroupId() {
    return mDefaultGroup;
}

void cQVPersistPackageSegment::SetDefaultGroupId(uint32_t group) {
    mDefaultGroup = group;
}

uint32_t cQVPersistPackageSegment::GetLocation_DEPRECATED() {
    return mLocation;
}

void cQVPersistPackageSegment::SetLocation_DEPRECATED(uint32_t location) {
    mLocation = location;
}

// Null is ignored, so Translate can call each entry without a check. The order of adding matters,
// because later entries are tried first.
void cQVPersistPackageSegment::AddLocalToGlobalKeyTranslation(cIQVPersistKeyTranslation* translation) {
    if (translation != nullptr) {
        mLocalToGlobal.emplace_back(translation);
    }
}

void cQVPersistPackageSegment::AddGlobalToLocalKeyTranslation(cIQVPersistKeyTranslation* translation) {
    if (translation != nullptr) {
        mGlobalToLocal.emplace_back(translation);
    }
}

// True means that `out` has the wanted form, which holds at once when the stored keys are global.
// An empty list returns the key with false. Otherwise the newest translation is asked first: with
// A added before B, B is tried, and A only if B declines.
bool cQVPersistPackageSegment::Translate(const tTranslations& translations, const cVXPersistResourceKey& key,
                                         cVXPersistResourceKey& out) {
    if (mKeysAreGlobal) {
        out = key;
        return true;
    }
    if (translations.empty()) {
        out = key;
        return false;
    }
    for (auto translation = translations.rbegin(); translation != translations.rend(); ++translation) {
        if ((*translation)->Translate(key, out)) {
            return true;
        }
    }
    return false;
}

bool cQVPersistPackageSegment::TranslateToLocalKey(const cVXPersistResourceKey& key,
                                                   cVXPersistResourceKey* out) {
    cVXPersistResourceKey unused;
    // A null `out` is allowed for callers that need just the result; the translated key then goes
    // into the local variable.
    return Translate(mGlobalToLocal, key, out != nullptr ? *out : unused);
}

bool cQVPersistPackageSegment::TranslateToGlobalKey(const cVXPersistResourceKey& key,
                                                    cVXPersistResourceKey* out) {
    cVXPersistResourceKey unused;
    return Translate(mLocalToGlobal, key, out != nullptr ? *out : unused);
}

// The overloads taking a reference serve the namespace interface, and the face forwards to them;
// both kinds use the same lists.
bool cQVPersistPackageSegment::TranslateToLocalKey(const cVXPersistResourceKey& key,
                                                   cVXPersistResourceKey& out) {
    return Translate(mGlobalToLocal, key, out);
}

bool cQVPersistPackageSegment::TranslateToGlobalKey(const cVXPersistResourceKey& key,
                                                    cVXPersistResourceKey& out) {
    return Translate(mLocalToGlobal, key, out);
}

bool cQVPersistPackageSegment::AddTypeAffinity(uint32_t type, int32_t score) {
    return nQVPersistSegments::AddTypeAffinity(mTypeAffinities, type, score);
}

int32_t cQVPersistPackageSegment::QueryTypeAffinity(uint32_t type) {
    return nQVPersistSegments::QueryTypeAffinity(mTypeAffinities, type);
}

// The face reads and writes this same value through its owner, so the two cannot disagree while
// the segment lives.
uint32_t cQVPersistPackageSegment::GetNamespaceID() {
    return mNamespaceID;
}

void cQVPersistPackageSegment::SetNamespaceID(uint32_t id) {
    mNamespaceID = id;
}
