// The log lines the terminal writes itself speak the interface language: in a Russian terminal no line of
// the system log holds an English word of the terminal's own, whatever path wrote it, and the texts the
// log writers take from the table all have their Russian.
#include "connection/IPString.h"
#include "connection/Session.h"
#include "connection/UdpChannel.h"
#include "mainwindow/QuoteStation.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "support/OwnEnglish.h"
#include "support/TempHome.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"

#include <QDir>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The slots of the table's log lines: the terminal's own lines about the sound, files, the connection,
// the trading lists, news, chat, browsers, options, holidays and charts, and the alarms and the report.
constexpr std::pair<int, int> LogSlots[] = {{967, 980}, {1000, 1066}};

QString English(int slot)
{
    for (int i = 0; i < EnglishTextCount; ++i)
        if (EnglishTexts[i].Slot == slot)
            return QString::fromUtf8(EnglishTexts[i].Text);
    return {};
}

QString Russian(int slot)
{
    for (int i = 0; i < RussianTextCount; ++i)
        if (RussianTexts[i].Slot == slot)
            return QString::fromUtf8(RussianTexts[i].Text);
    return {};
}

// The lines the dispatcher and the session write with the codes' own names ("50: Sync Orders", "Connect
// to server") are the same in every language.
bool FixedEnglish(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^\\d+: "));
    return text.contains(code) || text.startsWith(QLatin1String("Connect to server"))
           || text.startsWith(QLatin1String("Disconnect from server"));
}

TEST(LogTextTable, EveryLogTextHasItsRussian)
{
    int walked = 0;
    for (const auto& [first, last] : LogSlots)
        for (int slot = first; slot <= last; ++slot) {
            const QString english = English(slot);
            if (english.isEmpty())
                continue;
            ++walked;
            SCOPED_TRACE(slot);
            const QString russian = Russian(slot);
            ASSERT_FALSE(russian.isEmpty()) << english.toStdString();
            EXPECT_TRUE(EnglishWordsOfOurOwn(russian).isEmpty())
                << russian.toStdString() << ": " << EnglishWordsOfOurOwn(russian).join(',').toStdString();
            // The same names in the same places.
            for (const char* arg : {"%1", "%2", "%3", "%4"})
                EXPECT_EQ(english.contains(QLatin1String(arg)), russian.contains(QLatin1String(arg))) << arg;
        }
    EXPECT_GT(walked, 60);
}

class LogTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"), "[Translator]\r\nInterfaceLanguage=1\r\n"));
    }
    void TearDown() override { Station.reset(); }
    void Open()
    {
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        Station->FormShow();
    }
    QStringList Lines() const
    {
        QStringList lines;
        for (const AnsiString& line : Station->WinSysLog.Lines())
            lines << AnsiToQt(line);
        return lines;
    }
    int LinesWith(const QString& part) const { return int(Lines().filter(part).size()); }

    TTempHome Home;
    std::unique_ptr<TQuoteStation> Station;
};

// A Russian terminal meets the paths that write log lines of its own: damaged home files, datagrams of the
// side channel that are no frames, an alarm list cut short by the server and an alarm file cut short.
TEST_F(LogTexts, ARussianSystemLogHoldsNoEnglishOfItsOwn)
{
    // A hotkey file cut inside its second binding.
    TIPString keys;
    for (int i = 0; i < 2; ++i) {
        keys.AddByte(static_cast<unsigned char>(i));
        keys.AddInt(0x470 + i);
    }
    ASSERT_TRUE(WriteFileWhole(Home.File("hotkey.dat"), keys.Body().left(keys.Body().size() - 1)));
    Open();
    ASSERT_TRUE(LanManager);
    ASSERT_EQ(LanManager->Language, TLanManager::Russian);

    // The side channel: bytes that are no whole frame, and an empty datagram.
    TUdpChannel& udp = Station->Session().Udp();
    ASSERT_TRUE(udp.Listen(0));
    udp.SetServer({QHostAddress(QHostAddress::LocalHost)});
    QUdpSocket sender;
    ASSERT_GT(sender.writeDatagram(QByteArray("\x05\x01garbage"), QHostAddress::LocalHost, udp.Port()), 0);
    QTRY_VERIFY_WITH_TIMEOUT(LinesWith(QStringLiteral("UDP")) == 1, 15000);
    EXPECT_EQ(LinesWith(Russian(1004)), 1) << Lines().join('\n').toStdString();

    // The server's alarm list cut inside a record, at two logins, with the alarm file cut short: the file
    // is named once.
    ASSERT_TRUE(AlarmManager);
    TIPString cut;
    cut.AddByte(1);
    cut.AddString("EURUSD");
    ASSERT_TRUE(WriteFileWhole(AlarmManager->FileName(), QByteArray("\x02\x03")));
    for (int login = 0; login < 2; ++login)
        AlarmManager->SyncAlarms(cut);
    EXPECT_EQ(LinesWith(QDir::toNativeSeparators(AlarmManager->FileName())), 1) << Lines().join('\n').toStdString();
    EXPECT_GE(LinesWith(QDir::toNativeSeparators(Home.File("hotkey.dat"))), 1);

    int checked = 0;
    for (const QString& line : Lines()) {
        // After the time stamp.
        const QString text = line.section(QStringLiteral(": "), 1, -1);
        if (FixedEnglish(text))
            continue;
        ++checked;
        EXPECT_TRUE(EnglishWordsOfOurOwn(text).isEmpty())
            << line.toStdString() << ": " << EnglishWordsOfOurOwn(text).join(',').toStdString();
    }
    EXPECT_GE(checked, 3);
}

} // namespace
