#pragma once

#include <cstdint>
#include <cstddef>
#include <unordered_set>

#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

namespace nVXSceneGraph {

// The shared instances of shader components, held by the material manager: one set for shaders (the
// components answering cIShader::kRegistryImplementationID) and one for every other component, each
// hashed by the component's Hash and compared with IsEqualTo. The sets hold raw pointers and no
// references; a registered component leaves its set from its own last Release. Main thread only.
class cShaderComponentRegistry {
public:
    using tShaderRange = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<cIShader*>>>;

    cShaderComponentRegistry() = default;
    cShaderComponentRegistry(const cShaderComponentRegistry&) = delete;
    cShaderComponentRegistry& operator=(const cShaderComponentRegistry&) = delete;

    // Interns `component` (its hash already fixed): an equal registered component is used, otherwise the
    // component is inserted and marked registered. `*out` receives the used component as interface `iid`
    // with one new reference; false, with `out` untouched, when it does not answer `iid`.
    bool RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out);
    // Removes that very component from its set; an equal one stays. Nothing when it is not there.
    void UnregisterShaderComponent(cIShaderComponent* component);
    // Empties both sets, releasing nothing; with `resetFlags` every registered component is first told
    // SetIsRegistered(false).
    void Clear(bool resetFlags);

    // The registered shaders, borrowed; valid until the registry next changes.
    tShaderRange Shaders() const;
    uint32_t NumShaders() const { return static_cast<uint32_t>(mShaders.size()); }
    uint32_t NumComponents() const { return static_cast<uint32_t>(mComponents.size()); }

private:
    struct cHashComponent {
        size_t operator()(const cIShaderComponent* component) const { return component->Hash(); }
    };
    // Component equality is symmetric, so the order in which the set compares does not matter.
    struct cEqualComponent {
        bool operator()(const cIShaderComponent* a, const cIShaderComponent* b) const { return a->IsEqualTo(b); }
    };
    // A set holds at most one of equal components, so the stored equal one is the only candidate when a
    // component leaves.
    using tShaderSet = std::unordered_set<cIShaderComponent*, cHashComponent, cEqualComponent>;
    using tComponentSet = tShaderSet;

    class cShaderIterator;

    tShaderSet mShaders;
    tComponentSet mComponents;
};

} // namespace nVXSceneGraph
