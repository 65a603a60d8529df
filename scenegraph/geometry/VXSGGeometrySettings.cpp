/*
 * Reads one named boolean from the property manager service, giving false when there is no such
 * service or when the look-up leaves the preset value untouched.
 */
#include "scenegraph/geometry/internal/VXSGGeometrySettings.h"

#include "framework/KJSysServPtr.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph::nGeometrySettings {

bool BoolSetting(const char* key) {
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>
        properties;
    if (properties == nullptr) {
        return false;
    }
    AnyBoolean value(false);
    properties->Value(ibasic_string<char>(key), &value);
    return value.Get();
}

} // namespace nVXSceneGraph::nGeometrySettings
