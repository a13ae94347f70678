#include "frontend/settings_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/damaged_file.h"
#include "base/file_access.h"
#include "base/replace_file.h"
#include "frontend/sound_calls.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

constexpr int kControllerSlots = 8;
constexpr int kMaxVolume = 10;
// The cameras a player chooses from; the eighth preset is the instant replay's own, which a match never
// starts with.
constexpr int kPlayerCameraPresets = 7;

// The joystick of a controller slot, or null.
Controller* SlotJoystick(int slot) {
    if (!g_GameData || !g_ControllerManager)
        return nullptr;
    const uint32_t device = g_GameData->setup.ControllerDevice(slot);
    Controller* c = device <= 8 ? g_ControllerManager->Device(static_cast<int>(device)) : nullptr;
    return ControllerIsJoystick(c) ? c : nullptr;
}

// The file's full Windows path in the install directory ("C:\game\SAVES\frstlin.CFG").
std::string InstallPath(const char* name) {
    return std::string(1, FileAccess::installDrive) + ":" + FileAccess::installPath + name;
}

// The offsets of the map records after the fixed fields, or none where they do not end with the file.
std::vector<size_t> MapRecords(const std::vector<uint8_t>& f) {
    std::vector<size_t> records;
    size_t at = kSettingsFixedSize;
    for (; at < f.size(); at += 1 + size_t(f[at]))
        records.push_back(at);
    if (at != f.size())
        records.clear();
    return records;
}

