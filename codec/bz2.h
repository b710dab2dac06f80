#pragma once
// Adapter around libbz2's one-call buffer functions, used for method 2 of packed face records.
// Compression: block size 9 (900 k), verbosity 0, work factor 30. Decompression: small mode off,
// verbosity 0. The code of the last failing call is kept for Bz2ErrorText(); that code is shared
// by every thread, so code that decompresses on several threads at once takes each call's own
// code from the overload that returns it.
#include <cstdint>
#include <string>

// Compresses srcLength bytes into dst. dstLength is the capacity on entry and the bytes written
// on return. Returns the bytes written, or 0xFFFFFFFF on failure (dstLength is then 0xFFFFFFFF).
uint32_t Bz2Compress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength);

// Decompresses one bzip2 stream into dst. dstLength is the capacity on entry and the bytes
// written on return (0xFFFFFFFF after a failure). True on success. A stream that ends before
// filling dst still succeeds: callers that need an exact size compare dstLength with it.
bool Bz2Decompress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength);
// The same, giving this call's result code in `result` (BZ_OK, 0, on success).
bool Bz2Decompress(const uint8_t* src, uint32_t srcLength, uint8_t* dst, uint32_t& dstLength, int& result);

// "bz2_error: 'BZ_...'" for the code of the last failing call, "bz2_error: unknown error" for a
// code the library does not define.
std::string Bz2ErrorText();

// The code of the last failing call (0 before any failure).
int Bz2LastResult();
// The text Bz2ErrorText() gives for a result code.
std::string Bz2ErrorTextFor(int code);
