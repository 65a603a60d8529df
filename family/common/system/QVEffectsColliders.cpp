/*
 * Supplies the effects manager with colliders for an axis-aligned room and a constraint that pins
 * positions to its floor. RegisterAll hands them over by name. A collision takes the particle's
 * position to world space, runs a floor or wall test on it and, on a hit, brings the moved
 * position and the surface normal back to local space. The tests share two global switches, which
 * SetCollisions changes for all colliders at once.
 */
#include "family/common/system/internal/QVEffectsColliders.h"

#include <cmath>
#include <cstring>

#include "family/cameras/QVEffectsManager.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknown.h"
#include "text/VXAny.h"

namespace nQVEffectsColliders {

namespace {

// The property values of "floorCollisions" and "wallCollisions", shared by every collider.
AnyBoolean gFloorCollisions(true);
AnyBoolean gWallCollisions(true);

// The normals point into the room: up from the floor at z = 0, down from the ceiling, and along +y
// and +x from the walls at y = 0 and x = 0.
constexpr tQVEffectVector kFloorNormal{0.0f, 0.0f, 1.0f};
constexpr tQVEffectVector kCeilingNormal{0.0f, 0.0f, -1.0f};
constexpr tQVEffectVector kFirstWallNormal{0.0f, 1.0f, 0.0f};
constexpr tQVEffectVector kSecondWallNormal{1.0f, 0.0f, 0.0f};
// The ceiling of an effect's world.
constexpr float kCeilingHeight = 3.0f;

// Without the flag the matrix is not read at all, so its contents need not be set.
bool HasRotation(const tQVEffectTransform& transform) {
    return (transform.flags & tQVEffectTransform::kRotationFlag) != 0;
}

// Row vector times the rotation.
tQVEffectVector Rotate(const tQVEffectTransform& transform, const tQVEffectVector& v) {
    // Each result component is the dot product of one matrix row with v. With the rows (0,-1,0),
    // (1,0,0), (0,0,1), the vector (1,0,0) becomes (0,1,0).
    const float(&r)[3][3] = transform.rotation;
    return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
            r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

// Times the transposed rotation; reads a copy, so `v` may be the result's own storage.
tQVEffectVector RotateBack(const tQVEffectTransform& transform, const tQVEffectVector v) {
    // Uses the matrix columns instead, which undoes Rotate only while the matrix is a pure
    // rotation: with the same example rows, (0,1,0) becomes (1,0,0) again.
    const float(&r)[3][3] = transform.rotation;
    return {r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z, r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
            r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z};
}

// The order is rotate, scale, translate. Without rotation, at scale 2 and translation (1,0,0), the
// point (3,0,0) goes to (7,0,0).
tQVEffectVector ToWorld(const tQVEffectTransform& transform, tQVEffectVector v) {
    if (HasRotation(transform)) {
        v = Rotate(transform, v);
    }
    return {v.x * transform.scale + transform.translation[0],
            v.y * transform.scale + transform.translation[1],
            v.z * transform.scale + transform.translation[2]};
}

// Undoes ToWorld in reverse order: (7,0,0) less the translation is (6,0,0), and divided by 2 it is
// (3,0,0). The scale must not be 0, which callers establish through Usable.
tQVEffectVector ToLocal(const tQVEffectTransform& transform, tQVEffectVector v) {
    v = {v.x - transform.translation[0], v.y - transform.translation[1], v.z - transform.translation[2]};
    if (transform.scale != 1.0f) {
        v = {v.x / transform.scale, v.y / transform.scale, v.z / transform.scale};
    }
    return HasRotation(transform) ? RotateBack(transform, v) : v;
}

bool Finite(const tQVEffectVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A transform that can be undone: a scale of 0 or a non-finite one would divide by zero or store NaN.
bool Usable(const tQVEffectTransform* transform) {
    return transform != nullptr && transform->scale != 0.0f && std::isfinite(transform->scale);
}

bool FloorsTest(tQVEffectVector& position, tQVEffectVector& normal, float radius) {
    if (!gFloorCollisions.Get()) {
        return false;
    }
    // Strict comparisons: a particle that just touches a surface does not collide. With radius
    // 0.1, a height of 0.05 is raised to 0.1 and one of 2.95 lowered to 2.9. The floor is tested
    // first, so it wins for a particle too large to fit under the ceiling.
    if (radius > position.z) {
        position.z = radius;
        normal = kFloorNormal;
        return true;
    }
    if (position.z > kCeilingHeight - radius) {
        position.z = kCeilingHeight - radius;
        normal = kCeilingNormal;
        return true;
    }
    return false;
}

// At most one wall per call.
bool WallsTest(tQVEffectVector& position, tQVEffectVector& normal, float radius) {
    if (!gWallCollisions.Get()) {
        return false;
    }
    // The y wall comes first. In the corner, with radius 0.1 at x = 0.05 and y = 0.02, this call
    // moves y to 0.1 and leaves x for a later call.
    if (radius > position.y) {
        position.y = radius;
        normal = kFirstWallNormal;
        return true;
    }
    if (radius > position.x) {
        position.x = radius;
        normal = kSecondWallNormal;
        return true;
    }
    return false;
}

// To world space, the test, and back. `test` (previous, position, normal, radius) may move the position and
// then writes the normal.
template <typename tTest>
bool CollideInWorld(const tQVEffectParticle* particle, const tQVEffectTransform* transform,
                    const tQVEffectVector& previous, tQVEffectVector& position, tQVEffectVector& normal,
                    float scale, tTest&& test) {
    // Refused input counts as no collision and leaves `position` and `normal` untouched, so NaN or
    // infinity in these vectors never reaches the tests.
    if (particle == nullptr || !Usable(transform) || !Finite(previous) || !Finite(position) ||
        !std::isfinite(scale)) {
        return false;
    }
    const tQVEffectVector worldPrevious = ToWorld(*transform, previous);
    tQVEffectVector world = ToWorld(*transform, position);
    tQVEffectVector worldNormal{};
    // The radius is the particle's size times the `scale` argument, not the transform's own scale:
    // size 0.2 at scale 0.5 tests with 0.1.
    if (!test(worldPrevious, world, worldNormal, particle->size * scale)) {
        return false;
    }
    // Converted back only on a hit; a miss keeps the exact local position, without rounding from
    // the round trip.
    position = ToLocal(*transform, world);
    // A normal is a direction, so it is only rotated back; translating or scaling it would spoil
    // it.
    normal = HasRotation(*transform) ? RotateBack(*transform, worldNormal) : worldNormal;
    return true;
}

// The colliders' shared work: to world space, the class's test, and back.
class cQVWorldSpaceColliderBase : public cIQVEffectsCollider, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // Other ids return false without writing `out`. A match is cast to the collider interface,
        // since the object has two bases and their addresses can differ.
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != 1)) {
            return false;
        }
        *out = static_cast<cIQVEffectsCollider*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // CopyData writes exactly this many bytes, so the two have to change together, and the
    // transform has to stay trivially copyable for memcpy.
    uint32_t DataSize() override { return sizeof(tQVEffectTransform); }
    void CopyData(void*, void*, const void* source, void* destination) override {
        std::memcpy(destination, source, sizeof(tQVEffectTransform));
    }
    bool Collide(const tQVEffectParticle* particle, const tQVEffectTransform* transform, void*,
                 const tQVEffectVector& previous, tQVEffectVector& position, tQVEffectVector& normal,
                 float scale) override {
        // The lambda adds the particle to the arguments, because CollideInWorld passes its test
        // only positions, normal and radius.
        return CollideInWorld(
            particle, transform, previous, position, normal, scale,
            [this, particle](const tQVEffectVector& a, tQVEffectVector& b, tQVEffectVector& n, float radius) {
                return TestInWorldSpace(a, b, particle, n, radius);
            });
    }
    bool ReservedQuery() override { return false; }

