#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/device/VXGraphic4StateObjects.h"

namespace nKJGraphic4 {

// Owns copies of render-state objects of mixed kinds, back to back in one byte storage. When the storage
// grows, each object is copy-constructed into the new storage with CopyTo and the old one destroyed in
// place: objects are never moved as bytes.
class cStateObjectsArray {
public:
    cStateObjectsArray() = default;
    cStateObjectsArray(const cStateObjectsArray& other);
    cStateObjectsArray& operator=(const cStateObjectsArray& other);
    ~cStateObjectsArray();

    void PushStateObject(const nVXGraphic4::cStateHeader& state);
    uint32_t NumStateObjects() const { return static_cast<uint32_t>(mOffsets.size()); }
    // Borrowed; valid until the next push, flush or assignment.
    const nVXGraphic4::cStateHeader& StateObject(uint32_t index) const;
    // Destroys every object in place and empties the array (the capacity is kept).
    void Flush();

    uint32_t StorageSize() const { return mLength; }
    uint32_t Offset(uint32_t index) const { return mOffsets[index]; }

private:
    nVXGraphic4::cStateHeader* At(uint32_t offset) const {
        return reinterpret_cast<nVXGraphic4::cStateHeader*>(mStorage.get() + offset);
    }
    void Reserve(uint32_t bytes, uint32_t objects);

    std::unique_ptr<std::byte[]> mStorage;
    uint32_t mLength = 0;
    uint32_t mCapacity = 0;
    std::vector<uint32_t> mOffsets;
};

} // namespace nKJGraphic4
