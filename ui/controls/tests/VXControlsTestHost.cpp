/*
 * Holds one ControlsProgram for the test run, created on first request and stopped and deleted by
 * a Google Test environment at the end.
 */
#include "ui/controls/tests/VXControlsTestHost.h"

namespace vx::controlstest {

namespace {

ControlsProgram* sProgram = nullptr;
bool sStarted = false;

class ProgramEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        if (sProgram != nullptr) {
            sProgram->Stop();
            delete sProgram;
            sProgram = nullptr;
        }
    }
};

const ::testing::Environment* const sEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

} // namespace

// A failed start is not retried while the program exists; callers must check SharedProgramStarted.
ControlsProgram* SharedProgram() {
    if (sProgram == nullptr) {
        sProgram = new ControlsProgram();
        sStarted = sProgram->Start();
    }
    return sProgram;
}

bool SharedProgramStarted() {
    return sStarted;
}

} // namespace vx::controlstest
