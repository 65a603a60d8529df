/*
 * Forwards image calls to one selected codec out of a fixed table, and supplies the allocation,
 * stream and record helpers that codecs build on. The selection is a single process-wide index, so
 * a caller picks a codec first, by number or by extension, and then opens, queries, reads and
 * closes. Nothing here checks that an instance belongs to the selected row, so the row that opened
 * it must be selected for later calls on it. Records built here come from the malloc-based
 * allocator and are released through its matching free.
 */
#include "imagelib/Pixov.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "files/KJFile.h"
#include "imagelib/internal/PixovCodecs.h"

namespace {

constexpr int32_t kTableRows = 50;

// Row 0 and the unused rows point at the NULL codec, so an in-range index can be called without a
// null test. The closing nullptr lies beyond kTableRows and cannot be selected. Callers hold row
// numbers from PIXOV_find, so reordering changes what those numbers mean.
const sPixovCodec* const kTable[kTableRows + 1] = {
    &kPixovCodecNULL, &kPixovCodecFSH,  &kPixovCodecJPG,  &kPixovCodecIJL,  &kPixovCodecPNG,
    &kPixovCodecBMP,  &kPixovCodecTGA,  &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL, &kPixovCodecNULL,
    nullptr,
};

int32_t gCurrentCodec = 0;

const sPixovCodec& Current() {
    return *kTable[gCurrentCodec];
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// spaces. NUL counts too, which ends the scan in PIXOV_find.
bool IsSpaceOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Folds A to Z by hand, so the locale has no influence. Both strings must end together, and since
// the key starts with a dot, an empty extension slot cannot match.
bool SameIgnoringAsciiLetterCase(const std::string& key, const char* extension) {
    size_t i = 0;
    for (; i < key.size(); ++i) {
        char a = key[i];
        char b = extension[i];
        if (b == '\0') {
            return false;
        }
        if (a >= 'A' && a <= 'Z') {
            a = static_cast<char>(a - 'A' + 'a');
        }
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<char>(b - 'A' + 'a');
        }
        if (a != b) {
            return false;
        }
    }
    return extension[i] == '\0';
}

} // namespace

int32_t PIXOV_count() {
    return kTableRows;
}

// An out-of-range number selects row 0, which keeps the index valid for Current(). The result is
// the row count, not the chosen row: PIXOV_set(50) selects 0 and returns 50.
int32_t PIXOV_set(int32_t codec) {
    gCurrentCodec = codec < 0 || codec >= kTableRows ? 0 : codec;
    return kTableRows;
}

int32_t PIXOV_get() {
    return gCurrentCodec;
}

GCODECINFO* PIXOV_about() {
    return Current().about();
}
int32_t PIXOV_is(GSTREAM* stream) {
    return Current().is(stream);
}

// The low byte of flag decides: 0x100 reaches the codec as false.
int32_t PIXOV_open(GINSTANCE** instance, GSTREAM* stream, const char* name, int32_t flag) {
    return Current().open(instance, stream, name, static_cast<uint8_t>(flag) != 0);
}

GINFO* PIXOV_info(GINSTANCE* instance, int32_t frame) {
    return Current().info(instance, frame);
}

int32_t PIXOV_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    return Current().read(instance, info, pixels, pitch) != 0 ? 1 : 0;
}

int32_t PIXOV_close(GINSTANCE* instance) {
    return Current().close(instance) != 0 ? 1 : 0;
}

int32_t PIXOV_wopen(GINSTANCE** instance, GSTREAM* stream, const char* name, int32_t frameCount) {
    return Current().wopen(instance, stream, name, frameCount);
}

int32_t PIXOV_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    return Current().write(instance, info, pixels, pitch) != 0 ? 1 : 0;
}

int32_t PIXOV_wclose(GINSTANCE* instance) {
    return Current().wclose(instance) != 0 ? 1 : 0;
}

// Takes an extension, not a path, with or without one leading sign or dot, and leaves the codec it
// finds selected. Without a match, row 0 is selected and *slot stays untouched.
int32_t PIXOV_find(const char* name, int32_t* slot) {
    if (name == nullptr) {
        PIXOV_set(0);
        return 0;
    }
    if (*name == '+' || *name == '-' || *name == '.') {
        ++name;
    }
    if (IsSpaceOrControl(*name)) {
        PIXOV_set(0);
        return 0;
    }
    std::string key = ".";
    // Text from a blank, control character or '?' on is dropped, so "fsh?x" gives the key ".fsh".
    for (const char* c = name; !IsSpaceOrControl(*c) && *c != '?' && key.size() < 1024; ++c) {
        key += *c;
    }
    int32_t bestScore = 0;
    int32_t bestCodec = 0;
    // Extension slots form the outer loop, so first extensions of the codecs are compared before
    // second ones. PIXOV_about works on the selected row, hence the PIXOV_set for each candidate.
    for (int32_t i = 0; i < 8 && bestScore < 4; ++i) {
        for (int32_t j = 1; j < PIXOV_count() && bestScore < 4; ++j) {
            PIXOV_set(j);
            GCODECINFO* about = PIXOV_about();
            if (about == nullptr) {
                continue;
            }
            if (SameIgnoringAsciiLetterCase(key, about->extensions[i])) {
                // A first extension scores 2, a later one 1, and a preferred codec adds 2. A
                // preferred codec's second extension (3) therefore beats another codec's first
                // (2); 4 cannot be bettered and ends the search. Ties keep the earlier find.
                int32_t score = (i == 0 ? 2 : 1) + ((about->flags1 & kCodecFlagPreferred) != 0 ? 2 : 0);
                if (score > bestScore) {
                    bestScore = score;
                    bestCodec = j;
                    if (slot != nullptr) {
                        *slot = i;
                    }
                }
            }
            gfree(about);
        }
    }
    PIXOV_set(bestCodec);
    return bestCodec;
}

