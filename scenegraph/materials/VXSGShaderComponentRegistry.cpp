/*
 * Interns shader components so that equal configurations share one instance. Registration inserts
 * a component or finds its stored equal, then hands out the stored one through QueryInterface. The
 * sets own nothing: a registered component's last Release comes back through the material manager
 * to erase its entry. The hash must therefore stay unchanged while a component is stored.
 */
#include "scenegraph/materials/VXSGShaderComponentRegistry.h"

#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nVXSceneGraph {

void UnregisterFromMaterialManager(cIShaderComponent* component) {
    if (cIMaterialManager* manager = nKJSceneGraph::MaterialManager()) {
        manager->UnregisterShaderComponent(component);
    }
}

namespace {

cIShader* AsShader(cIShaderComponent* component) {
    // The registry id adds no reference, so there is nothing to release here.
    void* shader = nullptr;
    return component->QueryInterface(cIShader::kRegistryImplementationID, &shader) ? static_cast<cIShader*>(shader)
                                                                                    : nullptr;
}

// Erases `component` when it is the stored one; an equal one stays.
template <typename Set> void EraseExactly(Set& set, cIShaderComponent* component) {
    const auto found = set.find(component);
    // The lookup matches by equality, so an unregistered duplicate would find the shared instance;
    // comparing pointers keeps that entry in place.
    if (found != set.end() && *found == component) {
        set.erase(found);
    }
}

} // namespace

class cShaderComponentRegistry::cShaderIterator : public cKJUnknownImplT<cIVXForwardIterator<cIShader*>> {
public:
    using tBase = cIVXIterator<cIShader*>;

    explicit cShaderIterator(tShaderSet::const_iterator position) : mPosition(position) {}

    cShaderIterator* Clone() const override { return new cShaderIterator(mPosition); }
    bool Equal(const tBase* other) const override {
        const auto* same = dynamic_cast<const cShaderIterator*>(other);
        return same != nullptr && same->mPosition == mPosition;
    }
    cIShader* Current() const override { return AsShader(*mPosition); }
    void Next() override { ++mPosition; }

private:
    tShaderSet::const_iterator mPosition;
};

bool cShaderComponentRegistry::RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out) {
    if (component == nullptr) {
        return false;
    }
    tComponentSet& set = AsShader(component) != nullptr ? mShaders : mComponents;
    // When an equal component is already stored, the insert changes nothing and `used` points to
    // the stored one. The duplicate stays unflagged, so its last Release skips the registry.
    const auto [used, inserted] = set.insert(component);
    if (inserted) {
        component->SetIsRegistered(true);
    }
    return (*used)->QueryInterface(iid, out);
}

void cShaderComponentRegistry::UnregisterShaderComponent(cIShaderComponent* component) {
    if (component == nullptr) {
        return;
    }
    EraseExactly(AsShader(component) != nullptr ? mShaders : mComponents, component);
}

void cShaderComponentRegistry::Clear(bool resetFlags) {
    // A component with its flag cleared no longer calls the material manager on its last Release.
    // The flags must be reset before the sets are emptied, since the sets supply the pointers.
    if (resetFlags) {
        for (cIShaderComponent* shader : mShaders) {
            shader->SetIsRegistered(false);
        }
        for (cIShaderComponent* component : mComponents) {
            component->SetIsRegistered(false);
        }
    }
    mShaders.clear();
    mComponents.clear();
}

cShaderComponentRegistry::tShaderRange cShaderComponentRegistry::Shaders() const {
    return tShaderRange(new cShaderIterator(mShaders.begin()), new cShaderIterator(mShaders.end()));
}

} // namespace nVXSceneGraph
