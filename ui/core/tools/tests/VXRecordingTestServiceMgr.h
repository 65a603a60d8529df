#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJSystemService.h"
#include "ui/core/tools/VXTestServiceMgr.h"

namespace vx::toolstest {

// A test-service manager for tests (nothing in the system provides one): a table of tests with their
// running state and result, enumerated in table order; it keeps every start, stop and run-all it is
// asked for and the thread of every call.
class RecordingTestServiceMgr : public cKJSystemService, public cIVXTestServiceMgr {
public:
    struct Test {
        std::string name;
        bool running = false;
        int32_t result = -1;
    };

    RecordingTestServiceMgr() : cKJSystemService(cIVXTestServiceMgr::kServiceID, 0) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXTestServiceMgr::kIID) {
            *out = static_cast<cIVXTestServiceMgr*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    bool RunAllTests() override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        ++runAll;
        return true;
    }
    bool StartTest(const cKJString& name) override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        started.push_back(name);
        return true;
    }
    bool StopTest(const cKJString& name) override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        stopped.push_back(name);
        return true;
    }
    bool IsTestRunning(const cKJString& name) override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        const Test* test = Find(name);
        return test != nullptr && test->running;
    }
    bool GetNextTestName(cKJString& name) override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        if (mNext >= tests.size()) {
            return false;
        }
        name = cKJString(tests[mNext++].name);
        return true;
    }
    bool ResetTestNameEnumeration() override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        mNext = 0;
        ++resets;
        return true;
    }
    int32_t GetTestResult(const cKJString& name) override {
        std::lock_guard<std::mutex> held(mMutex);
        Note();
        const Test* test = Find(name);
        return test != nullptr ? test->result : -1;
    }

    // Changes a test's result while the panel may read it.
    void SetResult(size_t index, int32_t result) {
        std::lock_guard<std::mutex> held(mMutex);
        tests[index].result = result;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> held(mMutex);
        return threads;
    }
    int Resets() {
        std::lock_guard<std::mutex> held(mMutex);
        return resets;
    }

    std::vector<Test> tests;
    std::vector<std::string> started;
    std::vector<std::string> stopped;
    int runAll = 0;

private:
    const Test* Find(const cKJString& name) const {
        for (const Test& test : tests) {
            if (test.name == static_cast<const std::string&>(name)) {
                return &test;
            }
        }
        return nullptr;
    }
    void Note() { threads.push_back(std::this_thread::get_id()); }

    std::mutex mMutex;
    size_t mNext = 0;
    int resets = 0;
    std::vector<std::thread::id> threads;
};

} // namespace vx::toolstest
