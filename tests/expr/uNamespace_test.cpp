/*
 * Tests the expression function registry. FunctionKey hashes a name after upper-casing it, and
 * RegisterFunction stores each entry in the slot given by that key modulo FunctionSlots.
 * FindFunction looks an entry up by name and argument count, and CallFunction runs it, giving an
 * empty TVector when the count does not fit. Each slot holds one entry, so a later name that lands
 * in the same slot replaces the earlier one. The fixture empties the registry before each test and
 * restores the full library afterwards.
 */
#include "expr/uNamespace.h"

#include <gtest/gtest.h>

#include <set>

#include "expr/uFunctionLibrary.h"

using namespace lentiva;

namespace {

// Seven and Eight take no arguments and give different values, so a call shows which of them holds
// a slot.
void Seven(TVector& R) {
  R = One(7);
}
void Eight(TVector& R) {
  R = One(8);
}
void Twice(const TVector& A, TVector& R) {
  R = VMul(A, One(2));
}
// Takes TVectorArgs rather than fixed parameters, and the test finds it for five arguments, so it
// accepts any count.
void Count(TVectorArgs Args, TVector& R) {
  R = One((long double)Args.size());
}

// Works on an emptied registry and restores the library afterwards.
struct RegistryFixture : ::testing::Test {
  // Clears the registry first so that only the test's own registrations are present.
  void SetUp() override { ReleaseFunctions(); }
  void TearDown() override {
    // The registry is emptied again before the library goes back in, so no test entry can linger
    // in a slot.
    ReleaseFunctions();
    RegisterAllFunctions();
  }
};

} // namespace

TEST(FunctionKey, IsTheHashOfTheNameInCapitals) {
  // Each character is upper-cased and folded in as key * 31 + code: "ab" becomes "AB", giving 65 *
  // 31 + 66 = 2081, and the empty name gives 0.
  EXPECT_EQ(FunctionKey(u""), 0u);
  EXPECT_EQ(FunctionKey(u"A"), 65u);
  EXPECT_EQ(FunctionKey(u"ab"), 65u * 31 + 66);
  EXPECT_EQ(FunctionKey(u"avg"), FunctionKey(u"AVG"));
}

TEST_F(RegistryFixture, FindsByNameWithoutCaseAndByArgumentCount) {
  RegisterFunction(u"Test", u"seven", Seven, u"");
  RegisterFunction(u"Test", u"Twice", Twice, u"");
  RegisterFunction(u"Test", u"Many", Count, u"");
  // Seven has no parameters, so a count of 1 fails and -1 matches any count.
  EXPECT_NE(FindFunction(u"SEVEN", 0), nullptr);
  EXPECT_EQ(FindFunction(u"seven", 1), nullptr);
  EXPECT_NE(FindFunction(u"seven", -1), nullptr);
  EXPECT_NE(FindFunction(u"many", 5), nullptr);
  EXPECT_EQ(FindFunction(u"none", -1), nullptr);
  EXPECT_EQ(FindFunction(u"Twice", 1)->Group, u"Test");

  const TVector three = One(3);
  // The span holds one vector, so Twice is found and doubles 3 to 6.
  EXPECT_EQ(CallFunction(u"twice", {&three, 1}), One(6));
  EXPECT_EQ(CallFunction(u"twice", {}), TVector{}); // wrong count: empty
  // Three default-constructed vectors give Count an argument count of 3.
  const TVector args[3];
  EXPECT_EQ(CallFunction(u"many", args), One(3));
}

TEST_F(RegistryFixture, ALaterNameInTheSameSlotReplacesTheEarlier) {
  // "a" and the character 65 + 10240 share slot 65 with different keys.
  const std::u16string other(1, char16_t(u'A' + FunctionSlots));
  // Asserted first, because the rest of the test only means something if the two names really
  // collide.
  ASSERT_EQ(FunctionKey(other) % FunctionSlots, FunctionKey(u"a") % FunctionSlots);
  RegisterFunction(u"Test", u"a", Seven, u"");
  RegisterFunction(u"Test", other, Eight, u"");
  // The second registration took the slot, so "a" is gone rather than chained beside it.
  EXPECT_EQ(FindFunction(u"a", -1), nullptr);
  EXPECT_EQ(CallFunction(other, {}), One(8));
  // "A" has the same key as "a", so it takes the slot back and a lower-case lookup finds it.
  RegisterFunction(u"Test", u"A", Seven, u"");
  EXPECT_EQ(CallFunction(u"a", {}), One(7));
  EXPECT_EQ(FindFunction(other, -1), nullptr);
}

// Uses no fixture, and a second RegisterAllFunctions call must leave each entry as it was.
TEST(FunctionLibrary, AllSeventyThreeNamesAreRegisteredInDistinctSlots) {
  RegisterAllFunctions();
  RegisterAllFunctions(); // idempotent
  const char16_t* names[] = {
      u"x",           u"IfElse",  u"Equal",   u"Greater",   u"Less",   u"GreaterOrEqual",
      u"LessOrEqual", u"E",       u"C",       u"neg",       u"inv",    u"plus",
      u"minus",       u"mul",     u"div",     u"mod",       u"power",  u"log",
      u"ln",          u"sqr",     u"sqrt",    u"trunc",     u"floor",  u"round",
      u"ceil",        u"frac",    u"abs",     u"not",       u"inc",    u"dec",
      u"exp",         u"fact",    u"gamma",   u"false",     u"true",   u"shl",
      u"shr",         u"and",     u"or",      u"nor",       u"xor",    u"xnor",
      u"PI",          u"Sin",     u"Cos",     u"Tan",       u"Sinh",   u"Cosh",
      u"Tanh",        u"ArcSinh", u"ArcCosh", u"ArcTanh",   u"ArcSin", u"ArcCos",
      u"Avg",         u"AvgG",    u"AvgH",    u"Count",     u"Min",    u"Max",
      u"Skew",        u"Sum",     u"dx",      u"Variance0", u"ex",     u"VarianceCoef",
      u"Random",      u"Gravity", u"Elo",     u"ArcElo",    u"EloC",   u"EloDif",
      u"EloPerfo"};
  ASSERT_EQ(std::size(names), 73u);
  std::set<uint32_t> slots;
  std::set<std::u16string> groups;
  for (const char16_t* name : names) {
    slots.insert(FunctionKey(name) % FunctionSlots);
    const TFunction* f = FindFunction(name, -1);
    ASSERT_NE(f, nullptr) << std::u16string(name).size();
    EXPECT_EQ(f->Name, name);
    groups.insert(f->Group);
  }
  // Seventy-three distinct slots for seventy-three names means no library function replaces
  // another.
  EXPECT_EQ(slots.size(), 73u);
  EXPECT_EQ(groups,
            (std::set<std::u16string>{u"Variable", u"Conditional Tests", u"Arithmetic", u"Physics",
                                      u"Logic", u"Goniometic", u"Statistics", u"Chess"}));
  EXPECT_EQ(FindFunction(u"x", -1)->Description, u"Variable X.");
  EXPECT_EQ(FindFunction(u"VarianceCoef", -1)->Description, u"");
  EXPECT_EQ(FindFunction(u"EloC", -1)->Description.substr(0, 9), u"([Coef.];");
}
