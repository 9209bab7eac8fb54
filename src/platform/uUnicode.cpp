/*
 * Converts between UTF-16 and UTF-8 by way of single code points. AppendUtf8 and AppendUtf16
 * encode one code point, DecodeUtf8 reads one and rejects malformed input, and the public
 * converters loop over them, putting U+FFFD wherever the input is broken. FromAnsi picks UTF-8 or
 * Windows-1252 by validating the whole text first.
 */
#include "platform/uUnicode.h"

#include <cstdint>

namespace lentiva {

namespace {

void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += char(C);
  } else if (C < 0x800) {
    // For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
    Out += char(0xC0 | (C >> 6));
    Out += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += char(0xE0 | (C >> 12));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  } else {
    Out += char(0xF0 | (C >> 18));
    Out += char(0x80 | ((C >> 12) & 0x3F));
    Out += char(0x80 | ((C >> 6) & 0x3F));
    Out += char(0x80 | (C & 0x3F));
  }
}

void AppendUtf16(std::u16string& Out, char32_t C) {
  if (C < 0x10000) {
    Out += char16_t(C);
  } else {
    // U+1F600 becomes 0xF600 here, then 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    C -= 0x10000;
    Out += char16_t(0xD800 + (C >> 10));
    Out += char16_t(0xDC00 + (C & 0x3FF));
  }
}

// Decodes one UTF-8 sequence at Bytes[I]; returns its length, or 0 when it is
// not a well-formed sequence.
size_t DecodeUtf8(std::string_view Bytes, size_t I, char32_t& C) {
  const auto b0 = uint8_t(Bytes[I]);
  if (b0 < 0x80) {
    C = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, C = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, C = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, C = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (I + len > Bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = uint8_t(Bytes[I + k]);
    if ((b & 0xC0) != 0x80) return 0;
    C = (C << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Lead bytes F5 to
  // F7 pass the mask but decode above 0x10FFFF.
  if (C < min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) return 0;
  return len;
}

} // namespace

std::string ToUtf8(std::u16string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    // A high surrogate is combined only with a low one that follows at once; any other surrogate
    // becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string FromUtf8(std::string_view Bytes) {
  std::u16string out;
  out.reserve(Bytes.size());
  for (size_t i = 0; i < Bytes.size();) {
    char32_t c;
    const size_t len = DecodeUtf8(Bytes, i, c);
    if (len == 0) {
      out += char16_t(0xFFFD);
      // Advancing by a single byte lets decoding resume at the next byte, so valid text after a
      // bad byte survives.
      ++i;
    } else {
      AppendUtf16(out, c);
      i += len;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view Bytes) {
  for (size_t i = 0; i < Bytes.size();) {
    char32_t c;
    const size_t len = DecodeUtf8(Bytes, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u16string FromWindows1252(std::string_view Bytes) {
  static const char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::u16string out;
  out.reserve(Bytes.size());
  for (char ch : Bytes) {
    const auto b = uint8_t(ch);
    // Only bytes 0x80 to 0x9F go through the table; every other byte keeps its own value as the
    // code point.
    out += (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : char16_t(b);
  }
  return out;
}

std::u16string FromAnsi(std::string_view Bytes) {
  return IsValidUtf8(Bytes) ? FromUtf8(Bytes) : FromWindows1252(Bytes);
}

} // namespace lentiva
