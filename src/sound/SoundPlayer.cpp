// The sound player module: the one place that uses Qt Multimedia. The terminal loads it at its first sound
// (platform/Sound.cpp), so that the start does not load the multimedia libraries.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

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

// Plays the file asynchronously: 0 when asked for (a missing file plays nothing), 1 without an audio output.
extern "C" Q_DECL_EXPORT int TlSoundPlay(const QString* path)
{
    if (QMediaDevices::audioOutputs().isEmpty())
        return 1;
    if (!QFileInfo::exists(*path))
        return 0;
    QSoundEffect* effect = EffectFor(*path);
    effect->stop();
    effect->play();
    return 0;
}
