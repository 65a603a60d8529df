#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

// The test-service manager: the system service that runs the tests built into the application, found
// through KJ::QV(). Nothing in the system provides one; an application (or a test) that has tests to run
// registers it as a system service under kServiceID answering kIID with this interface. Names are the
// tests' full names. The test-service panel calls it on the main thread and, for the enumeration, under
// its own lock on either thread.
class cIVXTestServiceMgr : public cIVXUnknown {
public:
    static constexpr uint32_t kServiceID = 0x8BF5E368;
    static constexpr uint32_t kIID = 0x8BF5E36D;

    // Starts every test; the result is not looked at.
    virtual bool RunAllTests() = 0;
    // Starts or stops one test; the result is not looked at.
    virtual bool StartTest(const cKJString& name) = 0;
    virtual bool StopTest(const cKJString& name) = 0;
    virtual bool IsTestRunning(const cKJString& name) = 0;
    // The next name of the enumeration; false at its end, leaving `name` alone.
    virtual bool GetNextTestName(cKJString& name) = 0;
    virtual bool ResetTestNameEnumeration() = 0;
    // 1 passed, 0 failed, any other value undetermined.
    virtual int32_t GetTestResult(const cKJString& name) = 0;

protected:
    ~cIVXTestServiceMgr() = default;
};
