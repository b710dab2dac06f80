#include "io/face_check.h"

#include "codec/face_pack.h"

FaceFailure CFaceChecker::check(const CFile& file, uint32_t offset, uint32_t size, std::string& detail) {
    if (size == 0 || uint64_t(offset) + size > file.size()) return FaceFailure::Unreadable;
    if (size > recordCapacity_) {
        record_.allocate(size);
        recordCapacity_ = size;
    }
    if (!file.readExact(offset, record_.get(), size)) return FaceFailure::Unreadable;
    if (size >= FaceHeaderSize && !RecordCrcMatches(record_.get(), size)) return FaceFailure::CrcMismatch;
    // Uninitialised and untouched until a face writes to it: only the pages the largest face
    // reaches are ever faulted in.
    if (!pixels_.get()) pixels_.allocate(PayloadCapacity);
    return DecodeRecordInto(record_.get(), size, pixels_.get(), PayloadCapacity, detail);
}
