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
    void* shader = nullptr;
    return component->QueryInterface(cIShader::kRegistryImplementationID, &shader) ? static_cast<cIShader*>(shader)
                                                                                    : nullptr;
}

// The registered entry equal to `component`, or null.
template <typename Set> typename Set::mapped_type FindEqual(const Set& set, uint32_t hash,
                                                            const cIShaderComponent* component) {
    auto [first, last] = set.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second->IsEqualTo(component)) {
            return it->second;
        }
    }
    return nullptr;
}

template <typename Set> void EraseExactly(Set& set, uint32_t hash, const cIShaderComponent* component) {
    auto [first, last] = set.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (static_cast<const cIShaderComponent*>(it->second) == component) {
            set.erase(it);
            return;
        }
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
    cIShader* Current() const override { return mPosition->second; }
    void Next() override { ++mPosition; }

private:
    tShaderSet::const_iterator mPosition;
};

bool cShaderComponentRegistry::RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out) {
    if (component == nullptr) {
        return false;
    }
    const uint32_t hash = component->Hash();
    cIShaderComponent* used = nullptr;
    if (cIShader* shader = AsShader(component)) {
        used = FindEqual(mShaders, hash, component);
        if (used == nullptr) {
            mShaders.emplace(hash, shader);
        }
    } else {
        used = FindEqual(mComponents, hash, component);
        if (used == nullptr) {
            mComponents.emplace(hash, component);
        }
    }
    if (used == nullptr) {
        component->SetIsRegistered(true);
        used = component;
    }
    return used->QueryInterface(iid, out);
}

void cShaderComponentRegistry::UnregisterShaderComponent(cIShaderComponent* component) {
    if (component == nullptr) {
        return;
    }
    const uint32_t hash = component->Hash();
    if (AsShader(component) != nullptr) {
        EraseExactly(mShaders, hash, component);
    } else {
        EraseExactly(mComponents, hash, component);
    }
}

void cShaderComponentRegistry::Clear(bool resetFlags) {
    if (resetFlags) {
        for (auto& [hash, shader] : mShaders) {
            shader->SetIsRegistered(false);
        }
        for (auto& [hash, component] : mComponents) {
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
