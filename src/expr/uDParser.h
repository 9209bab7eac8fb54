#pragma once
// TDParser reads a UTF-16 text token by token (numbers in several radixes with
// separators, sexagesimal parts and exponents, identifiers, symbols, optional
// strings and comments), parses arithmetic expressions into a tree of TNode
// records, evaluates them and reads range-checked values. Every problem
// becomes a positioned message in the caller's TParserMessages. Evaluating a
// tree raises EMathError on a floating-point fault; reading a value never
// raises (see ReadFA).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "expr/uParserMsg.h"
#include "expr/uVector.h"
#include "util/uCharTable.h"
#include "util/uTypes.h"

namespace lentiva {

// ifIO: the machine form of files ("." and ","); ifDisplay: the user's locale.
enum TInputFormat : uint8_t { ifIO, ifDisplay };
extern const char16_t* const InputFormatNames[2];

enum TInput : uint8_t {
  itUnknown,
  itEmpty,
  itEOI,
  itReturn,
  itSpaceTab,
  itDollar,
  itPercent,
  itIdent,
  itInteger,
  itReal,
  itChar,
  itString,
  itPlus,
  itMinus,
  itMul,
  itDiv,
  itPower,
  itPower2,
  itLeftParenthesis,
  itRightParenthesis,
  itLeftSquareBracket,
  itRightSquareBracket,
  itLeftCurlyBracket,
  itRightCurlyBracket,
  itLess,
  itGreater,
  itEqual,
  itComma,
  itSemicolon,
  itPeriod,
  itColon,
  itExclamation,
  itQuote,
  itNotSign,
  itAssign
};
constexpr int InputCount = 35;
extern const char16_t* const InputNames[InputCount];

enum TCommentMark : uint8_t { maNone, maString, maLocal, maGlobalP, maGlobalA };
extern const char16_t* const CommentMarkNames[5];

// The parser's message table, indexed by code; "%1" and "%2" are parameters.
constexpr int ParserMessageCount = 51;
extern const char16_t* const ParserMessageTexts[ParserMessageCount];
extern const char16_t* const TooManyErrorsText;

// The codes the program raises.
enum TParserMessageCode : uint8_t {
  pmText11 = 11,            // "%1": a value out of range
  pmIllegalParamCount = 14, // "Illegal number of parameters (%1)"
  pmText15 = 15,            // "%1": a number or nesting problem
  pmUnterminatedString = 16,
  pmIllegalCharacter = 17,
  pmExpressionExpected = 19,
  pmExpected = 23, // "'%1' expected but '%2' found"
  pmUndeclaredIdentifier = 26,
  pmUnexpectedEndInComment = 41,
  pmStatementExpected = 42,
  pmLineTooLong = 43,
  pmTooManyErrors = 49
};

// After this many messages a parser adds one fatal message and terminates.
constexpr uint32_t ParserMessageLimit = 100;
// Deeper nesting of brackets, calls and "not" signs is refused with a message,
// so no text can exhaust the stack.
constexpr int32_t MaxNestingDepth = 256;

// A function name as stored in a node: at most 15 characters.
struct TFunctionName {
  static constexpr int Size = 15;
  uint8_t Length = 0;
  char16_t Chars[Size] = {};

  TFunctionName() = default;
  explicit TFunctionName(std::u16string_view Name);
  std::u16string_view View() const { return std::u16string_view(Chars, Length); }
  bool operator==(std::u16string_view Name) const { return View() == Name; }
};

struct TNode;
using PNode = TNode*;

// One node of an expression tree. A number node's Operation is "Number" and
// it holds Num; any other node applies the function Operation to ArgCount
// argument subtrees, any of which may be absent. Allocated with room for
// exactly its arguments.
struct TNode {
  TFunctionName UnitName; // not used by the parser
  TFunctionName Operation;
  union {
    long double Num;
    int32_t ArgCount;
  };
  PNode* Args;

  bool IsNumber() const;
};

PNode NewNumberNode(long double Value);
PNode NewFunctionNode(std::u16string_view Name, int32_t ArgCount);
// Frees a whole tree, however deep, without recursion.
void ReleaseTree(PNode Node);

// Releases the tree of the last expression read; done when a parser is
// created and when ReadFA begins.
void ReleaseExpressionRoot();

// The value of a tree. An absent node is an empty vector. Raises EMathError
// on a floating-point fault (division by zero, invalid operation, overflow)
// that the function library does not turn into a value. Deep trees (long
// chains of operators) are evaluated without recursion.
TVector CalcNode(PNode Node);

// Extended reals in the general form of range messages: the shorter of fixed
// and exponent notation with up to 15 significant digits and the locale's
// decimal separator.
std::u16string GeneralToText(long double Value);

class TDParser : public TObject {
public:
  // Reads Size characters at Buffer in place; the text must outlive the parser.
  TDParser(const char16_t* Buffer, int32_t Size);
  // Reads a copy of Line.
  explicit TDParser(std::u16string_view Line);
  // Adds the end-of-reading messages (text left unread, a string or comment
  // still open) to Messages when it is still set.
  ~TDParser() override;
  TDParser(const TDParser&) = delete;
  TDParser& operator=(const TDParser&) = delete;

