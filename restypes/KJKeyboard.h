#pragma once

#include <cstdint>
#include <list>

// Which keys are down, from the key messages the window system hands over, and the live key state of
// the Win32 emulation. Virtual key codes above 255 are ignored. Not reference counted; main thread.
class cIVXKeyboard {
public:
    // Modifier bits of GetCurrentModifierState.
    static constexpr uint32_t kModifierShift = 1;
    static constexpr uint32_t kModifierControl = 2;
    static constexpr uint32_t kModifierAlternate = 4;

    virtual void ClearKeyboard() = 0;
    // The tracked state.
    virtual bool IsKeyDown(uint32_t key) = 0;
    // The key is down and the modifiers down are exactly `modifiers`.
    virtual bool IsKeyDown(uint32_t key, uint32_t modifiers) = 0;
    // The live state; with swapped mouse buttons keys 1 and 2 trade places.
    virtual bool IsKeyDownNow(uint32_t key) = 0;
    virtual bool CharIsModifier(uint32_t key) = 0;
    virtual uint32_t GetCurrentModifierState() = 0;
    virtual bool IsToggleKeySet(uint32_t key) = 0;
    virtual void ProcessKeyDown(uint32_t key) = 0;
    virtual void ProcessKeyUp(uint32_t key) = 0;

protected:
    ~cIVXKeyboard() = default;
};

class cKJKeyboard : public cIVXKeyboard {
public:
    static constexpr uint32_t kKeyShift = 16;
    static constexpr uint32_t kKeyControl = 17;
    static constexpr uint32_t kKeyAlternate = 18;

    cKJKeyboard();
    virtual ~cKJKeyboard();

    void ClearKeyboard() override;
    bool IsKeyDown(uint32_t key) override;
    bool IsKeyDown(uint32_t key, uint32_t modifiers) override;
    bool IsKeyDownNow(uint32_t key) override;
    bool CharIsModifier(uint32_t key) override;
    uint32_t GetCurrentModifierState() override;
    bool IsToggleKeySet(uint32_t key) override;
    void ProcessKeyDown(uint32_t key) override;
    void ProcessKeyUp(uint32_t key) override;

    static bool IsKeyDownNowStatic(uint32_t key);
    static bool IsToggleKeySetStatic(uint32_t key);

    // The keys down, in the order they went down.
    const std::list<uint32_t>& GetPressedKeys() const { return mPressedKeys; }

private:
    std::list<uint32_t> mPressedKeys;
    bool mKeyDown[256] = {};
};