    // The class's test in world space: may move `position` and then writes the surface normal.
    virtual bool TestInWorldSpace(const tQVEffectVector& previous, tQVEffectVector& position,
                                  const tQVEffectParticle* particle, tQVEffectVector& normal,
                                  float radius) = 0;

protected:
    // Protected, so a delete through this base does not compile outside the class family; lifetime
    // goes through Release.
    ~cQVWorldSpaceColliderBase() override = default;
};

// A collider whose world-space test is `Test`. Collide calls the test directly, so that it is inlined into
// the particle loop; the virtual test gives the same answers.
template <bool (*Test)(tQVEffectVector&, tQVEffectVector&, float)>
class cQVWorldSpaceColliderT : public cQVWorldSpaceColliderBase {
public:
    bool Collide(const tQVEffectParticle* particle, const tQVEffectTransform* transform, void*,
                 const tQVEffectVector& previous, tQVEffectVector& position, tQVEffectVector& normal,
                 float scale) final {
        return CollideInWorld(particle, transform, previous, position, normal, scale,
                              [](const tQVEffectVector&, tQVEffectVector& b, tQVEffectVector& n,
                                 float radius) { return Test(b, n, radius); });
    }
    bool TestInWorldSpace(const tQVEffectVector&, tQVEffectVector& position, const tQVEffectParticle*,
                          tQVEffectVector& normal, float radius) final {
        return Test(position, normal, radius);
    }
};

// The walls are tested only when the floor test reports no hit, which includes floors being
// switched off. A particle that hits both is moved off the floor or ceiling in this call and off a
// wall in a later one.
bool FloorsThenWallsTest(tQVEffectVector& position, tQVEffectVector& normal, float radius) {
    return FloorsTest(position, normal, radius) || WallsTest(position, normal, radius);
}

using cWallsAndFloorsCollider = cQVWorldSpaceColliderT<FloorsThenWallsTest>;
using cWallsCollider = cQVWorldSpaceColliderT<WallsTest>;
using cFloorsCollider = cQVWorldSpaceColliderT<FloorsTest>;

// Puts a position on the world's floor, keeping its place over it.
class cPinToFloorConstraint final : public cIQVEffectsConstraint, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != 1)) {
            return false;
        }
        *out = static_cast<cIQVEffectsConstraint*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    void Apply(void*, const tQVEffectTransform* transform, tQVEffectVector& position) override {
        // An unusable transform or a non-finite position leaves the position unchanged. The
        // collision switches play no part here.
        if (!Usable(transform) || !Finite(position)) {
            return;
        }
        tQVEffectVector world = ToWorld(*transform, position);
        // Only the world height is replaced: (4,5,2) becomes (4,5,0). Under a rotated transform
        // the local x and y can change as well.
        world.z = 0.0f;
        position = ToLocal(*transform, world);
    }

