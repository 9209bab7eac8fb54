/*
 * Plays sound events, scheme sounds and wave files through a real SDL output and checks what came
 * out. Each SoundsTest points SDL's disk driver at a fresh raw file, plays, waits until nothing is
 * pending, closes the output and reads the 16-bit stereo frames back to check panning, cut-off and
 * decoding. The tests share the global SoundState and AppSettings, so SetUp switches sounds and
 * music on, and TearDown frees the events, deletes the settings and restores the start hook and
 * idle delay. WindowsSoundTest adds a private XDG data tree whose theme files each test lays out
 * itself. Broken, sparse, endless or pipe files must each end in one warning and no message
 * dialog.
 */
#include "sound/uSounds.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "framework/uDIniFile.h"
#include "platform/uSoundPlayer.h"
#include "sound/WaveTestUtil.h"
#include "support/FilesTestEnv.h"

namespace lentiva {
namespace {

using namespace test;

// What the disk driver wrote: 16-bit stereo frames.
struct TOutput {
  // Interleaved left, right, left, right; an odd last sample is not counted by Frames.
  std::vector<int16_t> Samples;
  size_t Frames() const { return Samples.size() / 2; }
  int16_t L(size_t I) const { return Samples[2 * I]; }
  int16_t R(size_t I) const { return Samples[2 * I + 1]; }
  // Counts the nonzero samples on one side; Tone never yields zero, so a tone of N frames heard on
  // a side gives N there.
  size_t Count(bool Left) const {
    size_t n = 0;
    for (size_t i = 0; i < Frames(); ++i) n += (Left ? L(i) : R(i)) != 0;
    return n;
  }
};

// Polls Done every 2 ms and gives up after 30 s, so a stuck player fails the test instead of
// hanging it; returns whether Done became true.
bool WaitFor(const std::function<bool()>& Done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Writes a sound file through libsndfile (formats the program only reads).
void WriteSndFile(const std::string& Path, int Format, int Channels, int Rate,
                  const std::vector<short>& Samples) {
  SF_INFO info{};
  info.samplerate = Rate;
  info.channels = Channels;
  info.format = Format;
  SNDFILE* f = sf_open(Path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // sf_write_short counts items, not frames, so Samples holds Channels values per frame.
  sf_write_short(f, Samples.data(), sf_count_t(Samples.size()));
  sf_close(f);
}

// A square tone of Frames mono 16-bit frames at the output's rate.
std::vector<short> Tone(size_t Frames) {
  std::vector<short> s(Frames);
  // Flips between +8000 and -8000 every 50 frames, so no sample is zero and Count sees every frame
  // that sounded.
  for (size_t i = 0; i < Frames; ++i) s[i] = (i / 50) % 2 ? 8000 : -8000;
  return s;
}

// A named pipe where a sound file is looked for: opening it to read waits for
// a writer. Should anything open it so, a writer comes after a while and goes
// at once, so that the fault fails the test instead of hanging it.
class TPipeRescue {
public:
  // Makes the pipe with owner-only rights and starts the rescuer, which holds FLock at all times
  // except while it waits.
  explicit TPipeRescue(std::string Path) : FPath(std::move(Path)) {
    EXPECT_EQ(mkfifo(FPath.c_str(), 0600), 0);
    FThread = std::thread([this] {
      std::unique_lock<std::mutex> l(FLock);
      // If the destructor comes within the first 5 s, the thread ends without ever opening the
      // pipe.
      if (FWake.wait_for(l, std::chrono::seconds(5), [this] { return FDone; })) return;
      while (!FDone) {
        // Opening without waiting succeeds only while a reader waits.
        const int fd = open(FPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          // A write open succeeds here only when a reader is blocked in its open; it releases that
          // reader, and the close right after gives it end of file.
          Rescued = true;
          close(fd);
        }
        // Retries every 50 ms until FDone; the destructor's notify cuts the wait short.
        FWake.wait_for(l, std::chrono::milliseconds(50));
      }
    });
  }
  // FDone is set under the lock, so the thread cannot miss it between its check and its wait; then
  // the thread is woken and joined.
  ~TPipeRescue() {
    {
      std::lock_guard<std::mutex> g(FLock);
      FDone = true;
    }
    FWake.notify_all();
    FThread.join();
  }
  // Set when a reader was found waiting on the pipe, that is, when something opened it to read.
  std::atomic<bool> Rescued{false};

private:
  std::string FPath;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FDone = false;
  std::thread FThread;
};

// A 16-bit mono wave whose data chunk claims Bytes; the file is made that
// long without writing it (a sparse file), as a hostile one would be.
void WriteSparseWave(const std::string& Path, uint32_t Bytes) {
  // The header is 12 bytes of RIFF, 24 of fmt and 8 of data header, 44 in all, so the RIFF size is
  // 36 + Bytes and the full file 44 + Bytes; truncate grows the file to that length without
  // writing the data.
  WriteFileBytes(Path, Riff(FmtChunk(1, 1, 8000, 16) + "data" + Le32(Bytes), int64_t(36) + Bytes));
  ASSERT_EQ(truncate(Path.c_str(), off_t(44) + Bytes), 0);
}

// Number of lines that contain Part, each line counted once however often Part occurs in it.
size_t CountWith(const std::vector<std::u16string>& Lines, const std::u16string& Part) {
  size_t n = 0;
  for (const auto& l : Lines) n += l.find(Part) != std::u16string::npos;
  return n;
}

class SoundsTest : public TPathsTest {
protected:
  TLogCapture Log;
  int Outputs = 0;
  std::string OutputFile;

  void SetUp() override {
    TPathsTest::SetUp();
    // SoundState is global: each test starts with both switches on, whatever the previous test
    // left.
    SoundState.SoundsEnabled = SoundState.MusicEnabled = true;
    NewOutput();
  }
  void TearDown() override {
    // FreeSounds comes before the settings are deleted, since it writes the sound keys into them
    // (see the settings test).
    FreeSounds();
    delete AppSettings;
    AppSettings = nullptr;
    // Drops a start hook whose lambda refers to a finished test's locals, and restores the idle
    // delay held in SoundOutputIdleClose after a test shortened it.
    SetSoundStartHook(nullptr);
    SetSoundOutputIdleClose(SoundOutputIdleClose);
    TPathsTest::TearDown();
  }
  // The disk driver writes the next opening of the output to a new file.
  void NewOutput() {
    // A new name each time, so the frames of one play are never read together with those of the
    // next.
    OutputFile = Prog + "out" + std::to_string(Outputs++) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", OutputFile.c_str(), 1);
  }
  // Waits for the sound to end, closes the output and reads what it wrote.
  TOutput Finish() {
    // The output is closed before the file is read, so the driver has finished writing it.
    EXPECT_TRUE(WaitFor([] { return !SoundPending(); }));
    CloseSoundOutput();
    const std::string bytes = ReadFileBytes(OutputFile);
    TOutput out;
    // Native-endian 16-bit samples; an odd last byte is dropped.
    out.Samples.resize(bytes.size() / 2);
    std::memcpy(out.Samples.data(), bytes.data(), out.Samples.size() * 2);
    return out;
  }
  // An enabled event playing a tone from a wave file.
  int32_t ToneEvent(const std::u16string& Name, size_t Frames) {
    const std::vector<short> tone = Tone(Frames);
    std::string data(reinterpret_cast<const char*>(tone.data()), tone.size() * 2);
    const std::string file = Prog + ToUtf8(Name) + ".wav";
    // Written at SoundOutputRate, so the tests can expect exactly N output frames for a tone of N
    // frames.
    WriteFileBytes(file, Pcm16File(1, SoundOutputRate, data));
    // Events registered with false play without being enabled first, unlike the button events.
    const int32_t i = RegisterSounds({Name}, false);
    // A full path, so no folder lookup or settings are involved.
    SoundState.Sounds[size_t(i)].FileName = U16(file);
    return i;
  }
  void UseSettings(const std::string& Text) {
    const std::string ini = Prog + "settings.ini";
    WriteFileBytes(ini, Text);
    // Owned by the fixture from here until TearDown deletes it.
    AppSettings = new TDIniFile(U16(ini));
  }
  std::vector<std::u16string> SoundsKeys() {
    std::vector<std::u16string> keys;
    // Keys in file order, which the settings test compares exactly.
    if (const PIniSection s = AppSettings->GetSection(SoundsSection))
      for (const auto& k : s->Keys) keys.push_back(k.Name);
    return keys;
  }
};

// Position 0 of 1000 gives gains of 65536 left and 0 right (see PanGains), so all 4410 frames land
// on the left alone; 500 of 1000 gives equal gains and equal sides.
TEST_F(SoundsTest, EventIsPannedByThePosition) {
  const int32_t event = ToneEvent(u"Pan", 4410);
  PlaySoundEvent(event, 0, 1000);
  const TOutput left = Finish();
  EXPECT_EQ(left.Count(true), 4410u) << "the whole sound, once";
  EXPECT_EQ(left.Count(false), 0u) << "nothing on the right at the left edge";

  NewOutput();
  PlaySoundEvent(event, 500, 1000);
  const TOutput middle = Finish();
  EXPECT_EQ(middle.Count(true), 4410u);
  for (size_t i = 0; i < middle.Frames(); ++i) ASSERT_EQ(middle.L(i), middle.R(i)) << "frame " << i;
}

TEST_F(SoundsTest, NewEventCutsOffThePrevious) {
  std::atomic<int> starts{0};
  // Counts starts reported by the player, so the second event is sent only once the first is
  // sounding; atomic because the hook may run on another thread.
  SetSoundStartHook([&] { ++starts; });
  const int32_t longOne = ToneEvent(u"Long", 3 * SoundOutputRate);
  const int32_t shortOne = ToneEvent(u"Short", 2205);
  // The long tone goes hard left and the short one hard right, so each side shows which event was
  // sounding.
  PlaySoundEvent(longOne, 0, 1000);
  ASSERT_TRUE(WaitFor([&] { return starts > 0; }));
  PlaySoundEvent(shortOne, 1000, 1000);
  const TOutput out = Finish();
  size_t firstRight = 0;
  while (firstRight < out.Frames() && out.R(firstRight) == 0) ++firstRight;
  ASSERT_LT(firstRight, out.Frames()) << "the new event was heard";
  EXPECT_GT(out.Count(true), 0u);
  EXPECT_LT(out.Count(true), size_t(3 * SoundOutputRate)) << "the first event was cut off";
  for (size_t i = firstRight; i < out.Frames(); ++i)
    ASSERT_EQ(out.L(i), 0) << "the first event went on at frame " << i;
}

TEST_F(SoundsTest, CompressedEventFilesPlayUnpanned) {
  // IMA ADPCM stays compressed in the wave; the player's decoder plays it.
  const std::string file = Prog + "adpcm.wav";
  WriteSndFile(file, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, SoundOutputRate, Tone(4410));
  const int32_t event = RegisterSounds({u"Packed"}, false);
  SoundState.Sounds[size_t(event)].FileName = U16(file);
  PlaySoundEvent(event, 0, 1000);
  const TOutput out = Finish();
  // Both sides sound though the position is 0, and the bounds sit below 4410 to leave room for the
  // lossy ADPCM decode.
  EXPECT_GT(out.Count(true), 4000u);
  EXPECT_GT(out.Count(false), 4000u);
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(SoundsTest, ButtonEventsAreOffUntilEnabledAndTheSwitchRulesAll) {
  // The events take consecutive slots 0 and 1 in the order given, and the first index is returned.
  const int32_t down = RegisterSounds({u"BDown", u"BUp"}, true);
  EXPECT_EQ(SoundState.Sounds[1].Name, u"BUp");
  SoundState.Sounds[size_t(down)].FileName = U16(Prog + "missing.wav");
  // Disabled: nothing is loaded, so the missing file is not yet noticed.
  PlaySoundEvent(down, 0, 10);
  EXPECT_FALSE(SoundState.Sounds[0].Wave) << "a disabled event is not even loaded";
  SoundState.Sounds[0].Enabled = true;
  SoundState.SoundsEnabled = false;
  // The global switch off stops it before loading just the same.
  PlaySoundEvent(down, 0, 10);
  EXPECT_FALSE(SoundState.Sounds[0].Wave);
  SoundState.SoundsEnabled = true;
  PlaySoundEvent(down, 0, 10);
  // Wave is set even though the file is missing; the read error goes to the log, and the player
  // stays silent.
  ASSERT_TRUE(SoundState.Sounds[0].Wave) << "the event's wave is read on its first play";
  EXPECT_TRUE(Log.Has(u"missing.wav", mlError));
  EXPECT_FALSE(SoundPlaying()) << "a missing file plays nothing";
  PlaySoundEvent(7, 0, 10); // no such event: nothing
}

TEST_F(SoundsTest, SwitchedOffInTheSettingsIsSilentFromTheFirstSound) {
  // The Enabled key is read on the first play, so SoundsEnabled, set true in SetUp, turns false
  // before anything loads.
  UseSettings("[Sounds]\nEnabled=0\n");
  const int32_t event = ToneEvent(u"Any", 441);
  PlaySoundEvent(event, 0, 10);
  EXPECT_FALSE(SoundState.SoundsEnabled);
  EXPECT_FALSE(SoundState.Sounds[size_t(event)].Wave);
  EXPECT_FALSE(SoundPlaying());
}

TEST_F(SoundsTest, SettingsWriteTheEventsOnlyOnceTheDialogChangedOne) {
  // Each event has two keys: its name holds the file, "name Enabled" its switch.
  UseSettings("[Sounds]\nMusic=0\nBUp=Sounds/Other.wav\nBUp Enabled=1\n");
  RegisterSounds({u"BDown", u"BUp"}, true);
  LoadSoundSettings();
  EXPECT_FALSE(SoundState.MusicEnabled);
  EXPECT_EQ(SoundState.Sounds[1].FileName, u"Sounds/Other.wav");
  EXPECT_TRUE(SoundState.Sounds[1].Enabled);
  // BDown has no key, so it keeps its default file name.
  EXPECT_EQ(SoundState.Sounds[0].FileName, u"Sounds/BDown.wav");
  // With the section gone and nothing changed, FreeSounds writes back only the two switches.
  AppSettings->DeleteSection(SoundsSection);
  FreeSounds();
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music"}));

  RegisterSounds({u"BDown", u"BUp"}, true);
  LoadSoundSettings();
  SoundState.Sounds[0].Enabled = true;
  // SoundsChanged makes FreeSounds write both keys of every event, in registration order.
  SoundState.SoundsChanged = true;
  FreeSounds();
  EXPECT_EQ(SoundsKeys(), (std::vector<std::u16string>{u"Enabled", u"Music", u"BDown",
                                                       u"BDown Enabled", u"BUp", u"BUp Enabled"}));
  EXPECT_TRUE(AppSettings->ReadBool(SoundsSection, u"BDown Enabled", false));
}

TEST_F(SoundsTest, ASettingsLoadWithANewFileDropsTheOldWave) {
  UseSettings("");
  const int32_t event = ToneEvent(u"Ev", 441);
  // Disabled so nothing loads the file; the wave set below stands for one already loaded.
  SoundState.Sounds[size_t(event)].Enabled = false;
  // From here on, reading the settings again applies their sound keys to the events.
  LoadSoundSettings();
  SoundState.Sounds[size_t(event)].Wave = std::make_unique<TWave>();
  AppSettings->WriteString(SoundsSection, u"Ev", u"other.wav");
  ASSERT_TRUE(AppSettings->Save());
  // RWAll(false) rereads the saved file; the new name differs from the event's, so the event takes
  // it and drops the old wave.
  AppSettings->RWAll(false);
  EXPECT_EQ(SoundState.Sounds[size_t(event)].FileName, u"other.wav");
  EXPECT_FALSE(SoundState.Sounds[size_t(event)].Wave);
}

TEST_F(SoundsTest, DefaultFilesLiveInTheSoundsFolder) {
  RegisterSounds({u"BDown", u"Warning"}, false);
  EXPECT_EQ(SoundState.Sounds[0].DefaultFileName, u"Sounds/BDown.wav");
  EXPECT_EQ(SoundState.Sounds[1].DefaultFileName, u"");
  EXPECT_EQ(SoundIndex(u"Warning"), 1);
  EXPECT_EQ(SoundIndex(u"None"), -1);
  // A "Sounds/" prefix resolves in SoundsDir, an absolute path stays as it is, and any other
  // relative name resolves in ProgramDir.
  EXPECT_EQ(SoundFileFullName(u"Sounds/BDown.wav"), Folders.SoundsDir + u"BDown.wav");
  EXPECT_EQ(SoundFileFullName(u"/x/y.wav"), u"/x/y.wav");
  EXPECT_EQ(SoundFileFullName(u"y.wav"), Folders.ProgramDir + u"y.wav");
}

TEST_F(SoundsTest, WorkingCopyLoadsAndApplies) {
  const int32_t event = ToneEvent(u"Ev", 4410);
  RegisterSounds({u"Warning"}, true);
  // DSounds is a copy of every event; Length is in milliseconds, 4410 frames at the output rate
  // giving 100, while a missing file gives 0 and Exists false.
  LoadSoundsWorkingCopy();
  ASSERT_EQ(SoundState.DSounds.size(), 2u);
  EXPECT_TRUE(SoundState.DSounds[0].Exists);
  EXPECT_EQ(SoundState.DSounds[0].Length, 100u);
  EXPECT_FALSE(SoundState.DSounds[1].Exists);
  EXPECT_EQ(SoundState.DSounds[1].Length, 0u);
  SoundState.Sounds[size_t(event)].Wave = std::make_unique<TWave>();
  SoundState.DSounds[0].FileName.clear(); // "Set Beep"
  SoundState.DSounds[1].Enabled = true;
  // Edits reach Sounds only when applied; the first argument becomes SoundsEnabled, and a changed
  // file name drops the loaded wave.
  ApplySoundsWorkingCopy(false, true);
  EXPECT_FALSE(SoundState.SoundsEnabled);
  EXPECT_TRUE(SoundState.Sounds[0].FileName.empty());
  EXPECT_FALSE(SoundState.Sounds[0].Wave) << "no file: the old sound is gone";
  EXPECT_TRUE(SoundState.Sounds[1].Enabled);
}

TEST_F(SoundsTest, NoSoundOutputIsLoggedOnceAndNeverShown) {
  // An unknown SDL driver makes the output fail to open.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  const int32_t event = ToneEvent(u"Ev", 441);
  PlaySoundEvent(event, 0, 10);
  // The failure may be noticed after PlaySoundEvent returns, so the test waits for it before
  // playing again.
  ASSERT_TRUE(WaitFor([] { return !SoundOutputAvailable(); }));
  PlaySoundEvent(event, 0, 10);
  PlaySoundFile(U16(Prog + "Ev.wav"));
  // After the failure neither path plays, and the three attempts leave one warning in all and no
  // message dialog.
  EXPECT_FALSE(SoundPlaying());
  const auto warnings = Log.At(mlWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(u"No sound output"), std::u16string::npos);
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(SoundsTest, AWaveTooLongToKeepIsNotLoaded) {
  const std::string file = Prog + "Huge.wav";
  // 100 << 20 bytes of 16-bit mono at 8000 Hz, 16000 bytes a second, is about 6553 s, far past the
  // 30 s limit.
  WriteSparseWave(file, 100u << 20);
  TWave wave;
  wave.ReadFromFile(U16(file));
  EXPECT_TRUE(wave.Image().empty());
  EXPECT_EQ(wave.SampleCount(), 0u);
  // Its length can still be told, from the headers alone.
  EXPECT_EQ(WaveLength(U16(file)), (100u << 20) / 16u);

  const int32_t event = RegisterSounds({u"Huge"}, false);
  SoundState.Sounds[size_t(event)].FileName = U16(file);
  PlaySoundEvent(event, 0, 10);
  // Played twice, warned about once.
  PlaySoundEvent(event, 0, 10);
  EXPECT_FALSE(SoundPending());
  EXPECT_EQ(CountWith(Log.At(mlWarning), u"longer than 30 seconds"), 1u);
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(SoundsTest, TheOutputClosesAfterSilenceAndOpensForTheNextSound) {
  // A short idle delay, so the close comes well within WaitFor's time.
  SetSoundOutputIdleClose(100);
  const int32_t event = ToneEvent(u"Tick", 441);
  PlaySoundEvent(event, 0, 10);
  ASSERT_TRUE(WaitFor([] { return SoundOutputOpen(); }));
  ASSERT_TRUE(WaitFor([] { return !SoundPending(); }));
  EXPECT_TRUE(WaitFor([] { return !SoundOutputOpen(); })) << "the output streams silence on";
  // The reopened output writes to a new file, which then holds only the second play.
  NewOutput();
  PlaySoundEvent(event, 0, 10);
  const TOutput out = Finish();
  EXPECT_EQ(out.Count(true), 441u) << "the next sound opened it again";
}

class WindowsSoundTest : public SoundsTest {
protected:
  std::string Share;
  void SetUp() override {
    SoundsTest::SetUp();
    Share = MakeTempDir("share");
    // A private data home and data dirs keep installed themes out; a relative entry comes before
    // Share, and the theme files are still found under Share.
    setenv("XDG_DATA_HOME", MakeTempDir("home").c_str(), 1);
    setenv("XDG_DATA_DIRS", ("relative:" + Share).c_str(), 1);
  }
  void TearDown() override {
    // SoundThemeName is global; clearing it keeps a chosen theme from reaching later tests.
    SoundThemeName.clear();
    SoundsTest::TearDown();
  }
  std::string ThemeFile(const std::string& Theme, const std::string& Name) {
    // Themes are looked for under <data dir>/sounds/<theme>/stereo/.
    const std::string dir = Share + "sounds/" + Theme + "/stereo/";
    std::filesystem::create_directories(dir);
    return dir + Name;
  }
};

TEST_F(WindowsSoundTest, PlaysTheThemesOggSound) {
  WriteSndFile(ThemeFile("freedesktop", "dialog-information.oga"), SF_FORMAT_OGG | SF_FORMAT_VORBIS,
               1, SoundOutputRate, Tone(4410));
  // Index 0 is SystemAsterisk, whose freedesktop file is dialog-information.oga; it plays on both
  // sides.
  PlayWindowsSound(0);
  const TOutput out = Finish();
  EXPECT_GT(out.Count(true), 2000u);
  EXPECT_GT(out.Count(false), 2000u);
  EXPECT_TRUE(Log.Has(u"Play windows sound SystemAsterisk.", mlDebug));
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(WindowsSoundTest, NameWithoutAFilePlaysNothing) {
  // No theme file exists for this name, and an index out of range does nothing either; neither
  // shows a message.
  PlayWindowsSound(u"SystemQuestion");
  EXPECT_FALSE(SoundPlaying());
  EXPECT_TRUE(Log.Has(u"No sound theme file for SystemQuestion.", mlDebug));
  PlayWindowsSound(99);
  EXPECT_EQ(MessageCount(), 0u);
}

// A sound that could not be played was reported as an error message, whose
// dialog played the error sound, which failed again: at start-up with an
// empty theme file that recursed until the stack ran out.
TEST_F(WindowsSoundTest, ASoundThatCannotBePlayedIsLoggedOnceAndNeverShown) {
  // An empty wave and a file that starts like Ogg but is not: neither can be played, and over
  // three rounds each is warned about once.
  WriteFileBytes(ThemeFile("freedesktop", "dialog-error.wav"), "");
  WriteFileBytes(ThemeFile("freedesktop", "dialog-warning.oga"), "OggS garbage");
  for (int i = 0; i < 3; ++i) {
    PlayWindowsSound(u"SystemHand");
    ASSERT_TRUE(WaitFor([] { return !SoundPending(); }));
    PlayWindowsSound(u"SystemExclamation");
    ASSERT_TRUE(WaitFor([] { return !SoundPending(); }));
  }
  EXPECT_EQ(MessageCount(), 0u);
  const auto warnings = Log.At(mlWarning);
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(CountWith(warnings, U16(ThemeFile("freedesktop", "dialog-error.wav"))), 1u);
  EXPECT_EQ(CountWith(warnings, U16(ThemeFile("freedesktop", "dialog-warning.oga"))), 1u);
  EXPECT_EQ(CountWith(warnings, u"cannot be played"), 2u);
}

TEST_F(WindowsSoundTest, ANamedPipeIsNeverOpenedToRead) {
  // The pipe takes the name of SystemExclamation's theme file, so the theme lookup finds it.
  const std::string pipe = ThemeFile("freedesktop", "dialog-warning.wav");
  TPipeRescue rescue(pipe);
  PlayWindowsSound(u"SystemExclamation");
  ASSERT_TRUE(WaitFor([] { return !SoundPending(); }));
  EXPECT_EQ(CountWith(Log.At(mlWarning), u"not a regular file"), 1u);
  // Nor as a wave of a sound event, nor to measure its length.
  TWave wave;
  wave.ReadFromFile(U16(pipe));
  EXPECT_TRUE(wave.Image().empty());
  EXPECT_EQ(WaveLength(U16(pipe)), 0u);
  EXPECT_TRUE(Log.Has(u"Not a regular file", mlError));
  // Rescued false means no open for reading ever waited on the pipe: it was turned down as not a
  // regular file first.
  EXPECT_FALSE(rescue.Rescued);
}

// Decoded whole, a small compressed file can stand for gigabytes of audio,
// and a sparse file for minutes; both are refused without being decoded.
TEST_F(WindowsSoundTest, ASoundLongerThanTheLimitIsRefusedWithOneWarning) {
  // 31 s of silence at 8000 Hz, stored as FLAC under an .oga name.
  std::vector<short> silence(31 * 8000, 0);
  WriteSndFile(ThemeFile("freedesktop", "dialog-information.oga"),
               SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, silence);
  // Claims 3000000000 bytes, over 187000 s at 16000 bytes a second, in a sparse file.
  WriteSparseWave(ThemeFile("freedesktop", "dialog-question.wav"), 3000000000u);
  for (int i = 0; i < 2; ++i)
    for (const char16_t* event : {u"SystemAsterisk", u"SystemQuestion"}) {
      PlayWindowsSound(event);
      ASSERT_TRUE(WaitFor([] { return !SoundPending(); }));
    }
  // Both were refused before the output opened, and over two rounds each was warned about once.
  EXPECT_FALSE(SoundOutputOpen()) << "nothing was played";
  EXPECT_EQ(CountWith(Log.At(mlWarning), u"longer than 30 seconds"), 2u);
  EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(WindowsSoundTest, ChosenThemeFirstThenFreedesktop) {
  WriteFileBytes(ThemeFile("freedesktop", "bell.oga"), "x");
  WriteFileBytes(ThemeFile("freedesktop", "dialog-error.wav"), "x");
  // bell.ogg in the chosen theme wins over freedesktop's bell.oga; names with no file there fall
  // back to freedesktop, and SystemHand and AppGPFault share dialog-error.
  WriteFileBytes(ThemeFile("custom", "bell.ogg"), "x");
  SoundThemeName = u"custom";
  EXPECT_EQ(WindowsSoundFile(u".Default"), U16(ThemeFile("custom", "bell.ogg")));
  EXPECT_EQ(WindowsSoundFile(u"SystemHand"), U16(ThemeFile("freedesktop", "dialog-error.wav")));
  EXPECT_EQ(WindowsSoundFile(u"AppGPFault"), U16(ThemeFile("freedesktop", "dialog-error.wav")));
  // SystemExclamation has a file in neither theme, and an unknown name has no file name at all:
  // both give an empty path.
  EXPECT_EQ(WindowsSoundFile(u"SystemExclamation"), u"");
  EXPECT_EQ(WindowsSoundFile(u"NoSuchEvent"), u"");
}

} // namespace
} // namespace lentiva
