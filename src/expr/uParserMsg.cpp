/*
 * Keeps the problems found while a text is read as fixed-size records in a TData block, each
 * record owning a text on the heap. The list also turns them into one line each, with one-based
 * positions, and reports them to the user as one error. ReportError sends that error through the
 * state's hook when one is set, and otherwise to the program's error message.
 */
#include "expr/uParserMsg.h"

#include <new>

#include "expr/uOutputFormat.h"
#include "util/uMessages.h"

namespace lentiva {

namespace {

// Errors of the readers are reported like every other message: logged at the
// error level and shown in the message dialog.
void ShowError(const std::u16string& Text, const std::vector<std::u16string>& Params) {
  ErrorMsg(Text, Params);
}

} // namespace

// The parameters are copied into a vector so the hook and ShowError share one signature; an empty
// hook falls back to ShowError.
void ReportError(const std::u16string& Text, std::initializer_list<std::u16string> Params) {
  (ExpressionState.ErrorMsgHook ? ExpressionState.ErrorMsgHook
                                : ShowError)(Text, std::vector<std::u16string>(Params));
}

std::u16string ParserMessageToText(const TParserMessage& Message) {
  // A level beyond the names table is shown with mlNone's name, so a damaged record never indexes
  // past the table.
  const TMessageLevel level = Message.MsgType < MessageLevelCount ? Message.MsgType : mlNone;
  std::u16string s = u"[";
  s += MessageLevelNames[level];
  s += u"] (";
  s += Int64ToText(int64_t(Message.Line) + 1, ofDisplay);
  s += u", ";
  s += Int64ToText(int64_t(Message.X0) + 1, ofDisplay);
  s += u"..";
  s += Int64ToText(int64_t(Message.X1) + 1, ofDisplay);
  s += u"): ";
  // A record without text ends right after ": ".
  if (Message.Text) s += *Message.Text;
  return s;
}

TParserMessages::TParserMessages() {
  // Must run before the first Add, which hands out slots of this size.
  Data.SetItemSize(sizeof(TParserMessage));
}

TParserMessages::~TParserMessages() {
  // Clear frees the texts, which the block itself does not own.
  Clear();
}

const TParserMessage& TParserMessages::Get(int32_t Index) const {
  return *static_cast<const TParserMessage*>(Data.Get(Index));
}

void TParserMessages::Add(uint32_t FileNameIndex, uint32_t Line, uint32_t X0, uint32_t X1,
                          std::u16string_view Text, TMessageLevel MsgType) {
  // The record is moved with memcpy when the block grows, so it holds the text
  // by pointer.
  auto* text = new std::u16string(Text);
  // The text is allocated before the slot, so a failed slot frees it again and nothing leaks.
  void* item = Data.Add();
  if (!item) {
    delete text;
    throw std::bad_alloc();
  }
  *static_cast<TParserMessage*>(item) = TParserMessage{FileNameIndex, Line, X0, X1, text, MsgType};
}

void TParserMessages::Clear() {
  // Each text is deleted before the block drops its records, since the block only holds their
  // pointers.
  for (int32_t i = 0; i < Data.Count(); ++i) delete Get(i).Text;
  Data.Clear();
}

std::u16string TParserMessages::ToString() const {
  std::u16string s;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i > 0) s += u"\r\n";
    s += ParserMessageToText(Get(i));
  }
  return s;
}

void TParserMessages::ToStrings(std::vector<std::u16string>& Lines) const {
  Lines.clear();
  for (int32_t i = 0; i < Count(); ++i) Lines.push_back(ParserMessageToText(Get(i)));
}

void TParserMessages::ShowAndClear(std::u16string_view FileName) {
  // An empty list reports nothing.
  if (Count() == 0) return;
  // Without a file name the joined messages fill %1; with one, %1 takes the file name and the
  // messages follow the heading.
  if (FileName.empty())
    ReportError(u"Parsing\n%1", {ToString()});
  else
    ReportError(u"Parsing file %1\n" + ToString(), {std::u16string(FileName)});
  // Cleared after the report, so the next read starts with an empty list.
  Clear();
}

} // namespace lentiva
