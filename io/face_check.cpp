#include "io/face_check.h"

#include <algorithm>

#include "codec/face_pack.h"

FaceFailure CFaceChecker::check(const CFile& file, uint32_t offset, uint32_t size, std::string& detail) {
    if (size == 0 || uint64_t(offset) + size > file.size()) return FaceFailure::Unreadable;
    if (size > recordCapacity_) {
        // Room for the largest valid record at once: faces come in any order of size, and
        // growing step by step would map and fault in fresh memory at every step. Pages beyond
        // the records read are never touched.
        recordCapacity_ = std::max<uint32_t>(size, FaceHeaderSize + PayloadCapacity);
        record_.allocate(recordCapacity_);
    }
    if (!file.readExact(offset, record_.get(), size)) return FaceFailure::Unreadable;
    if (size >= FaceHeaderSize && !RecordCrcMatches(record_.get(), size)) return FaceFailure::CrcMismatch;
    // Uninitialised and untouched until a face writes to it: only the pages the largest face
    // reaches are ever faulted in.
    if (!pixels_.get()) pixels_.allocate(PayloadCapacity);
    return DecodeRecordInto(record_.get(), size, pixels_.get(), PayloadCapacity, detail);
}
