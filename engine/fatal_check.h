// The engine's two diagnostics: DebugPrint writes to the debugger output; FatalCheck asks the user whether
// to go on after a broken start-up or a missing driver object.
#pragma once

// Writes s1 and each following non-null string to the debugger output.
void DebugPrint(const char* s1, const char* s2 = nullptr, const char* s3 = nullptr, const char* s4 = nullptr,
                const char* s5 = nullptr, const char* s6 = nullptr, const char* s7 = nullptr);

// When the condition is false: joins the non-null strings (at most 255 characters) and shows them in an
// "Error" box with OK and Cancel (error icon, Cancel the default, no owner). Cancel ends the program with
// exit code -5; OK returns. Answers the condition, so that a caller the user let go on can stop short of
// the object that is missing:  if (!FatalCheck(made, "...")) return;
bool FatalCheck(bool condition, const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
                const char* s4 = nullptr, const char* s5 = nullptr);

constexpr int kFatalCheckExitCode = -5;
constexpr int kFatalCheckTextSize = 256;

// The platform behind the two: the debugger output, the box (answers true for OK) and the process exit.
// Tests put recorders here; each setter answers the previous function.
using DebugOutputFn = void (*)(const char* text);
using FatalBoxFn = bool (*)(const char* text);
using FatalExitFn = void (*)(int code);
DebugOutputFn SetDebugOutput(DebugOutputFn fn);
FatalBoxFn SetFatalBox(FatalBoxFn fn);
FatalExitFn SetFatalExit(FatalExitFn fn);
