#pragma once
// Sound events: parts of the program register named events (the buttons
// register "BDown" and "BUp") and ask for them to be played, panned to a
// horizontal screen position the caller supplies. The user switches each
// event on or off and picks its wave file; the choices live in the "Sounds"
// section of the settings, loaded when sounds are first used.
//
// One event sound plays at a time; a new one cuts off the previous one.
//
// Departures: a default file name is "Sounds/" + event + ".wav", found in
// SoundsDir wherever the program's data is installed; the global switch is
// tested again once the first use has loaded the settings, so a switched-off
// program stays silent from the first sound on; an event file that is not 8-
// or 16-bit PCM (ADPCM, 24-bit) plays as it is, unpanned, rather than as the
// silence the stereo conversion would give; a settings load that changes an
// event's file drops the wave loaded from the old one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/uWave.h"

namespace lentiva {

// One registered event.
struct TSound {
  std::unique_ptr<TWave> Wave; // loaded on first use
  bool Enabled = true;
  bool Used = false;   // reserved
  std::u16string Name; // also its settings key
  std::u16string FileName;
  std::u16string DefaultFileName; // empty for "Warning"
  // When the event sounds, in the user's words ("A button is pressed"); the
  // sounds dialog shows it beside the name.
  std::u16string Description;
};

// The sounds dialog's working copy of one event.
struct TDSound {
  std::unique_ptr<TWave> Wave; // loaded in the dialog, handed over on Apply
  bool Enabled = true;
  bool Exists = false;
  uint32_t Length = 0; // milliseconds, 0 when missing
  std::u16string FileName;
};

constexpr const char16_t* SoundsSection = u"Sounds";
// The short form of the program's sounds folder in events' file names.
constexpr const char16_t* SoundsFolder = u"Sounds/";

// What the sounds dialog must offer the unit while it is open.
class TSoundsDialogPort {
public:
  virtual ~TSoundsDialogPort() = default;
  // The working copy was reloaded from the settings: show it again.
  virtual void Refresh() = 0;
  virtual void Close() = 0;
};

// The registered events and their settings.
struct TSoundState {
  // Both in registration order; an event's number is its index.
  std::vector<TSound> Sounds;
  std::vector<TDSound> DSounds;
  // Settings "Enabled" (the global switch) and "Music" (stored only).
  bool SoundsEnabled = true;
  bool MusicEnabled = true;
  // The dialog changed an event during this run: the events' keys are
  // written.
  bool SoundsChanged = false;
  // The open sounds dialog, or null.
  TSoundsDialogPort* SoundsDialog = nullptr;
};
extern TSoundState SoundState;

// Appends one event per name, with the description of the same place when
// given; returns the number of the first.
int32_t RegisterSounds(const std::vector<std::u16string>& Names, bool Disabled,
                       const std::vector<std::u16string>& Descriptions = {});
// The number of the event of that name, or -1.
int32_t SoundIndex(const std::u16string& Name);
// Plays event Index panned by Position within Range (0 full left, Range full right).
void PlaySoundEvent(int32_t Index, int32_t Position, int32_t Range);
// The absolute name of an event's file: a name in the "Sounds/" folder is
// found in SoundsDir, any other through FullDir.
std::u16string SoundFileFullName(const std::u16string& FileName);
// Registers the settings handler (loading the settings) unless done.
void LoadSoundSettings();
// Shutdown: stops the sound, closes an open dialog, unregisters the settings
// handler (saving them), forgets every event and closes the sound output.
void FreeSounds();

// The dialog's data: fills the working copy from the events (no waves), and
// applies it back (switches, file names, waves, enabled flags).
void LoadSoundsWorkingCopy();
void ApplySoundsWorkingCopy(bool SoundsOn, bool MusicOn);

class TOb {
public:
  // The unit's settings handler.
  static void RWOptions(bool Save);
};

} // namespace lentiva
