/*
 * Turns text into numbers and reports what it could not read. TDParser reads one token per
 * ReadInput call from a buffer it may not own, setting InputType, Id and the number fields InReal
 * and InInteger. It also tracks comment and string state in Marks and the line and column used by
 * AddMes. The grammar methods descend NodeE, ParseTerm, ParsePower, ParseFactor and ParseCall;
 * each expects the current token already read and leaves the next unconsumed token behind. The
 * trees they build are allocated as one block per node. ReadFA keeps its tree in the file-wide
 * ExpressionRoot and evaluates it through CalcNode, which checks the floating-point fault flags
 * after every function. The destructor reports any input left unread.
 */
#include "expr/uDParser.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "expr/uFunctionLibrary.h"
#include "expr/uNamespace.h"
#include "expr/uOutputFormat.h"

namespace lentiva {

const char16_t* const InputFormatNames[2] = {u"ifIO", u"ifDisplay"};

const char16_t* const InputNames[InputCount] = {u"itUnknown",
                                                u"itEmpty",
                                                u"itEOI",
                                                u"itReturn",
                                                u"itSpaceTab",
                                                u"itDollar",
                                                u"itPercent",
                                                u"itIdent",
                                                u"itInteger",
                                                u"itReal",
                                                u"itChar",
                                                u"itString",
                                                u"itPlus",
                                                u"itMinus",
                                                u"itMul",
                                                u"itDiv",
                                                u"itPower",
                                                u"itPower2",
                                                u"itLeftParenthesis",
                                                u"itRightParenthesis",
                                                u"itLeftSquareBracket",
                                                u"itRightSquareBracket",
                                                u"itLeftCurlyBracket",
                                                u"itRightCurlyBracket",
                                                u"itLess",
                                                u"itGreater",
                                                u"itEqual",
                                                u"itComma",
                                                u"itSemicolon",
                                                u"itPeriod",
                                                u"itColon",
                                                u"itExclamation",
                                                u"itQuote",
                                                u"itNotSign",
                                                u"itAssign"};

const char16_t* const CommentMarkNames[5] = {u"maNone", u"maString", u"maLocal", u"maGlobalP",
                                             u"maGlobalA"};

// Patterns chosen by the code passed to AddMes; %1 and %2 are replaced by its parameters, and a
// code outside 0..ParserMessageCount-1 falls back to a bare %1.
const char16_t* const ParserMessageTexts[ParserMessageCount] = {
    u"%1",
    u"Unit '%1' successfully compiled",
    u"Program '%1' successfully compiled",
    u"%1",
    u"Insert 'Space' before '%1'",
    u"Insert 'Space' after '%1'",
    u"'Space' to 'Tab' in start of line",
    u"'Tab' to 'Space' in middle of line",
    u"Remove 'blanks' after %1",
    u"Identifier '%1' case mishmash '%2'",
    u"Empty command",
    u"%1",
    u"Variable '%1' is declared but never used in '%2'",
    u"Text after final 'END.' - ignored by compiler",
    u"Illegal number of parameters (%1)",
    u"%1",
    u"Unterminated string",
    u"Illegal character in input file: '%1'",
    u"Identifier expected but '%1' found",
    u"Expression expected but '%1' found",
    u"string constant expected but identifier '%1' found",
    u"',' or ';' expected but identifier '%1' found",
    u"',' or ':' expected but identifier '%1' found",
    u"'%1' expected but '%2' found",
    u"Internal error: %1",
    u"Ordinal variable expected but '%1' found",
    u"Undeclared identifier '%1'",
    u"Missing operator or semicolon",
    u"';' expected but '%1' found",
    u"Identifier redeclared: '%1",
    u"Program or unit '%1' recursively uses itself",
    u"':' expected but '%1' found",
    u"Statements not allowed in interface part",
    u"'begin' expected but '%1' found",
    u"Declaration expected but '%1' found",
    u"Program identifier '%1' does not match file name",
    u"'program' expected but identifier '%1' found",
    u"Unit identifier '%1' does not match file name",
    u"'unit' expected but identifier '%1' found",
    u"'interface' expected but identifier '%1' found",
    u"'.' expected but '%1'",
    u"Unexpected end of file in comment started on line %1",
    u"Statement expected but end of file found",
    u"Line too long, unused chars",
    u"Previous declaration of '%1' was not marked width then 'overload' directive'",
    u"%1",
    u"Could not compile used unit '%1'",
    u"Could not compile program '%1'",
    u"File not found: '%1'",
    u"Compilation terminated; too many errors",
    u"Compile terminated by user"};

// Taken from the table by its code, so the fatal message AddMes adds when the limit is reached
// reads exactly like the table entry.
const char16_t* const TooManyErrorsText = ParserMessageTexts[pmTooManyErrors];

// ---------------------------------------------------------------------------
// Nodes

namespace {

// Operation name that marks a leaf holding a literal in Num; the release and evaluation walks test
// it through IsNumber and never read the Args of such a node.
constexpr std::u16string_view NumberOperation = u"Number";

bool IsClosing(TInput T) {
  return T == itRightParenthesis || T == itRightSquareBracket || T == itRightCurlyBracket;
}

bool IsOpening(TInput T) {
  return T == itLeftParenthesis || T == itLeftSquareBracket || T == itLeftCurlyBracket;
}

bool IsNumberToken(TInput T) {
  return T == itInteger || T == itReal;
}

// Node and argument slots share one block, so a node has room for exactly
// its arguments and is freed in one piece.
PNode AllocateNode(int32_t ArgCount) {
  // The node size rounded up to a multiple of the pointer alignment, so the argument array placed
  // after it is aligned: with 8-byte pointers, a 40-byte node stays 40 and a 44-byte one becomes
  // 48.
  const size_t head = (sizeof(TNode) + alignof(PNode) - 1) / alignof(PNode) * alignof(PNode);
  // The node, then its argument pointers.
  void* block = ::operator new(head + sizeof(PNode) * // NOLINT(bugprone-sizeof-expression)
                                          size_t(ArgCount > 0 ? ArgCount : 0));
  // Constructed in place inside raw storage, so it must be freed with FreeNode (destructor, then
  // operator delete), never with delete.
  PNode node = new (block) TNode();
  // For zero arguments this points at the end of the block; it is never dereferenced because such
  // a node reads no slot.
  node->Args = reinterpret_cast<PNode*>(static_cast<char*>(block) + head);
  return node;
}

// Either child may be null after a parse error; Calc evaluates a null child to an empty vector and
// ReleaseTree skips it.
PNode BinaryNode(std::u16string_view Name, PNode Left, PNode Right) {
  PNode node = NewFunctionNode(Name, 2);
  node->Args[0] = Left;
  node->Args[1] = Right;
  return node;
}

PNode UnaryNode(std::u16string_view Name, PNode Arg) {
  PNode node = NewFunctionNode(Name, 1);
  node->Args[0] = Arg;
  return node;
}

} // namespace

// Names longer than Size are kept only to their first Size characters; the length fits the uint8_t
// Length field.
TFunctionName::TFunctionName(std::u16string_view Name) {
  Length = uint8_t(Name.size() < size_t(Size) ? Name.size() : size_t(Size));
  for (int i = 0; i < Length; ++i) Chars[i] = Name[i];
}

bool TNode::IsNumber() const {
  return Operation == NumberOperation;
}

PNode NewNumberNode(long double Value) {
  // No argument slots are allocated: a number leaf is recognised by its Operation, not by its
  // ArgCount.
  PNode node = AllocateNode(0);
  node->Operation = TFunctionName(NumberOperation);
  node->Num = Value;
  return node;
}

PNode NewFunctionNode(std::u16string_view Name, int32_t ArgCount) {
  PNode node = AllocateNode(ArgCount);
  node->Operation = TFunctionName(Name);
  node->ArgCount = ArgCount;
  // Slots start null so a node whose arguments are never filled in, for example after a parse
  // error, can still be released and evaluated.
  for (int32_t i = 0; i < ArgCount; ++i) node->Args[i] = nullptr;
  return node;
}

namespace {

// Shallow trees (every tree a person types) are walked recursively; below
// this depth the walks switch to explicit stacks, so a chain of thousands of
// operators cannot exhaust the stack.
constexpr int32_t RecursionDepth = 64;

void FreeNode(PNode Node) {
  Node->~TNode();
  ::operator delete(Node);
}

// Uses an explicit stack instead of recursion; the order of freeing does not matter, but each
// node's children are pushed before it is freed because the Args array lives in the node's own
// block.
void ReleaseDeepTree(PNode Node) {
  std::vector<PNode> pending{Node};
  while (!pending.empty()) {
    PNode node = pending.back();
    pending.pop_back();
    if (!node->IsNumber())
      for (int32_t i = 0; i < node->ArgCount; ++i)
        if (node->Args[i]) pending.push_back(node->Args[i]);
    FreeNode(node);
  }
}

void ReleaseTree(PNode Node, int32_t Depth) {
  if (!Node) return;
  // Below RecursionDepth levels the rest of this subtree is freed iteratively.
  if (Depth >= RecursionDepth) return ReleaseDeepTree(Node);
  if (!Node->IsNumber())
    for (int32_t i = 0; i < Node->ArgCount; ++i) ReleaseTree(Node->Args[i], Depth + 1);
  FreeNode(Node);
}

} // namespace

void ReleaseTree(PNode Node) {
  ReleaseTree(Node, 0);
}

namespace {

// The tree of the last expression read.
PNode ExpressionRoot = nullptr;

} // namespace

// The pointer is reset after the release so that a later call, such as the one at shutdown, does
// not free the same tree twice.
void ReleaseExpressionRoot() {
  ReleaseTree(ExpressionRoot);
  ExpressionRoot = nullptr;
}

namespace {

// The last tree is released at shutdown like the registry.
struct TExpressionRootRelease {
  // Runs during static destruction, freeing whatever tree the last ReadFA left behind.
  ~TExpressionRootRelease() { ReleaseExpressionRoot(); }
} ExpressionRootRelease;

} // namespace

// ---------------------------------------------------------------------------
// Evaluation

namespace {

// Only these three flags end an evaluation; underflow and inexact results pass.
constexpr int FaultFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// A fault flagged by the last function, or a result that is not a number,
// leaves the evaluation as an error.
void CheckFault(const TVector& Result) {
  // Flags are read, not cleared: CalcNode clears them once before the walk, so the first function
  // that raises one stops the whole evaluation here.
  const int flags = std::fetestexcept(FaultFlags);
  if (flags & FE_INVALID) throw EMathError(meInvalidOperation);
  if (flags & FE_DIVBYZERO) throw EMathError(meDivisionByZero);
  if (flags & FE_OVERFLOW) throw EMathError(meOverflow);
  // A NaN can come back without any flag being raised, so each element is checked as well.
  for (long double e : Result)
    if (std::isnan(e)) throw EMathError(meInvalidOperation);
}

TVector Apply(PNode Node, TVectorArgs Args) {
  TVector r = CallFunction(Node->Operation.View(), Args);
  CheckFault(r);
  return r;
}

// Evaluates a deep subtree without recursion. Each frame holds a node and the index of its next
// argument, and values holds the results gathered so far. When a frame has seen all its arguments,
// its results are the last ArgCount values, which are replaced by the one result. For
// Plus(Mul(2,3),4): Mul's frame collects [2,3] and leaves [6]; Plus then adds 4, giving [6,4],
// which becomes [10].
TVector CalcDeepNode(PNode Node) {
  struct TFrame {
    PNode Node;
    int32_t Next;
  };
  std::vector<TFrame> frames{{Node, 0}};
  std::vector<TVector> values;
  while (!frames.empty()) {
    TFrame& top = frames.back();
    if (top.Next < top.Node->ArgCount) {
      PNode arg = top.Node->Args[top.Next++];
      // A null argument counts as an empty vector, the same as in Calc.
      if (!arg)
        values.emplace_back();
      else if (arg->IsNumber())
        values.push_back(One(arg->Num));
      else
        frames.push_back({arg, 0});
      continue;
    }
    const size_t base = values.size() - size_t(top.Node->ArgCount);
    TVector r = Apply(top.Node, TVectorArgs(values.data() + base, size_t(top.Node->ArgCount)));
    values.resize(base);
    values.push_back(std::move(r));
    frames.pop_back();
  }
  // The root's result is the only value left at this point.
  return std::move(values.back());
}

TVector Calc(PNode Node, int32_t Depth) {
  if (!Node) return {};
  if (Node->IsNumber()) return One(Node->Num);
  if (Depth >= RecursionDepth) return CalcDeepNode(Node);
  const int32_t n = Node->ArgCount;
  // Up to three arguments are kept in a local array so that common calls avoid a heap allocation.
  if (n <= 3) {
    TVector args[3];
    for (int32_t i = 0; i < n; ++i) args[i] = Calc(Node->Args[i], Depth + 1);
    return Apply(Node, TVectorArgs(args, size_t(n)));
  }
  std::vector<TVector> args;
  args.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) args.push_back(Calc(Node->Args[i], Depth + 1));
  return Apply(Node, args);
}

} // namespace

