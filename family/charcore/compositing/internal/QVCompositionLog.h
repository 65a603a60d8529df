#pragma once

#include "system/KJStd.h"

// The reports of the skin compositing: log statements (message type 8) of the source file
// "QVSkinCompositionSupport" in the log group "Skin Composition" (or the one named) at level 2.
#define QV_COMPOSITION_REPORT_GROUP(group, ...)                                                              \
    cKJStd(cKJStd::kLogMessageType, "QVSkinCompositionSupport", __LINE__).LogSprintf(group, 2, __VA_ARGS__)
#define QV_COMPOSITION_REPORT(...) QV_COMPOSITION_REPORT_GROUP("Skin Composition", __VA_ARGS__)
