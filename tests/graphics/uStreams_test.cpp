/*
 * Tests a memory stream that overwrites at its position, saving it to a file, and loading a file
 * back into a stream, including failures that leave the stream unchanged.
 */
#include "graphics/uStreams.h"

#include <gtest/gtest.h>

#include "platform/uUnicode.h"
#include "support/TestEnv.h"

using namespace lentiva;

TEST(TMemoryStream, FilesInAndOut) {
  const std::u16string dir = FromUtf8(test::MakeTempDir("streams"));
  TMemoryStream s;
  s.Write("abcdef", 6);
  s.SetPosition(2);
  // Writing at position 2 overwrites two bytes in place, so the size stays 6.
  s.Write("XY", 2);
  EXPECT_EQ(s.Size(), 6u);
  ASSERT_TRUE(WriteStreamToFile(dir + u"s.bin", s));
  EXPECT_EQ(test::ReadFileBytes(ToUtf8(dir) + "s.bin"), "abXYef");

  TMemoryStream in;
  in.Write("old", 3);
  // The file's bytes replace the earlier "old" contents.
  ASSERT_TRUE(ReadStreamFromFile(dir + u"s.bin", in));
  EXPECT_EQ(in.Position(), 0u); // rewound
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 8), 6u);
  EXPECT_STREQ(buf, "abXYef");

  // A file that cannot be read leaves the stream as it was.
  EXPECT_FALSE(ReadStreamFromFile(dir + u"missing.bin", in));
  EXPECT_EQ(in.Size(), 6u);
  // A path into missing directories makes the write return false.
  EXPECT_FALSE(WriteStreamToFile(dir + u"no/such/dir/x.bin", s));
}
