#pragma once

#include <cstdint>
#include <memory>

#include "app/core/JQUIController.h"
#include "app/core/application/JQImageGenCache.h"
#include "app/core/application/JQUIModeTable.h"
#include "app/core/shared/JQRenderTargetPool.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "framework/VXMessage2.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMessageFilter.h"

class cIQVConfigurationChangeManager;
class cIQVPersistDBSegment;
class cIVXEventReflector;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

class cDitherBrush;
class cIJQAppFW;
class cIJQProject;
class cJQToolTipManager;
class cScreenFade;
class cTextureBrush;

// Morphery's UI controller: the root window of the user interface (the window manager's main window). It
// holds exactly one screen, a child built for the current UI mode from the mode table; SetUIMode only
// records a request and the next OnTick tears the old screen down and builds the new one. It sees every
// screen's button presses first (as their message filter), keeps the frame's common toggles, and turns
// the close box, Alt+F4 and the quit button into a confirmed quit: the quit sequence deletes an unsaved
// exported project, saves the image-generation cache, shuts the controller down and quits the framework.
// It also owns what lives across screens: the preview scene and character, the render-target pool, the
// image-generation cache, the tooltip manager, the screen fade and the current project.
//
// QueryInterface answers cIJQUIController::kIID and cIVXWinMessageFilter::kIID (with a reference) and
// passes every other id to cVXWin; the message-target interface of the canvas-close reflector is never
// handed out. Main thread only.
class cJQUIController : public cVXWin,
                        public cIJQUIController,
                        public cIVXWinMessageFilter,
                        public cIVXMessageTarget2 {
public:
    using eUIModes = cIJQUIController::eUIModes;

    // The quit question, posted to the controller itself by the tick that sees mode 7.
    static constexpr uint32_t kMsgQuitRequest = 0x8C812ED8;
    // The button press command of the window controls; the button id is the message's third word.
    static constexpr uint32_t kCmdButtonPressed = 0x287259F6;
    // The reflected canvas close: the event reflector's message for the canvas attribute 0xED016522.
    static constexpr uint32_t kMsgCanvasClose = 0xED6C1159;
    static constexpr uint32_t kCanvasCloseAttribute = 0xED016522;
    // The quit question's dialog script and text (string set 8, index 0x20 of the application's texts).
    static constexpr uint32_t kQuitDialogScript = 0xEECA0021;
    static constexpr uint32_t kQuitTextSet = 8;
    static constexpr uint32_t kQuitTextIndex = 0x20;
    static constexpr uint32_t kAppTextGroup = 0x7F8760BB;
    // The frame's windows the switch adjusts, and the main menu's window shown only in mode 4.
    static constexpr uint32_t kMannequinButtonID = 0x501;
    static constexpr uint32_t kBuildButtonID = 0x502;
    static constexpr uint32_t kPartsButtonID = 0x503;
    static constexpr uint32_t kQuitButtonID = 0x505;
    static constexpr uint32_t kDisabledWindowID = 0x500;
    static constexpr uint32_t kUndoButtonID = 0x40B000;
    static constexpr uint32_t kRedoButtonID = 0x40B001;
    static constexpr uint32_t kMainMenuOnlyWindowID = 0x80;
    // Cursor ids of the cursor manager.
    static constexpr uint32_t kArrowCursor = 1;
    static constexpr uint32_t kBusyCursor = 15;

    // Builds the window with every field at its starting value and creates the screen fade; nothing is
    // started before Init.
    cJQUIController();
    cJQUIController(const cJQUIController&) = delete;
    cJQUIController& operator=(const cJQUIController&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIJQUIController, in slot order. The preview-scene and preview-character operations live in
    // JQUIControllerPreview.cpp.
    cIVXWin* AsIVXWin() override;
    void SetupScene() override;
    void ShutdownScene() override;
    // A mode outside 0 to 34 is ignored.
    void SetUIMode(eUIModes mode) override;
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) override;
    void UpdatePreviewKivo(int32_t category, bool rebuildShapes, bool rebuildFace) override;
    void SetAgeGender(uint32_t age, uint32_t gender, bool force) override;
    void EnableAgeGenderButtons(bool enable) override;
    void EnableAgeButtons(bool enable) override;
    void EnableGenderButtons(bool enable) override;
    void EnableFitnessButtons(bool enable) override;
    void UpdateIndicators() override;
    void ResetKivoRotation() override;
    void SetCurrentProject(cIJQProject* project) override;
    cIJQProject* GetCurrentProject() override;
    // Takes the screen fade's brush of the last frame as the fade brush.
    void Fade() override;
    bool GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) override;
    const cQVLID& GetCreatorId() override;
    tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) override;
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin) override;
    const cQVLID& GetMannequinTone() override;
    void SetMannequinTone(const cQVLID& tone) override;
    // True while the requested mode is 7, 33 or 34.
    bool IsShutdownPending() override;
    void ReadCameraFOV() override;
    bool SaveZanduKivo() override;
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height) override;
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) override;
    void SetEditKivoSegment(uint32_t segmentId, cIQVPersistDBSegment* segment) override;
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override;
    bool OnTick(uint32_t frame) override;
    // "0.5".
    const char* GetAppVersion() override;
    void SetLookatTarget(uint32_t ageFlags, uint32_t genderFlags, uint32_t partFlags) override;
    void SetLightingState(bool on) override;

    // The window's own messages: the quit question, Alt+Enter, Alt+F4 and the scene's keys; the rest goes
    // to cVXWin.
    bool DoMessage(cVXMessage& message) override;
    // The filter on every screen: the age, gender and fitness buttons, the mannequin and quit buttons.
    // True only for the buttons that must not reach the screen (quit, turning).
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;
    // The canvas close from the event reflector: a quit request unless one is under way, a dialog is up or
    // the mode ignores quits.
    bool DoMessage(cIVXMessage2* message) override;

    // Once: the orbit defaults, the application and its configuration change manager, the window, the
    // screen fade, the dither brush and the thumbnail cheat. True.
    bool Init() override;
    // When initialised: tears down the reflector, the screen, the tooltip manager, the scene, the preview
    // character and the screen fade, sets both modes to 33, saves the image-generation cache and lets go of
    // the application. True as cVXWin::Shutdown.
    bool Shutdown() override;
    bool ProcessCursorMessage(cVXMessage& message) override;
    bool VXPaint() override;
    bool Plot(cVXWinPlotContext& context) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    // Handles nothing.
    bool VXOnCommand(uintptr_t word1, uintptr_t word2) override;

    // The preview character's age, gender and fitness (handed to a screen that answers the age and gender
    // callback instead). Virtual so that a test controller can watch them.
    virtual void SetAge(uint32_t age);
    virtual void SetGender(uint32_t gender);
    virtual void SetFitnessLevel(uint32_t level);
    // Turns the preview character's slot by the angle (radians) about its vertical axis.
    void SetRotateAmount(float angle);

    // The image-generation cache's package: loaded by SetupScene, saved by the quit and by Shutdown.
    void LoadImageGenCache();
    void SaveImageGenCache();
    cJQImageGenCache::tEntries& GetIGenArray(const cVXPersistResourceKey& key);

    // The mode asked for and the mode whose screen is built.
    eUIModes RequestedMode() const { return mRequestedMode; }
    eUIModes CurrentMode() const { return mCurrentMode; }
    // The current screen's window, borrowed; null while none is held.
    cIVXWin* Screen() const { return mScreen; }
    bool IsInitialised() const { return mInitialised; }
    // The canvas-close reflector, borrowed; null until the first switch to the main menu.
    cIVXEventReflector* EventReflector() const { return mEventReflector; }

    // The controller's copy of the mode table; tests replace rows.
    const tUIModeRow& UIModeRow(eUIModes mode) const;
    void SetUIModeRow(eUIModes mode, const tUIModeRow& row);

    // Hands the held edit segment and its id to the character editor's row and forgets both. False, with
    // the outputs untouched, while none is held.
    bool TakeEditKivoSegment(uint32_t& segmentId, cKJAutoRefCount<cIQVPersistDBSegment>& segment);

