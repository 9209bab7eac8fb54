#include "util/uCSVFile.h"

#include "framework/uMsg.h"

namespace lentiva {

namespace {

constexpr int32_t MaxColumns = 255;

bool IsSeparator(char16_t C) {
  return C == u'\t' || C == u',' || C == u';';
}

} // namespace

TCSVFile::TCSVFile(int32_t ColumnCount)
    : FFile(std::make_unique<TFile>()), FColumnCount(ColumnCount) {
  ResetColumns();
}

TCSVFile::~TCSVFile() {
  Close();
}

void TCSVFile::ResetColumns() {
  FColumnIndexes.resize(MaxColumns);
  for (int32_t i = 0; i < MaxColumns; ++i) FColumnIndexes[size_t(i)] = i;
}

bool TCSVFile::Open(const std::u16string& FileName) {
  return FFile->Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN);
}

bool TCSVFile::Eof() const {
  return !FFile->Opened() || FFile->Eof();
}

bool TCSVFile::Close() {
  FColumnIndexes.clear();
  return FFile->Opened() ? FFile->Close(true, false) : true;
}

// A field goes where the mapping sends it. The bound is on the result's
// place, not the file's position, so that unknown columns in front of known
// ones do not push those out of the line.
void TCSVFile::StoreField(TArrayOfString& Result, int32_t Position,
                          const std::u16string& Text) const {
  const int32_t m =
      Position < int32_t(FColumnIndexes.size()) ? FColumnIndexes[size_t(Position)] : -1;
  if (m < 0) return;
  if (FColumnCount != 0) {
    if (m < FColumnCount) Result[size_t(m)] = Text;
  } else {
    if (int32_t(Result.size()) <= m) Result.resize(size_t(m) + 1);
    Result[size_t(m)] = Text;
  }
}

TArrayOfString TCSVFile::ReadLine() {
  TArrayOfString result;
  if (!FFile->Opened()) return result;
  result.resize(size_t(FColumnCount));
  std::u16string line;
  for (;;) {
    if (FFile->Eof()) return result;
    if (!FFile->Readln(line)) {
      // A charset the file class cannot convert, or a failed read: nothing
      // more can come, so the reader is at its end instead of never reaching it.
      FFile->Close(true, false);
      return result;
    }
    if (line.empty() || (line[0] == u'#' && !AcceptRemark)) continue;
    break;
  }
  // The field is built as the line is scanned: deleting each quote from the
  // line in place made a line of many quotes take quadratic time.
  std::u16string field;
  int32_t position = 0;
  bool quoted = false;
  for (size_t p = 0; p < line.size(); ++p) {
    const char16_t c = line[p];
    if (quoted) {
      if (c != u'"') {
        field += c;
      } else if (p + 1 < line.size() && line[p + 1] == u'"') {
        field += c; // two quotes give one
        ++p;
      } else {
        quoted = false;
      }
    } else if (IsSeparator(c)) {
      StoreField(result, position++, field);
      field.clear();
    } else if (c == u'"') {
      quoted = true; // the quote itself is not part of the field
    } else {
      field += c;
    }
  }
  StoreField(result, position, field);
  ++FLineIndex;
  return result;
}

void TCSVFile::RemapColumns(const std::vector<std::u16string>& Columns) {
  // The header is read whole, whatever the number of columns wanted.
  FColumnCount = 0;
  ResetColumns();
  AcceptRemark = true;
  TArrayOfString header = ReadLine();
  AcceptRemark = false;
  FColumnCount = int32_t(Columns.size());
  if (!header.empty() && !header[0].empty() && header[0][0] == u'#') header[0].erase(0, 1);
  FColumnIndexes.assign(header.size(), -1);
  for (size_t i = 0; i < header.size(); ++i) {
    for (size_t c = 0; c < Columns.size(); ++c)
      if (Columns[c] == header[i]) {
        FColumnIndexes[i] = int32_t(c);
        break;
      }
    if (FColumnIndexes[i] < 0 && !header[i].empty()) Warning(u"Column %1 not used.", {header[i]});
  }
}

} // namespace lentiva
