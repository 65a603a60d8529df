/*
 * Keeps a message's type, four data words and three held objects, with a byte of flags that
 * records which parts are present. Word setters go through StoreDataWord and object setters
 * through ReplaceHeld, so a part and its flag change together. The string and extra getters ask
 * the held object for the wanted interface, while the interface getter returns the bare pointer.
 * Create makes a fresh message that shares nothing with this one but the type.
 */
#include "framework/KJMessage2Standard.h"

#include "files/VXStream.h"
#include "text/KJString.h"

namespace {

// Indexed by data word, so the order must match mData: StoreDataWord(2, value) writes mData[2] and
// sets kHasData3.
constexpr uint8_t kDataFlags[] = {cKJMessage2Standard::kHasData1, cKJMessage2Standard::kHasData2,
                                  cKJMessage2Standard::kHasData3, cKJMessage2Standard::kHasData4};

// Holds `next` in `slot` with one reference and sets or clears `flag` with it. The new reference is taken
// before the old one goes, so handing in an object that only the slot keeps alive is safe.
template <typename T> void ReplaceHeld(T*& slot, T* next, uint8_t& flags, uint8_t flag) {
    // The flag is settled before the early return below, so it agrees with the pointer even when
    // the slot does not change.
    if (next != nullptr) {
        flags |= flag;
    } else {
        flags &= static_cast<uint8_t>(~flag);
    }
    // The slot's existing reference carries on here, so the count must not move. Null over null
    // ends here too.
    if (next == slot) {
        return;
    }
    if (next != nullptr) {
        next->AddRef();
    }
    // The slot already shows the new pointer when the old object is released, so code run by that
    // release never finds the outgoing object in the message.
    T* old = slot;
    slot = next;
    if (old != nullptr) {
        old->Release();
    }
}

} // namespace

VXCOM_DEFINE_FACTORY_PAIR(cKJMessage2Standard, cIVXMessage2Standard, cKJMessage2Standard::kCLSID)

cKJMessage2Standard::~cKJMessage2Standard() {
    // Gives back the one reference that ReplaceHeld took for each held object.
    if (mExtra != nullptr) {
        mExtra->Release();
    }
    if (mIVXUnknown != nullptr) {
        mIVXUnknown->Release();
    }
    if (mString != nullptr) {
        mString->Release();
    }
}

// On refusal neither `out` nor the count is touched. On success the caller owns the reference
// taken here.
bool cKJMessage2Standard::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXMessage2::kIID && iid != cIVXMessage2Standard::kIID) {
        return false;
    }
    *out = static_cast<cIVXMessage2Standard*>(this);
    AddRef();
    return true;
}

uint32_t cKJMessage2Standard::AddRef() {
    // fetch_add returns the count from before the addition, hence the extra 1.
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t cKJMessage2Standard::Release() {
    // Decide on the value the exchange saw, so that two last releases cannot both destroy the message.
    uint32_t count = mRefCount.load(std::memory_order_acquire);
    // A failed exchange reloads `count`, so the test runs again on the current value. If two
    // threads both read 2, one stores 1 and returns; the other's exchange fails, it sees 1, leaves
    // the loop and destroys the message.
    while (count > 1) {
        if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                            std::memory_order_acquire)) {
            return count - 1;
        }
    }
    delete this;
    return 0;
}

bool cKJMessage2Standard::Create(uint32_t iid, void** out) {
    // Always the plain standard class, also when this is a network message.
    cKJMessage2Standard* created = new cKJMessage2Standard();
    void* answer = nullptr;
    // QueryInterface takes the first reference, which passes to the caller. When it refuses, the
    // count is still 0 and nobody else knows the object, so it is deleted directly and `out` stays
    // as it was.
    if (!created->QueryInterface(iid, &answer)) {
        delete created;
        return false;
    }
    created->SetType(mType);
    *out = answer;
    return true;
}

uint32_t cKJMessage2Standard::GetType() const {
    return mType;
}

void cKJMessage2Standard::SetType(uint32_t type) {
    mType = type;
    if (type != 0) {
        mHasFlags |= kHasType;
    } else {
        mHasFlags &= static_cast<uint8_t>(~kHasType);
    }
}

// Equality and order look at the type alone: two messages of one type are equal whatever data they
// carry.
bool cKJMessage2Standard::operator==(const cIVXMessage2& other) const {
    return mType == other.GetType();
}

