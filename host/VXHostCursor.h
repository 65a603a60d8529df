#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vx::host {

// The cursors the host draws on its own, by the numbers of the Mac theme cursors.
enum class ThemeCursor : int32_t { kArrow = 0, kIBeam = 4, kCross = 5, kWatch = 7, kOpenHand = 9 };

// A colour cursor: width x height pixels, the top row first, four bytes each (red, green, blue,
// alpha), and the hot spot, which lies inside the image.
struct ColorCursorImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotSpotX = 0;
    int32_t hotSpotY = 0;
    std::vector<uint8_t> rgba;

    bool operator==(const ColorCursorImage&) const = default;
};

// Mouse buttons of LiveMouseButtons.
constexpr uint32_t kLiveButtonLeft = 0x1;
constexpr uint32_t kLiveButtonRight = 0x2;
constexpr uint32_t kLiveButtonMiddle = 0x4;
constexpr uint32_t kLiveButtonX1 = 0x8;
constexpr uint32_t kLiveButtonX2 = 0x10;

// The mouse cursor of the host (named colour cursors, theme cursors, visibility, whether the cursor
// follows the mouse) and the live state of the mouse and the keyboard. Main thread.
class CursorServices {
public:
    virtual ~CursorServices() = default;

    // Registers a colour cursor under a name. False when the name is taken (the first registration
    // stays) or the host refuses the image.
    virtual bool RegisterColorCursor(const std::string& name, const ColorCursorImage& image) = 0;
    virtual bool IsColorCursorRegistered(const std::string& name) = 0;
    // Forgets a name; the cursor shown stays until another is shown.
    virtual void UnregisterColorCursor(const std::string& name) = 0;
    // Shows the cursor of a registered name; false for a name that is not registered.
    virtual bool ShowColorCursor(const std::string& name) = 0;
    virtual bool ShowThemeCursor(ThemeCursor cursor) = 0;

    // Shows or hides the cursor.
    virtual void SetCursorVisible(bool visible) = 0;
    // Coupled (the start state): the cursor follows the mouse. Uncoupled, it stays where it is and
    // the mouse only reports motion.
    virtual void SetMouseCoupled(bool coupled) = 0;

    // The mouse position in global coordinates.
    virtual void GlobalMousePosition(int32_t& x, int32_t& y) = 0;
    // The kLiveButton* bits of the buttons held now.
    virtual uint32_t LiveMouseButtons() = 0;
    // Whether the key of a Mac virtual key code is held now.
    virtual bool LiveKeyDown(uint8_t macKeyCode) = 0;
    virtual bool LiveCapsLock() = 0;
};

// The cursor and input state of SDL2's video subsystem (which it starts, and which then stays up).
// Null without a display; SDL's screenless drivers count only when SDL_VIDEODRIVER asks for them.
std::unique_ptr<CursorServices> CreateSDLCursorServices();

// A cursor in memory: tests read what was registered and shown, and set the live state.
class NullCursorServices final : public CursorServices {
public:
    // What was shown last: a colour cursor's name, or a theme cursor (empty name).
    struct Shown {
        std::string name;
        ThemeCursor theme = ThemeCursor::kArrow;
        bool any = false;
    };

    const std::map<std::string, ColorCursorImage>& Registered() const { return mRegistered; }
    const Shown& LastShown() const { return mShown; }
    bool IsCursorVisible() const { return mVisible; }
    bool IsMouseCoupled() const { return mCoupled; }
    // Registrations from now on fail (a host that refuses the image).
    void RefuseRegistrations(bool refuse) { mRefuse = refuse; }
    void SetMousePosition(int32_t x, int32_t y) {
        mMouseX = x;
        mMouseY = y;
    }
    void SetLiveMouseButtons(uint32_t buttons) { mButtons = buttons; }
    void SetLiveKey(uint8_t macKeyCode, bool down);
    void SetLiveCapsLock(bool on) { mCapsLock = on; }

    bool RegisterColorCursor(const std::string& name, const ColorCursorImage& image) override;
    bool IsColorCursorRegistered(const std::string& name) override { return mRegistered.count(name) != 0; }
    void UnregisterColorCursor(const std::string& name) override { mRegistered.erase(name); }
    bool ShowColorCursor(const std::string& name) override;
    bool ShowThemeCursor(ThemeCursor cursor) override;
    void SetCursorVisible(bool visible) override { mVisible = visible; }
    void SetMouseCoupled(bool coupled) override { mCoupled = coupled; }
    void GlobalMousePosition(int32_t& x, int32_t& y) override {
        x = mMouseX;
        y = mMouseY;
    }
    uint32_t LiveMouseButtons() override { return mButtons; }
    bool LiveKeyDown(uint8_t macKeyCode) override;
    bool LiveCapsLock() override { return mCapsLock; }

private:
    std::map<std::string, ColorCursorImage> mRegistered;
    Shown mShown;
    bool mVisible = true;
    bool mCoupled = true;
    bool mRefuse = false;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    uint32_t mButtons = 0;
    uint8_t mKeys[16] = {};
    bool mCapsLock = false;
};

} // namespace vx::host
