#pragma once

#include <cstdint>

#include "resdb/VXPersistSerializable.h"

namespace nVXSceneGraph {

// Logs why a stored block was refused, under the texture manager's group; always false.
bool RefuseImageBlock(const char* className, const char* reason);

// True when the reader's stream has failed; every scalar read is checked through it.
bool ImageStreamFailed(cIVXPersistReader* reader);

// Reads `count` bytes into `to`, in pieces, so that a count larger than the block fails where the block
// ends; false when the stream fails.
bool ReadImageBytes(cIVXPersistReader* reader, uint8_t* to, uint32_t count);

} // namespace nVXSceneGraph
