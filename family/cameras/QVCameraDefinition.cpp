/*
 * Turns parameter names into map keys, so lookups must hash through here too.
 */
#include "family/cameras/QVCameraDefinition.h"

#include "files/KJHash.h"

uint32_t QVCameraParamKey(const char* name) {
    return nKJHash::CRC32(name, nKJHash::kFoldCase);
}
