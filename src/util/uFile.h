#pragma once
// The program's one class for reading and writing files: a 128 KiB buffer
// window, line reading and writing with charset conversion, byte-order marks,
// a protected save that never leaves a half-written target, and a retry
// question on every failing system call.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/uTypes.h"

namespace lentiva {

enum TFileMode : uint8_t { fmReadOnly, fmRewrite, fmAppend, fmReadAndWrite };
extern const char16_t* const FileModeNames[4];

enum TFileCharset : uint8_t {
  fcAnsi,
  fcUTF8,
  fcUTF16BE,
  fcUTF16LE,
  fcUTF32BE,
  fcUTF32LE,
  fcUTF7a,
  fcUTF7b,
  fcUTF7c,
  fcUTF7d,
  fcUTF1,
  fcUTFEBCDIC,
  fcSCSU,
  fcBOCU1,
  fcBOCU1b,
  fcGB18030
};
constexpr int FileCharsetCount = 16;
extern const char16_t* const FileCharsetNames[FileCharsetCount];
// The byte-order mark of each charset (empty for fcAnsi).
inline constexpr std::string_view ByteOrderMarks[FileCharsetCount] = {
    "",
    "\xEF\xBB\xBF",
    "\xFE\xFF",
    "\xFF\xFE",
    std::string_view("\x00\x00\xFE\xFF", 4),
    std::string_view("\xFF\xFE\x00\x00", 4),
    "\x2B\x2F\x76\x38",
    "\x2B\x2F\x76\x39",
    "\x2B\x2F\x76\x2B",
    "\x2B\x2F\x76\x2F",
    "\xF7\x64\x4C",
    "\xDD\x73\x66\x73",
    "\x0E\xFE\xFF",
    "\xFB\xEE\x28",
    "\xFB\xEE\x28\xFF",
    "\x84\x31\x95\x33"};

// Open flags. Callers pass FILE_FLAG_SEQUENTIAL_SCAN; NoByteOrderMark
// suppresses detecting and writing the mark, FILE_FLAG_NO_BUFFERING detecting.
constexpr uint32_t NoByteOrderMark = 0x00000008;
// Opens only a regular file: a folder, a device or a named pipe is refused
// (reported) instead of read, or waited on.
constexpr uint32_t RegularFileOnly = 0x00000010;
constexpr uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr uint32_t FILE_FLAG_NO_BUFFERING = 0x20000000;
constexpr uint32_t FILE_FLAG_OVERLAPPED = 0x40000000;

// Successful block transfers and their bytes, process-wide; the run
// statistics read and keep them.
struct TFileStatistics {
  std::atomic<uint32_t> ReadCount{0};
  std::atomic<uint32_t> WriteCount{0};
  std::atomic<int64_t> ReadBytes{0};
  std::atomic<int64_t> WriteBytes{0};
};
extern TFileStatistics FileStatistics;

// Little-endian UTF-16 bytes to text; an odd last byte is dropped.
std::u16string FromUtf16LE(const std::string& Bytes);

// The charset whose byte-order mark begins Head (a file's first bytes; the
// marks are tried in table order, so a UTF-32 LE mark is taken as UTF-16 LE),
// or Default when none does. MarkLength gets the mark's length, 0 for none.
TFileCharset CharsetOfMark(std::string_view Head, TFileCharset Default, int& MarkLength);
// The text of a file's bytes (after the mark) in Charset. Only fcAnsi, fcUTF8
// and fcUTF16LE are decoded; the other charsets, and bytes that are not UTF-8
// in a file marked as UTF-8, give false and no text: reading such a file as
// something else would garble it, and writing that back would lose it.
bool DecodeText(std::string_view Bytes, TFileCharset Charset, std::u16string& Text);

class TFile : public TObject {
public:
  static constexpr int64_t DefaultBufferSize = 131072;

