#pragma once

#include <cstdint>

// Constants of the back-reference stream shared by its writer and its reader.

namespace nKJFastCompress {

// Stream header: flags, marker, then the 24-bit big-endian uncompressed length. The flags 0x11 insert
// three more bytes before the length.
constexpr uint8_t kFlags = 0x10;
constexpr uint8_t kFlagsLongHeader = 0x11;
constexpr uint8_t kMarker = 0xFB;
constexpr uint32_t kHeaderLength = 5;
constexpr uint32_t kLongHeaderLength = 8;
constexpr uint32_t kMaxUncompressedLength = 0xFFFFFF;

// Matches reach at most this far back (the distance is 1 to 131,072; the search keeps 1 in reserve).
constexpr uint32_t kWindowSize = 131072;
constexpr uint32_t kMaxMatchLength = 1028;
constexpr uint32_t kMaxLiteralRun = 112;

// First bytes of the five command forms.
constexpr uint8_t kShortCopy = 0x00;  // 2 bytes: 0-3 literals, copy 3-10 from 1-1,024 back
constexpr uint8_t kMediumCopy = 0x80; // 3 bytes: 0-3 literals, copy 4-67 from 1-16,384 back
constexpr uint8_t kLongCopy = 0xC0;   // 4 bytes: 0-3 literals, copy 5-1,028 from 1-131,072 back
constexpr uint8_t kLiteralRun = 0xE0; // 1 byte: 4-112 literals
constexpr uint8_t kEnd = 0xFC;        // 1 byte: 0-3 literals, then the stream ends

} // namespace nKJFastCompress
