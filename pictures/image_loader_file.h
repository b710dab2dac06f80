#pragma once
// Reads a whole picture file into memory for the readers, which then decode from the bytes with
// bounded reads. Reading everything first keeps one decoding path for files and for in-memory
// input (tests, fuzzers) and lets each reader know the file's length before it trusts a field.
#include <cstdint>
#include <string>
#include <vector>

// Files above this size are not pictures any reader could hold (see PictureByteLimit) and are
// not read at all.
constexpr uint64_t MaxPictureFileBytes = uint64_t(2) << 30;

// False when the file cannot be opened or read (a directory, a missing file, an I/O error) or is
// larger than MaxPictureFileBytes.
bool ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes);
