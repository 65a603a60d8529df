#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJUnknown.h"

namespace vx::testing {

// An interface that tells which creator made the object behind it.
class cIProbe : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x7E570001;
    virtual char Tag() = 0;

protected:
    ~cIProbe() = default;
};

// Counts the live objects of the test objects below, so a test can see that one was destroyed.
inline int& LiveTestObjects() {
    static int sLive = 0;
    return sLive;
}

class cProbe : public cIProbe, public cKJUnknown {
public:
    explicit cProbe(char tag) : mTag(tag) { ++LiveTestObjects(); }
    ~cProbe() override { --LiveTestObjects(); }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIProbe::kIID) {
            *out = static_cast<cIProbe*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    char Tag() override { return mTag; }

private:
    char mTag;
};

// Answers only the base id, so it refuses cIProbe.
class cPlainObject : public cKJUnknown {
public:
    cPlainObject() { ++LiveTestObjects(); }
    ~cPlainObject() override { --LiveTestObjects(); }
};

template <char kTag> cIVXUnknown* CreateProbe() {
    return static_cast<cIProbe*>(new cProbe(kTag));
}
inline cIVXUnknown* CreatePlainObject() {
    return new cPlainObject();
}
inline cIVXUnknown* CreateNothing() {
    return nullptr;
}

// Reads the tag through the interface and releases it.
inline char TakeTag(void* probe) {
    cIProbe* interface = static_cast<cIProbe*>(probe);
    const char tag = interface->Tag();
    interface->Release();
    return tag;
}

class cTestDirector : public cKJCOMDllDirector {
public:
    uint32_t GetDirectorID() override { return 0x7E57D100; }
};

} // namespace vx::testing
