#pragma once
// Stored names are bytes shown as Latin-1; the content text is shown as UTF-8 when it is valid
// UTF-8, otherwise as Latin-1. Terminals and the screen speak UTF-8.
#include <cstdint>
#include <string>

// The Latin-1 byte of one character: itself up to U+00FF; a character beyond Latin-1 becomes "_".
// Every place that turns typed or file-name text into name bytes goes through this.
char Latin1Byte(uint32_t codePoint);

// Every byte as the Latin-1 character it stands for, encoded in UTF-8.
std::string Latin1ToUtf8(const std::string& bytes);
// Text typed in UTF-8 as Latin-1 bytes, a character beyond Latin-1 becoming "_" (Latin1Byte).
// Text that is not well-formed UTF-8 (overlong forms, surrogates and code points above U+10FFFF
// included) is taken as Latin-1 already, byte for byte as it came.
std::string Utf8ToLatin1(const std::string& text);
// The content text for display: as it is when it is valid UTF-8, otherwise decoded as Latin-1.
std::string DisplayText(const std::string& bytes);

// A file name as the Latin-1 bytes of a name: Utf8ToLatin1, and then "/", "\", NUL and every
// other control byte (below 0x20, and 0x7F) become "_", so that no name made from a file name
// holds a path separator or a byte no one can type.
std::string FileNameToLatin1(const std::string& bytes);

// Latin-1 lower case of one byte: A-Z and À-Þ (but ×) become a-z and à-þ; every other byte,
// ß and ÿ included (their capitals are not in Latin-1), stays.
unsigned char Latin1Lower(unsigned char c);
// Whether `name` holds `needle` ignoring Latin-1 case; an empty needle is in every name.
bool Latin1Contains(const std::string& name, const std::string& needle);
