#include "graphics/TGAImage.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/uDBitmap.h"

using namespace lentiva;

namespace {

std::string Header(int Type, int Width, int Height, int Bits, int Descriptor, int IdLength = 0,
                   int ColorMap = 0) {
  std::string h(18, '\0');
  h[0] = char(IdLength);
  h[1] = char(ColorMap);
  h[2] = char(Type);
  h[12] = char(Width & 0xFF);
  h[13] = char(Width >> 8);
  h[14] = char(Height & 0xFF);
  h[15] = char(Height >> 8);
  h[16] = char(Bits);
  h[17] = char(Descriptor);
  return h;
}

uint32_t At(const TBitmap& B, int X, int Y) {
  return *reinterpret_cast<const uint32_t*>(B.ScanLine(Y) + 4 * X);
}

std::unique_ptr<TTGAImage> Load(const std::string& Bytes) {
  auto t = std::make_unique<TTGAImage>();
  TMemoryStream s(std::vector<uint8_t>(Bytes.begin(), Bytes.end()));
  t->LoadFromStream(s);
  return t;
}

// Pixel i of a 32-bit picture in file order: blue, green, red, fourth byte.
std::string Pixels32(int Count) {
  std::string d;
  for (int i = 0; i < Count; ++i) d += {char(i), char(i + 1), char(i + 2), char(0xA0 + i % 16)};
  return d;
}

} // namespace

TEST(TTGAImage, UncompressedRowOrders) {
  // Exactly 18 + 400 bytes with descriptor 0: read in one piece, fourth byte included.
  const auto whole = Load(Header(2, 10, 10, 32, 0) + Pixels32(100));
  ASSERT_EQ(whole->Width(), 10);
  EXPECT_EQ(At(*whole, 0, 9), 0xA0020100u); // the file's first pixel is the bottom-left one
  EXPECT_EQ(At(*whole, 9, 0), 0xA3656463u);

  // Descriptor 32: rows from the top, decoded one by one; the fourth byte stays 0.
  const auto top = Load(Header(2, 10, 10, 32, 32) + Pixels32(100));
  EXPECT_EQ(At(*top, 0, 0), 0x00020100u);
  EXPECT_EQ(At(*top, 9, 9), 0x00656463u);

  // 24 bits with an ID field to skip.
  const auto rgb = Load(Header(2, 2, 1, 24, 0, 3) + "abc" + "\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(At(*rgb, 0, 0), 0x030201u);
  EXPECT_EQ(At(*rgb, 1, 0), 0x060504u);
}

TEST(TTGAImage, RunLengthPackets) {
  // 0x83: one value four times; 0x01: two literal values. Row 0 is the bottom row.
  const std::string data = std::string("\x83\x10\x20\x30", 4) + "\x01\x01\x02\x03\x04\x05\x06";
  const auto t = Load(Header(10, 3, 2, 24, 0) + data);
  EXPECT_EQ(At(*t, 0, 1), 0x302010u);
  EXPECT_EQ(At(*t, 2, 1), 0x302010u);
  // The fourth repetition does not spill into the next row, which starts with
  // its own packet: the literal pair.
  EXPECT_EQ(At(*t, 0, 0), 0x030201u);
  EXPECT_EQ(At(*t, 1, 0), 0x060504u);
  EXPECT_EQ(At(*t, 2, 0), 0u);

  // A literal packet cut at the row end drops the values beyond it.
  const auto cut =
      Load(Header(10, 1, 2, 24, 32) + "\x01\x01\x01\x01\x02\x02\x02" + "\x80\x03\x03\x03");
  EXPECT_EQ(At(*cut, 0, 0), 0x010101u);
  EXPECT_EQ(At(*cut, 0, 1), 0x030303u);
}

TEST(TTGAImage, DamagedFiles) {
  const std::string unsupported = "Only 24/32 bit color uncompressed tga image is supported.";
  const struct {
    const char* Name;
    std::string Bytes;
    bool Raises;
  } cases[] = {
      {"colour-mapped type", Header(1, 2, 2, 24, 0), true},
      {"colour map present", Header(2, 2, 2, 24, 0, 0, 1), true},
      {"16 bits", Header(2, 2, 2, 16, 0), true},
      {"grey type", Header(3, 2, 2, 24, 0), true},
      {"short header", Header(2, 2, 2, 24, 0).substr(0, 10), true},
      {"ID longer than the data", Header(2, 1, 1, 24, 0, 200) + "xyz", true},
      {"pixels missing", Header(2, 300, 300, 24, 0) + "\x01\x02", false},
      {"run past the end", Header(10, 4, 4, 32, 0) + "\xFF\x01", false},
      {"literal past the end", Header(10, 4, 4, 32, 0) + "\x7F\x01\x02\x03\x04\x05", false},
      {"above the pixel limit", Header(10, 0xFFFF, 0xFFFF, 32, 0), true},
      {"empty picture", Header(2, 0, 5, 24, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Raises)
      EXPECT_THROW(Load(c.Bytes), EInvalidGraphic);
    else
      EXPECT_NO_THROW(Load(c.Bytes));
  }
  try {
    Load(Header(2, 2, 2, 16, 0));
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.what(), unsupported);
  }
}

TEST(TTGAImage, WritesAndRoundTrips) {
  TDBitmap b;
  b.SetSize(3, 2, clNone);
  for (int i = 0; i < 6; ++i)
    *reinterpret_cast<uint32_t*>(b.GetPixelAddr(i % 3, i / 3)) =
        0x5A000000u | uint32_t(i * 0x030507);
  TTGAImage t;
  t.Assign(b);
  TMemoryStream s32;
  t.SaveToStream(s32);
  ASSERT_EQ(s32.Size(), 18u + 24u);
  EXPECT_EQ(s32.Memory()[16], 32);
  EXPECT_EQ(s32.Memory()[2], 2);
  s32.SetPosition(0);
  TTGAImage back;
  back.LoadFromStream(s32); // 18 + 24 bytes, descriptor 0: in one piece
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(At(back, i % 3, i / 3), 0x5A000000u | uint32_t(i * 0x030507));

  // A 24-bit picture 3 pixels wide: 9 bytes a row, bottom row first.
  t.SetPixelFormat(pf24bit);
  TMemoryStream s24;
  t.SaveToStream(s24);
  ASSERT_EQ(s24.Size(), 18u + 18u);
  EXPECT_EQ(s24.Memory()[16], 24);
  EXPECT_EQ(s24.Memory()[18], uint8_t(3 * 0x07)); // blue of pixel (0, 1)
  s24.SetPosition(0);
  TTGAImage back24;
  back24.LoadFromStream(s24);
  EXPECT_EQ(At(back24, 2, 1), uint32_t(5 * 0x030507));
}
