#pragma once
// Delimited text read line by line into arrays of fields (tab, "," or ";"
// between fields, double quotes around fields that hold them), optionally
// matching columns by a header line.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/uFile.h"
#include "util/uTypes.h"

namespace lentiva {

using TArrayOfString = std::vector<std::u16string>;
using TArrayOfSG = std::vector<int32_t>;

class TCSVFile : public TObject {
public:
  // ColumnCount: fields a line yields; 0: as many as the line has.
  explicit TCSVFile(int32_t ColumnCount);
  ~TCSVFile() override;

  bool Open(const std::u16string& FileName);
  // The next data line; empty lines and "#" lines (unless AcceptRemark) are
  // skipped. Past the end: ColumnCount empty fields, so test Eof first. A
  // file the reader cannot convert (its mark names a charset other than ANSI,
  // UTF-8 and UTF-16 LE) or cannot read ends at that point: an earlier form
  // never reached its end.
  TArrayOfString ReadLine();
  // Reads the header line and delivers later lines' fields in the order of
  // Columns, whatever the file's order; unknown columns are dropped with a
  // warning.
  void RemapColumns(const std::vector<std::u16string>& Columns);
  // (EOF in other sources; the C library takes that name as a macro.)
  bool Eof() const;
  // Closes the file and forgets the column mapping: one reader serves one file.
  bool Close();
  int32_t LineIndex() const { return FLineIndex; }

  bool AcceptRemark = false;

private:
  void ResetColumns();
  void StoreField(TArrayOfString& Result, int32_t Position, const std::u16string& Text) const;

  std::unique_ptr<TFile> FFile;
  int32_t FColumnCount;
  int32_t FLineIndex = 0;
  TArrayOfSG FColumnIndexes;
};

} // namespace lentiva
