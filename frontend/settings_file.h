// The settings file "SAVES\frstlin.CFG": the choices that outlive a run (language, camera preset, drawing
// options, screen mode, the five volume levels and each joystick's button map). Little-endian, no header:
// the language (i32), byte 70, bytes 72-78, the width, height and depth (u16 each), bytes 93-97, then for
// each controller slot 0-7 whose device is a joystick its button count n and n map bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Controller;

constexpr const char* kSettingsFile = "SAVES\\frstlin.CFG";
// Language, byte 70, bytes 72-78, three words, bytes 93-97.
constexpr size_t kSettingsFixedSize = 4 + 1 + 7 + 6 + 5;

namespace Settings {

// Reads the file into the game-setup record, the text table's language, the sound volumes and the
// joysticks' button maps: 1 when it was read, 0 when it could not be opened. A field that is cut short or
// that the game cannot use (out of its range, a language without its texts) keeps the current value and
// the others apply; joystick maps apply only when every record fits the joysticks there are now (so maps
// saved for other devices never land on the wrong one), and each only when no two of its buttons share an
// entry (else the joystick keeps its default map).
int Load();
// Writes the file through a temporary file that replaces it whole: 1 when written, 0 otherwise (the old
// file stays as it was; so does one that is there but cannot be read, which sets `unreadable`). A joystick
// not plugged in keeps the map the file holds for it.
int Save(bool* unreadable = nullptr);

// Tells the player in a box that a file of the game's could not be written, and what that leaves: `after`
// is a sentence of its own ("The settings saved before are kept.").
void ShowSaveFailure(const char* file, const char* after);
// Tells the player in a box that a file of the game's was left as it stood because it cannot be read (another
// user's, a pipe, a device, a folder): `after` ends the sentence ("these settings hold for this start
// only.").
void ShowNotWrittenOver(const char* file, const char* after);
// Save, with a box when the settings were not saved that says why: the disk refused them, or the file there
// could not be read and so was not written over. 1 when saved.
int SaveAndTell();

// The file's bytes for the current settings, and applying a file's bytes (for Load, and for tests): true
// when each of its fixed fields was there and applied.
std::vector<uint8_t> Encode();
bool Apply(const std::vector<uint8_t>& file);
// `fresh` (Encode's bytes) with the map records of the joysticks that are not plugged in now (no buttons,
// so an empty record) taken from `old`, the file as it was, so a player's map waits there for its joystick's
// return; `fresh` alone where `old`'s records do not follow the same slots.
std::vector<uint8_t> KeepAbsentJoysticksMaps(const std::vector<uint8_t>& fresh,
                                             const std::vector<uint8_t>& old);

} // namespace Settings

int ControllerIsJoystick(Controller* controller);
uint8_t* ControllerButtonMap(Controller* controller);
int ControllerButtonCount(Controller* controller);
