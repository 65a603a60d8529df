#pragma once

// The base of the few exception types of the system (the command parser's and the graphics layers'
// errors). They are thrown by value and caught by reference to this base or to their own type.
class cIVXExceptionBase {
public:
    virtual ~cIVXExceptionBase() = default;
    // The error text; valid as long as the exception object.
    virtual const char* What() const = 0;
};
