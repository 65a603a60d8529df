/*
 * Checks the JPEG codecs of the image library at two levels. The PixovJpeg cases encode and decode
 * whole files, then compare the pixels with djpeg's output, with ImageMagick's or with the pixels
 * that went in. The PixovJpegStreams cases mostly call the libjpeg source and destination
 * callbacks by hand, to pin down their buffering and end-of-data behaviour. Source pixels are laid
 * out as A, R, G, B, while comparisons with the outside tools use R, G, B, A. The selected codec
 * is shared state: PIXOV_set has to come before PIXOV_is or PIXOV_wopen, which take no codec
 * number themselves.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <sys/wait.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imagelib/Pixov.h"
#include "imagelib/internal/PixovJpegStreams.h"
#include "imagelib/tests/PixovTestSupport.h"

namespace {

using namespace vx::pixovtest;

// Codec numbers for PIXOV_set, EncodeFile and DecodeFile. Number 3 is expected to write the same
// bytes as number 2 but to decode nothing.
constexpr int32_t kJPG = 2;
constexpr int32_t kIJL = 3;

// djpeg's decoding as R, G, B, A bytes (alpha 255), from its binary PPM or PGM output.
std::vector<uint8_t> DjpegRGBA(const std::string& path) {
    const std::string out = path + ".pnm";
    // Error text is folded into the captured output so that the exception below can quote it.
    const CommandResult done = RunCommand(Tool("djpeg") + " -outfile '" + out + "' '" + path + "' 2>&1");
    // djpeg exits with 2 after warnings (a cut file) and still writes what it decoded.
    if (done.status != 0 && WEXITSTATUS(done.status) != 2) {
        throw std::runtime_error("djpeg cannot read " + path + ": " + done.output);
    }
    const std::vector<uint8_t> bytes = ReadFileBytes(out);
    std::remove(out.c_str());
    // Header: magic, width, height, maximum, each followed by one white-space byte.
    size_t at = 0;
    std::string fields[4];
    // For a header of "P6", "37 21" and "255" on separate lines the fields become P6, 37, 21 and
    // 255. Only the first is used; a wrong size shows up later as vectors of unequal length.
    for (std::string& field : fields) {
        while (at < bytes.size() && std::isspace(bytes[at])) {
            ++at;
        }
        while (at < bytes.size() && !std::isspace(bytes[at])) {
            field += static_cast<char>(bytes[at++]);
        }
    }
    // Exactly one byte is skipped here. Skipping all white space would also swallow leading pixels
    // whose value happens to be 0x20 or 0x0A.
    ++at;
    const bool gray = fields[0] == "P5";
    std::vector<uint8_t> rgba;
    // Relies on one byte per sample and on whole pixels: one byte each for gray, three for colour.
    for (; at < bytes.size(); at += gray ? 1 : 3) {
        if (gray) {
            rgba.insert(rgba.end(), {bytes[at], bytes[at], bytes[at], 255});
        } else {
            rgba.insert(rgba.end(), {bytes[at], bytes[at + 1], bytes[at + 2], 255});
        }
    }
    return rgba;
}

// Smooth colours, the kind of content a quality setting is about.
std::vector<uint8_t> SmoothARGB(int32_t width, int32_t height) {
    // Red rises from left to right, green from top to bottom and blue along the diagonal, each
    // reaching 255 at its far end. At width 40, x = 20 gives 20 * 255 / 39 = 130. Both sides must
    // be at least 2, or a divisor becomes zero.
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            out.push_back(255);
            out.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
            out.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
            out.push_back(static_cast<uint8_t>((x + y) * 255 / (width + height - 2)));
        }
    }
    return out;
}

GINFO JpegRecord(int32_t width, int32_t height, uint32_t quality) {
    GINFO info = MakeRecord(width, height, 32);
    info.compression = 1;
    info.quality = quality;
    return info;
}

TEST(PixovJpeg, DecodesAsDjpegDoes) {
    TempFolder folder;
    // The fixed seed asks for the same picture on every run. Neither 37 nor 21 is a multiple of 8
    // or 16, so the right and bottom edges end in partly filled blocks, with and without chroma
    // subsampling.
    const std::string source = folder.Path("source.png");
    ASSERT_EQ(
        RunCommand(Tool("convert-im6.q16") + " -seed 5 -size 37x21 plasma:fractal '" + source + "'").status,
        0);
    // Covers halved chroma, a single component, progressive scans and full-resolution chroma,
    // which take different paths through a decoder.
    const char* options[] = {"-quality 90", "-quality 40 -sampling-factor 2x2", "-colorspace Gray",
                             "-interlace JPEG -quality 75", "-sampling-factor 1x1 -quality 95"};
    int index = 0;
    for (const char* option : options) {
        SCOPED_TRACE(option);
        const std::string path = folder.Path("m" + std::to_string(index++) + ".jpg");
        ASSERT_EQ(
            RunCommand(Tool("convert-im6.q16") + " '" + source + "' " + option + " '" + path + "'").status,
            0);
        const auto decoded = DecodeFile(kJPG, path);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.width, 37);
        // Equality is exact, so choosing another inverse transform or chroma upsampling than
        // djpeg's defaults would fail here even if the picture looked the same.
        EXPECT_EQ(decoded->RGBA(), DjpegRGBA(path));
    }
}

TEST(PixovJpeg, RoundTripStaysWithinTheQualitysError) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = SmoothARGB(40, 24);
    // The second number is the largest difference accepted. It grows as quality falls, because
    // coarser quantisation loses more.
    for (const auto& [quality, tolerance] : {std::pair{100u, 8}, std::pair{85u, 12}, std::pair{50u, 24}}) {
        SCOPED_TRACE(quality);
        GINFO info = JpegRecord(40, 24, quality);
        const std::string path = folder.Path("q" + std::to_string(quality) + ".jpg");
        ASSERT_TRUE(EncodeFile(kJPG, path, info, pixels));
        const auto decoded = DecodeFile(kJPG, path);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->info.formatFlags, 0u);
        // The decoded record holds 70 whether the file was written at 100, 85 or 50, so this field
        // says nothing about the file's real quality.
        EXPECT_EQ(decoded->info.quality, 70u);
        EXPECT_EQ(decoded->info.sourceDepth, 24u);
        // Wrapping the source pixels in a Decoded lets RGBA() put them in the same byte order as
        // the decoded ones.
        const Decoded original{info, pixels};
        EXPECT_LE(MaxDifference(decoded->RGBA(), original.RGBA()), tolerance);
        EXPECT_EQ(decoded->RGBA(), DjpegRGBA(path));
        // ImageMagick may differ by one step, whereas djpeg has to match exactly.
        EXPECT_LE(MaxDifference(MagickRGBA(path), decoded->RGBA()), 1);
        OpenFile file(path, cIVXFile::kAccessRead);
        PIXOV_set(kJPG);
        EXPECT_EQ(PIXOV_is(file), 99);
    }
}

TEST(PixovJpeg, AlphaTravelsAsAFourthComponentUnderTheMarker) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = PatternARGB(16, 16, true);
    GINFO info = JpegRecord(16, 16, 100);
    // This flag makes the encoder keep alpha; the round trip above leaves it alone and reads back
    // 0.
    info.formatFlags = 1;
    const std::string path = folder.Path("alpha.jpg");
    ASSERT_TRUE(EncodeFile(kJPG, path, info, pixels));
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 16u);
    // Bytes 0 and 1 are the start marker, 2 and 3 the APP13 marker FF ED, and 4 and 5 the segment
    // length, so the nine-character text occupies bytes 6 to 14.
    EXPECT_EQ(bytes[3], 0xED);
    EXPECT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 15), "PIXOVARGB");
    const auto decoded = DecodeFile(kJPG, path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.formatFlags, 1u);
    // Alpha is compared too, with a tolerance, since it goes through the same lossy coding as the
    // colours.
    EXPECT_LE(MaxDifference(decoded->pixels, pixels), 8);
    OpenFile file(path, cIVXFile::kAccessRead);
    PIXOV_set(kJPG);
    EXPECT_EQ(PIXOV_is(file), 99);
}

TEST(PixovJpeg, GrayPalettesWriteOneComponent) {
    TempFolder folder;
    GINFO info = MakeRecord(8, 4, 8);
    info.colorCount = 256;
    // Entries are A, R, G, B. With red, green and blue all equal to the index, a pixel's index is
    // also its gray level.
    for (int i = 0; i < 256; ++i) {
        info.palette[i][0] = 255;
        info.palette[i][1] = info.palette[i][2] = info.palette[i][3] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> pixels;
    // Fills the 8 by 4 picture with levels 0, 8, 16 and so on up to 248.
    for (int i = 0; i < 32; ++i) {
        pixels.push_back(static_cast<uint8_t>(i * 8));
    }
    const std::string path = folder.Path("gray.jpg");
    ASSERT_TRUE(EncodeFile(kJPG, path, info, pixels));
    const CommandResult identified =
        RunCommand(Tool("identify-im6.q16") + " -format '%[channels]' '" + path + "'");
    EXPECT_NE(identified.output.find("gray"), std::string::npos) << identified.output;
    const auto decoded = DecodeFile(kJPG, path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.bitsPerPixel, 8u);
    EXPECT_EQ(decoded->info.colorCount, 256u);
    EXPECT_EQ(decoded->info.palette[77][2], 77);
    // Indices can be compared as brightness because the decoded palette is expected to be the same
    // gray ramp.
    EXPECT_LE(MaxDifference(decoded->pixels, pixels), 3);
}

TEST(PixovJpeg, DensityAndMarkers) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = PatternARGB(8, 8, false);
    GINFO info = JpegRecord(8, 8, 90);
    // The fraction must be cut off, not rounded: 72.9 is stored as 72, as the JFIF density fields
    // hold whole numbers.
    info.dotsPerInch = 72.9f;
    const std::string path = folder.Path("d.jpg");
    ASSERT_TRUE(EncodeFile(kJPG, path, info, pixels));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    ASSERT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    EXPECT_EQ(bytes[13], 1);                   // dots per inch
    EXPECT_EQ(bytes[14] << 8 | bytes[15], 72); // horizontal density
    EXPECT_EQ(bytes[16] << 8 | bytes[17], 72);
    const auto decoded = DecodeFile(kJPG, path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->info.dotsPerInch, 72.0f);

    // Without the APP0 segment the file starts FF D8 FF DB: not recognised, still readable by number.
    const size_t app0 = 2 + 2 + (bytes[4] << 8 | bytes[5]);
    std::vector<uint8_t> bare(bytes.begin(), bytes.begin() + 2);
    bare.insert(bare.end(), bytes.begin() + static_cast<long>(app0), bytes.end());
    ASSERT_EQ(bare[3], 0xDB);
    WriteFileBytes(folder.Path("bare.jpg"), bare);
    {
        OpenFile file(folder.Path("bare.jpg"), cIVXFile::kAccessRead);
        PIXOV_set(kJPG);
        EXPECT_EQ(PIXOV_is(file), 0);
    }
    const auto bareDecoded = DecodeFile(kJPG, folder.Path("bare.jpg"));
    ASSERT_TRUE(bareDecoded);
    // With no JFIF segment there is no density to read, and the record reports 0.
    EXPECT_EQ(bareDecoded->info.dotsPerInch, 0.0f);

    // An APP13 segment too short for the marker text is passed over.
    std::vector<uint8_t> shortMarker(bytes.begin(), bytes.begin() + 2);
    // The length 5 covers its own two bytes and the three letters. The segment goes straight after
    // the start marker, where the alpha marker would stand, and the ordinary JFIF segment follows
    // it.
    shortMarker.insert(shortMarker.end(), {0xFF, 0xED, 0x00, 0x05, 'P', 'I', 'X'});
    shortMarker.insert(shortMarker.end(), bytes.begin() + 2, bytes.end());
    WriteFileBytes(folder.Path("short.jpg"), shortMarker);
    const auto shortDecoded = DecodeFile(kJPG, folder.Path("short.jpg"));
    ASSERT_TRUE(shortDecoded);
    EXPECT_EQ(shortDecoded->info.formatFlags, 0u);
    EXPECT_EQ(shortDecoded->pixels, decoded->pixels);
}

TEST(PixovJpeg, TruncatedFilesDecodeAsFarAsDjpegDoes) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = PatternARGB(64, 48, false);
    GINFO info = JpegRecord(64, 48, 90);
    const std::string path = folder.Path("full.jpg");
    ASSERT_TRUE(EncodeFile(kJPG, path, info, pixels));
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() * 2 / 3);
    const std::string cut = folder.Path("cut.jpg");
    WriteFileBytes(cut, bytes);
    const auto decoded = DecodeFile(kJPG, cut);
    ASSERT_TRUE(decoded);
    // The comparison includes the area past the cut, so the filling of lost data has to match
    // djpeg's as well.
    EXPECT_EQ(decoded->RGBA(), DjpegRGBA(cut));
}

TEST(PixovJpeg, HostileFilesFailThroughTheCodec) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = PatternARGB(16, 16, false);
    GINFO info = JpegRecord(16, 16, 90);
    ASSERT_TRUE(EncodeFile(kJPG, folder.Path("ok.jpg"), info, pixels));
    const std::vector<uint8_t> good = ReadFileBytes(folder.Path("ok.jpg"));
    // Gives the offset of the FF byte of the first match, or the file size if there is none. The
    // assertions on the result must therefore precede the indexing.
    auto findMarker = [&](uint8_t marker) {
        for (size_t i = 0; i + 1 < good.size(); ++i) {
            if (good[i] == 0xFF && good[i + 1] == marker) {
                return i;
            }
        }
        return good.size();
    };
    std::vector<uint8_t> huge = good;
    const size_t sof = findMarker(0xC0);
    ASSERT_LT(sof, good.size());
    // After the marker come two length bytes and one precision byte, which puts height at offset 5
    // and width at 7. The value 0xFFF0 is 65520, above libjpeg's limit of 65500.
    huge[sof + 5] = 0xFF; // height 65 5xx
    huge[sof + 6] = 0xF0;
    huge[sof + 7] = 0xFF; // width
    huge[sof + 8] = 0xF0;
    std::vector<uint8_t> badTable = good;
    const size_t dht = findMarker(0xC4);
    ASSERT_LT(dht, good.size());
    // Offsets 5 to 20 hold the number of codes for each of the 16 code lengths. Setting them all
    // to 255 claims 4080 codes, while a table can hold at most 256.
    std::fill(badTable.begin() + static_cast<long>(dht) + 5, badTable.begin() + static_cast<long>(dht) + 21,
              0xFF);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"start marker only", {0xFF, 0xD8}},
        {"garbage", std::vector<uint8_t>(100, 0x5A)},
        {"huge size", huge},
        {"bad Huffman table", badTable},
    };
    // Failure has to arrive as an empty result. libjpeg's default error handler ends the process,
    // which would take the whole test run with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(folder.Path("h.jpg"), c.bytes);
        EXPECT_FALSE(DecodeFile(kJPG, folder.Path("h.jpg")).has_value());
    }
}

TEST(PixovJpeg, IntelCodecNeverOpensAndWritesThroughCodecTwo) {
    TempFolder folder;
    const std::vector<uint8_t> pixels = PatternARGB(12, 9, false);
    GINFO info = JpegRecord(12, 9, 80);
    ASSERT_TRUE(EncodeFile(kJPG, folder.Path("two.jpg"), info, pixels));
    ASSERT_TRUE(EncodeFile(kIJL, folder.Path("three.jpg"), info, pixels));
    EXPECT_EQ(ReadFileBytes(folder.Path("two.jpg")), ReadFileBytes(folder.Path("three.jpg")));
    // The file is valid and codec 2 reads such files, so the refusal comes from the codec number
    // and not from the data.
    EXPECT_FALSE(DecodeFile(kIJL, folder.Path("two.jpg")).has_value());
    OpenFile file(folder.Path("two.jpg"), cIVXFile::kAccessRead);
    PIXOV_set(kIJL);
    EXPECT_EQ(PIXOV_is(file), 0);
}

// A file that counts the writes it is given.
class CountingFile : public cKJFile {
public:
    explicit CountingFile(const std::string& path) : cKJFile(path.c_str()) {}
    bool WriteWithCount(const void* buffer, uint32_t& count) override {
        // Recorded before the base call, because count is passed by reference and may be changed
        // there. The list thus holds the sizes asked for.
        sizes.push_back(count);
        return cKJFile::WriteWithCount(buffer, count);
    }
    std::vector<uint32_t> sizes;
};

struct ErrorTrap {
    // Must stay the first member: libjpeg only knows the address of base, and TrapExit casts that
    // back to the whole trap.
    jpeg_error_mgr base;
    jmp_buf jump;
    int code = 0;
};

// libjpeg requires that error_exit does not return. The code is saved first, then control goes
// back to the setjmp in the test. No destructors run on the way, so the frames jumped over must
// not hold objects that need them.
[[noreturn]] void TrapExit(j_common_ptr common) {
    auto* trap = reinterpret_cast<ErrorTrap*>(common->err);
    trap->code = trap->base.msg_code;
    longjmp(trap->jump, 1);
}

TEST(PixovJpegStreams, DestinationWritesWholeBuffersAndTheRest) {
    TempFolder folder;
    cKJAutoRefCount<CountingFile> file(new CountingFile(folder.Path("out.jpg")));
    ASSERT_TRUE(file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead));
    GINFO info = JpegRecord(8, 8, 90);
    const std::vector<uint8_t> pixels = PatternARGB(8, 8, false);
    PIXOV_set(kJPG);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(PIXOV_wopen(&instance, file, nullptr, 1), 1);
    // The last argument is the row size in bytes, 8 pixels of 4 bytes.
    ASSERT_EQ(PIXOV_write(instance, &info, pixels.data(), 32), 1);
    PIXOV_wclose(instance);
    // The whole file fits in one buffer, so a single short write is expected by the time the
    // instance is closed.
    ASSERT_EQ(file->sizes.size(), 1u);
    EXPECT_LT(file->sizes[0], 4096u);

    // Output that ends on a buffer boundary leaves nothing for the end.
    file->sizes.clear();
    jpeg_compress_struct compressor;
    jpeg_error_mgr error;
    compressor.err = jpeg_std_error(&error);
    jpeg_create_compress(&compressor);
    nPixov::PixovJpegStreamDest(&compressor, file);
    // This call has to come first, since it makes the buffer ready that the next lines fill. They
    // then imitate libjpeg having used up all 4096 bytes before it asks for the buffer to be
    // emptied.
    compressor.dest->init_destination(&compressor);
    std::memset(compressor.dest->next_output_byte, 0xAB, 4096);
    compressor.dest->next_output_byte += 4096;
    compressor.dest->free_in_buffer = 0;
    compressor.dest->empty_output_buffer(&compressor);
    compressor.dest->term_destination(&compressor);
    jpeg_destroy_compress(&compressor);
    // A second entry, even of size 0, would mean that term_destination wrote although nothing was
    // pending.
    EXPECT_EQ(file->sizes, (std::vector<uint32_t>{4096}));
    file->Close();
}

TEST(PixovJpegStreams, EmptyStreamIsAnInputError) {
    TempFolder folder;
    WriteFileBytes(folder.Path("empty"), {});
    OpenFile file(folder.Path("empty"), cIVXFile::kAccessRead);
    jpeg_decompress_struct decompressor;
    ErrorTrap trap;
    decompressor.err = jpeg_std_error(&trap.base);
    // Has to follow jpeg_std_error, which fills in all the handlers and would overwrite this one.
    trap.base.error_exit = TrapExit;
    jpeg_create_decompress(&decompressor);
    nPixov::PixovJpegStreamSource(&decompressor, file);
    // The first pass returns 0 and reads the header; the error then comes back here as 1 and skips
    // the block.
    if (setjmp(trap.jump) == 0) {
        jpeg_read_header(&decompressor, TRUE);
        ADD_FAILURE() << "an empty stream was read";
    }
    char message[JMSG_LENGTH_MAX];
    (*trap.base.format_message)(reinterpret_cast<j_common_ptr>(&decompressor), message);
    jpeg_destroy_decompress(&decompressor);
    EXPECT_EQ(trap.code, JERR_INPUT_EMPTY);
    EXPECT_STREQ(message, "Empty input file");
}

TEST(PixovJpegStreams, SkipRefillsAcrossBuffers) {
    TempFolder folder;
    std::vector<uint8_t> bytes(20000);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The i / 256 term keeps the pattern from repeating every 256 bytes, so a wrong landing
        // place is noticed. Byte 10000 is 151, while bytes 1808 and 5904, the same place in the
        // two earlier buffers, are 119 and 135.
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    WriteFileBytes(folder.Path("bytes"), bytes);
    OpenFile file(folder.Path("bytes"), cIVXFile::kAccessRead);
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr error;
    decompressor.err = jpeg_std_error(&error);
    jpeg_create_decompress(&decompressor);
    nPixov::PixovJpegStreamSource(&decompressor, file);
    jpeg_source_mgr* source = decompressor.src;
    // An empty start makes libjpeg call fill_input_buffer at its first read.
    EXPECT_EQ(source->bytes_in_buffer, 0u);
    source->init_source(&decompressor);
    ASSERT_TRUE(source->fill_input_buffer(&decompressor));
    const JOCTET* buffer = source->next_input_byte;
    ASSERT_EQ(source->bytes_in_buffer, 4096u);
    // 10000 is two buffers of 4096 plus 1808, so the skip must refill twice and stop 1808 bytes
    // into the third. Measuring from the old pointer works because refills reuse the same storage.
    source->skip_input_data(&decompressor, 10000);
    EXPECT_EQ(source->next_input_byte - buffer, 1808);
    EXPECT_EQ(source->bytes_in_buffer, 4096u - 1808u);
    EXPECT_EQ(*source->next_input_byte, bytes[10000]);
    jpeg_destroy_decompress(&decompressor);
}

TEST(PixovJpegStreams, ShortStreamEndsWithAnEndMarker) {
    TempFolder folder;
    WriteFileBytes(folder.Path("one"), {0x42});
    OpenFile file(folder.Path("one"), cIVXFile::kAccessRead);
    jpeg_decompress_struct decompressor;
    jpeg_error_mgr error;
    decompressor.err = jpeg_std_error(&error);
    // Silences the warning expected below. libjpeg stores msg_code before calling this handler, so
    // the code can still be checked.
    error.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&decompressor);
    nPixov::PixovJpegStreamSource(&decompressor, file);
    jpeg_source_mgr* source = decompressor.src;
    source->init_source(&decompressor);
    ASSERT_TRUE(source->fill_input_buffer(&decompressor));
    EXPECT_EQ(source->bytes_in_buffer, 1u);
    // Once a byte has been delivered, running out of data is a warning and not the error an empty
    // stream gives. The source supplies a made-up end marker, FF D9, which lets a cut file finish
    // decoding.
    ASSERT_TRUE(source->fill_input_buffer(&decompressor));
    ASSERT_EQ(source->bytes_in_buffer, 2u);
    EXPECT_EQ(source->next_input_byte[0], 0xFF);
    EXPECT_EQ(source->next_input_byte[1], JPEG_EOI);
    EXPECT_EQ(error.msg_code, JWRN_JPEG_EOF);
    jpeg_destroy_decompress(&decompressor);
}

} // namespace
