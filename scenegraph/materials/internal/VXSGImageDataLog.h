#pragma once

#include <cstdint>
#include <vector>

#include "resdb/VXPersistSerializable.h"

namespace nVXSceneGraph {

// Logs why a stored block was refused, under the texture manager's group; always false.
bool RefuseImageBlock(const char* className, const char* reason);

// True when the reader's stream has failed; every scalar read is checked through it.
bool ImageStreamFailed(cIVXPersistReader* reader);

// Reads `count` bytes into `bytes` in pieces, so that a count larger than the block fails where the
// block ends, having allocated no more than the block holds; false when the stream fails.
bool ReadImageBytes(cIVXPersistReader* reader, uint32_t count, std::vector<uint8_t>& bytes);

} // namespace nVXSceneGraph
