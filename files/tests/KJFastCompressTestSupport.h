/*
 * Builds an expected compressed stream with a greedy match search, and makes pseudo-random test
 * inputs of an exact size. ReferenceStream goes through the input once: at each position it
 * searches the earlier positions with the same hash, then either leaves the byte pending as a
 * literal or writes a copy command, and enters the positions it passes into the hash chain. The
 * generators draw from the caller's random engine and advance it, so what one returns depends on
 * the calls made before it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Shared by the compression tests: a plain, slow transcription of the stream writer to compare the real one
// against byte for byte, and generators of the kinds of data the compressor meets.

namespace nKJFastCompressTest {

using Bytes = std::vector<uint8_t>;

// Walks the whole three-byte hash chain at every position, exactly as the format's search is defined.
inline Bytes ReferenceStream(const Bytes& in, bool quick) {
    // The header has three bytes for the length, so the input must stay below 16,777,216 bytes for
    // it to be stated in full.
    const uint32_t n = static_cast<uint32_t>(in.size());
    std::vector<int32_t> heads(65536, -1);
    // Used as a ring: position i overwrites the link of i - 131072, which the search limit has
    // already put out of reach. -1 ends a chain, being below any limit.
    std::vector<int32_t> links(131072, -1);
    // Positions near the end hash bytes past it; they are never matched, so any value will do.
    auto at = [&](uint32_t i) -> uint32_t { return i < n ? in[i] : 0; };
    // Fits 16 bits, but different triples can share a value, so the search still has to compare
    // the bytes themselves.
    auto hash = [&](uint32_t i) { return ((at(i) << 8) | at(i + 2)) ^ (at(i + 1) << 4); };
    auto enter = [&](uint32_t i) {
        links[i % 131072] = heads[hash(i)];
        heads[hash(i)] = static_cast<int32_t>(i);
    };
    Bytes out = {0x10, 0xFB, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n)};
    uint32_t literalStart = 0;
    uint32_t literals = 0;
    auto flush = [&] {
        // Leaves 0 to 3 literals, which is what the two count bits of the next command can hold.
        // With 117 pending, it writes runs of 112 and 4 and leaves 1.
        while (literals > 3) {
            const uint32_t run = std::min(literals / 4 * 4, 112u);
            out.push_back(static_cast<uint8_t>(0xDF + run / 4));
            out.insert(out.end(), in.begin() + literalStart, in.begin() + literalStart + run);
            literalStart += run;
            literals -= run;
        }
    };
    uint32_t i = 0;
    while (i < n) {
        const int64_t limit = std::max<int64_t>(0, int64_t{i} - 131071);
        const uint32_t maxLength = std::min(n - i, 1028u);
        // Starting at length 2 for cost 2 means a match must be at least three bytes long and save
        // something to be taken.
        uint32_t best = 2, bestCost = 2, bestOffset = 0;
        for (int64_t c = heads[hash(i)]; c >= limit; c = links[c % 131072]) {
            // A longer match must also agree at index best, so this skips hopeless candidates
            // early. It also rules out matches with fewer than three bytes of input left.
            if (!(i + best < n && in[i + best] == in[c + best])) {
                continue;
            }
            uint32_t m = 0;
            // The candidate may run on past i into the bytes being matched, which is how a short
            // pattern becomes one long overlapping copy.
            while (m < maxLength && in[i + m] == in[c + m]) {
                ++m;
            }
            if (m <= best) {
                continue;
            }
            const uint32_t f = static_cast<uint32_t>(i - c - 1);
            const uint32_t k = (f < 1024 && m <= 10) ? 2 : ((f < 16384 && m <= 67) ? 3 : 4);
            // Compares bytes saved, not length. Going from 10 bytes at cost 2 to 11 at cost 3
            // saves 8 either way, so the nearer match, met first, stays.
            if (int64_t{m} - k > int64_t{best} - bestCost) {
                best = m;
                bestCost = k;
                bestOffset = f;
                if (m == 1028) {
                    break;
                }
            }
        }
        if (bestCost >= best) {
            enter(i);
            ++literals;
            ++i;
            continue;
        }
        flush();
        const uint32_t f = bestOffset;
        // The cost also names the command form. The saving rule keeps the subtractions below from
        // wrapping: cost 3 implies at least 4 bytes, cost 4 at least 5.
        if (bestCost == 2) {
            out.push_back(static_cast<uint8_t>(((f >> 8) << 5) | ((best - 3) << 2) | literals));
            out.push_back(static_cast<uint8_t>(f));
        } else if (bestCost == 3) {
            out.push_back(static_cast<uint8_t>(0x80 | (best - 4)));
            out.push_back(static_cast<uint8_t>((literals << 6) | (f >> 8)));
            out.push_back(static_cast<uint8_t>(f));
        } else {
            // For 600 bytes of "abc", the match at position 3 has length 597 and f = 2. 597 - 5 is
            // 0x250, so with three literals this byte is 0xC0 | 2 << 2 | 3 = 0xCB and the last one
            // is 0x50.
            out.push_back(
                static_cast<uint8_t>(0xC0 | ((f >> 16) << 4) | (((best - 5) >> 8) << 2) | literals));
            out.push_back(static_cast<uint8_t>(f >> 8));
            out.push_back(static_cast<uint8_t>(f));
            out.push_back(static_cast<uint8_t>(best - 5));
        }
        out.insert(out.end(), in.begin() + literalStart, in.begin() + literalStart + literals);
        // Entered after the search, so a position never finds itself. The quick search enters just
        // the first position of a match, which leaves later searches fewer candidates.
        for (uint32_t p = i; p < i + (quick ? 1 : best); ++p) {
            enter(p);
        }
        i += best;
        literalStart = i;
        literals = 0;
    }
    flush();
    // At most three literals are left after the flush, giving 0xFC to 0xFF. Empty input gets 0xFC
    // alone after the header.
    out.push_back(static_cast<uint8_t>(0xFC + literals));
    out.insert(out.end(), in.begin() + literalStart, in.end());
    return out;
}

// The order matters: Generate picks a piece's kind by casting 0 to 4, so kMixed must stay last or
// it could recurse into itself.
enum class eKind { kRandom, kText, kRuns, kFloats, kPixels, kMixed };

inline Bytes RandomBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Words with a skewed frequency, spaces, punctuation and line ends.
inline Bytes Text(std::mt19937& random, size_t size) {
    static const char* const kWords[] = {"the",
                                         "of",
                                         "and",
                                         "a",
                                         "to",
                                         "in",
                                         "is",
                                         "you",
                                         "that",
                                         "it",
                                         "character",
                                         "resource",
                                         "package",
                                         "record",
                                         "index",
                                         "value",
                                         "<Property name=\"",
                                         "\"/>\r\n",
                                         "morph",
                                         "texture",
                                         "mesh",
                                         "Sim"};
    constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::geometric_distribution<size_t> pick(0.18);
    std::string text;
    while (text.size() < size) {
        text += kWords[std::min(pick(random), kWordCount - 1)];
        text += (random() % 9 == 0) ? ", " : " ";
        if (random() % 40 == 0) {
            text += std::to_string(random() % 100000);
        }
    }
    return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// Runs of a few values of every length up to a few thousand bytes.
inline Bytes Runs(std::mt19937& random, size_t size) {
    Bytes bytes;
    while (bytes.size() < size) {
        // About a quarter of the runs may reach 4,000 bytes, the rest 40. Neighbouring runs can
        // draw the same value and merge into a longer one.
        const size_t run =
            std::min<size_t>(size - bytes.size(), 1 + random() % (random() % 4 == 0 ? 4000 : 40));
        bytes.insert(bytes.end(), run, static_cast<uint8_t>(random() % 4 == 0 ? random() : random() % 3));
    }
    return bytes;
}

// Little-endian float32 samples of smooth curves, some repeated.
inline Bytes Floats(std::mt19937& random, size_t size) {
    Bytes bytes;
    float value = 0;
    while (bytes.size() < size) {
        value = random() % 16 == 0 ? value : value + static_cast<float>(random() % 1000) / 1000.0f;
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        // Shifting out the low byte first gives the same order on any host. The size check can cut
        // the last sample short.
        for (int shift = 0; shift < 32 && bytes.size() < size; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

// RGBA rows of a gradient with noise and transparent patches.
inline Bytes Pixels(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    // One to three bytes left over at the end stay zero.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const size_t pixel = i / 4;
        // Blocks of 64 pixels, one in five clear, starting with the first: pixels 0 to 63, then
        // 320 to 383.
        const bool clear = (pixel / 64) % 5 == 0;
        bytes[i] = clear ? 0 : static_cast<uint8_t>(pixel % 256 + random() % 3);
        bytes[i + 1] = clear ? 0 : static_cast<uint8_t>((pixel / 256) % 256);
        bytes[i + 2] = clear ? 0 : static_cast<uint8_t>(128 + random() % 2);
        bytes[i + 3] = clear ? 0 : 255;
    }
    return bytes;
}

inline Bytes Generate(eKind kind, std::mt19937& random, size_t size) {
    switch (kind) {
    case eKind::kRandom:
        return RandomBytes(random, size);
    case eKind::kText:
        return Text(random, size);
    case eKind::kRuns:
        return Runs(random, size);
    case eKind::kFloats:
        return Floats(random, size);
    case eKind::kPixels:
        return Pixels(random, size);
    case eKind::kMixed:
        break;
    }
    // Pieces of every kind, with whole earlier pieces repeated at short and long distances.
    Bytes bytes;
    while (bytes.size() < size) {
        const size_t piece = 1 + random() % 20000;
        // A repeat starts at a random earlier byte and is cut to the piece size below. With 50,000
        // bytes so far and a start at 20,000, it lies 30,000 back. The emptiness check keeps the
        // modulo from dividing by zero on the first pass.
        Bytes part =
            random() % 3 == 0 && !bytes.empty()
                ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()), bytes.end())
                : Generate(static_cast<eKind>(random() % 5), random, piece);
        part.resize(std::min(part.size(), piece));
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.resize(size);
    return bytes;
}

} // namespace nKJFastCompressTest