private:
    ~cPinToFloorConstraint() override = default;
};

} // namespace

void RegisterAll(cIQVEffectsManager* manager) {
    if (manager == nullptr) {
        return;
    }
    {
        // This reference ends with the block, so the constraint lives on only through a reference
        // the manager takes.
        cKJAutoRefCount<cIQVEffectsConstraint> pin(new cPinToFloorConstraint());
        manager->RegisterConstraint("pinToFloor", pin);
    }
    struct Named {
        const char* name;
        cIQVEffectsCollider* collider;
    };
    const Named colliders[] = {{"wallsAndFloors", new cWallsAndFloorsCollider()},
                               {"walls", new cWallsCollider()},
                               {"floors", new cFloorsCollider()}};
    for (const Named& entry : colliders) {
        // Takes over the raw pointer from the table for the length of one registration; after
        // that, too, only the manager's own reference keeps the collider.
        cKJAutoRefCount<cIQVEffectsCollider> held(entry.collider);
        manager->RegisterCollider(entry.name, held);
    }
}

void SetCollisions(bool floors, bool walls) {
    gFloorCollisions.Set(floors);
    gWallCollisions.Set(walls);
}

// OnTick starts from this value and the wall one, so a property that is not set writes back the
// current state.
bool FloorCollisions() {
    return gFloorCollisions.Get();
}

bool WallCollisions() {
    return gWallCollisions.Get();
}

} // namespace nQVEffectsColliders