TVector CalcNode(PNode Node) {
  // Flags are sticky and clearing them is slow, so they are cleared only when
  // something (such as reading a huge number) left one set; after that the
  // first function that raises one ends the evaluation.
  if (std::fetestexcept(FaultFlags)) std::feclearexcept(FaultFlags);
  return Calc(Node, 0);
}

// Writes at most 15 significant digits, with trailing zeros dropped. Exponents from -4 to 14 are
// written in positional form and others as mantissa E exponent. For example, 0.00012 formats as
// 1.20000000000000e-04, keeps digits "12" with exponent -4, and becomes "0.00012". 123.5 gives
// digits "1235" with exponent 2, giving "123.5". 1e20 becomes "1E20".
std::u16string GeneralToText(long double Value) {
  if (std::isnan(Value)) return u"NAN";
  if (std::isinf(Value)) return Value > 0 ? u"INF" : u"-INF";
  if (Value == 0) return u"0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14Le", Value);
  // buffer: [-]d.ddddddddddddddde[+-]x
  const char* p = buffer;
  std::u16string text;
  if (*p == '-') {
    text += u'-';
    ++p;
  }
  std::string digits;
  // Only digits are collected, so the decimal point printf writes is dropped whatever it is.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The locale separator is used when set, otherwise a point.
  const std::u16string decimal = NumberFormat.LocaleDecimalSeparator.empty()
                                     ? std::u16string(u".")
                                     : NumberFormat.LocaleDecimalSeparator;
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      text += u'0';
      text += decimal;
      text.append(size_t(-exponent - 1), u'0');
      text.append(digits.begin(), digits.end());
    } else {
      // Digits run out before the units place for a number like 1.5e3 (digits "15", exponent 3),
      // so zeros pad it to "1500".
      for (int i = 0; i <= exponent; ++i)
        text += i < int(digits.size()) ? char16_t(digits[i]) : u'0';
      if (int(digits.size()) > exponent + 1) {
        text += decimal;
        text.append(digits.begin() + exponent + 1, digits.end());
      }
    }
    return text;
  }
  text += char16_t(digits[0]);
  if (digits.size() > 1) {
    text += decimal;
    text.append(digits.begin() + 1, digits.end());
  }
  text += u'E';
  const std::string e = std::to_string(exponent);
  text.append(e.begin(), e.end());
  return text;
}

