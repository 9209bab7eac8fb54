/*
 * Reads and writes portable pixmaps through the picture registry; a static object registers "ppm"
 * when the program starts and removes it at its end. Loading widens each byte to one character so
 * the expression parser can read the header tokens and skip comments. The samples are then read
 * either by the same parser (text P3) or as raw bytes from the stream's memory (binary P6), scaled
 * to 0..255 and stored in a 32-bit bitmap. Saving always writes P6 with the maximum 255, turning
 * each pixel's first three bytes into the file's red, green, blue order.
 */
#include "graphics/PPMImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/uMath.h"
#include "expr/uDParser.h"

namespace lentiva {

namespace {

// The factory the registry calls whenever a "ppm" picture is needed.
std::unique_ptr<TBitmap> CreatePPM() {
  return std::make_unique<TPPMImage>();
}

// Constructed during static start, so the format is known before the first picture is loaded;
// destroyed at program end, which unregisters it.
struct TRegistration {
  TRegistration() { RegisterPPMImage(); }
  ~TRegistration() { UnregisterFileFormat(u"ppm"); }
} Registration;

// The header is read as text, each byte one character. A binary picture's
// header is found within its first bytes; only those are converted.
constexpr size_t BinaryHeaderWindow = size_t(1) << 20;

// No decoding takes place: each byte 0..255 becomes the character of the same value, so bytes "P6"
// become u"P6" and a character's index is a byte offset.
std::u16string BytesAsText(const uint8_t* Data, size_t Size) {
  std::u16string text(Size, u'\0');
  for (size_t i = 0; i < Size; ++i) text[i] = char16_t(Data[i]);
  return text;
}

// The next header token as an integer within Min..Max; Default when it is
// not an integer.
int32_t ReadHeaderNumber(TDParser& Parser, int32_t Min, int32_t Default, int32_t Max) {
  // A real with a fraction, such as "2.5", or a non-number gives Default; an integer outside the
  // range is clamped, so a maximum value of 70000 becomes 65535.
  Parser.ReadInput();
  const long double v = Parser.InReal;
  if ((Parser.InputType != itInteger && Parser.InputType != itReal) || !(v == std::floor(v)))
    return Default;
  return v < Min ? Min : v > Max ? Max : int32_t(v);
}

} // namespace

void RegisterPPMImage() {
  // Registering only when absent lets the constructor of every bitmap call this again without
  // harm.
  if (!FindFileFormat(u"ppm")) RegisterFileFormat(u"ppm", u"Portable Pixelmap", &CreatePPM);
}

void TPPMImage::LoadFromStream(TMemoryStream& Stream) {
  // Emptied first so that a picture refused below leaves an empty bitmap rather than the previous
  // one.
  Allocate(0, 0, pf32bit);
  const uint8_t* data = Stream.Memory() + Stream.Position();
  const size_t size = Stream.Remaining();
  // All remaining bytes are taken from memory, so the stream is marked as fully read.
  Stream.SetPosition(Stream.Size());

  // Only a text picture is converted whole, since its samples are parsed as characters; a binary
  // one needs just its header from the first megabyte.
  const bool text = size >= 2 && data[0] == 'P' && data[1] == '3';
  const std::u16string chars = BytesAsText(data, text ? size : std::min(size, BinaryHeaderWindow));
  // The parser takes an int32_t length, hence the cap at INT32_MAX.
  TDParser parser(chars.data(), int32_t(std::min<size_t>(chars.size(), INT32_MAX)));
  // '#' starts a comment running to the end of the line; strings are switched off so quote bytes
  // in the data are not special.
  parser.EnableMarks = true;
  parser.LineMark.assign(1, u'#');
  parser.EnableString = false;
  parser.StringSep.clear();
  parser.ReadInput();
  if (parser.InputType != itIdent || (parser.Id != u"P6" && parser.Id != u"P3"))
    throw EInvalidGraphic(u"Only P3/P6 ppm picture is supported.");
  const bool binary = parser.Id == u"P6";
  // A missing or fractional width or height gives 0 and thus an empty picture; a missing maximum
  // value gives 255.
  const int32_t width = ReadHeaderNumber(parser, 0, 0, 536870912);
  const int32_t height = ReadHeaderNumber(parser, 0, 0, 1073741824);
  const int32_t maxValue = ReadHeaderNumber(parser, 0, 255, 65535);
  // Exactly one separator byte follows the maximum value; skipping it puts the parser's index on
  // the first sample byte of a binary picture.
  parser.Skip(1); // the one separator after the maximum value
  // The product is taken in 64 bits; the largest clamped sizes, 536870912 by 1073741824, would
  // overflow 32 bits.
  if (int64_t(width) * height > GraphicsState.PictureSizeLimit)
    throw EInvalidGraphic(u"Picture is too large.");
  Allocate(width, height, pf32bit);

  // A maximum of 0 would divide by zero; its samples can only be 0.
  auto scale = [maxValue](int32_t v) -> uint32_t {
    if (maxValue == 255) return uint32_t(v);
    if (maxValue == 0) return 0;
    // Any other maximum is scaled by 255/maxValue; with 65535, a sample of 65535 gives 255 and one
    // of 0 gives 0.
    return uint32_t(RoundDiv(int64_t(v) * 255, int64_t(maxValue)));
  };
  // Above 255 each binary sample takes two bytes, most significant first, as the read below shows.
  const size_t sampleBytes = maxValue > 255 ? 2 : 1;
  // Because each byte became one character, the parser's index is also the byte offset where
  // binary samples begin.
  size_t pos = size_t(parser.BufferIndex());
  // Once the data ends (or text samples stop being numbers) the rest stays black.
  bool exhausted = false;
  auto next = [&]() -> int32_t {
    if (!binary) {
      const int32_t before = parser.BufferIndex();
      const int32_t v = parser.ReadSGFast(0, 0, maxValue);
      parser.SkipBlanks();
      // An index that did not move means no number was read, so the data counts as ended.
      if (parser.BufferIndex() == before) exhausted = true;
      return v;
    }
    // A final sample cut short counts as no sample: reading stops and 0 is returned.
    if (size - pos < sampleBytes) {
      exhausted = true;
      return 0;
    }
    const int32_t v = sampleBytes == 2 ? data[pos] << 8 | data[pos + 1] : data[pos];
    pos += sampleBytes;
    // Samples above the stated maximum are clamped so the scaled value never exceeds 255.
    return std::min(v, maxValue);
  };
  for (int32_t y = 0; y < Height() && !exhausted; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(ScanLine(y));
    for (int32_t x = 0; x < Width() && !exhausted; ++x) {
      // Separate declarators are evaluated in order, so the samples are read as red, green, blue;
      // red lands in bits 16..23, blue in the low byte, and the fourth byte is 0.
      const uint32_t r = scale(next()), g = scale(next()), b = scale(next());
      row[x] = b | g << 8 | r << 16;
    }
  }
}

void TPPMImage::SaveToStream(TMemoryStream& Stream) {
  // A 3 by 2 picture gets the header "P6\n3 2\n255\n".
  const std::string header =
      "P6\n" + std::to_string(Width()) + " " + std::to_string(Height()) + "\n255\n";
  Stream.Write(header.data(), header.size());
  // The byte step per pixel lets 24- and 32-bit bitmaps be saved alike; only the first three bytes
  // of each pixel are written.
  const int32_t bpp = BytesPerPixel();
  std::string row(size_t(Width()) * 3, '\0');
  for (int32_t y = 0; y < Height(); ++y) {
    const uint8_t* s = ScanLine(y);
    for (int32_t x = 0; x < Width(); ++x, s += bpp) {
      row[size_t(x) * 3] = char(s[2]);
      row[size_t(x) * 3 + 1] = char(s[1]);
      row[size_t(x) * 3 + 2] = char(s[0]);
    }
    Stream.Write(row.data(), row.size());
  }
}

} // namespace lentiva
