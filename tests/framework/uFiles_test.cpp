/*
 * Checks the path and file layer against a program folder that the TPathsTest fixture prepares. It
 * covers where the program's data, settings, log and temporary folders land, depending on where
 * the program file sits and whether a settings file lies beside it. It also covers how names are
 * made full, short or split, and how copy, move, delete, whole-file reads and writes, file times
 * and dialog filter strings behave. Each test reads the global Folders and the message history;
 * after changing the disk or the environment it calls Reinit, or DonePaths then InitPaths, so
 * Folders is worked out again.
 */
#include "framework/uFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/FilesTestEnv.h"
#include "util/uDateTime.h"

namespace lentiva {
namespace {

using test::ReadFileBytes;
using test::U16;
using test::U8;
using test::WriteFileBytes;

// Adds nothing to TPathsTest; the tests use its fixture under their own suite name.
class FilesTest : public test::TPathsTest {};

// The program file sits in Prog, so every read-only data folder is a subfolder of it here, while
// the per-user folders follow XDG_CONFIG_HOME and TMPDIR as the fixture set them.
TEST_F(FilesTest, PathsFollowTheProgramAndTheUser) {
  const std::u16string prog = U16(Prog);
  EXPECT_EQ(Folders.ExeFileName, prog + u"lentiva");
  EXPECT_EQ(Folders.ProgramDir, prog);
  EXPECT_EQ(Folders.GraphicsDir, prog + u"Graphics/");
  EXPECT_EQ(Folders.SoundsDir, prog + u"Sounds/");
  EXPECT_EQ(Folders.DataDir, prog + u"Data/");
  EXPECT_EQ(Folders.LanguagesDir, prog + u"Languages/");
  EXPECT_EQ(Folders.ReadMeDir, prog + u"ReadMe/");
  EXPECT_EQ(Folders.AppDataDir, U16(getenv("XDG_CONFIG_HOME")));
  EXPECT_EQ(Folders.UserDataDir, Folders.AppDataDir + u"Mirtola/Lentiva/");
  EXPECT_EQ(Folders.TempDir, U16(getenv("TMPDIR")));
  // The effective user id is part of the name, so users sharing one TMPDIR get separate folders;
  // user 1000 gets TMPDIR + "_Lentiva_1000/".
  EXPECT_EQ(Folders.ProgramTempDir,
            Folders.TempDir + u"_Lentiva_" + U16(std::to_string(geteuid())) + u"/");
  struct stat st;
  ASSERT_EQ(stat(U8(Folders.ProgramTempDir).c_str(), &st), 0);
  // Only the permission bits are compared, with the file-type bits masked off; 0700 leaves the
  // folder to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  bool found = false;
  // The list of environment variables must hold TMPDIR with the very value the temporary folder
  // was built from.
  for (const auto& v : Folders.EnvironmentVariables)
    found |= v.Name == u"TMPDIR" && v.Value == Folders.TempDir;
  EXPECT_TRUE(found);
}

TEST_F(FilesTest, SettingsAndLogLiveBesideTheProgramOnlyWhenPortable) {
  // First run: no per-user folder yet.
  EXPECT_FALSE(Folders.UserDataExisted);
  // The per-user folder is created even on the first run, so the settings and the log have
  // somewhere to go.
  EXPECT_TRUE(DirectoryExistsEx(Folders.UserDataDir));
  EXPECT_EQ(Folders.SettingsFileName, Folders.UserDataDir + u"Lentiva.ini");
  EXPECT_EQ(Folders.LogFileName, Folders.UserDataDir + u"Log/Lentiva.log");

  // An empty settings file beside the program is enough to switch to portable use; its contents
  // are not looked at.
  WriteFileBytes(Prog + "Lentiva.ini", "");
  Reinit();
  // The first initialisation created the per-user folder, so this second one finds it.
  EXPECT_TRUE(Folders.UserDataExisted);
  EXPECT_EQ(Folders.SettingsFileName, Folders.ProgramDir + u"Lentiva.ini");
  EXPECT_EQ(Folders.LogFileName, Folders.ProgramDir + u"Log/Lentiva.log");

  // With the file gone, the next initialisation switches back: the choice is made anew at each
  // start from what lies on disk.
  unlink((Prog + "Lentiva.ini").c_str());
  Reinit();
  EXPECT_EQ(Folders.SettingsFileName, Folders.UserDataDir + u"Lentiva.ini");
}

// The same program file finds its read-only data in three places: installed
// under a prefix, in the source tree when run from the build folder, and
// beside itself anywhere else. The settings stay beside the program file
// only when it is used portably.
TEST_F(FilesTest, ProgramDataFollowsWhereTheProgramRuns) {
  // A made-up prefix with bin/ and share/lentiva/ has the shape of an installed program.
  const std::string prefix = test::MakeTempDir("prefix");
  ASSERT_EQ(mkdir((prefix + "bin").c_str(), 0700), 0);
  ASSERT_TRUE(CreateDirs(U16(prefix + "share/lentiva/")));
  // A program file in the build folder compiled into the tests takes its data from the source
  // tree, while ReadMe stays in the build folder.
  const std::string buildDir = LENTIVA_BINARY_DIR;
  const std::string sourceData = std::string(LENTIVA_SOURCE_DIR) + "/data/";
  const struct {
    std::string Program, Data, ReadMe;
  } layouts[] = {
      {prefix + "bin/lentiva", prefix + "share/lentiva/", prefix + "share/lentiva/"},
      {buildDir + "/lentiva", sourceData, buildDir + "/"},
      {Prog + "lentiva", Prog, Prog},
  };
  // Each layout starts from DonePaths, so nothing from the layout before stays in Folders.
  for (const auto& l : layouts) {
    DonePaths();
    InitPaths(U16(l.Program));
    // ProgramDir keeps its trailing slash: prefix + "bin/lentiva" gives prefix + "bin/".
    EXPECT_EQ(Folders.ProgramDir, U16(l.Program.substr(0, l.Program.rfind('/') + 1)));
    EXPECT_EQ(Folders.GraphicsDir, U16(l.Data + "Graphics/")) << l.Program;
    EXPECT_EQ(Folders.SoundsDir, U16(l.Data + "Sounds/")) << l.Program;
    EXPECT_EQ(Folders.LanguagesDir, U16(l.Data + "Languages/")) << l.Program;
    EXPECT_EQ(Folders.DataDir, U16(l.Data + "Data/")) << l.Program;
    EXPECT_EQ(Folders.ReadMeDir, U16(l.ReadMe + "ReadMe/")) << l.Program;
  }
  // A share folder of another program does not count.
  const std::string other = test::MakeTempDir("other");
  // Only share/other exists here, not share/lentiva, so the data folders fall back to bin/ beside
  // the program.
  ASSERT_TRUE(CreateDirs(U16(other + "share/other/")));
  ASSERT_EQ(mkdir((other + "bin").c_str(), 0700), 0);
  DonePaths();
  InitPaths(U16(other + "bin/lentiva"));
  EXPECT_EQ(Folders.GraphicsDir, U16(other + "bin/Graphics/"));

  // Installed and used portably: settings beside the program, data in share.
  WriteFileBytes(prefix + "bin/Lentiva.ini", "");
  // A settings file beside an installed program moves only the settings; the read-only data still
  // comes from share/lentiva/.
  DonePaths();
  InitPaths(U16(prefix + "bin/lentiva"));
  EXPECT_EQ(Folders.SettingsFileName, U16(prefix + "bin/Lentiva.ini"));
  EXPECT_EQ(Folders.GraphicsDir, U16(prefix + "share/lentiva/Graphics/"));
}

TEST_F(FilesTest, SharedTemporaryFolderOfSomeoneElseIsRefused) {
  const std::string name = U8(Folders.ProgramTempDir);
  // The fixture's folder is removed so that a link can take its name.
  rmdir(name.c_str());
  const std::string elsewhere = test::MakeTempDir("elsewhere");
  // symlink needs the name without its trailing slash; the link points to a folder the current
  // user owns but the program did not make.
  ASSERT_EQ(symlink(elsewhere.c_str(), name.substr(0, name.size() - 1).c_str()), 0);
  Reinit();
  // An empty ProgramTempDir means there is no usable temporary folder, and an error naming the
  // link is shown.
  EXPECT_EQ(Folders.ProgramTempDir, u"");
  EXPECT_TRUE(MessageShown(u"is a link", mlError));
  // The temporary folder is the whole test program's: later tests get theirs.
  unlink(name.substr(0, name.size() - 1).c_str());
}

TEST_F(FilesTest, FullDirAndShortDir) {
  const std::u16string prog = Folders.ProgramDir;
  // The variable is set before Reinit so that initialisation knows it and can expand it.
  setenv("LENTIVA_TEST_DATA", "/srv/lentiva-data", 1);
  Reinit();
  const struct {
    std::u16string In, Full;
  } full[] = {
      {u"", prog},
      {u"Sounds/a.wav", prog + u"Sounds/a.wav"},
      {u"/etc/x.conf", u"/etc/x.conf"},
      {u"%LENTIVA_TEST_DATA%/a", u"/srv/lentiva-data/a"},
      {u"%NO_SUCH_VAR%/a", prog + u"%NO_SUCH_VAR%/a"},
      {u"%NO_SUCH_VAR%LENTIVA_TEST_DATA%", prog + u"%NO_SUCH_VAR/srv/lentiva-data"},
  };
  // An empty name gives the program folder, a relative name is joined to it and an absolute one is
  // kept. A known %NAME% is expanded and an unknown one stays as written; in the last case the
  // scan goes on from the second '%', so only "%LENTIVA_TEST_DATA%" is expanded.
  for (const auto& c : full) EXPECT_EQ(FullDir(c.In), c.Full) << U8(c.In);

  const struct {
    std::u16string In, Short;
  } shorts[] = {
      {prog + u"Sounds/a.wav", u"Sounds/a.wav"},
      {u"/srv/lentiva-data/a/b", u"%LENTIVA_TEST_DATA%/a/b"},
      {u"/srv/lentiva-data2/a", u"/srv/lentiva-data2/a"}, // not a whole folder
      {u"/elsewhere/x", u"/elsewhere/x"},
  };
  // ShortDir undoes FullDir, so each pair must round-trip. A variable's value matches only at a
  // folder boundary, which is why "lentiva-data2" stays as it is.
  for (const auto& c : shorts) {
    EXPECT_EQ(ShortDir(c.In), c.Short) << U8(c.In);
    EXPECT_EQ(FullDir(ShortDir(c.In)), c.In) << U8(c.In);
  }
  // Case matters for file names here.
  std::u16string upper = prog;
  for (auto& ch : upper) ch = std::toupper(ch);
  // ShortDir compares case by case, so an uppercased program folder is not shortened; the check is
  // skipped when uppercasing changes nothing.
  if (upper != prog) {
    EXPECT_EQ(ShortDir(upper + u"a"), upper + u"a");
  }
}

TEST_F(FilesTest, NameParts) {
  const struct {
    std::u16string Name, NoExt, After;
  } cases[] = {
      {u"/a/b.txt", u"/a/b", u"/a/b_1.txt"},
      {u"/a.d/b", u"/a.d/b", u"/a.d/b_1"},
      {u"/a/.profile", u"/a/.profile", u"/a/.profile_1"},
      {u"x.tar.gz", u"x.tar", u"x.tar_1.gz"},
  };
  // Only the last extension after the last slash counts, and a leading dot of a hidden name is
  // none. AddAfterName inserts before that extension: "x.tar.gz" becomes "x.tar_1.gz".
  for (const auto& c : cases) {
    EXPECT_EQ(DelFileExt(c.Name), c.NoExt);
    EXPECT_EQ(AddAfterName(c.Name, u"_1"), c.After);
  }
  const struct {
    std::u16string In;
    bool Ok;
    std::u16string Out;
  } parents[] = {
      {u"/a/b/", true, u"/a/"}, {u"/a/", true, u"/"}, {u"/", false, u"/"}, {u"a/", false, u"a/"}};
  // ParentDir shortens the name in place and reports whether it could; "/" and the relative "a/"
  // have no parent and are returned unchanged.
  for (const auto& c : parents) {
    std::u16string d = c.In;
    EXPECT_EQ(ParentDir(d), c.Ok) << U8(c.In);
    EXPECT_EQ(d, c.Out);
  }
}

TEST_F(FilesTest, RealPathAndNearestFolder) {
  const std::string dir = test::MakeTempDir("real");
  mkdir((dir + "sub").c_str(), 0700);
  WriteFileBytes(dir + "sub/f", "x");
  // ".." is resolved before comparing, so two spellings of one file are the same name.
  EXPECT_TRUE(SameFileName(U16(dir + "sub/../sub/f"), U16(dir + "sub/f")));
  EXPECT_FALSE(SameFileName(U16(dir + "sub/f"), U16(dir + "sub/g")));
  // A relative name that does not exist comes back unchanged.
  EXPECT_EQ(RealPath(u"relative/x"), u"relative/x");
  // The search climbs past the two missing levels to sub/; it is compared with RealPath because
  // the result is given in resolved form.
  EXPECT_EQ(NearestExistingDir(U16(dir + "sub/missing/deeper/f.txt")), RealPath(U16(dir + "sub/")));
  EXPECT_TRUE(FileExistsEx(U16(dir + "sub/f")));
  // FileExistsEx accepts only files and DirectoryExistsEx only folders.
  EXPECT_FALSE(FileExistsEx(U16(dir + "sub")));
  EXPECT_TRUE(DirectoryExistsEx(U16(dir + "sub")));
}

TEST_F(FilesTest, ReadDirListsVisibleEntries) {
  const std::string dir = test::MakeTempDir("list");
  // Hidden names are made at the top level and inside sub/, together with a nested folder, to test
  // both hiding and descent.
  for (const char* d : {"sub", "sub/deep", ".hid"}) mkdir((dir + d).c_str(), 0700);
  for (const char* f : {"b.txt", "A.PNG", "c", ".hidden.txt", "sub/x.txt", "sub/.y.txt",
                        "sub/deep/z.png", ".hid/w.txt"})
    WriteFileBytes(dir + f, "");
  // The list starts with "kept" to prove that ReadDir appends rather than clears; the seed is
  // removed before the result is returned.
  auto list = [&](bool Sorted, bool SubDirs, bool IncludeDirs, bool IncludeFiles,
                  std::vector<std::u16string> Ext = {}) {
    std::vector<std::u16string> names{u"kept"};
    ReadDir(names, U16(dir), Sorted, SubDirs, IncludeDirs, IncludeFiles, Ext);
    EXPECT_EQ(names.front(), u"kept"); // appends
    names.erase(names.begin());
    return names;
  };
  using V = std::vector<std::u16string>;
  // Without sorting, the order follows the directory rather than the names, so unsorted results
  // are sorted before being compared.
  auto sorted = [](V v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Entries starting with a dot never appear. Folders carry a trailing slash, and entries below
  // the top level carry their relative path.
  EXPECT_EQ(sorted(list(false, false, false, true)), (V{u"A.PNG", u"b.txt", u"c"}));
  EXPECT_EQ(sorted(list(false, false, true, false)), (V{u"sub/"}));
  EXPECT_EQ(sorted(list(false, true, true, true)),
            (V{u"A.PNG", u"b.txt", u"c", u"sub/", u"sub/deep/", u"sub/deep/z.png", u"sub/x.txt"}));
  // The extension check ignores case ("png" finds "A.PNG"), and descending into subfolders lists
  // their files even when folders themselves are left out.
  EXPECT_EQ(sorted(list(false, true, false, true, {u"png"})), (V{u"A.PNG", u"sub/deep/z.png"}));
  // Sorted: the folder's own entries in order, a folder's contents after it.
  const V s = list(true, true, true, true, {u"txt", u"PNG"});
  // The top level's three entries come first in order; the order among the deeper files is not
  // fixed, so they are sorted before comparing.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(V(s.begin(), s.begin() + 3), (V{u"A.PNG", u"b.txt", u"sub/"}));
  EXPECT_EQ(sorted(V(s.begin() + 3, s.end())), (V{u"sub/deep/z.png", u"sub/x.txt"}));

  // Listing an existing folder shows no message; a missing folder yields nothing and an error that
  // names it.
  ClearMessageHistory();
  list(false, false, false, true);
  EXPECT_EQ(MessageCount(), 0u);
  std::vector<std::u16string> none;
  ReadDir(none, U16(dir + "missing/"), true, false, true, true);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(MessageShown(U16(dir + "missing/"), mlError));
}

TEST_F(FilesTest, CopyMoveDelete) {
  const std::string dir = test::MakeTempDir("ops");
  const std::u16string a = U16(dir + "a"), b = U16(dir + "b"), c = U16(dir + "c");
  WriteFileBytes(dir + "a", "alpha");
  WriteFileBytes(dir + "b", "beta");
  // Captures the log lines, so that the debug lines about copying and deleting can be checked.
  test::TLogCapture log;
  // With the third argument true, an existing target is left as it was and the copy fails with an
  // error.
  EXPECT_FALSE(CopyFileRetry(a, b, true)); // b exists: left alone
  EXPECT_EQ(ReadFileBytes(dir + "b"), "beta");
  EXPECT_TRUE(MessageShown(u"During copying file", mlError));
  EXPECT_TRUE(CopyFileRetry(a, b, false));
  EXPECT_EQ(ReadFileBytes(dir + "b"), "alpha");
  // Each copy and delete writes a debug line with the names in quotes.
  EXPECT_TRUE(log.Has(u"Copy file \"" + a + u"\" to \"" + b + u"\"", mlDebug));
  EXPECT_TRUE(MoveFileRetry(b, c));
  EXPECT_FALSE(FileExistsEx(b));
  EXPECT_EQ(ReadFileBytes(dir + "c"), "alpha");
  // b has already been moved, so a second move has nothing to move.
  EXPECT_FALSE(MoveFileRetry(b, c));
  EXPECT_TRUE(DeleteFileEx(c));
  EXPECT_TRUE(log.Has(u"Delete file \"" + c + u"\"", mlDebug));
  EXPECT_FALSE(DeleteFileEx(c));
  // The error text carries the system error number and its text, then the file name in quotes on a
  // line of its own.
  EXPECT_TRUE(MessageShown(u"Error Code 2 - No such file or directory\n'" + c + u"'", mlError));
  // No leftovers of the copies, hidden ones included.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  // b became c and c was deleted, so only a remains.
  EXPECT_EQ(entries, 1);

  // CreateDirs makes every missing level. CreateDir on an existing folder still succeeds, but an
  // empty name fails, and so does CreateDirs below the plain file a.
  EXPECT_TRUE(CreateDirs(U16(dir + "x/y/z/")));
  EXPECT_TRUE(DirectoryExistsEx(U16(dir + "x/y/z")));
  EXPECT_TRUE(CreateDir(U16(dir + "x/")));
  EXPECT_FALSE(CreateDir(u""));
  EXPECT_FALSE(CreateDirs(U16(dir + "a/sub/")));
}

TEST_F(FilesTest, WholeFiles) {
  const std::string dir = test::MakeTempDir("whole");
  const std::u16string f = U16(dir + "t.txt");
  const std::u16string text = u"Gr\u00fc\u00dfe\r\n\u20ac";
  // By default the text is written as UTF-8 after a byte-order mark, and reading drops the mark
  // again.
  ASSERT_TRUE(WriteStringToFile(f, text));
  EXPECT_EQ(ReadFileBytes(dir + "t.txt"), "\xEF\xBB\xBF" + ToUtf8(text));
  std::u16string back;
  ASSERT_TRUE(ReadStringFromFile(f, back));
  EXPECT_EQ(back, text);
  // The file begins with a byte-order mark, yet it matches ToUtf8(text), so the mark takes no part
  // in the comparison; a missing file never matches, even empty data.
  EXPECT_TRUE(SameDataInFile(f, ToUtf8(text)));
  EXPECT_FALSE(SameDataInFile(f, "other"));
  EXPECT_FALSE(SameDataInFile(U16(dir + "missing"), ""));

  // The same text again leaves the file untouched.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Both times are set to 1000000000 seconds, so any write would show in the modification time.
  utimensat(AT_FDCWD, (dir + "t.txt").c_str(), old, 0);
  ASSERT_TRUE(WriteStringToFile(f, text));
  TFileTime modified;
  ASSERT_TRUE(GetFileModified(f, modified));
  EXPECT_EQ(modified, TFileTime(1000000000) * 1000000000);
  // A UTF-16LE write without append is refused here and leaves the file's bytes as they were.
  EXPECT_FALSE(WriteStringToFile(f, u"x", false, FILE_FLAG_SEQUENTIAL_SCAN, fcUTF16LE));
  EXPECT_EQ(ReadFileBytes(dir + "t.txt"), "\xEF\xBB\xBF" + ToUtf8(text));

  // Appending in the single-byte encoding adds the raw bytes after the existing text, with no
  // second mark.
  ASSERT_TRUE(WriteStringToFile(f, u"more", true, FILE_FLAG_SEQUENTIAL_SCAN, fcAnsi));
  EXPECT_EQ(ReadFileBytes(dir + "t.txt"), "\xEF\xBB\xBF" + ToUtf8(text) + "more");

  // Buffers are written and read byte for byte; the mark and the NUL stay data.
  const std::string bytes("\xEF\xBB\xBF\0\x01", 5);
  ASSERT_TRUE(WriteBufferToFile(f, bytes));
  std::string raw;
  ASSERT_TRUE(ReadBufferFromFile(f, raw));
  EXPECT_EQ(raw, bytes);
  // With no mark and bytes that are not valid UTF-8, each byte becomes its own code point: 0xE9
  // becomes U+00E9.
  WriteFileBytes(dir + "ansi.txt", "caf\xE9");
  ASSERT_TRUE(ReadStringFromFile(U16(dir + "ansi.txt"), back));
  EXPECT_EQ(back, u"caf\u00e9");
  // A failed read leaves the output string empty instead of holding the previous text.
  EXPECT_FALSE(ReadStringFromFile(U16(dir + "missing"), back));
  EXPECT_TRUE(back.empty());
}

TEST_F(FilesTest, FileTimes) {
  const std::string dir = test::MakeTempDir("times");
  WriteFileBytes(dir + "f", "x");
  // The first timespec sets the access time and the second the modification time.
  const struct timespec t[2] = {{1600000000, 0}, {1700000000, 500000000}};
  utimensat(AT_FDCWD, (dir + "f").c_str(), t, 0);
  TFileTime created, accessed, modified;
  ASSERT_TRUE(GetFileTimes(U16(dir + "f"), created, accessed, modified));
  // TFileTime counts nanoseconds: 1700000000 seconds and 500000000 nanoseconds give
  // 1700000000500000000.
  EXPECT_EQ(accessed, TFileTime(1600000000) * 1000000000);
  EXPECT_EQ(modified, TFileTime(1700000000) * 1000000000 + 500000000);
  // TZ is pinned to UTC so that the local date and time can be compared exactly; it is unset again
  // afterwards.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2023-11-14 22:13:20.5 UTC
  EXPECT_NEAR(FileTimeToDateTime(modified), EncodeDate(2023, 11, 14) + EncodeTime(22, 13, 20, 500),
              1e-9);
  unsetenv("TZ");
  tzset();
  EXPECT_FALSE(GetFileTimes(U16(dir + "missing"), created, accessed, modified));
}

TEST_F(FilesTest, Filters) {
  // More than one extension adds a leading "Any" entry that joins them all, and each entry ends
  // with '|'.
  EXPECT_EQ(MakeFilter({u"bmp", u"png"}, {u"Bitmap", u"Portable Network Graphics"}),
            u"Any (bmp, png)|*.bmp;*.png|Bitmap (*.bmp)|*.bmp|Portable Network Graphics "
            u"(*.png)|*.png|");
  // A single extension gets no "Any" entry. With the third argument true, an "All Files" entry is
  // appended and the string has no closing '|'.
  EXPECT_EQ(MakeFilter({u"wav"}, {u"Sound"}, true), u"Sound (*.wav)|*.wav|All Files (*.*)|*.*");
  EXPECT_EQ(AllFilesFilter(), u"All Files (*.*)|*.*");
  EXPECT_EQ(WaveFilter(), u"Sound Wave (*.wav)|*.wav");
  // A pattern that already holds a '.' is kept as written, while a bare extension gets "*." in
  // front.
  EXPECT_EQ(MakeFilterEntry(u"Pictures", {u"jpg", u"x.*"}), u"Pictures (*.jpg;x.*)|*.jpg;x.*");
}

} // namespace
} // namespace lentiva
