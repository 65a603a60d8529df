#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/resources/VXChannelUberOutlet.h"
#include "anim/runtime/VXActiveAnimBase.h"
#include "anim/runtime/VXChoreoHandler.h"

// Recording stand-ins of the running animations, handlers and outlets that the runtime tests put into
// real handlers and queues. Each appends what happens to it to a shared log.
namespace runtimetest {

using tLog = std::vector<std::string>;

// A running animation of a chosen update order; `onUpdate` runs inside its AnimUpdate.
class cOrderedAnim final : public nVXSceneDBAnim::cActiveAnim {
public:
    cOrderedAnim(uint32_t order, std::string name, tLog* log = nullptr)
        : mOrder(order), mName(std::move(name)), mLog(log) {}

    void AnimUpdate(int32_t ticks) override {
        lastTicks = ticks;
        ++updates;
        if (mLog != nullptr) {
            mLog->push_back(mName + ".AnimUpdate(" + std::to_string(ticks) + ")");
        }
        if (onUpdate) {
            onUpdate(ticks);
        }
    }
    void InitChannelNetwork() override { ++inits; }
    uint32_t UpdateOrder() const override { return mOrder; }
    const std::string& Name() const { return mName; }

    std::function<void(int32_t)> onUpdate;
    int32_t lastTicks = 0;
    int updates = 0;
    int inits = 0;

private:
    uint32_t mOrder;
    std::string mName;
    tLog* mLog;
};

// A handler of a chosen order that logs its updates and the requests it sees.
class cRecordingHandler final : public nVXSceneDBAnim::cChoreoHandler {
public:
    cRecordingHandler(uint32_t order, std::string name, tLog* log)
        : mOrder(order), mName(std::move(name)), mLog(log) {}

    void AnimUpdate(int32_t ticks) override {
        ++updates;
        mLog->push_back(mName + ".AnimUpdate");
        if (onUpdate) {
            onUpdate(ticks);
        }
        cChoreoHandler::AnimUpdate(ticks);
    }
    bool HandleChoreoRequest(nVXSceneDBAnim::cIChoreoRequest* request, bool started) override {
        mLog->push_back(mName + (started ? ".Handle(true)" : ".Handle(false)"));
        return cChoreoHandler::HandleChoreoRequest(request, started);
    }
    uint32_t UpdateOrder() const override { return mOrder; }

    std::function<void(int32_t)> onUpdate;
    int updates = 0;

private:
    uint32_t mOrder;
    std::string mName;
    tLog* mLog;
};

// An outlet that counts its updates.
class cCountingOutlet final : public nVXSceneDBAnim::cChannelUberOutlet {
public:
    cCountingOutlet(std::string name, tLog* log) : mName(std::move(name)), mLog(log) {}

    void AnimUpdate(int32_t) override { mLog->push_back(mName + ".AnimUpdate"); }
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }

private:
    std::string mName;
    tLog* mLog;
};

inline int Count(const tLog& log, const std::string& entry) {
    int n = 0;
    for (const std::string& e : log) {
        n += e == entry ? 1 : 0;
    }
    return n;
}

} // namespace runtimetest
