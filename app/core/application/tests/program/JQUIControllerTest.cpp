#include "app/core/application/JQUIController.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "framework/KJAutoRefCount.h"

namespace {

using nPendra::cJQUIController;

class JQUIControllerProgram : public JQAppFWProgram {};

TEST_F(JQUIControllerProgram, AnswersItsInterfacesAndVersion) {
    cKJAutoRefCount<cJQUIController> controller(new cJQUIController());
    EXPECT_STREQ(controller->GetAppVersion(), "0.5");
    EXPECT_FALSE(controller->SaveZanduKivo());
    EXPECT_FALSE(controller->IsShutdownPending());
}

} // namespace