// The settings file's bytes, or false where there is no file to read.
bool ReadSettingsFile(std::vector<uint8_t>& bytes) {
    bytes.clear();
    FILE* file = FileAccess::Open(kSettingsFile, "rb");
    if (!file)
        return false;
    uint8_t buffer[512];
    size_t got;
    // A settings file is small; anything far larger is not one.
    while ((got = FileAccess::Read(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() < 4096)
        bytes.insert(bytes.end(), buffer, buffer + got);
    FileAccess::Close(file);
    return true;
}

} // namespace

int ControllerIsJoystick(Controller* controller) {
    return controller && controller->IsJoystick() ? 1 : 0;
}

uint8_t* ControllerButtonMap(Controller* controller) {
    return controller ? controller->ButtonMap() : nullptr;
}

int ControllerButtonCount(Controller* controller) {
    return controller ? controller->buttonCount : 0;
}

namespace Settings {

std::vector<uint8_t> KeepAbsentJoysticksMaps(const std::vector<uint8_t>& fresh,
                                             const std::vector<uint8_t>& old) {
    const std::vector<size_t> now = MapRecords(fresh), before = MapRecords(old);
    if (now.empty() || before.size() != now.size())
        return fresh;
    std::vector<uint8_t> kept(fresh.begin(), fresh.begin() + long(kSettingsFixedSize));
    for (size_t k = 0; k < now.size(); ++k) {
        const bool absent = fresh[now[k]] == 0;
        const std::vector<uint8_t>& from = absent ? old : fresh;
        const size_t at = absent ? before[k] : now[k];
        kept.insert(kept.end(), from.begin() + long(at), from.begin() + long(at + 1 + from[at]));
    }
    return kept;
}

std::vector<uint8_t> Encode() {
    std::vector<uint8_t> f;
    if (!g_GameData)
        return f;
    const GameSetup& s = g_GameData->setup;
    const uint32_t language = static_cast<uint32_t>(g_TextTable ? g_TextTable->Language() : s.Language());
    for (int k = 0; k < 4; ++k)
        f.push_back(static_cast<uint8_t>(language >> (8 * k)));
    f.push_back(s.CameraPreset());
    for (int option = 0; option < kDrawingOptions; ++option)
        f.push_back(s.DrawingOptionByte(DrawingOption(option)));
    for (uint16_t field : {s.DisplayWidth(), s.DisplayHeight(), s.DisplayDepth()}) {
        f.push_back(static_cast<uint8_t>(field));
        f.push_back(static_cast<uint8_t>(field >> 8));
    }
    for (int v = 0; v < kVolumes; ++v)
        f.push_back(s.Volume(v));
    for (int slot = 0; slot < kControllerSlots; ++slot)
        if (Controller* j = SlotJoystick(slot)) {
            const int n = ControllerButtonCount(j);
            f.push_back(static_cast<uint8_t>(n));
            const uint8_t* map = ControllerButtonMap(j);
            f.insert(f.end(), map, map + n);
        }
    return f;
}

namespace {

// Field by field: one that is cut off or that the game cannot use keeps the current value and the others
// apply, so one damaged byte does not cost the volumes and button maps beside it. False when one was cut off
// or unusable.
bool ApplyFixedFields(const std::vector<uint8_t>& f, GameSetup& s) {
    bool whole = true;
    auto present = [&](size_t at, size_t size) {
        const bool there = at + size <= f.size();
        whole = whole && there;
        return there;
    };
    auto usable = [&](bool ok) {
        whole = whole && ok;
        return ok;
    };
    if (present(0, 4)) {
        // A language whose texts are not installed would stop the game at its first screen.
        const int32_t language = static_cast<int32_t>(bytes::U32(f.data()));
        if (usable(LanguageInstalled(language))) {
            if (g_TextTable)
                g_TextTable->SetLanguage(language);
            else
                s.SetLanguage(static_cast<uint8_t>(language));
        }
    }
    if (present(4, 1) && usable(f[4] < kPlayerCameraPresets))
        s.SetCameraPreset(f[4]);
    for (int option = 0; option < kDrawingOptions; ++option) {
        const size_t at = size_t(5 + option);
        if (present(at, 1) && usable(f[at] <= 1))
            s.SetDrawingOption(DrawingOption(option), f[at]);
    }
    if (present(12, 6)) {
        // The screen mode is one field: a size and depth the display can take, or the current mode stays.
        const uint16_t width = bytes::U16(&f[12]), height = bytes::U16(&f[14]), depth = bytes::U16(&f[16]);
        if (usable(depth == 16 && width >= 320 && width <= 4096 && height >= 200 && height <= 4096))
            s.SetDisplayMode(width, height, depth);
    }
    bool volumes = false;
    for (int v = 0; v < kVolumes; ++v) {
        const size_t at = size_t(18 + v);
        if (present(at, 1) && usable(f[at] <= kMaxVolume)) {
            s.SetVolume(v, f[at]);
            volumes = true;
        }
    }
    if (volumes)
        ApplyVolumes(s);
    return whole;
}

// The map records follow the joysticks of the slots in order; they apply only when the records fit the
// file exactly as the slots have joysticks now, and each only when its length is the joystick's button
// count and its entries are distinct state entries of buttons. The controller configuration only swaps
// entries, so a map with two buttons on one entry is damaged, or the three-button map of earlier
// versions, whose third button drove nothing and could never be given an action: such a joystick keeps
// its default map.
void ApplyButtonMaps(const std::vector<uint8_t>& f) {
    struct Record {
        Controller* joystick;
        size_t at, length;
    };
    std::vector<Record> records;
    size_t at = kSettingsFixedSize;
    for (int slot = 0; slot < kControllerSlots; ++slot)
        if (Controller* j = SlotJoystick(slot)) {
            if (at >= f.size())
                return;
            const size_t n = f[at++];
            if (n > f.size() - at)
                return;
            records.push_back(Record{j, at, n});
            at += n;
        }
    if (at != f.size())
        return;
    for (const Record& r : records) {
        if (int(r.length) != ControllerButtonCount(r.joystick))
            continue;
        bool valid = true;
        uint32_t taken = 0;
        for (size_t k = 0; k < r.length; ++k) {
            const uint8_t entry = f[r.at + k];
            valid =
                valid && entry >= InputButton0 && entry < kControllerInputs && ((taken >> entry) & 1) == 0;
            taken |= valid ? 1u << entry : 0;
        }
        if (valid)
            std::memcpy(ControllerButtonMap(r.joystick), &f[r.at], r.length);
    }
}

} // namespace

bool Apply(const std::vector<uint8_t>& f) {
    if (!g_GameData)
        return false;
    const bool whole = ApplyFixedFields(f, g_GameData->setup);
    if (f.size() < kSettingsFixedSize)
        return false;
    ApplyButtonMaps(f);
    return whole;
}

int Load() {
    std::vector<uint8_t> bytes;
    if (!ReadSettingsFile(bytes))
        return 0;
    if (!Apply(bytes))
        ReportDamagedFile(kSettingsFile,
                          "a field is cut short or holds a value this game cannot use; such fields "
                          "keep their current values");
    return 1;
}

void ShowSaveFailure(const char* file, const char* after) {
    const std::string text =
        std::string(file) + " could not be written: the disk may be full or write-protected. " + after;
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
}

void ShowNotWrittenOver(const char* file, const char* after) {
    const std::string text = std::string(file) + " cannot be read, so it was not written over: " + after;
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
}

int Save(bool* unreadable) {
    if (unreadable)
        *unreadable = false;
    std::vector<uint8_t> bytes = Encode();
    if (bytes.empty())
        return 0;
    const std::string path = InstallPath(kSettingsFile);
    // A settings file that is there but cannot be read still holds a player's settings: the game, which
    // played on without them, never writes over it.
    if (ThereButCannotBeRead(path.c_str())) {
        std::fprintf(stderr,
                     "%s cannot be read: the settings saved in it are kept, and these are not saved\n",
                     kSettingsFile);
        if (unreadable)
            *unreadable = true;
        return 0;
    }
    std::vector<uint8_t> old;
    if (ReadSettingsFile(old))
        bytes = KeepAbsentJoysticksMaps(bytes, old);
    // The folder may be missing in a fresh install; the settings go there all the same.
    CreateDirectoryA(InstallPath("SAVES").c_str(), nullptr);
    // The new contents replace the old in one step, or not at all.
    return ReplaceFileWhole(path.c_str(), bytes.data(), bytes.size()) ? 1 : 0;
}

int SaveAndTell() {
    bool unreadable = false;
    if (Save(&unreadable))
        return 1;
    if (unreadable) {
        ShowNotWrittenOver(kSettingsFile,
                           "the settings saved in it are kept, and this game's are not saved.");
    } else {
        ShowSaveFailure(kSettingsFile, "The settings saved before are kept.");
    }
    return 0;
}

} // namespace Settings
