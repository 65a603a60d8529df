/*
 * Gives fixed answers: output calls succeed without using their arguments, while any read or skip
 * fails and sets mError, which nothing here clears.
 */
#include "files/KJNullStream.h"

cKJNullOStream::cKJNullOStream() : cKJOStream(kBigEndian) {}

bool cKJNullOStream::Flush() {
    return true;
}

bool cKJNullOStream::SetVoid(const void*, uint32_t) {
    return true;
}

bool cKJNullOStream::GetError() {
    return false;
}

cKJNullIStream::cKJNullIStream() : cKJIStream(kBigEndian) {}

bool cKJNullIStream::Skip(uint32_t) {
    mError = true;
    return false;
}

bool cKJNullIStream::GetVoid(void*, uint32_t) {
    mError = true;
    return false;
}

bool cKJNullIStream::GetError() {
    return mError;
}
