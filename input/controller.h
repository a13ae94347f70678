// Input devices: every device is a Controller that, once per frame, turns its state into 32 boolean inputs
// (four directions, an extra input, the pause input and up to 26 buttons) with pressed and released edges
// and an auto-repeat pulse. The keyboard is one KeyboardDevice, fed by the window procedure's key messages,
// with three keyboard players, a key ring for text-style input and the Escape pause request. Joysticks are
// the other kind (input/controller_manager.h).
#pragma once

#include <cstdint>

#include "shim/types.h"

// Indices of the 32 inputs.
enum ControllerInput : int {
    InputUp = 0,
    InputDown = 1,
    InputLeft = 2,
    InputRight = 3,
    InputExtra = 4,   // keyboard map entry 12
    InputPause = 5,   // overwritten on every poll with the keyboard's pause request
    InputButton0 = 6, // input 6 + n is button n
};
constexpr int kControllerInputs = 32;
constexpr int kMaxControllerButtons = kControllerInputs - InputButton0; // 26
constexpr int kDelayRingLength = 17;

class Controller {
public:
    Controller();
    virtual ~Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // The device's slots, in this order.
    virtual bool IsJoystick() = 0;
    // The byte table that maps button n to an input (entry n), or null when the device has none.
    virtual uint8_t* ButtonMap() = 0;
    virtual int LastButton() = 0;         // joysticks only
    virtual int FirstPressedButton() = 0; // joysticks only
    virtual void Poll() = 0;              // reads the device into `current`

    // One frame of input: poll, then edges and repeat pulses.
    static void Update(Controller* controller);
    // A pressed edge on any of the controller's buttons.
    static bool AnyButtonPressed(Controller* controller);
    // Any button down, read through the button map when the controller uses one.
    static bool AnyButtonDown(Controller* controller);
    // Swaps two entries of the button map (the controller configuration moves a function to a button).
    static void SwapButtons(Controller* controller, int a, int b);

    // Clears the state, the delay ring and the edge, repeat and previous arrays.
    void ClearState();

    uint32_t enabled = 0; // polling computes edges only while set
    uint32_t useMap = 1;  // device button n goes to input map[6 + n] instead of 6 + n
    uint32_t word = 1;
    int32_t buttonCount = 0;
    uint32_t delayRing[kDelayRingLength] = {};
    uint8_t current[kControllerInputs] = {};
    uint8_t pressed[kControllerInputs] = {};
    uint8_t released[kControllerInputs] = {};
    uint8_t repeat[kControllerInputs] = {};
    uint8_t previous[kControllerInputs] = {};
    uint8_t repeatState[kControllerInputs] = {}; // 0 idle, 1 waiting for the first repeat, 2 repeating
    uint32_t lastPollTime = 0;                   // millisecond field of the system time at the last poll
    int32_t countdown[kControllerInputs] = {};   // milliseconds to the next repeat pulse
    uint8_t buttonMap[kControllerInputs] = {};   // keyboard players: 14 key codes; joysticks: the remap

protected:
    // Stores a state word in the delay ring at the manager's delay index, reads back the entry one further
    // and returns it.
    uint32_t DelayWord(uint32_t state);
    // The word DelayWord read back last, as long as the manager's delay index has not moved since.
    uint32_t DelayedWord() const;
};

// The millisecond field of the system time, which the repeat timing counts in. Tests replace it.
extern uint32_t (*g_ControllerMilliseconds)();

// The delay of the controllers' rings: every controller reads back the word it has just stored, so input
// reaches the game in the same frame.
extern uint32_t g_ControllerDelayLength;

// The ring length in use: 0 counts as 1, and a length beyond the ring as the whole ring.
uint32_t ControllerDelayLength();

class KeyboardDevice;

// One of the three keyboard players: a key map of 14 internal key codes (up, up-left, left, down-left, down,
// down-right, right, up-right, the keys of inputs 6-9, then the keys of inputs 4 and 5).
class KeyboardPlayer final : public Controller {
public:
    KeyboardPlayer() = default;
    void Init(KeyboardDevice* device, int player);

    bool IsJoystick() override { return false; }
    uint8_t* ButtonMap() override { return nullptr; }
    int LastButton() override { return 0; }
    int FirstPressedButton() override { return InputButton0; }
    void Poll() override;

    KeyboardDevice* device = nullptr;
};

// Internal key codes beyond the virtual-key codes.
namespace InternalKeyCode {
constexpr int LeftShift = 145, RightShift = 146;
constexpr int LeftCtrl = 147, RightCtrl = 148;
constexpr int LeftAlt = 149, RightAlt = 150;
constexpr int KeypadEnter = 151;
constexpr int KeypadPoint = 152;
// Four keys beside the letters, known by their scan codes, so named by where they sit on a US keyboard.
constexpr int SemicolonKey = 153, CommaKey = 154, QuoteKey = 155, SlashKey = 157;
constexpr int NoKey = 158; // stands for no key in the key maps
} // namespace InternalKeyCode

