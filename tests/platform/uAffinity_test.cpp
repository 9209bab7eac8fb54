/*
 * Tests parsing processor lists such as "0,2-3" or "8-11:2" against the available processors,
 * turning a list back into text, and pinning the calling thread with pthread affinity. A parse
 * error names the item and the reason, and a rejected text leaves the output list empty.
 */
#include "platform/uAffinity.h"

#include <gtest/gtest.h>

#include "platform/uUnicode.h"

using namespace lentiva;

TEST(ProcessorList, ReadsTheUsualSyntaxAndNamesWhatIsWrong) {
  // Processors 4, 6 and 7 are missing, so naming them is rejected.
  const std::vector<int32_t> available = {0, 1, 2, 3, 5, 8, 9, 10, 11};
  struct Case {
    const char16_t* Text;
    std::vector<int32_t> CPUs; // empty with Error: rejected
    const char16_t* Error;     // a part of the message
  };
  // Results are sorted without duplicates (" 3 , 1 ,1" gives 1, 3), a colon adds a step (8-11:2
  // gives 8, 10), overlapping ranges merge, and blank text gives an empty list.
  const Case cases[] = {
      {u"", {}, nullptr},
      {u"   ", {}, nullptr},
      {u"0", {0}, nullptr},
      {u"0,2-3", {0, 2, 3}, nullptr},
      {u" 3 , 1 ,1", {1, 3}, nullptr},
      {u"8-11:2,0", {0, 8, 10}, nullptr},
      {u"2-2", {2}, nullptr},
      {u"0-3,1-2", {0, 1, 2, 3}, nullptr},
      {u"4", {}, u"processor 4 does not exist"},
      {u"0-5", {}, u"processor 4 does not exist"},
      {u"99999999999999", {}, u"does not exist"},
      {u"0,,1", {}, u"item 2"},
      {u"0,", {}, u"item 2 \"\": a processor number is expected"},
      {u"a", {}, u"a processor number is expected"},
      {u"-1", {}, u"a processor number is expected"},
      {u"3-1", {}, u"runs backwards"},
      {u"1-", {}, u"needs a last processor number"},
      {u"0-3:0", {}, u"step must be"},
      {u"0-3:", {}, u"step must be"},
      {u"1 2", {}, u"a comma is expected"},
      {u"0;1", {}, u"a comma is expected"},
  };
  for (const Case& c : cases) {
    // Starting from {7} shows that both success and failure overwrite the output.
    std::vector<int32_t> cpus = {7};
    std::u16string error;
    const bool ok = ParseProcessorList(c.Text, available, cpus, error);
    EXPECT_EQ(ok, c.Error == nullptr) << ToUtf8(c.Text);
    EXPECT_EQ(cpus, c.CPUs) << ToUtf8(c.Text);
    if (c.Error)
      EXPECT_NE(error.find(c.Error), std::u16string::npos)
          << ToUtf8(c.Text) << ": " << ToUtf8(error);
    else
      EXPECT_TRUE(error.empty()) << ToUtf8(error);
  }
  // A missing processor's message lists those that can be chosen.
  std::vector<int32_t> cpus;
  std::u16string error;
  ParseProcessorList(u"4", available, cpus, error);
  // Available processors are listed compactly, runs becoming ranges: 0-3,5,8-11.
  EXPECT_NE(error.find(u"(available: 0-3,5,8-11)"), std::u16string::npos) << ToUtf8(error);
}

TEST(ProcessorList, TextRoundTrips) {
  EXPECT_EQ(ProcessorListText({}), u"");
  // Consecutive numbers 2, 3, 4 collapse to 2-4.
  EXPECT_EQ(ProcessorListText({0, 2, 3, 4, 7}), u"0,2-4,7");
  const std::vector<int32_t> available = AvailableProcessors();
  ASSERT_FALSE(available.empty());
  std::vector<int32_t> cpus;
  std::u16string error;
  // Text made from the list parses back to the same list.
  EXPECT_TRUE(ParseProcessorList(ProcessorListText(available), available, cpus, error));
  EXPECT_EQ(cpus, available);
}

TEST(ThreadAffinityTest, PinsAndReleasesTheCallingThread) {
  const std::vector<int32_t> available = AvailableProcessors();
  std::u16string error;
  // Pins the thread to the last available processor.
  ASSERT_TRUE(SetThreadAffinity(pthread_self(), {available.back()}, error)) << ToUtf8(error);
  EXPECT_EQ(ThreadAffinity(pthread_self()), std::vector<int32_t>{available.back()});
  // An empty list releases the thread to every available processor.
  ASSERT_TRUE(SetThreadAffinity(pthread_self(), {}, error));
  EXPECT_EQ(ThreadAffinity(pthread_self()), available);
  // A processor beyond the machine's is refused with the system's reason.
  EXPECT_FALSE(SetThreadAffinity(pthread_self(), {CPU_SETSIZE - 1}, error));
  EXPECT_NE(error.find(u"Cannot choose the processors"), std::u16string::npos);
  EXPECT_EQ(ThreadAffinity(pthread_self()), available);
}
