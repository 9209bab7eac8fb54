/*
 * Checks the PPM reader and writer on in-memory streams: both header forms, scaling of samples,
 * damaged input, and P6 output that reads back. Pixels are compared as 32-bit words with red above
 * green above blue, so 0x010203 means red 1, green 2, blue 3.
 */
#include "graphics/PPMImage.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/uDBitmap.h"

using namespace lentiva;

namespace {

TMemoryStream StreamOf(const std::string& Bytes) {
  return TMemoryStream(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
}

// Reads pixel X of row Y as four bytes per pixel.
uint32_t At(const TBitmap& B, int X, int Y) {
  return *reinterpret_cast<const uint32_t*>(B.ScanLine(Y) + 4 * X);
}

// A load that throws passes the exception on to the caller.
std::unique_ptr<TPPMImage> Load(const std::string& Bytes) {
  auto p = std::make_unique<TPPMImage>();
  TMemoryStream s = StreamOf(Bytes);
  p->LoadFromStream(s);
  return p;
}

} // namespace

TEST(TPPMImage, ReadsBinaryAndTextForms) {
  // Two pixels a row, rows from the top; a comment between width and height.
  const auto p6 = Load(std::string("P6 2 # width\n2\n255\n") + "\x01\x02\x03\x04\x05\x06" +
                       "\x07\x08\x09\xFF\x80\x00");
  ASSERT_EQ(p6->Width(), 2);
  ASSERT_EQ(p6->Height(), 2);
  EXPECT_EQ(At(*p6, 0, 0), 0x010203u);
  EXPECT_EQ(At(*p6, 1, 0), 0x040506u);
  EXPECT_EQ(At(*p6, 1, 1), 0xFF8000u);

  const auto p3 = Load("P3\n# a comment line\n2 1 255\n1 2 3\n\t200  100 50\n");
  ASSERT_EQ(p3->Width(), 2);
  EXPECT_EQ(At(*p3, 0, 0), 0x010203u);
  // 200, 100 and 50 are 0xC8, 0x64 and 0x32.
  EXPECT_EQ(At(*p3, 1, 0), 0xC86432u);
}

// With maximum 65535, the sample 0x8000 gives 32768 * 255 / 65535 = 127.5, rounded to 0x80. In the
// text case, 200 is clamped to 100 and gives 255, and 50 gives 127.5, again 0x80.
TEST(TPPMImage, ScalesSamplesToTheMaximum) {
  // Maximum 15: 15 becomes 255 and 8 becomes 136 (rounded).
  EXPECT_EQ(At(*Load("P6\n1 1\n15\n\x0F\x08\x00"), 0, 0), 0xFF8800u);
  // Maximum 65535: two bytes a sample, most significant first.
  EXPECT_EQ(At(*Load(std::string("P6\n1 1\n65535\n\xFF\xFF\x80\x00\x00\x00", 17)), 0, 0),
            0xFF8000u);
  // Text samples are clamped to the maximum; a maximum of 0 gives black, not a crash.
  EXPECT_EQ(At(*Load("P3 1 1 100 100 200 50"), 0, 0), 0xFFFF80u);
  EXPECT_EQ(At(*Load("P6 1 1 0\n\x05\x05\x05"), 0, 0), 0u);
}

TEST(TPPMImage, DamagedFiles) {
  // Raises means EInvalidGraphic is expected; otherwise loading succeeds and the picture has the
  // listed size, so damaged pixel data still keeps the header's size while a broken header gives 0
  // by 0.
  const struct {
    const char* Name;
    std::string Bytes;
    bool Raises;
    int Width, Height;
  } cases[] = {
      {"other magic", "P5\n1 1\n255\n\x01", true, 0, 0},
      {"empty", "", true, 0, 0},
      {"width not a number", "P6 x 2 255\n", false, 0, 0},
      {"short binary data", "P6 4 4 255\n\x01\x02", false, 4, 4},
      {"short text data", "P3 3 3 255 1 2", false, 3, 3},
      {"text data turning into junk", "P3 3 3 255 1 2 x 4 5 6", false, 3, 3},
      {"huge sizes", "P6 536870912 1073741824 255\n", true, 0, 0},
      {"header only", "P6", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPPMImage p;
    TMemoryStream s = StreamOf(c.Bytes);
    if (c.Raises) {
      EXPECT_THROW(p.LoadFromStream(s), EInvalidGraphic);
      continue;
    }
    EXPECT_NO_THROW(p.LoadFromStream(s));
    EXPECT_EQ(p.Width(), c.Width);
    EXPECT_EQ(p.Height(), c.Height);
  }
  // The last pixel has its red sample only.
  EXPECT_EQ(At(*Load("P6 2 1 255\n\x01\x02\x03\x04"), 1, 0), 0x040000u);
  // Pixel 1 gets 6 as red only, because the text ends there.
  EXPECT_EQ(At(*Load("P3 2 1 255 9 8 7 6"), 1, 0), 0x060000u);
  try {
    // P7 is a different magic number; the message names the two forms that are read.
    Load("P7");
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Only P3/P6 ppm picture is supported.");
  }
}

TEST(TPPMImage, WritesP6AndRoundTripsOddSizes) {
  TDBitmap b;
  b.SetSize(3, 2, clNone);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      *reinterpret_cast<uint32_t*>(b.GetPixelAddr(x, y)) =
          uint32_t(0x112233 * (x + 3 * y + 1)) & 0xFFFFFF;
  TPPMImage p;
  p.Assign(b);
  TMemoryStream out;
  p.SaveToStream(out);
  const std::string bytes(out.Bytes().begin(), out.Bytes().end());
  ASSERT_EQ(bytes.substr(0, 11), "P6\n3 2\n255\n");
  // 11 header bytes plus 6 pixels of 3 bytes each.
  ASSERT_EQ(bytes.size(), 11u + 18u);
  EXPECT_EQ(bytes.substr(11, 3), "\x11\x22\x33"); // red, green, blue of the top-left pixel

  // A 24-bit bitmap is written the same way.
  TPPMImage p24;
  p24.Assign(b);
  p24.SetPixelFormat(pf24bit);
  TMemoryStream out24;
  p24.SaveToStream(out24);
  EXPECT_EQ(out24.Bytes(), out.Bytes());

  // The stream is rewound so that reading starts at the header.
  out.SetPosition(0);
  TPPMImage back;
  back.LoadFromStream(out);
  ASSERT_EQ(back.Width(), 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(At(back, x, y), *reinterpret_cast<uint32_t*>(b.GetPixelAddr(x, y))) << x << y;

  // The text form of the same picture reads back alike.
  std::string text = "P3\n3 2\n255\n";
  // The text form lists every byte after the 11-byte header as a decimal number.
  for (size_t i = 11; i < bytes.size(); ++i) text += std::to_string(uint8_t(bytes[i])) + " ";
  const auto fromText = Load(text);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(At(*fromText, x, 1), At(back, x, 1));
}
