#pragma once

namespace vx::host {

// The character a key of the US layout types with Shift, given what it types without: capitals for
// letters, the shifted signs of the digit row and the punctuation keys; 0 when the key has none.
char32_t USShifted(char32_t unshifted);

} // namespace vx::host
