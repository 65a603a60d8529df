#pragma once

class cVXCOMDirector;

namespace vx::framework {

// The process-wide module director, without the look for the framework's COM object that
// KJGetCOMDllDirector does; for code that must not call into the framework.
cVXCOMDirector* ModuleDirector();

} // namespace vx::framework
