/*
 * Records every play request, then, while playback is on and an application object exists, hands
 * the path to a player function resolved once from a separately loaded library. A failure is
 * reported through Tell only once per log setting. The request record, the playback switch, the
 * told flag and the log callback are file-scope state shared by all the functions here.
 * InstallSoundFiles copies the built-in sounds from the resources into a home folder.
 */
#include "platform/Sound.h"

#include "platform/FileUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

QString LastPath;
int Requests = 0;
bool Playback = true;
// Set by the first Tell and cleared by SetSoundLog, so each log gets at most one line.
bool NoOutputTold = false;
std::function<void(TSoundFault)> LogLine;

constexpr const char* ShippedSounds[] = {"Alarm.wav", "OrdFilled.wav", "Error.wav", "MessageCome.wav",
                                         "StringCome.wav"};

void Tell(TSoundFault fault)
{
    // After the first fault of either kind, later faults stay silent until SetSoundLog.
    if (NoOutputTold)
        return;
    NoOutputTold = true;
    if (LogLine)
        LogLine(fault);
    else
        qInfo("%s", qPrintable(SoundFaultText(fault)));
}

// The player module (src/sound), loaded at the first sound and kept: Qt Multimedia is not loaded at the
// start. Its build path first, then beside the program. Null when it cannot be loaded.
using TPlayFunction = int (*)(const QString*);

TPlayFunction Player()
{
    // Initialised once; a null result is kept too, so a library that failed to load is not tried
    // again at each sound. QLibrary's destructor does not unload the library, so the resolved
    // function stays valid.
    static const TPlayFunction play = [] {
        const QStringList places = {QStringLiteral(TL_SOUND_MODULE),
                                    QCoreApplication::applicationDirPath() + QStringLiteral("/tl_sound")};
        for (const QString& place : places) {
            QLibrary module(place);
            if (module.load())
                if (auto found = reinterpret_cast<TPlayFunction>(module.resolve("TlSoundPlay")))
                    return found;
        }
        return TPlayFunction(nullptr);
    }();
    return play;
}

} // namespace

void PlaySoundFile(const QString& path)
{
    if (path.isEmpty())
        return;
    LastPath = path;
    ++Requests;
    // The request is recorded before this check, so tests see it even while playback is off or no
    // application exists.
    if (!Playback || !QCoreApplication::instance())
        return;
    const TPlayFunction play = Player();
    if (!play) {
        Tell(TSoundFault::NoModule);
        return;
    }
    // A result of 1 means no audio output; other results are not looked at.
    if (play(&path) == 1)
        Tell(TSoundFault::NoOutput);
}

QString SoundFaultText(TSoundFault fault)
{
    return fault == TSoundFault::NoModule ? QStringLiteral("The sound module cannot be loaded: sounds are not played")
                                          : QStringLiteral("No audio output: sounds are not played");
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

void SetSoundLog(std::function<void(TSoundFault)> log)
{
    LogLine = std::move(log);
    // Clearing the flag lets the new log receive the one line again.
    NoOutputTold = false;
}

void SetSoundPlayback(bool on)
{
    Playback = on;
}

const char* const* ShippedSoundNames(int& count)
{
    count = static_cast<int>(std::size(ShippedSounds));
    return ShippedSounds;
}

int InstallSoundFiles(const QString& homeFolder)
{
    int copied = 0;
    for (const char* name : ShippedSounds) {
        const QString target = homeFolder + QLatin1Char('/') + QLatin1String(name);
        // An existing file is kept whatever its contents.
        if (QFileInfo::exists(target))
            continue;
        QFile source(QStringLiteral(":/sounds/") + QLatin1String(name));
        // A resource that cannot be opened or a failed write is skipped without a count or a
        // message.
        if (source.open(QIODevice::ReadOnly) && WriteFileWhole(target, source.readAll()))
            ++copied;
    }
    return copied;
}
