#include "sound/uSounds.h"

#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "platform/uSoundPlayer.h"
#include "util/uLogger.h"

namespace lentiva {

std::vector<TSound> Sounds;
std::vector<TDSound> DSounds;
bool SoundsEnabled = true;
bool MusicEnabled = true;
bool SoundsChanged = false;
TSoundsDialogPort* SoundsDialog = nullptr;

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
  const int32_t first = int32_t(Sounds.size());
  for (size_t i = 0; i < Names.size(); ++i) {
    const std::u16string& name = Names[i];
    TSound s;
    s.Name = name;
    if (i < Descriptions.size()) s.Description = Descriptions[i];
    if (name != u"Warning") s.DefaultFileName = SoundsFolder + name + u".wav";
    s.FileName = s.DefaultFileName;
    s.Enabled = !Disabled;
    Sounds.push_back(std::move(s));
    DSounds.emplace_back();
  }
  return first;
}

int32_t SoundIndex(const std::u16string& Name) {
  for (size_t i = 0; i < Sounds.size(); ++i)
    if (Sounds[i].Name == Name) return int32_t(i);
  return -1;
}

std::u16string SoundFileFullName(const std::u16string& FileName) {
  const std::u16string folder = SoundsFolder;
  if (FileName.compare(0, folder.size(), folder) == 0 && !SoundsDir.empty())
    return SoundsDir + FileName.substr(folder.size());
  return FullDir(FileName);
}

void LoadSoundSettings() {
  if (!AppSettings || RegisteredIn == AppSettings) return;
  RegisteredIn = AppSettings;
  AppSettings->RegisterRW(&Sounds, [](bool Save) { TOb::RWOptions(Save); });
}

void PlaySoundEvent(int32_t Index, int32_t Position, int32_t Range) {
  if (!SoundsEnabled || Sounds.empty()) return;
  LoadSoundSettings();
  if (!SoundsEnabled || Index < 0 || Index >= int32_t(Sounds.size())) return;
  TSound& sound = Sounds[size_t(Index)];
  if (!sound.Enabled) return;
  if (!sound.Wave) {
    sound.Wave = std::make_unique<TWave>();
    if (!sound.FileName.empty()) sound.Wave->ReadFromFile(SoundFileFullName(sound.FileName));
  }
  if (IsLogged(mlDebug)) LogAdd(u"Play sound event " + sound.Name + u".", mlDebug);
  int32_t left, right;
  PanGains(Position, Range, left, right);
  StopSound();
  LastPlayed.reset();
  if (PannableFormat(sound.Wave->Format())) {
    LastPlayed = sound.Wave->ConvertChannels(2, left, right);
    LastPlayed->Play();
  } else {
    sound.Wave->Play();
  }
}

void LoadSoundsWorkingCopy() {
  DSounds.resize(Sounds.size());
  for (size_t i = 0; i < Sounds.size(); ++i) {
    TDSound& d = DSounds[i];
    d.Wave.reset();
    d.Enabled = Sounds[i].Enabled;
    d.FileName = Sounds[i].FileName;
    const std::u16string full = d.FileName.empty() ? u"" : SoundFileFullName(d.FileName);
    d.Exists = !full.empty() && FileExistsEx(full);
    d.Length = d.Exists ? WaveLength(full) : 0;
  }
}

void ApplySoundsWorkingCopy(bool SoundsOn, bool MusicOn) {
  SoundsEnabled = SoundsOn;
  MusicEnabled = MusicOn;
  for (size_t i = 0; i < Sounds.size() && i < DSounds.size(); ++i) {
    TSound& s = Sounds[i];
    TDSound& d = DSounds[i];
    s.FileName = d.FileName;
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
  ini->RWBool(SoundsSection, u"Enabled", SoundsEnabled, Save);
  ini->RWBool(SoundsSection, u"Music", MusicEnabled, Save);
  // The events' own keys are written only once the user changed one, so a
  // program whose defaults change later is not held to the old ones.
  if (Save && !SoundsChanged) return;
  for (TSound& s : Sounds) {
    const std::u16string before = s.FileName;
    ini->RWFileName(SoundsSection, s.Name, s.FileName, Save);
    ini->RWBool(SoundsSection, s.Name + u" Enabled", s.Enabled, Save);
    if (!Save && s.FileName != before) s.Wave.reset();
  }
  if (!Save && SoundsDialog) {
    LoadSoundsWorkingCopy();
    SoundsDialog->Refresh();
  }
}

void FreeSounds() {
  StopSound();
  if (SoundsDialog) {
    TSoundsDialogPort* dialog = SoundsDialog;
    SoundsDialog = nullptr;
    dialog->Close();
  }
  if (RegisteredIn) {
    if (RegisteredIn == AppSettings) AppSettings->UnregisterRW(&Sounds);
    RegisteredIn = nullptr;
  }
  Sounds.clear();
  DSounds.clear();
  LastPlayed.reset();
  SoundsChanged = false;
  CloseSoundOutput();
}

} // namespace lentiva
