#pragma once
// TParserMessages: the problems found while a text was read, each with the line
// and column range where it lies, a text and a level. Entry fields show them
// on the field, dialogs as lines or in a message box.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "expr/uExpressionState.h"
#include "util/uData.h"
#include "util/uTypes.h"

namespace lentiva {

// One message. Line and columns count from 0; X1 is the last column.
struct TParserMessage {
  uint32_t FileNameIndex; // the source among several being read; 0 for single texts
  uint32_t Line;
  uint32_t X0;
  uint32_t X1;
  std::u16string* Text; // owned by the list
  TMessageLevel MsgType;
};

// "[Error] (1, 5..7): text": the level's name, then line and columns one-based.
std::u16string ParserMessageToText(const TParserMessage& Message);

class TParserMessages : public TObject {
public:
  TParserMessages();
  ~TParserMessages() override;
  TParserMessages(const TParserMessages&) = delete;
  TParserMessages& operator=(const TParserMessages&) = delete;

  const TData& Messages() const { return Data; }
  int32_t Count() const { return Data.Count(); }
  // The message at Index (0 .. Count - 1).
  const TParserMessage& Get(int32_t Index) const;

  void Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1,
           std::u16string_view Text, TMessageLevel MsgType);
  void Clear();
  // The messages' texts joined by CR LF (none after the last).
  std::u16string ToString() const override;
  // Replaces Lines with one line per message.
  void ToStrings(std::vector<std::u16string>& Lines) const;
  // Reports all messages to the user as one error, then clears the list.
  void ShowAndClear(std::u16string_view FileName);

private:
  TData Data;
};

// Reports an error to the user through ExpressionState.ErrorMsgHook, by
// default the program's error message.
void ReportError(const std::u16string& Text, std::initializer_list<std::u16string> Params);

} // namespace lentiva
