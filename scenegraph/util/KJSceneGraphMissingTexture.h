#pragma once

class cKJString;

namespace nVXGraphic4 {
class cILockableSurface;
} // namespace nVXGraphic4

namespace nKJSceneGraph {

// Paints the placeholder of a texture that could not be loaded over the whole of `surface`: opaque
// white, a blue cross from the two top corners, and, when `name` is not empty and the font system has a
// font for "Lucida Console" at 14 points, rows of the name in alternating black and blue, each row
// starting two characters further into the name. The surface must be in an ARGB format of 16 or 32 bits
// per pixel. A null surface, or one that cannot be locked, is left untouched; a missing font system or
// font only leaves the text out. Main thread.
void CopyMissingTextureNameToSurface(nVXGraphic4::cILockableSurface* surface, const cKJString& name);

} // namespace nKJSceneGraph
