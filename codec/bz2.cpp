/*
 * Wraps libbz2's one-call buffer functions, turning their status codes into a byte count or a
 * bool. Both directions store a failing code in one shared atomic, which the error text is later
 * built from. A successful call leaves that code as it was, so it means something only right after
 * a failure.
 */
#include "codec/bz2.h"

#include <bzlib.h>

#include <atomic>

namespace {
constexpr uint32_t Failed = 0xFFFFFFFFu;
// Auto packing runs the bzip2 trial on a second thread; the code is read after that thread has
// been joined, but an atomic keeps the store well defined however the adapter is called.
std::atomic<int> lastResult{0};
}  // namespace

uint32_t Bz2Compress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength) {
    // libbz2 reads the capacity from this variable and overwrites it with the size produced.
    unsigned int written = dstLength;
    const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(dst), &written,
                                            const_cast<char*>(reinterpret_cast<const char*>(src)),
                                            srcLength, 9, 0, 30);
    // Output that does not fit dst also lands here, as BZ_OUTBUFF_FULL. dstLength then no longer
    // holds the capacity, so a retry must set it again.
    if (rc != BZ_OK) {
        lastResult = rc;
        dstLength = Failed;
        return Failed;
    }
    dstLength = written;
    return written;
}

bool Bz2Decompress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength) {
    int result = BZ_OK;
    return Bz2Decompress(src, srcLength, dst, dstLength, result);
}

bool Bz2Decompress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength, int& result) {
    unsigned int written = dstLength;
    const int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(dst), &written,
                                              const_cast<char*>(reinterpret_cast<const char*>(src)),
                                              srcLength, 0, 0);
    // Set before the check, so the caller gets its own code on both paths, whatever other threads
    // store in lastResult.
    result = rc;
    if (rc != BZ_OK) {
        lastResult = rc;
        dstLength = Failed;
        return false;
    }
    dstLength = written;
    return true;
}

int Bz2LastResult() { return lastResult; }

std::string Bz2ErrorText() { return Bz2ErrorTextFor(lastResult); }

std::string Bz2ErrorTextFor(int code) {
    switch (code) {
        case BZ_SEQUENCE_ERROR: return "bz2_error: 'BZ_SEQUENCE_ERROR'";
        case BZ_PARAM_ERROR: return "bz2_error: 'BZ_PARAM_ERROR'";
        case BZ_MEM_ERROR: return "bz2_error: 'BZ_MEM_ERROR'";
        case BZ_DATA_ERROR: return "bz2_error: 'BZ_DATA_ERROR'";
        case BZ_DATA_ERROR_MAGIC: return "bz2_error: 'BZ_DATA_ERROR_MAGIC'";
        case BZ_IO_ERROR: return "bz2_error: 'BZ_IO_ERROR'";
        case BZ_UNEXPECTED_EOF: return "bz2_error: 'BZ_UNEXPECTED_EOF'";
        case BZ_OUTBUFF_FULL: return "bz2_error: 'BZ_OUTBUFF_FULL'";
        case BZ_CONFIG_ERROR: return "bz2_error: 'BZ_CONFIG_ERROR'";
        // BZ_OK lands here too: before any failure lastResult is 0, and Bz2ErrorText() gives this
        // text.
        default: return "bz2_error: unknown error";
    }
}
