// What both game programs run between their own window and their own match view: the services the front
// end and the simulation stand on, the cycle of front end and match until the player quits, and the
// teardown of both. Each program keeps its start-up and teardown order by calling these pieces in turn.
#pragma once

class FileSystem;
class ResourceCache;

// The file system of the run, made by StartGameServices.
extern FileSystem* g_FileSystem;

// The file system (one that cannot be made prints "Unable to initialize file system!" and ends the program
// with `noFileSystemExit`), the system services, the timer pool and both wheels, the file device, the sound
// system with its data folders and its start-up event, and the game tick. Returns SoundInit's result.
int StartGameServices(int noFileSystemExit);

// What the front end needs beside the program's own objects: the keyboard in menu mode with buffering off,
// the controller manager, the resource cache `makeCache` makes (each game has its own), the game data and
// the text table. False, with what was made kept for FreeFrontEndServices, when one of them is missing.
bool CreateFrontEndServices(ResourceCache* (*makeCache)());

// Front end and match in turn until the front end sets the game-setup state to quit (the front end entered
// after a match always does, having saved the settings), starting with the match state and the sound-present
// byte from `soundResult`; then frees the text table and the game data. A front end that cannot be made ends
// the program with exit code -1.
void RunFrontEndAndMatches(int soundResult, void (*matchLoop)());

// Saves the settings a run that did not quit leaves unsaved (SaveSettingsLeftUnsaved), then frees the front
// end of the pass, the text table with the game data, the resource cache, the controller
// manager and the menu input, each only when it exists.
void FreeFrontEndServices();

// Shuts the multimedia timers down once, when StartGameServices started the game tick.
void StopGameTimersIfStarted();

// The sound system's shutdown event, a bounded wait for speech in progress to end (the game wheel is advanced
// by hand: the tick no longer runs), and SoundShutdown.
void StopSoundSystem();

// Starts Notepad on the features file of the install folder or the CD.
void OpenFeaturesFile();
