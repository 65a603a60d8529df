/*
 * Defines the fixed-size pool behind each message class and the two setters that fill a mouse or
 * key message after Create; they leave the message type and the reference count alone.
 */
#include "draw/draw2d/VXCanvasMessages.h"

namespace nVXGraphic4 {

// The template's operator new refuses a request larger than ElementSize, so each pool is sized
// from its own class.
const cKJFastFixedAllocator cVXCanvasMessage::mAllocator(sizeof(cVXCanvasMessage));
const cKJFastFixedAllocator cVXMouseMessage::mAllocator(sizeof(cVXMouseMessage));
const cKJFastFixedAllocator cVXKeyMessage::mAllocator(sizeof(cVXKeyMessage));

void cVXMouseMessage::Initialize(MouseEvent eventType, const cKJPoint& position, uint32_t keyFlags,
                                 int32_t wheelDelta) {
    mEventType = eventType;
    mX = position.x;
    mY = position.y;
    mKeyFlags = keyFlags;
    mWheelDelta = wheelDelta;
}

void cVXKeyMessage::Initialize(KeyEvent eventType, uint32_t key, uint32_t keyFlags, uint32_t repeatCount) {
    mEventType = eventType;
    mKey = key;
    mKeyFlags = keyFlags;
    mRepeatCount = repeatCount;
}

} // namespace nVXGraphic4