// ---------------------------------------------------------------------------
// Tokenizer

TDParser::TDParser(const char16_t* Buffer, int32_t Size) {
  // The buffer is not copied; the caller must keep it alive for the parser's life. A null buffer
  // or a size of zero or less gives empty input.
  BufR = Buffer;
  BufRC = Buffer && Size > 0 ? Size : 0;
  Init();
}

// The line is copied into BufString, so this parser owns its text; the length is capped at the
// largest int32_t.
TDParser::TDParser(std::u16string_view Line) : BufString(Line) {
  BufR = BufString.data();
  BufRC = BufString.size() > 2147483647u ? 2147483647 : int32_t(BufString.size());
  Init();
}

// Dropping the last tree here means constructing any parser frees the tree an earlier ReadFA left
// in ExpressionRoot.
void TDParser::Init() {
  RegisterAllFunctions();
  ReleaseExpressionRoot();
}

// Reports what reading left behind: a read position past the end, unread input or a token other
// than end of input, and a comment still open.
TDParser::~TDParser() {
  if (BufRI > BufRC) AddMes(pmStatementExpected);
  if (InputType != itEOI || BufRI < BufRC) AddMes(pmLineTooLong);
  if (Marks != maNone) AddMes(pmUnexpectedEndInComment);
  std::free(FBuffer);
}

// Compares at the current read position only, without moving it; a mark longer than the remaining
// input never matches.
bool TDParser::StartsWithAt(std::u16string_view Mark) const {
  // An empty mark never matches: it would consume nothing and read forever.
  if (Mark.empty() || size_t(BufRC - BufRI) < Mark.size()) return false;
  return std::u16string_view(BufR + BufRI, Mark.size()) == Mark;
}

