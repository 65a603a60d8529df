#pragma once

#include <cstdint>

class cIVXCOM;
class cIVXFrameWork;
class cKJCmdLine;

// The application's set-up of text entry through the host's input method, called before the framework
// starts: makes the host input-method server (class 0x2AC4516B) and the proxy (class 0x2AC4516D) through
// `com` as system services and adds them to `framework`, in that order, unless the command line's switch
// "IME" is "off" or "disabled" in any letter case. A class that cannot be made is skipped. Returns the
// number of services added (0 with a null `com` or `framework`; a null command line has no switch).
uint32_t VXWinAddIMEServices(cIVXCOM* com, cIVXFrameWork* framework, const cKJCmdLine* commandLine);

// Whether the command line leaves the input-method services on.
bool VXWinIMEServicesWanted(const cKJCmdLine* commandLine);
