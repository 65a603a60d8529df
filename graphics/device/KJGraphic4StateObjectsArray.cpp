/*
 * Stores state objects of differing sizes in one byte buffer, with mOffsets recording where each
 * starts and mLength where the next one goes. Pushing reserves room first and then copies the
 * object in; copying an array replays its pushes. The buffer frees only bytes, so Flush has to run
 * the destructors.
 */
#include "graphics/device/KJGraphic4StateObjectsArray.h"

#include <algorithm>

namespace nKJGraphic4 {

cStateObjectsArray::cStateObjectsArray(const cStateObjectsArray& other) {
    Reserve(other.mLength, other.NumStateObjects());
    for (uint32_t i = 0; i < other.NumStateObjects(); ++i) {
        PushStateObject(other.StateObject(i));
    }
}

cStateObjectsArray& cStateObjectsArray::operator=(const cStateObjectsArray& other) {
    if (this != &other) {
        // Flushing first leaves Reserve no old objects to carry over; the self-assignment test
        // keeps it from destroying the source.
        Flush();
        Reserve(other.mLength, other.NumStateObjects());
        for (uint32_t i = 0; i < other.NumStateObjects(); ++i) {
            PushStateObject(other.StateObject(i));
        }
    }
    return *this;
}

cStateObjectsArray::~cStateObjectsArray() { Flush(); }

const nVXGraphic4::cStateHeader& cStateObjectsArray::StateObject(uint32_t index) const {
    return *At(mOffsets[index]);
}

void cStateObjectsArray::Reserve(uint32_t bytes, uint32_t objects) {
    if (objects > mOffsets.capacity()) {
        mOffsets.reserve(objects);
    }
    if (bytes <= mCapacity) {
        return;
    }
    // At least doubles, from a minimum of 64: needing 72 bytes with a capacity of 64 gives 128.
    const uint32_t capacity = std::max<uint32_t>(bytes, std::max<uint32_t>(64, mCapacity * 2));
    std::unique_ptr<std::byte[]> storage(new std::byte[capacity]);
    for (uint32_t offset : mOffsets) {
        nVXGraphic4::cStateHeader* old = At(offset);
        old->CopyTo(storage.get() + offset);
        old->~cStateHeader();
    }
    // Replaced only after the loop, since At still reads the old buffer there. Offsets stay the
    // same in the new one.
    mStorage = std::move(storage);
    mCapacity = capacity;
}

void cStateObjectsArray::PushStateObject(const nVXGraphic4::cStateHeader& state) {
    const uint32_t offset = mLength;
    // Runs before the offset is recorded, because Reserve treats each recorded offset as a
    // constructed object.
    Reserve(mLength + state.Size(), 0);
    mOffsets.push_back(offset);
    mLength += state.Size();
    state.CopyTo(mStorage.get() + offset);
}

void cStateObjectsArray::Flush() {
    for (uint32_t offset : mOffsets) {
        At(offset)->~cStateHeader();
    }
    mOffsets.clear();
    mLength = 0;
}

} // namespace nKJGraphic4