// CR followed by LF counts as one line end; LineStart is the base AddMes uses to compute columns.
void TDParser::NewLine(char16_t C) {
  ++BufRI;
  if (C == u'\r' && CharAtPos(BufRI) == u'\n') ++BufRI;
  ++LinesL;
  LineBegin = true;
  LineStart = BufRI;
}

void TDParser::AddMes(int32_t Code, std::initializer_list<std::u16string_view> Params) {
  if (!Messages) return;
  const std::u16string_view pattern =
      Code >= 0 && Code < ParserMessageCount ? ParserMessageTexts[Code] : u"%1";
  std::u16string text;
  const size_t count = Params.size();
  // One left-to-right pass: inserted text is not searched again.
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only %1 and %2 are replaced, and %2 only when two parameters are given: "'%1' expected but
    // '%2' found" with ")" and "x" gives "')' expected but 'x' found". Any other % stays as
    // written.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && count > 0) {
      const char16_t d = pattern[i + 1];
      if (d == u'1' || (d == u'2' && count > 1)) {
        text += Params.begin()[d - u'1'];
        ++i;
        continue;
      }
    }
    text += pattern[i];
  }
  // The offending character is also shown in hexadecimal; the loop runs at least once, so a
  // character 0 still gives "($0)", and '@' gives "($40)".
  if (Code == pmIllegalCharacter) {
    const char16_t c = count > 0 && !Params.begin()[0].empty() ? Params.begin()[0][0] : 0;
    static const char hex[] = "0123456789ABCDEF";
    std::u16string digits;
    for (unsigned v = c; digits.empty() || v != 0; v >>= 4)
      digits.insert(digits.begin(), hex[v & 15]);
    text += u" ($" + digits + u")";
  }
  // x1 is the read position within the line and x0 lies Id's length before it, clamped at 0: with
  // LineStart 10, BufRI 17 and Id "abc", x1 is 7 and x0 is 4.
  const int64_t column = int64_t(BufRI) - LineStart;
  const uint32_t x1 = column > 0 ? uint32_t(column) : 0;
  const int64_t first = column - int64_t(Id.size());
  const uint32_t x0 = first > 0 ? uint32_t(first) : 0;
  Messages->Add(0, uint32_t(LinesL), x0, x1, text, mlError);
  // FTerminated makes the fatal message appear only once; messages added later are still recorded.
  if (!FTerminated && uint32_t(Messages->Count()) >= ParserMessageLimit) {
    FTerminated = true;
    Messages->Add(0, uint32_t(LinesL), x0, x1, TooManyErrorsText, mlFatalError);
  }
}

// One character class at a time: blanks, line ends, the marks of strings and
// comments, what lies inside them, numbers, identifiers and symbols.
void TDParser::ReadInput() {
  // Every call starts from a blank token, so a stretch holding only comments or skipped characters
  // ends as itEmpty.
  Id.clear();
  InReal = 0;
  InInteger = 0;
  InputType = itEmpty;
  if (BufRI >= BufRC) {
    InputType = itEOI;
    return;
  }
  StartBufRI = BufRI;
  while (BufRI < BufRC) {
    const char16_t c = BufR[BufRI];
    const TCharType k = CharClass(CharTable, c);
    TReadStep step;
    // Blanks inside a string or comment are not skipped here; ReadMarked adds them to the string
    // or drops them with the comment.
    if (Marks == maNone && k == ctBlank) {
      step = ReadBlank(c);
    } else if (k == ctReturn) {
      step = ReadLineEnd(c);
    } else {
      LineBegin = false;
      step = ReadMarks();
      // Numbers are recognised only outside strings and comments, and only after ReadMarks has
      // declined the character.
      if (step == rsNotMine && Marks == maNone && (k == ctNumber || k == ctNumberPrefix)) {
        ReadNumber();
        step = rsDone;
      }
      if (step == rsNotMine) step = ReadMarked(c);
      if (step == rsNotMine && (k == ctLetter || k == ctLastLetter)) {
        ReadIdent();
        step = rsDone;
      }
      // An illegal character has been reported and skipped by ReadSymbol, and reading goes on with
      // the next character.
      if (step == rsNotMine) step = ReadSymbol(c) ? rsDone : rsGoOn;
    }
    if (step == rsDone) break;
  }
  // A string of exactly one character becomes a char token; an empty string stays itString.
  if (InputType == itString && Id.size() == 1) InputType = itChar;
}

// Blanks between tokens are skipped, or form one space token when asked for.
TDParser::TReadStep TDParser::ReadBlank(char16_t C) {
  // With EnableSpace below 2 blanks are skipped one at a time; otherwise a whole run becomes one
  // token whose Id is its first blank.
  ++BufRI;
  if (EnableSpace < 2) return rsGoOn;
  InputType = itSpaceTab;
  Id = C;
  while (BufRI < BufRC && CharClass(CharTable, BufR[BufRI]) == ctBlank) ++BufRI;
  return rsDone;
}

// A line end closes a line comment and, unfinished, a string.
TDParser::TReadStep TDParser::ReadLineEnd(char16_t C) {
  // Both string and line-comment states end at a line end; a block comment runs on.
  if (Marks == maString) {
    // Reported on the string's own line, before the line count moves on.
    AddMes(pmUnterminatedString);
    Marks = maNone;
  } else if (Marks == maLocal) {
    Marks = maNone;
  }
  NewLine(C);
  if (!EnableReturn) return rsGoOn;
  InputType = itReturn;
  return rsDone;
}