bool cKJMessage2Standard::operator<(const cIVXMessage2& other) const {
    return mType < other.GetType();
}

// Storing 0 still sets the flag, so the flag means "was stored", not "is nonzero". The index is
// not checked and must be 0 to 3.
void cKJMessage2Standard::StoreDataWord(int index, uintptr_t value) {
    mData[index] = value;
    mHasFlags |= kDataFlags[index];
}

bool cKJMessage2Standard::GetHasData1() const {
    return (mHasFlags & kHasData1) != 0;
}
uintptr_t cKJMessage2Standard::GetData1() const {
    return mData[0];
}
// Reads the same word as GetData1. The message takes no reference to what the pointer addresses,
// so its lifetime is the sender's and receiver's concern.
void* cKJMessage2Standard::GetVoid1() const {
    return reinterpret_cast<void*>(mData[0]);
}
void cKJMessage2Standard::SetData1(uintptr_t value) {
    StoreDataWord(0, value);
}
void cKJMessage2Standard::SetVoid1(void* pointer) {
    StoreDataWord(0, reinterpret_cast<uintptr_t>(pointer));
}

bool cKJMessage2Standard::GetHasData2() const {
    return (mHasFlags & kHasData2) != 0;
}
uintptr_t cKJMessage2Standard::GetData2() const {
    return mData[1];
}
void* cKJMessage2Standard::GetVoid2() const {
    return reinterpret_cast<void*>(mData[1]);
}
void cKJMessage2Standard::SetData2(uintptr_t value) {
    StoreDataWord(1, value);
}
void cKJMessage2Standard::SetVoid2(void* pointer) {
    StoreDataWord(1, reinterpret_cast<uintptr_t>(pointer));
}

bool cKJMessage2Standard::GetHasData3() const {
    return (mHasFlags & kHasData3) != 0;
}
uintptr_t cKJMessage2Standard::GetData3() const {
    return mData[2];
}
void* cKJMessage2Standard::GetVoid3() const {
    return reinterpret_cast<void*>(mData[2]);
}
void cKJMessage2Standard::SetData3(uintptr_t value) {
    StoreDataWord(2, value);
}
void cKJMessage2Standard::SetVoid3(void* pointer) {
    StoreDataWord(2, reinterpret_cast<uintptr_t>(pointer));
}

bool cKJMessage2Standard::GetHasData4() const {
    return (mHasFlags & kHasData4) != 0;
}
uintptr_t cKJMessage2Standard::GetData4() const {
    return mData[3];
}
void* cKJMessage2Standard::GetVoid4() const {
    return reinterpret_cast<void*>(mData[3]);
}
void cKJMessage2Standard::SetData4(uintptr_t value) {
    StoreDataWord(3, value);
}
void cKJMessage2Standard::SetVoid4(void* pointer) {
    StoreDataWord(3, reinterpret_cast<uintptr_t>(pointer));
}

bool cKJMessage2Standard::GetHasString() const {
    return (mHasFlags & kHasString) != 0;
}

// With no string held, the chain stops before the query and `out` is not written.
bool cKJMessage2Standard::GetString(uint32_t iid, void** out) const {
    return GetHasString() && mString != nullptr && mString->QueryInterface(iid, out);
}

void cKJMessage2Standard::SetString(cIVXString* string) {
    ReplaceHeld(mString, string, mHasFlags, kHasString);
}

bool cKJMessage2Standard::GetHasIVXUnknown() const {
    return (mHasFlags & kHasIVXUnknown) != 0;
}

// No reference is added, so the pointer is good only while the message holds the object; a caller
// that keeps it longer needs its own reference.
cIVXUnknown* cKJMessage2Standard::GetIVXUnknown() const {
    return mIVXUnknown;
}

void cKJMessage2Standard::SetIVXUnknown(cIVXUnknown* object) {
    ReplaceHeld(mIVXUnknown, object, mHasFlags, kHasIVXUnknown);
}

bool cKJMessage2Standard::GetHasExtra() const {
    return (mHasFlags & kHasExtra) != 0;
}

bool cKJMessage2Standard::GetExtra(uint32_t iid, void** out) const {
    return GetHasExtra() && mExtra != nullptr && mExtra->QueryInterface(iid, out);
}

// Null drops the held extra and clears its flag.
void cKJMessage2Standard::SetExtra(cIVXSerializable* extra) {
    ReplaceHeld(mExtra, extra, mHasFlags, kHasExtra);
}
