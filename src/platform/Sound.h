#pragma once
// Sound playback of the terminal's ".wav" files (order fills, alarms, chat). The stack carries no audio
// backend, so a request is only recorded: the terminal never blocks or fails on a missing sound device.
#include <QString>

// Asks for the file to be played asynchronously; an empty path is ignored.
void PlaySoundFile(const QString& path);

// The last path asked for and the number of requests so far (what tests and the log look at).
QString LastSoundRequest();
int SoundRequestCount();
void ResetSoundRequests();
