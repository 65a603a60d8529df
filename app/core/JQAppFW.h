#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nPendra {

class cIJQUIController;

// The application object of Morphery, as the framework's application answers it (the framework's
// `Application`, asked for this interface). The application framework adds its further operations here.
class cIJQAppFW : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C8D54AD;

    // The application's UI controller, borrowed; null before the controller is made.
    virtual cIJQUIController* GetUIController() = 0;

protected:
    ~cIJQAppFW() = default;
};

} // namespace nPendra
