#pragma once
// Shared by the expression tests: read a text with the parser and collect what
// it reports.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "expr/uDParser.h"
#include "expr/uParserMsg.h"

namespace lentiva::test {

// The texts of all messages, the parser's end-of-reading checks included.
inline std::vector<std::u16string> Texts(const TParserMessages& List) {
  std::vector<std::u16string> texts;
  for (int32_t i = 0; i < List.Count(); ++i) texts.push_back(*List.Get(i).Text);
  return texts;
}

template <typename Read>
auto WithParser(std::u16string_view Text, std::vector<std::u16string>& Messages, Read R) {
  TParserMessages list;
  decltype(R(std::declval<TDParser&>())) value;
  {
    TDParser parser(Text);
    parser.DecimalSep = u".";
    parser.ThousandSep = u",";
    parser.Messages = &list;
    value = R(parser);
  }
  Messages = Texts(list);
  return value;
}

inline long double ReadFAOf(std::u16string_view Text, long double Min, long double Def,
                            long double Max, std::vector<std::u16string>& Messages) {
  return WithParser(Text, Messages, [&](TDParser& p) { return p.ReadFA(Min, Def, Max); });
}

// The value of an expression as a vector.
inline TVector Eval(std::u16string_view Text) {
  std::vector<std::u16string> messages;
  return WithParser(Text, messages, [](TDParser& p) {
    p.ReadInput();
    PNode tree = p.NodeE();
    TVector v;
    try {
      v = CalcNode(tree);
    } catch (...) {
      ReleaseTree(tree);
      throw;
    }
    ReleaseTree(tree);
    return v;
  });
}

// Catches the errors reported to the user instead of logging them.
struct ErrorHookFixture : ::testing::Test {
  static inline std::u16string LastError;
  static inline std::vector<std::u16string> LastParams;
  static void Catch(const std::u16string& Text, const std::vector<std::u16string>& Params) {
    LastError = Text;
    LastParams = Params;
  }
  void SetUp() override {
    Saved = ExpressionState.ErrorMsgHook;
    ExpressionState.ErrorMsgHook = Catch;
    LastError.clear();
    LastParams.clear();
  }
  void TearDown() override { ExpressionState.ErrorMsgHook = Saved; }
  TErrorMsgHook Saved = nullptr;
};

} // namespace lentiva::test
