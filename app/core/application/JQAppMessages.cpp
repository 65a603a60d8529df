/*
 * Supplies the default English wording for the stop boxes that JQFramework.cpp shows when a run
 * fails, plus the caption they share.
 */
#include "app/core/application/JQAppMessages.h"

cKJString gApplicationName("The Kivos 2 Morphery");
// JQInnerMain finds the "%s" by plain text search and puts the exception's own text in its place.
// No printf-style formatter is involved, so a second "%s" would appear literally and a text
// without one is shown unchanged.
cKJString gErrorDialogTextDirect3DException(
    "Direct3D returned an error: %s!\n\nThe application will now terminate...");
cKJString gErrorDialogTextDirect3DCreateFailure(
    "Failed to initialize Direct3D!\n\nPlease make sure DirectX 9 has been installed on this system.\n\nThe "
    "application will now terminate...");
cKJString gErrorDialogTextNoAdaptersFailure("Failed to enumerate any DirectX 9 compatible graphics adapters "
                                            "in this system!\n\nPlease make sure you have "
                                            "a DirectX 9 compatible graphics adapter and have installed the "
                                            "latest manufacturer provided driver.\n\nThe "
                                            "application will now terminate...");
cKJString gErrorDialogTextInternalDriverError(
    "The graphics adapter in this system experienced an internal error!\n\nPlease contact your graphics "
    "adapter "
    "manufacturer for technical support.\n\nThe application will now terminate...");
// GraphicsErrorText falls back to this for any code it has no case for.
cKJString gErrorDialogTextUnknownGfxError(
    "The application experienced a rendering error!\n\nThe application will now terminate...");
cKJString gErrorDialogTextException("The application has crashed. The application will now terminate.");