// The delimiters of strings and the marks that open and close comments.
TDParser::TReadStep TDParser::ReadMarks() {
  // Inside a string, a delimiter followed by another delimiter is a literal one, and a single
  // delimiter closes the token with rsDone. Inside a comment, Marks is neither maNone nor
  // maString, so the delimiter is consumed without effect.
  if (EnableString && StartsWithAt(StringSep)) {
    BufRI += int32_t(StringSep.size());
    if (Marks == maNone) {
      InputType = itString;
      Marks = maString;
    } else if (Marks == maString) {
      if (!StartsWithAt(StringSep)) {
        Marks = maNone;
        return rsDone;
      }
      Id += StringSep; // a doubled delimiter stands for one
      BufRI += int32_t(StringSep.size());
    }
    return rsGoOn;
  }
  // The two block-comment pairs and the line-comment mark are tried in this order after the string
  // delimiter. Closing marks are always enabled, so a comment opened before EnableMarks was
  // cleared can still close.
  const struct {
    bool Enabled;
    const std::u16string& Mark;
    TCommentMark From, To;
  } marks[] = {
      {EnableMarks, GlobalMarkS0, maNone, maGlobalP},
      {EnableMarks, GlobalMarkS1, maNone, maGlobalA},
      {true, GlobalMarkF0, maGlobalP, maNone},
      {true, GlobalMarkF1, maGlobalA, maNone},
      {EnableMarks, LineMark, maNone, maLocal},
  };
  for (const auto& m : marks) {
    // An opening mark inside a comment or string is consumed without effect;
    // a closing one only counts inside its own comment.
    const bool opening = m.From == maNone;
    if (!m.Enabled || (!opening && Marks != m.From) || !StartsWithAt(m.Mark)) continue;
    BufRI += int32_t(m.Mark.size());
    if (!opening || Marks == maNone) Marks = m.To;
    return rsGoOn;
  }
  return rsNotMine;
}

// Inside a string the character belongs to it; inside a comment it is skipped.
TDParser::TReadStep TDParser::ReadMarked(char16_t C) {
  // Outside strings and comments the character is left to the number, identifier and symbol
  // readers.
  if (Marks == maNone) return rsNotMine;
  if (Marks == maString) Id += C;
  ++BufRI;
  return rsGoOn;
}

// A ctLastLetter character is included and ends the identifier. A run longer than MaxIdentSize is
// split, and its remaining characters begin the next token.
void TDParser::ReadIdent() {
  const int32_t start = BufRI;
  // At least one character, so a tiny MaxIdentSize cannot stall reading.
  while (BufRI < BufRC && (BufRI == start || BufRI - start < MaxIdentSize)) {
    const TCharType t = CharClass(CharTable, BufR[BufRI]);
    if (t != ctLetter && t != ctLastLetter && t != ctNumber) break;
    ++BufRI;
    if (t == ctLastLetter) break;
  }
  InputType = itIdent;
  Id.assign(BufR + start, size_t(BufRI - start));
}

// Maps one character, or the pairs ** and :=, to a token whose Id is the symbol's own text. It
// returns false, after reporting and skipping the character, when it is not a symbol.
bool TDParser::ReadSymbol(char16_t C) {
  TInput t;
  int32_t length = 1;
  switch (C) {
  case u'!':
    t = itExclamation;
    break;
  case u'"':
    t = itQuote;
    break;
  case u'$':
    t = itDollar;
    break;
  case u'%':
    t = itPercent;
    break;
  case u'(':
    t = itLeftParenthesis;
    break;
  case u')':
    t = itRightParenthesis;
    break;
  case u'[':
    t = itLeftSquareBracket;
    break;
  case u']':
    t = itRightSquareBracket;
    break;
  case u'{':
    t = itLeftCurlyBracket;
    break;
  case u'}':
    t = itRightCurlyBracket;
    break;
  case u'*':
    t = itMul;
    if (CharAtPos(BufRI + 1) == u'*') {
      t = itPower2;
      length = 2;
    }
    break;
  case u'+':
    t = itPlus;
    break;
  case u',':
    t = itComma;
    break;
  case u'-':
    t = itMinus;
    break;
  case u'.':
    t = itPeriod;
    break;
  case u'/':
    t = itDiv;
    break;
  case u':':
    t = itColon;
    if (CharAtPos(BufRI + 1) == u'=') {
      t = itAssign;
      length = 2;
    }
    break;
  case u';':
    t = itSemicolon;
    break;
  case u'<':
    t = itLess;
    break;
  case u'=':
    t = itEqual;
    break;
  case u'>':
    t = itGreater;
    break;
  case u'^':
    t = itPower;
    break;
  case char16_t(172):
    t = itNotSign;
    break;
  // Id holds the character only for the message, then is cleared so the skipped character does not
  // leak into the token.
  default:
    Id = C;
    ++BufRI;
    AddMes(pmIllegalCharacter, {Id});
    Id.clear();
    return false;
  }
  Id.assign(BufR + BufRI, size_t(length));
  BufRI += length;
  InputType = t;
  return true;
}

