#pragma once
// Conversions between the program's UTF-16 text and the byte encodings met at
// the operating-system boundary (file names, file contents, environment, terminal).
#include <string>
#include <string_view>

namespace lentiva {

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view Text);
// UTF-8 to UTF-16. Invalid or truncated sequences become U+FFFD, one per bad byte.
std::u16string FromUtf8(std::string_view Bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view Bytes);
// Windows-1252 to UTF-16; the five undefined codes map to themselves.
std::u16string FromWindows1252(std::string_view Bytes);
// The system's "ANSI" text on this platform: UTF-8 when the bytes are valid
// UTF-8, otherwise Windows-1252. Writing always uses UTF-8.
std::u16string FromAnsi(std::string_view Bytes);

} // namespace lentiva
