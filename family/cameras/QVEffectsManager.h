#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/VXUnknown.h"

class cIQVVisualEffect;
namespace nVXCommandParser {
class cIBaseParser;
} // namespace nVXCommandParser

// A point or direction of an effect, three floats.
struct tQVEffectVector {
    float x;
    float y;
    float z;
};

// The placement of an effect as colliders and constraints receive it: world = R * local * scale +
// translation. The rotation is applied only when the flags have kRotationFlag; rows are stored one after
// the other.
struct tQVEffectTransform {
    static constexpr uint8_t kRotationFlag = 2;

    uint8_t flags;
    float rotation[3][3];
    float scale;
    float translation[3];
};
static_assert(sizeof(tQVEffectTransform) == 56);
static_assert(offsetof(tQVEffectTransform, flags) == 0);
static_assert(offsetof(tQVEffectTransform, rotation) == 4);
static_assert(offsetof(tQVEffectTransform, scale) == 40);
static_assert(offsetof(tQVEffectTransform, translation) == 44);

// The part of a particle that colliders read: its size, which the collision radius scales.
struct tQVEffectParticle {
    float size;
};

// A named collider that the effects manager asks where particles hit the world. Positions are in the
// effect's local space; the collider moves them to world space with the transform and back.
class cIQVEffectsCollider : public cIVXUnknown {
public:
    // The size of the per-use data block (a transform record).
    virtual uint32_t DataSize() = 0;
    // Copies the per-use data block from `source` to `destination`; the first two arguments are not read.
    virtual void CopyData(void* unused1, void* unused2, const void* source, void* destination) = 0;
    // True when the particle moving from `previous` to `position` hits: `position` is moved out of the
    // surface and `normal` receives the surface normal, both in local space. False leaves both untouched.
    virtual bool Collide(const tQVEffectParticle* particle, const tQVEffectTransform* transform, void* unused,
                         const tQVEffectVector& previous, tQVEffectVector& position, tQVEffectVector& normal,
                         float scale) = 0;
    // Always false.
    virtual bool ReservedQuery() = 0;

protected:
    ~cIQVEffectsCollider() = default;
};

// A named constraint that the effects manager applies to particle positions in the effect's local space.
class cIQVEffectsConstraint : public cIVXUnknown {
public:
    // Moves `position` in place; the first argument is not read.
    virtual void Apply(void* unused, const tQVEffectTransform* transform, tQVEffectVector& position) = 0;

protected:
    ~cIQVEffectsConstraint() = default;
};

// The effects manager of the visual effects (class 0x49822F75), which the common system asks the component
// registry for and holds when a module provides one. No module of this program does, so callers find none
// and skip their calls. The slots are the component's: the common system's set-up calls, the effect
// factory, six reserved operations and the camera's zoom call.
class cIQVEffectsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC97CF5CD;
    static constexpr uint32_t kCLSID = 0x49822F75;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Called once per effects configuration file (`configPath` only) and once for the main effects file
    // (`mainPath` only).
    virtual bool LoadEffects(const char* configPath, const char* mainPath) = 0;
    // Whether the binary effects package could be opened; `reserved` is 0.
    virtual void SetBinaryEffects(uintptr_t reserved, bool loaded) = 0;
    // Takes the collider or constraint under the name; the manager adds a reference when it keeps it.
    virtual bool RegisterCollider(const char* name, cIQVEffectsCollider* collider) = 0;
    virtual bool RegisterConstraint(const char* name, cIQVEffectsConstraint* constraint) = 0;
    // The manager's command parser (borrowed), or null.
    virtual nVXCommandParser::cIBaseParser* CommandParser() = 0;
    // A new effect of that name in `effect`, with a reference the caller releases; false, `effect`
    // untouched, when the manager knows no such effect.
    virtual bool CreateEffect(const char* name, cIQVVisualEffect** effect) = 0;
    // Operations of the component that nothing in this program calls; they keep the slot of the zoom call.
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    // Where the main camera sits on its zoom curve: 1 + the lower zoom level + the blend toward the next.
    virtual void SetCameraZoomPosition(float zoomPosition) = 0;

protected:
    ~cIQVEffectsManager() = default;
};