// A colon multiplies everything read so far by 60. "1:30" ends with carry 60 and sum 30, giving
// 90, and "1:02:03" gives (60+2)*60+3 = 3723. A trailing % divides the result by 100, so "50%"
// gives 0.5. Hex letters are accepted only for radix 16.
long double TDParser::ReadDigits(uint32_t Radix, bool AllowSign) {
  long double sum = 0, carry = 0, divisor = 1;
  // Fraction digits are kept as an integer over a power of the radix while both
  // stay exact, so that the value is rounded once ("0.1" is the nearest real to
  // one tenth); further digits are added one by one.
  long double fracNum = 0, fracDen = 1, tail = 0;
  constexpr long double exactLimit = 18446744073709551616.0L; // 2^64
  bool inFraction = false, negative = false;
  if (AllowSign && BufRI < BufRC) {
    if (BufR[BufRI] == u'+') {
      ++BufRI;
    } else if (BufR[BufRI] == u'-') {
      ++BufRI;
      negative = true;
    }
  }
  // Separators longer than one character are ignored.
  const bool hasDecimal = DecimalSep.size() == 1;
  const bool hasThousand = ThousandSep.size() == 1;
  // A point also starts the fraction for floating-point input, unless the point is itself the
  // thousands separator.
  const bool pointIsFraction = FloatNumber && ThousandSep != u".";
  while (BufRI < BufRC) {
    const char16_t c = BufR[BufRI];
    if (!inFraction && hasDecimal && c == DecimalSep[0]) {
      inFraction = true;
      ++BufRI;
      continue;
    }
    if (pointIsFraction && c == u'.') {
      inFraction = true;
      ++BufRI;
      continue;
    }
    if (hasThousand && c == ThousandSep[0]) {
      // "1, 5" is a list of two numbers, "1,5" one number.
      if (CharClass(CharTable, CharAtPos(BufRI + 1)) == ctBlank) break;
      ++BufRI;
      continue;
    }
    // Lower-case letters are folded to upper case so that hex digits a to f match.
    const char16_t u = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    uint32_t digit;
    if (u >= u'0' && u <= u'9') {
      digit = u - u'0';
    } else if (u == u':') {
      carry = (carry + sum) * 60;
      sum = 0;
      ++BufRI;
      continue;
    } else if (Radix == 16 && u >= u'A' && u <= u'F') {
      digit = u - u'A' + 10;
    } else {
      break;
    }
    if (!inFraction) {
      sum = sum * Radix + digit;
    } else {
      divisor *= Radix;
      // "0.1" keeps fracNum 1 and fracDen 10 and divides once. Once either would reach 2^64, this
      // and later digits are added to tail one at a time.
      if (tail == 0 && fracDen * Radix < exactLimit && fracNum * Radix + digit < exactLimit) {
        fracNum = fracNum * Radix + digit;
        fracDen *= Radix;
      } else {
        tail += digit / divisor;
      }
    }
    ++BufRI;
  }
  if (fracNum != 0 || tail != 0) {
    const long double whole = sum * fracDen + fracNum;
    // When the whole number scaled by fracDen would not stay exact, the integer part and the
    // fraction are added separately instead.
    sum = (sum < exactLimit / fracDen && whole < exactLimit) ? whole / fracDen + tail
                                                             : sum + fracNum / fracDen + tail;
  }
  long double result = carry + sum;
  if (CharAtPos(BufRI) == u'%' && BufRI < BufRC) {
    ++BufRI;
    result /= 100;
  }
  return negative ? -result : result;
}

// A number starting with # is read in base 2, and one starting with $ in base 16. A 0 followed by
// o or x selects base 8 or 16. Other digits are read in base 10.
void TDParser::ReadNumber() {
  const int32_t start = BufRI;
  uint32_t radix = 10;
  // A sign directly after the prefix belongs to the number ("$-1F"), but not
  // after a plain leading zero: "2*0-5" is a subtraction.
  bool allowSign = true;
  const char16_t c = BufR[BufRI];
  if (c == u'#') {
    radix = 2;
    ++BufRI;
  } else if (c == u'$') {
    radix = 16;
    ++BufRI;
  } else if (c == u'0') {
    ++BufRI;
    const char16_t n = CharAtPos(BufRI);
    if (n == u'O' || n == u'o') {
      radix = 8;
      ++BufRI;
    } else if (n == u'X' || n == u'x') {
      radix = 16;
      ++BufRI;
    } else {
      allowSign = false;
    }
  } else if (CharClass(CharTable, c) == ctNumberPrefix) {
    ++BufRI; // a prefix of a custom table: radix 10
  } else {
    allowSign = false;
  }
  long double mantissa = ReadDigits(radix, allowSign);
  bool exponentOutOfRange = false, valueOutOfRange = false;
  const char16_t e = CharAtPos(BufRI);
  if (BufRI < BufRC && (e == u'E' || e == u'e')) {
    ++BufRI;
    long double exponent = ReadDigits(10, true);
    if (std::fabs(exponent) > 4932) {
      exponent = std::copysign(4932.0L, exponent);
      exponentOutOfRange = true;
    }
    const long double p = std::pow(10.0L, exponent);
    const long double m = std::fabs(mantissa);
    constexpr long double limit = 1.1e4932L;
    // Zero times any power is zero: nothing is out of range.
    if (mantissa != 0) {
      // When both factors exceed 1, the test is p < limit/m so the product is never formed if it
      // would overflow: m = 2 and p = 1e4932 gives limit/m = 5.5e4931 < p, which is out of range.
      const bool fits = p > 1 && m > 1 ? p < limit / m : m * p < limit;
      if (fits)
        mantissa *= p;
      else
        valueOutOfRange = true;
    }
  }
  // Every number token is itInteger, even with a fraction; the parser reads InReal, and InInteger
  // holds the value rounded by RoundHalfAway32.
  InputType = itInteger;
  InReal = mantissa;
  InInteger = RoundHalfAway32(mantissa);
  Id.assign(BufR + start, size_t(BufRI - start));
  if (exponentOutOfRange) AddMes(pmText15, {u"Exponent out of range."});
  if (valueOutOfRange) AddMes(pmText15, {u"Value out of range."});
}

// Skips spaces, tabs and line ends directly, without the character table or any comment state.
void TDParser::SkipBlanks() {
  while (BufRI < BufRC) {
    const char16_t c = BufR[BufRI];
    if (c == u'\n' || c == u'\r')
      NewLine(c);
    else if (c == u'\t' || c == u' ')
      ++BufRI;
    else
      break;
  }
}

void TDParser::Skip(int32_t CharCount) {
  if (CharCount <= 0) return;
  // Compared against the remaining length so that BufRI + CharCount is never formed when it could
  // overflow.
  BufRI = CharCount > BufRC - BufRI ? BufRC : BufRI + CharCount;
}

