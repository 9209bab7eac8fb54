/*
 * Upper-cases UTF-16 text one code point at a time with the C library's towupper_l, under an
 * LC_CTYPE locale made once from the environment. UpperCaseUser joins each valid surrogate pair
 * into a code point and writes its capital back as a pair. Every other unit goes to UpperCharUser,
 * which keeps the unit whenever its capital would not fit one non-surrogate unit.
 */
#include "platform/uLocaleCase.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace lentiva {

namespace {

bool IsUtf8(locale_t L) {
  const char* codeset = nl_langinfo_l(CODESET, L);
  // Only the exact codeset name UTF-8 counts; any other spelling sends the lambda on to C.UTF-8.
  return codeset && std::strcmp(codeset, "UTF-8") == 0;
}

// Made once and kept for the whole run; null leaves the process's locale.
locale_t UserCType() {
  static const locale_t Locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (l && IsUtf8(l)) return l;
    if (l) freelocale(l);
    return newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  }();
  return Locale;
}

char32_t Upper(char32_t C) {
  const locale_t l = UserCType();
  return char32_t(l ? towupper_l(wint_t(C), l) : towupper(wint_t(C)));
}

bool IsHighSurrogate(char16_t C) {
  return C >= 0xD800 && C <= 0xDBFF;
}
bool IsLowSurrogate(char16_t C) {
  return C >= 0xDC00 && C <= 0xDFFF;
}

} // namespace

char16_t UpperCharUser(char16_t C) {
  // Only letters change; the locale decides how (the Turkish i).
  if (C < 0x80 && !(C >= u'a' && C <= u'z')) return C;
  if (IsHighSurrogate(C) || IsLowSurrogate(C)) return C;
  const char32_t u = Upper(C);
  // A capital beyond U+FFFF, or one inside the surrogate range, cannot stand in one unit, so the
  // original unit stays.
  return u <= 0xFFFF && !IsHighSurrogate(char16_t(u)) && !IsLowSurrogate(char16_t(u)) ? char16_t(u)
                                                                                      : C;
}

std::u16string UpperCaseUser(std::u16string_view Text) {
  std::u16string r(Text);
  for (size_t i = 0; i < r.size(); ++i) {
    const char16_t c = r[i];
    if (IsHighSurrogate(c) && i + 1 < r.size() && IsLowSurrogate(r[i + 1])) {
      // U+D801 U+DC28 gives 0x10000 + (1 << 10) + 0x28 = 0x10428.
      const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(r[i + 1]) - 0xDC00);
      const char32_t u = Upper(cp);
      if (u > 0xFFFF && u <= 0x10FFFF) {
        // A capital of 0x10400 re-encodes as 0xD800 + (0x400 >> 10) = 0xD801 and 0xDC00 + (0x400 &
        // 0x3FF) = 0xDC00.
        r[i] = char16_t(0xD800 + ((u - 0x10000) >> 10));
        r[i + 1] = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
      }
      // Skips the low unit already handled; a lone surrogate misses this branch, and UpperCharUser
      // keeps it.
      ++i;
      continue;
    }
    r[i] = UpperCharUser(c);
  }
  return r;
}

} // namespace lentiva
