#pragma once

#include <functional>
#include <string>

namespace vx::testing {

// Runs a shell command and answers what it wrote to its standard output, calling `pump` every few
// milliseconds while it runs (a test that owns the X clipboard must answer while xclip reads it).
// Fails the test after ten seconds.
std::string RunCommandPumping(const std::string& command, const std::function<void()>& pump);

} // namespace vx::testing
