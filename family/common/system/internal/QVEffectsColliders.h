#pragma once

class cIQVEffectsManager;

// The common system's world colliders and floor constraint, private to this library.
namespace nQVEffectsColliders {

// Registers "pinToFloor", then "wallsAndFloors", "walls" and "floors" with the manager. Each object is
// held across its registration and released after it, so the manager owns what it keeps.
void RegisterAll(cIQVEffectsManager* manager);

// The process-wide switches the floor and wall tests obey; both start true.
void SetCollisions(bool floors, bool walls);
bool FloorCollisions();
bool WallCollisions();

} // namespace nQVEffectsColliders
