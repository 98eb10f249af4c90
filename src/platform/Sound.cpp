#include "platform/Sound.h"

namespace {
QString LastPath;
int Requests = 0;
}

void PlaySoundFile(const QString& path)
{
    if (path.isEmpty())
        return;
    LastPath = path;
    ++Requests;
}

QString LastSoundRequest()
{
    return LastPath;
}

int SoundRequestCount()
{
    return Requests;
}

void ResetSoundRequests()
{
    LastPath.clear();
    Requests = 0;
}
