/*
 * Starts a font system, loads the listed font files and offers it through a fake framework for as
 * long as a FontService lives. The destructor undoes the steps in reverse order.
 */
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "draw/fonts/VXFontSys.h"
#include "framework/KJSystemService.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

namespace nKJSceneGraphTest {

// A font system with the given font files, offered through the framework as the running service.
struct FontService {
    vx::testing::FakeFrameWork framework;
    cVXFontSys* fonts = new cVXFontSys();
    cIVXSystemService* service = nullptr;

    // Without font files.
    FontService() : FontService(std::initializer_list<const char*>{}) {}
    explicit FontService(std::initializer_list<const char*> paths) {
        fonts->AddRef();
        fonts->Init();
        for (const char* path : paths) {
            EXPECT_TRUE(fonts->AddFont(cKJString(path))) << path;
        }
        void* out = nullptr;
        // The query hands out a reference of its own, which the destructor gives back only after
        // the framework has let go of the service.
        EXPECT_TRUE(fonts->QueryInterface(cIVXSystemService::kIID, &out));
        service = static_cast<cIVXSystemService*>(out);
        EXPECT_TRUE(framework.AddSystemService(service));
    }
    ~FontService() {
        framework.RemoveSystemService(service);
        service->Release();
        fonts->Shutdown();
        fonts->Release();
    }
};

} // namespace nKJSceneGraphTest
