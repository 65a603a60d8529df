#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXConnectionManager.h"
#include "event/VXEventSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

// What the recording objects saw, in order: "B<-N attr idx" for notifications, "B<-R attr idx" for
// requests, "B<-CC c S:a T:b" for ConnectionChanged.
using EventTrace = std::vector<std::string>;

inline std::string Hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%X", value);
    return text;
}

// A behaviour object that writes what it receives into a shared trace, answers requests as told and can run
// an action inside a delivery.
template <class Policy = nVXEvent::cRefSingleThreaded>
class cRecordingBehavior : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, Policy> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, Policy>;

public:
    cRecordingBehavior(const char* name, EventTrace* trace, bool* alive = nullptr)
        : mName(name), mTrace(trace), mAlive(alive) {
        if (mAlive != nullptr) {
            *mAlive = true;
        }
    }
    ~cRecordingBehavior() override {
        if (mAlive != nullptr) {
            *mAlive = false;
        }
    }

    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        if (attribute == nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            const auto& change = static_cast<const nVXEvent::cConnectionChangedEvent&>(body);
            Note("CC " + std::to_string(change.change) + " " + NameOf(change.source) + ":" +
                 Hex(change.sourceAttribute) + " " + NameOf(change.target) + ":" +
                 Hex(change.targetAttribute) + " refs " + std::to_string(this->GetRefCount()));
        } else {
            Note("N " + Hex(attribute) + " " + std::to_string(index) + " from " + NameOf(sender));
            lastBody = &body;
        }
        if (mPassOn) {
            tBase::HandleNotification(attribute, index, body, sender);
        }
        if (onNotification) {
            onNotification(attribute);
        }
    }
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        Note("R " + Hex(attribute) + " " + std::to_string(index));
        lastBody = &body;
        if (onRequest) {
            onRequest(attribute);
        }
        return answer;
    }

    // Turns off passing notifications on to the template (a faulty derived class).
    void StopPassingOn() { mPassOn = false; }

    // The names of the objects the trace refers to, by address.
    static std::map<const void*, std::string>& Names() {
        static std::map<const void*, std::string> sNames;
        return sNames;
    }
    void Register() { Names()[static_cast<nVXEvent::cIAbstractBehaviorType*>(this)] = mName; }

    bool answer = true;
    const nVXEvent::cIEventHeader* lastBody = nullptr;
    std::function<void(uint32_t)> onNotification;
    std::function<void(uint32_t)> onRequest;

private:
    static std::string NameOf(const nVXEvent::cIAbstractBehaviorType* object) {
        if (object == nullptr) {
            return "null";
        }
        auto found = Names().find(object);
        return found != Names().end() ? found->second : "?";
    }
    void Note(const std::string& entry) {
        if (mTrace != nullptr) {
            mTrace->push_back(mName + "<-" + entry);
        }
    }

    std::string mName;
    EventTrace* mTrace;
    bool* mAlive;
    bool mPassOn = true;
};

using cRecorder = cRecordingBehavior<>;

// The elements from a sequence's position to its end; the caller's sequence does not move.
template <class Traits> std::vector<typename Traits::tResult> Elements(cVXSequence<Traits> sequence) {
    std::vector<typename Traits::tResult> elements;
    for (; !sequence.AtEnd(); sequence.Next()) {
        elements.push_back(sequence.Current());
    }
    return elements;
}

// Makes a named recorder held by one reference.
inline cKJAutoRefCount<cRecorder> MakeRecorder(const char* name, EventTrace* trace, bool* alive = nullptr) {
    cKJAutoRefCount<cRecorder> recorder(new cRecorder(name, trace, alive));
    recorder->Register();
    return recorder;
}

// A fake framework with the event system service registered, so that behaviour objects find the connection
// manager.
class EventFixture : public ::testing::Test {
protected:
    void SetUp() override {
        cKJAutoRefCount<cIVXSystemService> service(new nVXEvent::cEventSystemService());
        ASSERT_TRUE(mFramework.AddSystemService(service));
    }

    nVXEvent::cConnectionManager& Manager() { return nVXEvent::cConnectionManager::Instance(); }

    FakeFrameWork mFramework;
    EventTrace mTrace;
};

} // namespace vx::testing
