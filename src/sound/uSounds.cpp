/*
 * Keeps the program's sound events in the global SoundState. RegisterSounds appends events, and
 * PlaySoundEvent loads an event's wave on first use and plays it. The settings handler
 * TOb::RWOptions, registered lazily by LoadSoundSettings, reads and writes the switches and file
 * names. The sounds dialog edits the parallel DSounds working copy, which LoadSoundsWorkingCopy
 * fills and ApplySoundsWorkingCopy commits, and FreeSounds undoes all of this at shutdown.
 */
#include "sound/uSounds.h"

#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "platform/uSoundPlayer.h"
#include "util/uLogger.h"

namespace lentiva {

TSoundState SoundState;

namespace {

// The settings object the handler is registered with; null when it is not.
TDIniFile* RegisteredIn = nullptr;
// The stereo copy being played; the player keeps its own, this is the last.
std::unique_ptr<TWave> LastPlayed;

bool PannableFormat(const TWaveFormatChunk& Format) {
  return Format.FormatTag == wfPCM && (Format.BitsPerSample == 8 || Format.BitsPerSample == 16);
}

} // namespace

int32_t RegisterSounds(const std::vector<std::u16string>& Names, bool Disabled,
                       const std::vector<std::u16string>& Descriptions) {
  const int32_t first = int32_t(SoundState.Sounds.size());
  for (size_t i = 0; i < Names.size(); ++i) {
    const std::u16string& name = Names[i];
    TSound s;
    s.Name = name;
    if (i < Descriptions.size()) s.Description = Descriptions[i];
    // "Warning" gets no default file, so it stays silent until the user picks one.
    if (name != u"Warning") s.DefaultFileName = SoundsFolder + name + u".wav";
    s.FileName = s.DefaultFileName;
    s.Enabled = !Disabled;
    SoundState.Sounds.push_back(std::move(s));
    // DSounds grows with Sounds so that both keep the same length, index for index.
    SoundState.DSounds.emplace_back();
  }
  return first;
}

int32_t SoundIndex(const std::u16string& Name) {
  for (size_t i = 0; i < SoundState.Sounds.size(); ++i)
    if (SoundState.Sounds[i].Name == Name) return int32_t(i);
  return -1;
}

std::u16string SoundFileFullName(const std::u16string& FileName) {
  const std::u16string folder = SoundsFolder;
  // For "Sounds/BDown.wav" the result is SoundsDir followed by "BDown.wav"; when SoundsDir is
  // empty, the name goes through FullDir like any other.
  if (FileName.compare(0, folder.size(), folder) == 0 && !Folders.SoundsDir.empty())
    return Folders.SoundsDir + FileName.substr(folder.size());
  return FullDir(FileName);
}

void LoadSoundSettings() {
  // The handler is registered again only when the settings object has changed, so it is never
  // added twice to the same one.
  if (!AppSettings || RegisteredIn == AppSettings) return;
  RegisteredIn = AppSettings;
  AppSettings->RegisterRW(&SoundState.Sounds, [](bool Save) { TOb::RWOptions(Save); });
}

void PlaySoundEvent(int32_t Index, int32_t Position, int32_t Range) {
  if (!SoundState.SoundsEnabled || SoundState.Sounds.empty()) return;
  LoadSoundSettings();
  // The switch is tested again because registering may have loaded a setting that turns sounds
  // off.
  if (!SoundState.SoundsEnabled || Index < 0 || Index >= int32_t(SoundState.Sounds.size())) return;
  TSound& sound = SoundState.Sounds[size_t(Index)];
  if (!sound.Enabled) return;
  // The wave object is made once and reused by later plays; ApplySoundsWorkingCopy and a settings
  // load that changes the file name replace or drop it.
  if (!sound.Wave) {
    sound.Wave = std::make_unique<TWave>();
    if (!sound.FileName.empty()) sound.Wave->ReadFromFile(SoundFileFullName(sound.FileName));
  }
  if (IsLogged(mlDebug)) LogAdd(u"Play sound event " + sound.Name + u".", mlDebug);
  int32_t left, right;
  PanGains(Position, Range, left, right);
  // The previous sound is stopped and its stereo copy released before the new one starts, so only
  // one event sound plays at a time.
  StopSound();
  LastPlayed.reset();
  if (PannableFormat(sound.Wave->Format())) {
    // The stereo copy carries the gains from PanGains and stays in LastPlayed while it plays.
    LastPlayed = sound.Wave->ConvertChannels(2, left, right);
    LastPlayed->Play();
  } else {
    sound.Wave->Play();
  }
}

void LoadSoundsWorkingCopy() {
  SoundState.DSounds.resize(SoundState.Sounds.size());
  for (size_t i = 0; i < SoundState.Sounds.size(); ++i) {
    TDSound& d = SoundState.DSounds[i];
    // The working copy starts without waves, even when an earlier dialog session had loaded some.
    d.Wave.reset();
    d.Enabled = SoundState.Sounds[i].Enabled;
    d.FileName = SoundState.Sounds[i].FileName;
    const std::u16string full = d.FileName.empty() ? u"" : SoundFileFullName(d.FileName);
    d.Exists = !full.empty() && FileExistsEx(full);
    // The length is looked up only for files that exist.
    d.Length = d.Exists ? WaveLength(full) : 0;
  }
}

void ApplySoundsWorkingCopy(bool SoundsOn, bool MusicOn) {
  SoundState.SoundsEnabled = SoundsOn;
  SoundState.MusicEnabled = MusicOn;
  for (size_t i = 0; i < SoundState.Sounds.size() && i < SoundState.DSounds.size(); ++i) {
    TSound& s = SoundState.Sounds[i];
    TDSound& d = SoundState.DSounds[i];
    s.FileName = d.FileName;
    // A wave the dialog already loaded is moved over instead of being read again.
    if (d.Wave) {
      s.Wave = std::move(d.Wave);
    } else if (!s.FileName.empty()) {
      s.Wave = std::make_unique<TWave>();
      s.Wave->ReadFromFile(SoundFileFullName(s.FileName));
    } else {
      // No file: the event is silent, not the sound it had before.
      s.Wave.reset();
    }
    s.Enabled = d.Enabled;
  }
}

void TOb::RWOptions(bool Save) {
  TDIniFile* ini = AppSettings;
  if (!ini) return;
  ini->RWBool(SoundsSection, u"Enabled", SoundState.SoundsEnabled, Save);
  ini->RWBool(SoundsSection, u"Music", SoundState.MusicEnabled, Save);
  // The events' own keys are written only once the user changed one, so a
  // program whose defaults change later is not held to the old ones.
  if (Save && !SoundState.SoundsChanged) return;
  for (TSound& s : SoundState.Sounds) {
    // The old name is kept so that a load which changes it can drop the wave read from the old
    // file.
    const std::u16string before = s.FileName;
    ini->RWFileName(SoundsSection, s.Name, s.FileName, Save);
    ini->RWBool(SoundsSection, s.Name + u" Enabled", s.Enabled, Save);
    if (!Save && s.FileName != before) s.Wave.reset();
  }
  // A load while the dialog is open reloads its working copy, so the dialog does not show stale
  // choices.
  if (!Save && SoundState.SoundsDialog) {
    LoadSoundsWorkingCopy();
    SoundState.SoundsDialog->Refresh();
  }
}

void FreeSounds() {
  StopSound();
  if (SoundState.SoundsDialog) {
    TSoundsDialogPort* dialog = SoundState.SoundsDialog;
    // The pointer is cleared before Close, so code run by Close no longer finds an open dialog.
    SoundState.SoundsDialog = nullptr;
    dialog->Close();
  }
  if (RegisteredIn) {
    // The handler is unregistered only from the settings object it was registered in, and only
    // while that object is still the current one.
    if (RegisteredIn == AppSettings) AppSettings->UnregisterRW(&SoundState.Sounds);
    RegisteredIn = nullptr;
  }
  SoundState.Sounds.clear();
  SoundState.DSounds.clear();
  LastPlayed.reset();
  SoundState.SoundsChanged = false;
  CloseSoundOutput();
}

} // namespace lentiva
