#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/KJStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJMessage2NetStandard.h"
#include "framework/KJMessageCOMDirector.h"
#include "framework/KJUnknown.h"
#include "framework/VXCOM.h"
#include "framework/VXMessage.h"
#include "framework/VXMessage2.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

using Bytes = std::vector<uint8_t>;
using DeliveryLog = std::vector<std::string>;

// Collects what is written, little-endian.
class cMessageOStream : public cKJOStream {
public:
    bool Flush() override { return true; }
    bool SetVoid(const void* bytes, uint32_t count) override {
        if (mRefuseWrites) {
            return false;
        }
        const auto* first = static_cast<const uint8_t*>(bytes);
        mBytes.insert(mBytes.end(), first, first + count);
        return true;
    }
    bool GetError() override { return mRefuseWrites; }

    Bytes mBytes;
    bool mRefuseWrites = false;
};

// Reads a byte vector, little-endian; a read past the end fails without moving.
class cMessageIStream : public cKJIStream {
public:
    explicit cMessageIStream(Bytes bytes) : mBytes(std::move(bytes)) {}

    bool Skip(uint32_t count) override { return GetVoid(nullptr, count); }
    bool GetVoid(void* bytes, uint32_t count) override {
        mError = mBytes.size() - mPosition < count;
        if (mError) {
            return false;
        }
        if (bytes != nullptr && count != 0) {
            std::memcpy(bytes, mBytes.data() + mPosition, count);
        }
        mPosition += count;
        return true;
    }
    bool GetError() override { return mError; }

    Bytes mBytes;
    size_t mPosition = 0;
    bool mError = false;
};

// A second-generation target that notes "name:type" for every message it gets, then runs its reaction.
class cRecordingTarget2 : public cIVXMessageTarget2, public cKJUnknown {
public:
    cRecordingTarget2(std::string name, DeliveryLog* log) : mName(std::move(name)), mLog(log) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXMessageTarget2::kIID) {
            *out = static_cast<cIVXMessageTarget2*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override {
        if (mOnAddRef) {
            mOnAddRef();
        }
        return cKJUnknown::AddRef();
    }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXMessage2* message) override {
        if (mLog != nullptr) {
            mLog->push_back(mName + ":" + std::to_string(message->GetType()));
        }
        if (mOnMessage) {
            mOnMessage(message);
        }
        return true;
    }

    std::string mName;
    DeliveryLog* mLog;
    std::function<void(cIVXMessage2*)> mOnMessage;
    // Runs on every AddRef, as a target whose AddRef calls back into the server would.
    std::function<void()> mOnAddRef;
};

// The first-generation twin of cRecordingTarget2.
class cRecordingTarget : public cIVXMessageTarget, public cKJUnknown {
public:
    cRecordingTarget(std::string name, DeliveryLog* log) : mName(std::move(name)), mLog(log) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXMessageTarget::kIID) {
            *out = static_cast<cIVXMessageTarget*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override {
        if (mOnAddRef) {
            mOnAddRef();
        }
        return cKJUnknown::AddRef();
    }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        if (mLog != nullptr) {
            mLog->push_back(mName + ":" + std::to_string(message.mType));
        }
        if (mOnMessage) {
            mOnMessage(message);
        }
        return true;
    }

    std::string mName;
    DeliveryLog* mLog;
    std::function<void(cVXMessage&)> mOnMessage;
    std::function<void()> mOnAddRef;
};

// A framework whose tick list is a plain vector, so that servers can join and leave it.
class cTickingFrameWork : public FakeFrameWork {
public:
    bool AddToTick(cIVXSystemService* service) override {
        mTicked.push_back(service);
        return mAcceptTick;
    }
    bool RemoveFromTick(cIVXSystemService* service) override { return std::erase(mTicked, service) != 0; }

    std::vector<cIVXSystemService*> mTicked;
    bool mAcceptTick = true;
};

// A serialisable extra that travels as one 32-bit value. It counts its live objects.
class cTestExtra : public cIVXSerializable, public cKJUnknown {
public:
    static constexpr uint32_t kCLSID = 0x7E57E001;

    explicit cTestExtra(uint32_t value = 0) : mValue(value) { ++Live(); }
    ~cTestExtra() override { --Live(); }

    static int& Live() {
        static int sLive = 0;
        return sLive;
    }
    static cIVXUnknown* Create() { return static_cast<cIVXSerializable*>(new cTestExtra()); }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXSerializable::kIID) {
            *out = static_cast<cIVXSerializable*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool Write(cIVXOStream& stream) const override { return stream.SetUint32(mValue); }
    bool Read(cIVXIStream& stream) override { return stream.GetUint32(mValue); }
    uint32_t GetVXCLSID() const override { return kCLSID; }

    uint32_t mValue;
};

// A class that can be made through VXCOM() but is never registered as a message extra.
constexpr uint32_t kUnregisteredExtraCLSID = 0x7E57E002;

class cMessageTestDirector : public cKJCOMDllDirector {
public:
    cMessageTestDirector() {
        AddCls(cTestExtra::kCLSID, cTestExtra::Create);
        AddCls(kUnregisteredExtraCLSID, cTestExtra::Create);
    }
    uint32_t GetDirectorID() override { return 0x7E57D1E0; }
};

// Puts the message director and the test classes below the program's module director, once per process,
// and registers the test extra class.
inline void AddMessageDirectors() {
    static cMessageTestDirector sDirector;
    static const bool sAdded = [] {
        KJGetCOMDllDirector()->AddDirector(GetKJMessageCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        cKJMessage2NetStandard::RegisterExtraClass(cTestExtra::kCLSID);
        return true;
    }();
    (void)sAdded;
}

} // namespace vx::testing
