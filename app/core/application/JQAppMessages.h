#pragma once

#include "text/KJString.h"

// The texts of the application's message boxes, each holding its default from program start. Start-up
// replaces the application name and the crash text by their localized forms; until then every copy of
// the program and every language uses the defaults (the application object registers its activation
// message under the name's default text).
extern cKJString gApplicationName;
extern cKJString gErrorDialogTextDirect3DException;
extern cKJString gErrorDialogTextDirect3DCreateFailure;
extern cKJString gErrorDialogTextNoAdaptersFailure;
extern cKJString gErrorDialogTextInternalDriverError;
extern cKJString gErrorDialogTextUnknownGfxError;
extern cKJString gErrorDialogTextException;
