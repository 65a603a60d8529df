#pragma once

// The global property manager's settings that geometry nodes read at every build.
namespace nVXSceneGraph::nGeometrySettings {

// The boolean value of the key; false when it is not set or there is no property manager.
bool BoolSetting(const char* key);

} // namespace nVXSceneGraph::nGeometrySettings
