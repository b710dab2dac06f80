#pragma once
// Names of folders and textures: at most 8 bytes, compared byte by byte. Archives store them in
// 8-byte space-padded fields.
#include <array>
#include <functional>
#include <optional>
#include <string>

constexpr size_t MaxNameLength = 8;
// A name typed for a rename in the editor's tree or in plq has at least this many characters
// (the list's in-place rename takes any length).
constexpr size_t MinTypedNameLength = 3;

using SNameField = std::array<char, 8>;

// The first 8 bytes of the name, padded with spaces.
SNameField MakeNameField(const std::string& name);
// The bytes up to the first zero, without leading and trailing bytes of value 32 or below.
std::string NameFromField(const char* field, size_t length = 8);
// The archive reader's rule for a duplicate name, applied in place on the 8-byte field:
// ab -> ab1, tex1 -> tex2, tex9 -> te10, abcdefgh -> abcdefg1. The carry stops before byte 1.
void AdvanceName(char* field);

// The editor's next candidate for a taken name, kept within 8 bytes:
// folder00 -> folder01, folder99 -> folde100, empty -> empty1, "" -> 1.
std::string NextName(const std::string& name);

// Advances `name` with `advance` while `taken` says it is in use. The candidate sequences can
// cycle (ten one-digit names all taken, or ab00..ab99): then nullopt, instead of looping forever.
std::optional<std::string> FirstFreeName(std::string name, const std::function<bool(const std::string&)>& taken,
                                         const std::function<std::string(const std::string&)>& advance = NextName);

// The first 8 bytes of a name typed or derived from a file name.
inline std::string CutName(const std::string& name) { return name.substr(0, MaxNameLength); }

// The name a texture read from the file at `path` gets: the file name without its last extension
// (a leading dot is no extension), as Latin-1 (FileNameToLatin1), cut to 8 bytes.
// "/x/stonewall_big.png" gives "stonewal", "café.jpg" gives "caf\xE9".
std::string TextureNameFromPath(const std::string& path);
