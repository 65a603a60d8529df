#pragma once

#include "event/VXAbstractBehaviorType.h"

namespace nPendra {

class cTextureBrush;

// The screen fade of the UI controller: a behaviour object that listens to the graphic system's
// render-scene events and copies the last rendered frame into textures, the material of a cross-fade.
//
// The behaviour type is a virtual base: the object is known to the connection manager by its one
// behaviour-type sub-object. The interface has no id of its own; the object answers QueryInterface with
// the behaviour type's ids only.
class cIJQScreenFade : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    // Hands over the brush that draws the captured frame, with its reference; null when there is none.
    virtual cTextureBrush* GetFadeBrush() = 0;

protected:
    ~cIJQScreenFade() = default;
};

} // namespace nPendra
