#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIQVConfigurationChangeManager;

namespace nPendra {

class cIJQUIController;

// The application object of Morphery, as the framework's application answers it (the framework's
// `Application`, asked for this interface).
class cIJQAppFW : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C8D54AD;

    // The application's UI controller, borrowed; null before the controller is made.
    virtual cIJQUIController* GetUIController() = 0;
    // The configuration change manager the application made at start-up, borrowed; null before it exists.
    virtual cIQVConfigurationChangeManager* GetConfigurationChangeManager() = 0;

protected:
    ~cIJQAppFW() = default;
};

} // namespace nPendra
