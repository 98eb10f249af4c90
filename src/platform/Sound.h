#pragma once
// Sound playback of the terminal's ".wav" files (order fills, alarms, chat, the order window's warning),
// asynchronous, through Qt Multimedia in a module of its own that the first sound loads. Every request is also recorded, which is what tests look at. On a
// machine without an audio output the terminal goes on silently and says so once in its log.
#include <QString>

#include <functional>

// Asks for the file to be played asynchronously; an empty path is ignored.
void PlaySoundFile(const QString& path);

// The last path asked for and the number of requests so far (what tests and the log look at).
QString LastSoundRequest();
int SoundRequestCount();
void ResetSoundRequests();

// Why sounds are not played, told once per log.
enum class TSoundFault
{
    NoModule, // the player module cannot be loaded
    NoOutput, // the machine has no audio output
};
// The fault's English line, what the console shows while no log is set.
QString SoundFaultText(TSoundFault fault);
// Where the one line about a missing audio output goes (the system log, in the interface language); unset:
// the console.
void SetSoundLog(std::function<void(TSoundFault)> log);
// False: requests are only recorded (the terminal's sound setting off, or a test that must stay silent).
void SetSoundPlayback(bool on);

// The sound files that ship with the terminal ("Alarm.wav", "OrdFilled.wav", ...).
const char* const* ShippedSoundNames(int& count);
// Copies the shipped sound files into the home folder where they are missing; a file the user put there
// is kept. Answers how many were copied.
int InstallSoundFiles(const QString& homeFolder);
