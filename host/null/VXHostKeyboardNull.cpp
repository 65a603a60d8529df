#include "host/VXHostKeyboard.h"

#include "host/internal/VXUSShift.h"

namespace vx::host {

namespace {

// What the keys of the US layout type without Shift, by Mac key code; 0 for none.
constexpr char kUSKeys[128] = {
    'a', 's', 'd', 'f', 'h', 'g', 'z', 'x', 'c', 'v', 0,   'b', 'q', 'w', 'e', 'r',  // 00
    'y', 't', '1', '2', '3', '4', '6', '5', '=', '9', '7', '-', '8', '0', ']', 'o',  // 10
    'u', '[', 'i', 'p', 0,   'l', 'j', '\'', 'k', ';', '\\', ',', '/', 'n', 'm', '.', // 20
    0,   ' ', '`', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 30
    0,   '.', 0,   '*', 0,   '+', 0,   0,   0,   0,   0,   '/', 0,   0,   '-', 0,    // 40
    0,   '=', '0', '1', '2', '3', '4', '5', '6', '7', 0,   '8', '9', 0,   0,   0,    // 50
};

class USKeyboardLayout final : public KeyboardLayout {
public:
    char32_t Character(uint8_t macKeyCode, bool shift) override {
        if (macKeyCode >= 128)
            return 0;
        const char32_t plain = static_cast<unsigned char>(kUSKeys[macKeyCode]);
        if (!shift || plain == 0)
            return plain;
        // The keypad keeps its signs with Shift.
        if (macKeyCode >= 0x40)
            return plain;
        return USShifted(plain);
    }
};

} // namespace

std::unique_ptr<KeyboardLayout> CreateUSKeyboardLayout() {
    return std::make_unique<USKeyboardLayout>();
}

} // namespace vx::host
