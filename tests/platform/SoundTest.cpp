/*
 * Checks the shipped sounds: InstallSoundFiles copies each one the home folder lacks and returns
 * how many it wrote, and PlaySoundFile records non-empty requests and reports faults through the
 * callback given to SetSoundLog.
 */
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "support/TempHome.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Sound, ShippedSoundsAreCopiedIntoTheHomeFolderOnlyWhereMissing)
{
    TTempHome home;
    ASSERT_TRUE(WriteFileWhole(home.File("Alarm.wav"), "the user's own"));
    int count = 0;
    const char* const* names = ShippedSoundNames(count);
    ASSERT_EQ(count, 5);
    // Five shipped sounds with Alarm.wav already present leave four to copy, and the user's own
    // Alarm.wav is not overwritten.
    EXPECT_EQ(InstallSoundFiles(home.Path()), 4);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(names[i]);
        QByteArray bytes;
        ASSERT_TRUE(ReadFileWhole(home.File(QString::fromLatin1(names[i])), bytes));
        if (QByteArray(names[i]) == "Alarm.wav") {
            EXPECT_EQ(bytes, "the user's own");
            continue;
        }
        // A PCM wave of its own: RIFF/WAVE, format 1, mono, 16 bits, and at most a second of sound.
        ASSERT_GT(bytes.size(), 44);
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
        // In the 44-byte header, offsets 20, 22 and 34 hold the low bytes of the format,
        // channel-count and bits-per-sample fields.
        EXPECT_EQ(bytes.at(20), 1);
        EXPECT_EQ(bytes.at(22), 1);
        EXPECT_EQ(bytes.at(34), 16);
        // Two bytes per sample at 22050 samples a second bound the data after the header to one
        // second.
        EXPECT_LE(bytes.size(), 44 + 2 * 22050);
    }
    EXPECT_EQ(InstallSoundFiles(home.Path()), 0) << "nothing is copied twice";
}

TEST(Sound, EveryRequestIsRecordedAndAMissingOutputIsToldOnce)
{
    TTempHome home;
    InstallSoundFiles(home.Path());
    std::vector<TSoundFault> faults;
    SetSoundLog([&faults](TSoundFault fault) { faults.push_back(fault); });
    ResetSoundRequests();
    PlaySoundFile(home.File("OrdFilled.wav"));
    PlaySoundFile(home.File("Alarm.wav"));
    // An empty path adds no request, so three calls count as two and the last one recorded is
    // still Alarm.wav.
    PlaySoundFile(QString());
    EXPECT_EQ(SoundRequestCount(), 2);
    EXPECT_EQ(LastSoundRequest(), home.File("Alarm.wav"));
    if (QMediaDevices::audioOutputs().isEmpty())
        EXPECT_EQ(faults, std::vector<TSoundFault> {TSoundFault::NoOutput});
    else
        EXPECT_TRUE(faults.empty());
    // Cleared so that no later sound reaches a lambda holding this test's local vector.
    SetSoundLog(nullptr);
    ResetSoundRequests();
}

} // namespace
