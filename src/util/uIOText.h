#pragma once
// Numbers and sizes in the fixed machine form (decimal, "." before the
// fraction, no thousand separator, "-" in front), for the log and the
// messages of the folders below the number formatting. They give what the
// number formatting (expr/uOutputFormat) gives in its ofIO form for base 10,
// which also takes its units from ByteUnit.
#include <cstdint>
#include <string>

namespace lentiva {

inline constexpr char16_t OutOfRangeText[] = u"Out of 64-bit range";

// The power-of-two unit ("KiB" to "EiB") for a size M of at least 1024 bytes:
// N is the size in that unit with -Decimals fraction digits (trailing zeros
// are dropped when written): two below 10 units, one below 100, none above.
std::u16string ByteUnit(uint64_t M, int64_t& N, int32_t& Decimals);

// The value's decimal digits; both ends of the 64-bit range give
// "Out of 64-bit range".
std::u16string IOInt64Text(int64_t Value);
// A size with a power-of-two unit: "1 byte", "512 bytes", "1.5 KiB".
std::u16string IOBytesText(int64_t Value);

} // namespace lentiva
