/*
 * Carries a run from installing the framework and application objects through start-up and the
 * main loop to shutdown, and turns graphics failures into a message box and a failing exit code.
 * JQStart chooses between a guarded and an unguarded path, and both end in JQInnerMain. The result
 * travels in the shared mnReturnCode, which Run sets from WM_QUIT and the handlers set to -1.
 */
#include "app/core/application/JQFramework.h"

#include <string>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQAppMessages.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageBox.h"
#include "shell/Win32MessageDispatch.h"
#include "system/KJExceptionHandler.h"

namespace nPendra {

namespace {

constexpr UINT kStopBoxStyle = 0x10;

void ShowStopBox(const char* text) {
    MessageBoxA(nullptr, text, gApplicationName.ToChar(), kStopBoxStyle);
}

} // namespace

const char* cJQFramework::GraphicsErrorText(int32_t code) {
    switch (code) {
    case nVXGraphic4::cError::kInternalDriverError:
        return gErrorDialogTextInternalDriverError.ToChar();
    case nVXGraphic4::cError::kDirect3DCreateFailure:
        return gErrorDialogTextDirect3DCreateFailure.ToChar();
    case nVXGraphic4::cError::kNoAdapters:
        return gErrorDialogTextNoAdaptersFailure.ToChar();
    default:
        return gErrorDialogTextUnknownGfxError.ToChar();
    }
}

int32_t cJQFramework::JQStart(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine) {
    // With a debugger attached there is no catch-all around the run, so an unexpected exception
    // reaches the debugger instead of being turned into -1.
    if (cKJProcessExceptionHandler::KJIsDebuggerPresent()) {
        JQInnerMain(framework, application, commandLine);
        return mnReturnCode;
    }
    try {
        JQOuterMain(framework, application, commandLine);
    } catch (...) {
        // A crash is never reported as success: the run ends with -1, not the 0 ExitProcess would give.
        mnReturnCode = -1;
    }
    return mnReturnCode;
}

void cJQFramework::JQOuterMain(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine) {
    JQInnerMain(framework, application, commandLine);
}

void cJQFramework::JQInnerMain(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine) {
    sSetFrameWork(framework);
    cIVXApp* app = nullptr;
    if (application != nullptr) {
        void* out = nullptr;
        // A successful query hands over a reference, which the Release at the end of this function
        // gives back, after the shutdown has finished using the application.
        if (application->QueryInterface(cIVXApp::kIID, &out)) {
            app = static_cast<cIVXApp*>(out);
            sSetApplication(app);
        }
    }
    try {
        if (sInit(commandLine, false)) {
            sRun();
        }
    } catch (const nVXGraphic4::cError& error) {
        ShowStopBox(GraphicsErrorText(error.Code()));
        mnReturnCode = -1;
    } catch (const nKJGraphic4::cD3DException& exception) {
        std::string text = gErrorDialogTextDirect3DException.ToChar();
        if (const size_t at = text.find("%s"); at != std::string::npos) {
            text.replace(at, 2, exception.What());
        }
        ShowStopBox(text.c_str());
        mnReturnCode = -1;
    }
    // Reached after a normal run, after sInit answers false and after either handler above, so a
    // partly started framework is shut down too.
    if (FrameWork() != nullptr) {
        sShutdown();
    }
    if (app != nullptr) {
        app->Release();
    }
}

void cJQFramework::Run() {
    for (;;) {
        // Ticking is tested again after the queue is drained because a dispatched message may have
        // switched it. Waiting here keeps the loop from spinning while there is no frame to run.
        if (!IsTickEnabled()) {
            WaitMessage();
        }
        tagMSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Going through the signed intptr_t keeps negative exit codes: a wParam with every
                // bit set becomes -1.
                mnReturnCode = static_cast<int32_t>(static_cast<intptr_t>(message.wParam));
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (IsTickEnabled()) {
            OnIdle();
        }
    }
}

} // namespace nPendra