class KeyboardDevice {
public:
    static constexpr int kPlayers = 3;
    static constexpr int kRingSize = 11;
    static constexpr int kMaxPending = 10;
    // Each read takes a message off the queue, so a queue that empties ends well before this bound.
    static constexpr int kMaxKeyReads = 4096;

    KeyboardDevice();

    // The internal code of a key message (scan code: bits 16-24 of lParam, extended bit included), or -1.
    static int InternalKey(WPARAM virtualKey, LPARAM lParam);

    // A key message's repeat (bit 30 of lParam: the key was already down) holds the key down and is
    // buffered marked as a repeat (LastKeyRepeated), except Escape's, which neither asks for a pause nor is
    // buffered.
    void KeyDown(WPARAM virtualKey, LPARAM lParam);
    int KeyUp(WPARAM virtualKey, LPARAM lParam); // the internal code
    // The next buffered key after taking at most one key message of the main window from the queue; 0 when
    // none.
    int ReadKey();
    // Whether the key ReadKey returned last came from a held key's repeat rather than a press: a menu moves
    // by the repeats of its arrows but chooses once per press.
    bool LastKeyRepeated() const { return lastKeyRepeated != 0; }
    int KeyPending();
    // Takes every pending key (at most kMaxKeyReads, `between` after each) and answers the last one that
    // acts: a press, or a repeat of a key for which `repeats` answers true; 0 when none. A menu that moves
    // by a held arrow's repeats still chooses once per press of its other keys.
    template <class Repeats, class Between> int TakeLastKey(Repeats repeats, Between between);
    void FlushKeys();
    int IsKeyDown(int code) { return int(keyState[code & 255]); }
    void EnterMatchMode();
    void EnterMenuMode();
    int IsPlayerEnabled(int player);
    void EnablePlayer(int player, int on);
    int TakePauseRequest();
    void ClearPauseRequest() { pauseRequest = 0; }
    // Every key up, as after their releases (LetGoOfHeldKeys, input/message_pump.h).
    void ReleaseHeldKeys();
    // Whether the key of a key message (its virtual-key code and lParam) is one an enabled keyboard player
    // plays with.
    bool PlayersKey(WPARAM virtualKey, LPARAM lParam);
    void PollPlayers();

    KeyboardPlayer players[kPlayers];
    uint32_t keyState[256] = {};
    uint32_t keyRing[kRingSize] = {};
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
    uint32_t pending = 0;
    uint32_t pauseRequest = 0;
    uint32_t matchMode = 0;
    uint32_t buffering = 0;
    uint32_t lastKeyRepeated = 0;
};

template <class Repeats, class Between> int KeyboardDevice::TakeLastKey(Repeats repeats, Between between) {
    int last = 0;
    for (int i = 0; i < kMaxKeyReads && KeyPending(); ++i) {
        const int key = ReadKey();
        if (key && (!LastKeyRepeated() || repeats(key)))
            last = key;
        between();
    }
    return last;
}

// The keyboard device of the controller manager.
extern KeyboardDevice* g_Keyboard;

// Menu navigation over a list of controllers.
class MenuInput {
public:
    static constexpr int kMaxControllers = 12;

    MenuInput() = default;
    // Appends every joystick the controller manager counts, then keyboard player 2 when it is enabled.
    void AddControllers();
    // 0x08 up, 0x10 down, 0x20 left, 0x40 right from the repeat pulses, 0x80 on a newly pressed button; also
    // stored in `flags`.
    uint16_t CombinedButtons();
    void Clear();

    Controller* controllers[kMaxControllers + 1] = {}; // null-terminated
    uint16_t flags = 0;
};

extern MenuInput* g_MenuInput;

// What the pause test reads of the game: the attract-mode bit of the game-setup record and the match loop's
// count of playing passes. The game installs them; unset, there is no attract mode and no pass counted.
extern int (*g_InputAttractMode)();
extern uint32_t (*g_InputPlayingPasses)();

// Whether the match should pause: the keyboard's pause request (taken), or in attract mode any button down
// on any device; never before the match loop has counted three playing passes.
bool InputPauseRequested();

class Skater;

// A human controller of a team: the device and the size of its action set.
struct ControlScheme {
    explicit ControlScheme(int deviceIndex);

    Controller* device;
    uint8_t actionCount;     // 8 with at least 8 buttons, 4 with 4-7, else 2
    uint16_t fewButtons;     // fewer than 4 buttons
    uint16_t fewerThanEight; // fewer than 8 buttons
    uint16_t fewerThanEightToo;
    uint32_t lastPickTime; // the real clock at the last pick of a player
    Skater* player;        // the controlled player
    uint32_t number;       // the controller number
    uint8_t options;       // 0x80 allows switching to the goalie
    uint32_t pickCursor;
};