  TFile();
  ~TFile() override;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  bool Open(const std::u16string& FileName, TFileMode Mode,
            uint32_t Flags = FILE_FLAG_SEQUENTIAL_SCAN);
  bool Seek(int64_t Pos);
  bool SeekBegin() { return Seek(0); }
  bool SeekEnd() { return Seek(FFileSize); }
  bool BlockRead(void* Buf, uint32_t Count);
  bool BlockWrite(const void* Buf, uint32_t Count);
  bool FillWrite(uint32_t Count);
  bool ReadlnNoConversion(std::string& Line);
  bool Readln(std::string& Line);
  bool Readln(std::u16string& Line);
  bool WriteNoConversion(const void* Line, int32_t LineLength);
  bool WriteNoConversion(const std::string& Line);
  bool Write(const std::string& Line);
  bool Write(const std::u16string& Line);
  bool Writeln(const std::string& Line);
  bool Writeln(const std::u16string& Line);
  // Forced leaves a protected target unchanged (the temporary copy stays).
  bool Close(bool ChangeDate = true, bool Forced = false);
  bool Truncate();
  bool FlushFileBuffers();
  bool Eof() const { return FFilePos >= FFileSize; }
  bool Lock(int64_t From, int64_t Count);
  bool UnLock(int64_t From, int64_t Count);

  TFileCharset Charset() const { return FCharset; }
  void SetCharset(TFileCharset Value) { FCharset = Value; }
  TFileCharset DefaultCharset() const { return FDefaultCharset; }
  void SetDefaultCharset(TFileCharset Value) { FDefaultCharset = Value; }
  bool Protection() const { return FProtection; }
  void SetProtection(bool Value) { FProtection = Value; }
  // A protected save through a link saves the file it points to (the
  // default), or, off, replaces the link itself with the new file and leaves
  // the file it pointed to alone.
  bool FollowLinks() const { return FFollowLinks; }
  void SetFollowLinks(bool Value) { FFollowLinks = Value; }
  bool DeleteAfterClose() const { return FDeleteAfterClose; }
  void SetDeleteAfterClose(bool Value) { FDeleteAfterClose = Value; }
  int Handle() const { return FHandle; }
  const std::u16string& FileName() const { return FFileName; }
  // The file actually open: the temporary copy under protection.
  const std::u16string& TempFileName() const { return FTempFileName; }
  int64_t FilePos() const { return FFilePos; }
  int64_t FileSize() const { return FFileSize; }
  bool Opened() const { return FHandle >= 0; }

private:
  TFileCharset FCharset = fcUTF8;
  bool FProtection = true;
  bool FFollowLinks = true;
  TFileCharset FDefaultCharset = fcAnsi;
  bool FDeleteAfterClose = false;
  int FHandle = -1;
  std::u16string FFileName;
  std::u16string FTempFileName;
  // Where a protected save lands: the full path of FFileName, links resolved.
  std::string FTargetPath;
  TFileMode FMode = fmReadOnly;
  std::vector<char> FBuffer;
  int64_t FBufStart = -1, FBufEnd = -1;
  int64_t FBufferSize = DefaultBufferSize;
  bool FNeedSaveBuffer = false;
  int64_t FFileBegin = 0;
  int64_t FFilePos = 0;
  int64_t FFileSize = 0;
  // A write of this session was given up: a protected save must not land.
  bool FWriteFailed = false;

  bool Protected() const;
  bool OpenHandle(uint32_t Flags);
  void DetectCharset();
  bool WriteByteOrderMark();
  bool Transfer(bool Writing, int64_t Pos, char* Buf, uint32_t Count, uint32_t& Done);
  bool ReadBufferAt();
  bool SaveBuffer();
  bool CloseHandle(bool ChangeDate);
  bool FinishProtectedSave();
  bool NextByte(char& B);
  bool PutBytes(const char* Bytes, size_t Count);
  void UnsupportedCharset();
};

} // namespace lentiva