  int32_t BufferIndex() const { return BufRI; }
  int32_t BufferSize() const { return BufRC; }
  int32_t LineIndex() const { return LinesL; }
  bool Terminated() const { return FTerminated; }

  // The next token into InputType, Id, InReal and InInteger.
  void ReadInput();
  void SkipBlanks();
  void Skip(int32_t CharCount);
  // A plain decimal integer read directly at the position, clamped.
  int32_t ReadSGFast(int32_t MinVal, int32_t DefVal, int32_t MaxVal);
  // Adds message Code with its parameters at the current token.
  void AddMes(int32_t Code, std::initializer_list<std::u16string_view> Params = {});

  // The tree of the expression at the current token; Node is a left operand
  // already read, or null.
  PNode NodeE(PNode Node = nullptr);
  // The value read, within MinVal..MaxVal (the keywords MIN and MAX stand for
  // the bounds, an empty text for DefVal). A floating-point fault of the
  // evaluation, or a result that is no number (such as 0/0), gives an error
  // message naming the fault and DefVal. An earlier form let the fault leave
  // the reading as an exception, which nothing in the user interface caught
  // (a field typed into could end the program), and took 0/0 for 0.
  long double ReadFA(long double MinVal, long double DefVal, long double MaxVal);
  int32_t ReadSG(int32_t MinVal, int32_t DefVal, int32_t MaxVal);
  // A duration typed as seconds, minutes:seconds, hours:minutes:seconds or
  // days:hours:minutes:seconds, in milliseconds within MinVal..MaxVal.
  uint32_t ReadMs(uint32_t MinVal, uint32_t DefVal, uint32_t MaxVal);

  int32_t StartBufRI = 0;
  TCommentMark Marks = maNone;
  int32_t LineStart = 0;
  int32_t LinesL = 0;
  bool LineBegin = true;
  int32_t BracketDepth = 0;
  uint32_t ProblemCount = 0;
  TInputFormat InputFormat = ifIO;
  TParserMessages* Messages = nullptr; // not owned; messages are dropped without it
  TCharTable CharTable = StdCharTable;

  TInput InputType = itUnknown;
  std::u16string Id;
  long double InReal = 0;
  int32_t InInteger = 0;

  bool EnableMarks = false;
  bool EnableString = false;
  bool EnableReturn = false;
  bool FloatNumber = true;
  int32_t EnableSpace = 0;
  std::u16string StringSep = u"'";
  std::u16string LineMark = u"//";
  std::u16string GlobalMarkS0 = u"{", GlobalMarkF0 = u"}";
  std::u16string GlobalMarkS1 = u"(*", GlobalMarkF1 = u"*)";
  int32_t MaxIdentSize = 2147483647;
  std::u16string DecimalSep, ThousandSep;

private:
  void Init();
  char16_t CharAtPos(int32_t Pos) const { return Pos < BufRC ? BufR[Pos] : char16_t(0); }
  bool StartsWithAt(std::u16string_view Mark) const;
  // What one step of ReadInput did with the character at the reading position.
  enum TReadStep : uint8_t {
    rsNotMine, // the step does not handle this character: try the next kind
    rsGoOn,    // consumed without a token: read on
    rsDone     // the token is complete
  };
  TReadStep ReadBlank(char16_t C);
  TReadStep ReadLineEnd(char16_t C);
  TReadStep ReadMarks();
  TReadStep ReadMarked(char16_t C);
  void ReadIdent();
  void ReadNumber();
  long double ReadDigits(uint32_t Radix, bool AllowSign);
  bool ReadSymbol(char16_t C);
  void NewLine(char16_t C);

  PNode ParseTerm();
  PNode ParsePower();
  PNode ParseFactor();
  PNode ParseCall();
  bool NestingRefused();

  void* FBuffer = nullptr;
  std::u16string BufString;
  const char16_t* BufR = nullptr;
  int32_t BufRI = 0;
  int32_t BufRC = 0;
  bool FTerminated = false;
  int32_t FNesting = 0;
  bool FNestingExceeded = false;
};

} // namespace lentiva
