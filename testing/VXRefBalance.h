#pragma once

#include <cstdint>

namespace vx::testing {

// The reference count an object has now, read without changing it: one AddRef and one Release
// (the object must hold at least one reference, so the Release cannot destroy it).
template <typename T> uint32_t CurrentRefs(T* object) {
    object->AddRef();
    return object->Release();
}

// Runs `action` and tells whether it left the object's reference count as it found it.
template <typename T, typename Action> bool RefsBalanced(T* object, Action&& action) {
    const uint32_t before = CurrentRefs(object);
    action();
    return CurrentRefs(object) == before;
}

} // namespace vx::testing
