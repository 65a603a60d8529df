/*
 * Connects libjpeg's input and output to GSTREAM through a fixed-size buffer. Each setup function
 * extends a libjpeg manager with the stream, and the callbacks cast back to reach it. Managers and
 * buffers come from libjpeg's pools, so destroying the compressor or decompressor releases them,
 * while the stream stays with the caller. Fatal errors go to the installed error_exit, which must
 * not return.
 */
#include "imagelib/internal/PixovJpegStreams.h"

namespace nPixov {

namespace {

struct sDestinationManager {
    // Has to remain first, since the callbacks cast libjpeg's base pointer to this structure.
    jpeg_destination_mgr base;
    GSTREAM* stream;
    JOCTET* buffer;
};

struct sSourceManager {
    jpeg_source_mgr base;
    GSTREAM* stream;
    JOCTET* buffer;
    boolean startOfFile;
};

void InitDestination(j_compress_ptr compressor) {
    auto* manager = reinterpret_cast<sDestinationManager*>(compressor->dest);
    // Runs when compression starts. The image pool is enough, as the buffer is not needed after
    // this image.
    manager->buffer = static_cast<JOCTET*>((*compressor->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(compressor), JPOOL_IMAGE, kJpegStreamBufferSize * sizeof(JOCTET)));
    manager->base.next_output_byte = manager->buffer;
    manager->base.free_in_buffer = kJpegStreamBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr compressor) {
    auto* manager = reinterpret_cast<sDestinationManager*>(compressor->dest);
    // libjpeg calls this with a full buffer and does not keep the free count up to date for it, so
    // the whole size is written regardless of that field.
    if (gwrite(manager->stream, manager->buffer, kJpegStreamBufferSize) != kJpegStreamBufferSize) {
        compressor->err->msg_code = JERR_FILE_WRITE;
        (*compressor->err->error_exit)(reinterpret_cast<j_common_ptr>(compressor));
    }
    manager->base.next_output_byte = manager->buffer;
    manager->base.free_in_buffer = kJpegStreamBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr compressor) {
    auto* manager = reinterpret_cast<sDestinationManager*>(compressor->dest);
    // The last buffer is usually part full: its size less the free space is what still has to be
    // written, and zero needs no write.
    const int32_t waiting = kJpegStreamBufferSize - static_cast<int32_t>(manager->base.free_in_buffer);
    if (waiting > 0 && gwrite(manager->stream, manager->buffer, waiting) != waiting) {
        compressor->err->msg_code = JERR_FILE_WRITE;
        (*compressor->err->error_exit)(reinterpret_cast<j_common_ptr>(compressor));
    }
}

void InitSource(j_decompress_ptr decompressor) {
    reinterpret_cast<sSourceManager*>(decompressor->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr decompressor) {
    auto* manager = reinterpret_cast<sSourceManager*>(decompressor->src);
    int32_t got = gread(manager->stream, manager->buffer, kJpegStreamBufferSize);
    if (got <= 0) {
        // A stream empty from the first read is a fatal error. Later on, running out of data
        // counts as a warning.
        if (manager->startOfFile) {
            decompressor->err->msg_code = JERR_INPUT_EMPTY;
            (*decompressor->err->error_exit)(reinterpret_cast<j_common_ptr>(decompressor));
        }
        decompressor->err->msg_code = JWRN_JPEG_EOF;
        (*decompressor->err->emit_message)(reinterpret_cast<j_common_ptr>(decompressor), -1);
        // Supplies an end-of-image marker in place of missing data, so a cut file finishes with
        // the rows it has instead of waiting for more input.
        manager->buffer[0] = 0xFF;
        manager->buffer[1] = JPEG_EOI;
        got = 2;
    }
    manager->base.next_input_byte = manager->buffer;
    manager->base.bytes_in_buffer = static_cast<size_t>(got);
    manager->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) {
        return;
    }
    jpeg_source_mgr* source = decompressor->src;
    // A skip may span several buffers. With 100 bytes buffered and 250 to pass, the 100 are
    // dropped, a refill follows and 150 remain. Past the end of the stream each refill still
    // yields two bytes, so the loop ends.
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        (*source->fill_input_buffer)(decompressor);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

} // namespace

void PixovJpegStreamDest(j_compress_ptr compressor, GSTREAM* stream) {
    // A second call on the same compressor reuses the manager and just replaces the stream.
    if (compressor->dest == nullptr) {
        compressor->dest = static_cast<jpeg_destination_mgr*>((*compressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(compressor), JPOOL_PERMANENT, sizeof(sDestinationManager)));
    }
    auto* manager = reinterpret_cast<sDestinationManager*>(compressor->dest);
    manager->base.init_destination = InitDestination;
    manager->base.empty_output_buffer = EmptyOutputBuffer;
    manager->base.term_destination = TermDestination;
    manager->stream = stream;
}

void PixovJpegStreamSource(j_decompress_ptr decompressor, GSTREAM* stream) {
    if (decompressor->src == nullptr) {
        decompressor->src = static_cast<jpeg_source_mgr*>((*decompressor->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(sSourceManager)));
        auto* manager = reinterpret_cast<sSourceManager*>(decompressor->src);
        // Permanent memory, because the source is set up before the header read and has to last
        // until the decompressor is destroyed.
        manager->buffer = static_cast<JOCTET*>(
            (*decompressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT,
                                              kJpegStreamBufferSize * sizeof(JOCTET)));
    }
    auto* manager = reinterpret_cast<sSourceManager*>(decompressor->src);
    manager->base.init_source = InitSource;
    manager->base.fill_input_buffer = FillInputBuffer;
    manager->base.skip_input_data = SkipInputData;
    manager->base.resync_to_restart = jpeg_resync_to_restart;
    manager->base.term_source = TermSource;
    manager->stream = stream;
    // An empty buffer makes libjpeg's first access call FillInputBuffer.
    manager->base.bytes_in_buffer = 0;
    manager->base.next_input_byte = nullptr;
}

} // namespace nPixov
