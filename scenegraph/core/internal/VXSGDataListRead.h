#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

class cIVXIStream;

// What the data-list item's readers share: how much a stream can still hold, and reading a counted run
// of bytes without trusting the count.
namespace nVXSceneGraph::nDataListRead {

constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

// The bytes left in the record the stream reads (asked for as cIVXPersistDBSerialRecord); kUnknownSize when
// the stream is no record's, 0 for no stream.
uint64_t RemainingBytes(cIVXIStream* stream);

// Reads `count` bytes into `bytes` in pieces, so that a count larger than the stream never allocates more
// than one piece beyond what was read. False at the first piece that could not be read.
template <typename Read> bool ReadChunked(std::vector<uint8_t>& bytes, uint32_t count, Read read) {
    constexpr uint32_t kPiece = 4096;
    bytes.clear();
    while (bytes.size() < count) {
        const size_t done = bytes.size();
        const uint32_t piece = std::min<uint32_t>(kPiece, count - static_cast<uint32_t>(done));
        bytes.resize(done + piece);
        if (!read(bytes.data() + done, piece)) {
            return false;
        }
    }
    return true;
}

} // namespace nVXSceneGraph::nDataListRead