void* galloc(size_t size) {
    // malloc(0) may return null, so one byte is requested and null means failure alone.
    return std::malloc(size == 0 ? 1 : size);
}

int32_t gfree(void* block) {
    std::free(block);
    return 1;
}

int32_t gread(GSTREAM* stream, void* buffer, int32_t count) {
    if (count < 0 || stream == nullptr) {
        return 0;
    }
    uint32_t done = static_cast<uint32_t>(count);
    if (!stream->ReadWithCount(buffer, done)) {
        return 0;
    }
    return static_cast<int32_t>(done);
}

int32_t gwrite(GSTREAM* stream, const void* buffer, int32_t count) {
    if (count < 0 || stream == nullptr) {
        return 0;
    }
    uint32_t done = static_cast<uint32_t>(count);
    if (!stream->WriteWithCount(buffer, done)) {
        return 0;
    }
    return static_cast<int32_t>(done);
}

int32_t gseek(GSTREAM* stream, int64_t position) {
    if (stream == nullptr) {
        return 0;
    }
    // Only the low 32 bits of the position are used: 0x100000000 seeks to 0.
    const int32_t target = static_cast<int32_t>(static_cast<uint32_t>(position & 0xFFFFFFFF));
    return stream->SeekToPosition(target) == target ? 1 : 0;
}

uint64_t glen(GSTREAM* stream) {
    if (stream == nullptr) {
        return 0;
    }
    // Going through uint32_t prevents sign extension: a 32-bit length of 0x80000000 comes out as
    // 2147483648.
    return static_cast<uint64_t>(static_cast<uint32_t>(stream->Length()));
}

namespace nPixov {

GCODECINFO* MakeAbout(const sAboutValues& values) {
    auto* about = static_cast<GCODECINFO*>(galloc(sizeof(GCODECINFO)));
    if (about == nullptr) {
        return nullptr;
    }
    // Zeroing first lets the strncpy calls below, each one byte short of its field, leave a
    // terminator even when text is cut. Extension slots after the first null stay empty strings.
    std::memset(about, 0, sizeof(GCODECINFO));
    about->signature = values.signature;
    about->size = sizeof(GCODECINFO);
    about->version = kPixovVersion;
    about->flags1 = values.flags1;
    about->flags2 = values.flags2;
    about->flags3 = values.flags3;
    about->number1 = values.number1;
    about->number2 = values.number2;
    about->fileType = values.fileType;
    about->secondCode = values.secondCode;
    for (int i = 0; i < 8 && values.extensions[i] != nullptr; ++i) {
        std::strncpy(about->extensions[i], values.extensions[i], sizeof(about->extensions[i]) - 1);
    }
    std::strncpy(about->credit, "Morphery image library", sizeof(about->credit) - 1);
    std::strncpy(about->versionText, values.versionText, sizeof(about->versionText) - 1);
    std::strncpy(about->shortName, values.shortName, sizeof(about->shortName) - 1);
    std::strncpy(about->secondName, values.secondName, sizeof(about->secondName) - 1);
    std::strncpy(about->longName, values.longName, sizeof(about->longName) - 1);
    return about;
}

GINFO* MakeInfo(uint32_t signature) {
    auto* info = static_cast<GINFO*>(galloc(sizeof(GINFO)));
    if (info == nullptr) {
        return nullptr;
    }
    std::memset(info, 0, sizeof(GINFO));
    info->signature = signature;
    info->size = kGInfoSize;
    info->version = kPixovVersion;
    return info;
}

// The stream is borrowed, not owned. FreeInstance releases just this structure, so a codec must
// free its codecData beforehand.
GINSTANCE* MakeInstance(uint32_t signature, GSTREAM* stream) {
    auto* instance = static_cast<GINSTANCE*>(galloc(sizeof(GINSTANCE)));
    if (instance == nullptr) {
        return nullptr;
    }
    std::memset(instance, 0, sizeof(GINSTANCE));
    instance->signature = signature;
    instance->size = sizeof(GINSTANCE);
    instance->frameCount = 1;
    instance->stream = stream;
    return instance;
}

int32_t FreeInstance(GINSTANCE* instance) {
    if (instance == nullptr) {
        return 0;
    }
    gfree(instance);
    return 1;
}

bool ReadExact(GSTREAM* stream, void* buffer, int32_t count) {
    return gread(stream, buffer, count) == count;
}

bool WriteExact(GSTREAM* stream, const void* buffer, int32_t count) {
    return gwrite(stream, buffer, count) == count;
}

} // namespace nPixov