// Each '-' flips the sign and '+' is ignored, so "--5" gives 5; the result is clamped, so "-12"
// with MinVal 0 gives 0.
int32_t TDParser::ReadSGFast(int32_t MinVal, int32_t /*DefVal*/, int32_t MaxVal) {
  SkipBlanks();
  bool negative = false;
  int64_t value = 0;
  while (BufRI < BufRC) {
    const char16_t c = BufR[BufRI];
    if (c == u'-')
      negative = !negative;
    else if (c >= u'0' && c <= u'9') {
      // Once the value reaches 2^32, further digits are dropped, so the int64_t cannot overflow
      // and the clamp below still applies.
      if (value < 4294967296LL) value = value * 10 + (c - u'0');
    } else if (c != u'+')
      break;
    ++BufRI;
  }
  if (negative) value = -value;
  if (value < MinVal) return MinVal;
  if (value > MaxVal) return MaxVal;
  return int32_t(value);
}

// ---------------------------------------------------------------------------
// Grammar

namespace {

// Counts one level of nesting for the life of a factor.
struct TNestingGuard {
  int32_t& Depth;
  explicit TNestingGuard(int32_t& D) : Depth(D) { ++Depth; }
  ~TNestingGuard() { --Depth; }
};

// The arguments of a call: a few in place, more on the heap.
struct TArgList {
  PNode Few[8];
  std::vector<PNode> More;
  int32_t Count = 0;
  void Add(PNode Node) {
    if (Count < 8)
      Few[Count] = Node;
    else
      More.push_back(Node);
    ++Count;
  }
  PNode Get(int32_t I) const { return I < 8 ? Few[I] : More[size_t(I - 8)]; }
};

} // namespace

// Once the depth reaches MaxNestingDepth, one message is added and every later factor is refused.
// Each parsing loop checks FNestingExceeded, so the whole parse unwinds.
bool TDParser::NestingRefused() {
  if (FNestingExceeded) return true;
  if (FNesting < MaxNestingDepth) return false;
  FNestingExceeded = true;
  AddMes(pmText15, {u"Expression nested too deeply."});
  return true;
}

// Lowest precedence level: + - = < > <= >=, left-associative, so "1-2-3" becomes
// Minus(Minus(1,2),3). A non-null Node is taken as an already parsed left operand.
PNode TDParser::NodeE(PNode Node) {
  PNode result = Node;
  if (!result && (IsNumberToken(InputType) || InputType == itIdent || IsOpening(InputType) ||
                  InputType == itNotSign))
    result = ParseTerm();
  while (!FNestingExceeded) {
    std::u16string_view name;
    switch (InputType) {
    case itPlus:
      name = u"Plus";
      break;
    case itMinus:
      name = u"Minus";
      break;
    case itEqual:
      name = u"Equal";
      break;
    case itLess:
    case itGreater: {
      // The tokenizer gives < and > alone, so an '=' directly after them is taken here from the
      // raw buffer.
      const bool orEqual = CharAtPos(BufRI) == u'=' && BufRI < BufRC;
      if (orEqual) ++BufRI;
      if (InputType == itLess)
        name = orEqual ? u"LessOrEqual" : u"Less";
      else
        name = orEqual ? u"GreaterOrEqual" : u"Greater";
      break;
    }
    // A closing bracket ends the expression without being consumed; the bracket's opener,
    // ParseFactor or ParseCall, reads it.
    case itRightParenthesis:
    case itRightSquareBracket:
    case itRightCurlyBracket:
      --BracketDepth;
      return result;
    default:
      return result;
    }
    ReadInput();
    PNode right = ParseTerm();
    result = BinaryNode(name, result, right);
  }
  return result;
}

// Binds tighter than NodeE; an identifier naming a function with two parameters works as an infix
// operator at this level.
PNode TDParser::ParseTerm() {
  PNode left = ParsePower();
  while (!FNestingExceeded) {
    std::u16string name;
    if (InputType == itMul)
      name = u"Mul";
    else if (InputType == itDiv)
      name = u"Div";
    else if (InputType == itIdent && FindFunction(Id, 2))
      name = Id; // 7 mod 2, 1 Avg 3
    else
      break;
    ReadInput();
    PNode right = ParsePower();
    left = BinaryNode(name, left, right);
  }
  return left;
}

// At most one power per factor, and the exponent is a single factor, so "2^3*4" becomes
// Mul(Power(2,3),4).
PNode TDParser::ParsePower() {
  PNode base = ParseFactor();
  if (!FNestingExceeded && (InputType == itPower || InputType == itPower2)) {
    ReadInput();
    PNode exponent = ParseFactor();
    base = BinaryNode(u"Power", base, exponent);
  }
  return base;
}

PNode TDParser::ParseFactor() {
  if (NestingRefused()) return nullptr;
  TNestingGuard guard(FNesting);
  PNode node = nullptr;
  if (IsNumberToken(InputType)) {
    node = NewNumberNode(InReal);
    ReadInput();
  } else if (InputType == itIdent) {
    // Only names registered as functions of some arity are accepted; an unknown name is reported,
    // skipped and leaves a null node.
    if (FindFunction(Id, -1)) {
      node = ParseCall();
    } else {
      AddMes(pmUndeclaredIdentifier, {Id});
      ReadInput();
    }
  } else if (IsOpening(InputType)) {
    ++BracketDepth;
    ReadInput();
    node = NodeE(nullptr);
    // Returning here skips the bracket checks, so no further messages pile up once nesting is
    // refused.
    if (FNestingExceeded) return node;
    if (!node) AddMes(pmExpressionExpected, {Id});
    // Any closing bracket closes any opening one, so "(1]" is accepted.
    if (IsClosing(InputType))
      ReadInput();
    else
      AddMes(pmExpected, {u")", Id});
  } else if (InputType == itNotSign) {
    ReadInput();
    PNode arg = ParseFactor();
    node = UnaryNode(u"not", arg);
  } else {
    AddMes(pmExpressionExpected, {Id});
  }
  // A single postfix '!' wraps whatever factor was read, including a null one after an error.
  if (!FNestingExceeded && InputType == itExclamation) {
    node = UnaryNode(u"fact", node);
    ReadInput();
  }
  return node;
}