protected:
    // Releases every held object in reverse field order without Shutdown.
    ~cJQUIController() override;

private:
    // The steps of the tick and of the quit (JQUIControllerModes.cpp).
    void SwitchMode();
    void RunQuitSequence();
    void AdjustFrame(eUIModes mode);
    void MakeEventReflector();
    void SetManagerCursor(uint32_t cursorId);
    bool IgnoresQuit() const;
    bool DoQuitRequest();
    // Asks whether to quit (the question dialog over the controller); 1 keeps the program running.
    int32_t AskQuitQuestion();
    bool DoKey(cVXMessage& message, bool& handled);

    // The preview scene's and character's parts of the controller's steps (JQUIControllerPreview.cpp).
    // Init step 1: the orbit camera's angles, offset and target.
    void SetOrbitDefaults();
    // OnTick step 1: places the camera from the orbit angles while the orbit camera is on.
    void UpdateOrbitCamera();
    // Before the quit question: the UI shown again and the camera's projection centre put back.
    void PrepareSceneForDialog();
    // The scene's debug and turning keys of a key-filter message; true when the key was one of them, with
    // the answer in `handled`.
    bool DoSceneKey(cVXMessage& message, bool& handled);
    // Lets go of the preview character (and what was built for it).
    void ReleasePreviewKivo();

    // The controller's own state.
    bool mInitialised = false;
    eUIModes mRequestedMode = kUIModeStartup;
    eUIModes mCurrentMode = kUIModeStartup;
    cKJAutoRefCount<cIVXWin> mScreen;
    cKJAutoRefCount<cJQToolTipManager> mToolTipManager;
    cKJAutoRefCount<cScreenFade> mScreenFade;
    cKJAutoRefCount<cTextureBrush> mFadeBrush;
    cKJAutoRefCount<cDitherBrush> mDitherBrush;
    uint32_t mEditSegmentId = 0;
    cKJAutoRefCount<cIQVPersistDBSegment> mEditSegment;
    cKJAutoRefCount<cIJQProject> mCurrentProject;
    cKJString mVersionText;
    bool mSaveZanduKivo = false;
    cKJAutoRefCount<cIJQAppFW> mApplication;
    cKJAutoRefCount<cIQVConfigurationChangeManager> mConfigurationChangeManager;
    cKJAutoRefCount<cIVXEventReflector> mEventReflector;
    tUIModeTable mModeTable;

    // The render targets the brushes borrow, and the image-generation cache with the bins' fragments.
    cJQRenderTargetPool mRenderTargetPool;
    cJQImageGenCache mImageGenCache;

    // The preview character (its other fields join here with the preview character's code).
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> mPreviewKivo;
    cQVLID mMannequinTone;

    // The preview scene, camera and frame composition (their fields join here with the scene's code).
};

} // namespace nPendra
