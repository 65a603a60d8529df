#include "framework/KJMessage2NetStandard.h"

#include <mutex>
#include <set>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"

VXCOM_DEFINE_FACTORY_PAIR(cKJMessage2NetStandard, cIVXMessage2Standard, cKJMessage2NetStandard::kCLSID)

namespace {

// A peer could nest network messages inside each other as extras; this bounds the recursion.
constexpr int kMaxExtraNesting = 8;
thread_local int sExtraNesting = 0;

struct ExtraClasses {
    std::mutex mutex;
    std::set<uint32_t> classes;
};

ExtraClasses& RegisteredExtraClasses() {
    static ExtraClasses sClasses;
    return sClasses;
}

class cNestingGuard {
public:
    cNestingGuard() { ++sExtraNesting; }
    ~cNestingGuard() { --sExtraNesting; }
    cNestingGuard(const cNestingGuard&) = delete;
    cNestingGuard& operator=(const cNestingGuard&) = delete;
};

bool ReadExtra(cIVXIStream& stream, cKJAutoRefCount<cIVXSerializable>& extra) {
    uint32_t clsid = 0;
    if (!stream.GetUint32(clsid)) {
        return false;
    }
    // The extra's length is not part of the form, so an extra that cannot be made leaves the rest of the
    // bytes unreadable: the whole message is refused.
    cIVXCOM* com = VXCOM();
    if (clsid == 0 || com == nullptr || !cKJMessage2NetStandard::IsExtraClassRegistered(clsid) ||
        sExtraNesting >= kMaxExtraNesting) {
        return false;
    }
    if (!com->GetClassObject(clsid, cIVXSerializable::kIID, extra.AsPPVoidParam())) {
        return false;
    }
    cNestingGuard nesting;
    return extra->Read(stream);
}

} // namespace

cKJMessage2NetStandard::~cKJMessage2NetStandard() = default;

bool cKJMessage2NetStandard::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXMessage2NetStandard::kIID) {
        *out = static_cast<cIVXMessage2NetStandard*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXSerializable::kIID) {
        *out = static_cast<cIVXSerializable*>(this);
        AddRef();
        return true;
    }
    return cKJMessage2Standard::QueryInterface(iid, out);
}

uint32_t cKJMessage2NetStandard::AddRef() {
    return cKJMessage2Standard::AddRef();
}

uint32_t cKJMessage2NetStandard::Release() {
    return cKJMessage2Standard::Release();
}

cIVXSerializable* cKJMessage2NetStandard::AsIVXSerializable() {
    return this;
}

bool cKJMessage2NetStandard::GetIsLocal() const {
    return mIsLocal;
}

void cKJMessage2NetStandard::SetIsLocal(bool isLocal) {
    mIsLocal = isLocal;
}

uint32_t cKJMessage2NetStandard::GetVXCLSID() const {
    return kCLSID;
}

bool cKJMessage2NetStandard::Write(cIVXOStream& stream) const {
    bool written = stream.SetUint8(mHasFlags) && stream.SetUint32(mType);
    // Only the low 32 bits of a word travel: a pointer means nothing to a peer.
    for (int word = 0; word < 3 && written; ++word) {
        if ((mHasFlags & (kHasData1 << word)) != 0) {
            written = stream.SetUint32(static_cast<uint32_t>(mData[word]));
        }
    }
    if (written && (mHasFlags & kHasExtra) != 0) {
        written = stream.SetUint32(mExtra != nullptr ? mExtra->GetVXCLSID() : 0) &&
                  (mExtra == nullptr || mExtra->Write(stream));
    }
    if (written && (mHasFlags & kHasString) != 0) {
        written = mString != nullptr ? stream.SetVXStr(*mString) : stream.SetUint8(0);
    }
    if (written && (mHasFlags & kHasData4) != 0) {
        written = stream.SetUint32(static_cast<uint32_t>(mData[3]));
    }
    return written;
}

bool cKJMessage2NetStandard::Read(cIVXIStream& stream) {
    uint8_t flags = 0;
    uint32_t type = 0;
    if (!stream.GetUint8(flags) || !stream.GetUint32(type)) {
        return false;
    }
    // A sender's flags always agree with its type (SetType keeps them so).
    if (((flags & kHasType) != 0) != (type != 0)) {
        return false;
    }
    uint32_t words[kDataWordCount] = {};
    for (int word = 0; word < 3; ++word) {
        if ((flags & (kHasData1 << word)) != 0 && !stream.GetUint32(words[word])) {
            return false;
        }
    }
    cKJAutoRefCount<cIVXSerializable> extra;
    if ((flags & kHasExtra) != 0 && !ReadExtra(stream, extra)) {
        return false;
    }
    cKJAutoRefCount<cIVXString> text;
    if ((flags & kHasString) != 0) {
        text = new cKJString();
        if (!stream.GetVXStr(*text)) {
            return false;
        }
    }
    if ((flags & kHasData4) != 0 && !stream.GetUint32(words[3])) {
        return false;
    }

    // Everything was read: the message takes it over. The interface is never part of the form, so its flag
    // tells only whether this message holds one of its own.
    SetExtra(extra);
    SetString(text);
    mHasFlags =
        static_cast<uint8_t>((flags & ~kHasIVXUnknown) | (mIVXUnknown != nullptr ? kHasIVXUnknown : 0));
    mType = type;
    for (int word = 0; word < kDataWordCount; ++word) {
        mData[word] = words[word];
    }
    return true;
}

void cKJMessage2NetStandard::RegisterExtraClass(uint32_t clsid) {
    ExtraClasses& registered = RegisteredExtraClasses();
    std::lock_guard<std::mutex> lock(registered.mutex);
    registered.classes.insert(clsid);
}

bool cKJMessage2NetStandard::IsExtraClassRegistered(uint32_t clsid) {
    ExtraClasses& registered = RegisteredExtraClasses();
    std::lock_guard<std::mutex> lock(registered.mutex);
    return registered.classes.count(clsid) != 0;
}
