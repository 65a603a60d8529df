#pragma once

#include <type_traits>

namespace nVXAnimTest {

// The empty answer of a stand-in's operation: nothing, a value-initialised T, or a reference to one that
// lives for the program.
template <class T> T StandInDefault() {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_reference_v<T>) {
        static std::remove_cvref_t<T> value{};
        return value;
    } else {
        return T{};
    }
}

} // namespace nVXAnimTest
