#pragma once

#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"

namespace nPendra {

class cIJQAppFW;
class cIJQUIController;

namespace nSupport {

// The framework's application asked for Morphery's application interface; null when there is no
// application or it is another program's.
cKJAutoRefCount<cIJQAppFW> MorpheryApplication();
// The UI controller's creator id; the empty id without the application or its controller.
cQVLID CreatorId();

} // namespace nSupport

// The UI controller of the running application (borrowed); null when there is no application, it is not
// Morphery's or it has no controller yet.
cIJQUIController* UIControllerOfApplication();

} // namespace nPendra