// A name not followed by an opening bracket becomes a call with no arguments.
PNode TDParser::ParseCall() {
  const std::u16string name = Id;
  ReadInput();
  TArgList args;
  if (IsOpening(InputType)) {
    ++BracketDepth;
    ReadInput();
    while (!FNestingExceeded) {
      while (InputType == itEmpty || InputType == itComma || InputType == itSemicolon) ReadInput();
      if (IsClosing(InputType)) {
        ReadInput();
        break;
      }
      if (InputType == itEOI) {
        AddMes(pmExpected, {u"')', ',' or expression", Id});
        break;
      }
      // If nothing was consumed and no node was built, the token is reported and skipped, so the
      // loop always moves forward.
      const int32_t before = BufRI;
      PNode arg = NodeE(nullptr);
      if (arg) {
        args.Add(arg);
      } else if (BufRI == before && !FNestingExceeded) {
        // Nothing here could start an argument: report it and move past it.
        // (A part already reported, such as an undeclared name, is not
        // reported again.)
        AddMes(pmExpressionExpected, {Id});
        ReadInput();
      }
    }
  }
  const int32_t count = args.Count;
  // The node is built even when no function takes this many arguments, so the tree stays complete
  // for release.
  if (!FindFunction(name, count)) AddMes(pmIllegalParamCount, {IntToText(count, ofDisplay)});
  PNode node = NewFunctionNode(name, count);
  for (int32_t i = 0; i < count; ++i) node->Args[i] = args.Get(i);
  return node;
}

// ---------------------------------------------------------------------------
// Readers

namespace {

// Matches ASCII letters without regard to case; Keyword must be given in upper case.
bool IsKeyword(const std::u16string& Id, std::u16string_view Keyword) {
  if (Id.size() != Keyword.size()) return false;
  for (size_t i = 0; i < Id.size(); ++i) {
    const char16_t c = Id[i] >= u'a' && Id[i] <= u'z' ? char16_t(Id[i] - 32) : Id[i];
    if (c != Keyword[i]) return false;
  }
  return true;
}

} // namespace

// Reads the first token itself. The words MIN and MAX return the bounds directly; otherwise the
// expression's tree stays in ExpressionRoot until the next read. An empty result keeps DefVal, and
// NaN or a math error is reported and gives DefVal. A value outside the range is reported and
// clamped. Text after the expression is left for the destructor's check.
long double TDParser::ReadFA(long double MinVal, long double DefVal, long double MaxVal) {
  ReadInput();
  ReleaseExpressionRoot();
  if (IsKeyword(Id, u"MIN")) {
    ReadInput();
    return MinVal;
  }
  if (IsKeyword(Id, u"MAX")) {
    ReadInput();
    return MaxVal;
  }
  ExpressionRoot = NodeE(nullptr);
  long double result = DefVal;
  if (ExpressionRoot) {
    try {
      const TVector v = CalcNode(ExpressionRoot);
      if (!v.empty()) result = v[0];
    } catch (const EMathError& e) {
      // A value the reader cannot use is reported where the field's other
      // problems are, and the field keeps its default.
      AddMes(pmText11, {MathErrorKindNames[e.Kind]});
      return DefVal;
    }
  }
  // No range test holds for a value that is no number: it must not pass as one.
  if (std::isnan(result)) {
    AddMes(pmText11, {MathErrorKindNames[meInvalidOperation]});
    return DefVal;
  }
  if (result < MinVal || result > MaxVal) {
    AddMes(pmText11, {u"Value " + GeneralToText(result) + u" out of range " +
                      GeneralToText(MinVal) + u".." + GeneralToText(MaxVal)});
    result = result < MinVal ? MinVal : MaxVal;
  }
  return result;
}

int32_t TDParser::ReadSG(int32_t MinVal, int32_t DefVal, int32_t MaxVal) {
  // The bounds are compared as long doubles before rounding, so the range check applies to the
  // value before RoundHalfAway32 rounds it.
  return RoundHalfAway32(ReadFA(MinVal, DefVal, MaxVal));
}

// Parts are weighted from the right as seconds, minutes, hours and days. ReadDigits already folds
// "1:30" into the single value 90, giving 90000 ms; spaced parts such as "1 : 30" reach this loop
// separately and give the same result. Only the last four of up to 32 parts count.
uint32_t TDParser::ReadMs(uint32_t MinVal, uint32_t /*DefVal*/, uint32_t MaxVal) {
  constexpr int MaxParts = 32;
  long double parts[MaxParts];
  int count = 0;
  ReadInput();
  // Trailing blanks end the text too; the end-of-reading check reports them.
  while (InputType != itEOI && InputType != itEmpty) {
    if (!IsNumberToken(InputType)) {
      AddMes(pmExpressionExpected, {Id});
      break;
    }
    if (count < MaxParts) parts[count++] = InReal;
    ReadInput();
    if (InputType != itColon) break;
    ReadInput();
  }
  static const long double unit[4] = {1000.0L, 60000.0L, 3600000.0L, 86400000.0L};
  long double total = 0;
  for (int i = 0; i < 4 && i < count; ++i) total += parts[count - 1 - i] * unit[i];
  const int64_t ms = RoundHalfAway32(total);
  // Compared in int64_t so that the unsigned bounds are matched exactly against a negative total.
  if (ms < int64_t(MinVal) || ms > int64_t(MaxVal)) {
    AddMes(pmText11, {u"Value " + GeneralToText(ms) + u" out of range " + GeneralToText(MinVal) +
                      u".." + GeneralToText(MaxVal)});
    return ms < int64_t(MinVal) ? MinVal : MaxVal;
  }
  return uint32_t(ms);
}

} // namespace lentiva
