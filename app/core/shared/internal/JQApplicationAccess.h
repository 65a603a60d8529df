#pragma once

namespace nPendra {

class cIJQUIController;

// The UI controller of the running application (the framework's application asked for cIJQAppFW),
// borrowed; null without one.
cIJQUIController* ApplicationUIController();

} // namespace nPendra
