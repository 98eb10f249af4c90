#include "platform/Sound.h"

#include "platform/FileUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

QString LastPath;
int Requests = 0;
bool Playback = true;
bool NoOutputTold = false;
std::function<void(const QString&)> LogLine;

constexpr const char* ShippedSounds[] = {"Alarm.wav", "OrdFilled.wav", "Error.wav", "MessageCome.wav",
                                         "StringCome.wav"};

void Tell(const QString& line)
{
    if (LogLine)
        LogLine(line);
    else
        qInfo("%s", qPrintable(line));
}

// One effect per file, kept for the run: a sound asked for again plays at once. They belong to the
// application object, so they go before the audio backend does.
QSoundEffect* EffectFor(const QString& path)
{
    static QHash<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect>& effect = effects[path];
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
        effect->setSource(QUrl::fromLocalFile(path));
    }
    return effect;
}

} // namespace

void PlaySoundFile(const QString& path)
{
    if (path.isEmpty())
        return;
    LastPath = path;
    ++Requests;
    if (!Playback || !QCoreApplication::instance())
        return;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        if (!NoOutputTold)
            Tell(QStringLiteral("No audio output: sounds are not played"));
        NoOutputTold = true;
        return;
    }
    if (!QFileInfo::exists(path))
        return;
    QSoundEffect* effect = EffectFor(path);
    effect->stop();
    effect->play();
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

void SetSoundLog(std::function<void(const QString&)> log)
{
    LogLine = std::move(log);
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
        if (QFileInfo::exists(target))
            continue;
        QFile source(QStringLiteral(":/sounds/") + QLatin1String(name));
        if (source.open(QIODevice::ReadOnly) && WriteFileWhole(target, source.readAll()))
            ++copied;
    }
    return copied;
}
