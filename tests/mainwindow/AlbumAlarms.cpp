// The album's rows of the alarms: the editor set for an e-mail alarm and for a voice alarm being edited,
// the alarm list with a server alarm, a fired voice alarm and one still waiting, and the list when the
// file holds more local alarms than it can list (the line that says how many are not watched).
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
#include "platform/FileUtil.h"
#include "testbroker/BrokerAlarms.h"
#include "testbroker/TestBroker.h"
#include "trading/AlarmManager.h"
#include "trading/SetAlarmForm.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// An SMS alarm kept by the broker, then two voice alarms, the first of them fired.
bool EnsureAlarms(TAlbumContext& c)
{
    if (!AlarmManager)
        return false;
    if (AlarmManager->LastIndex >= 2)
        return true;
    TBrokerAlarms* server = TBrokerAlarms::Of(*c.Broker);
    if (!server)
        return false;
    if (server->Alarms.isEmpty()) {
        TBrokerAlarms::TAlarm sms;
        sms.Id = server->NextId++;
        sms.Kind = akSms;
        sms.Symbol = "GBPUSD";
        sms.Cond = acLess;
        sms.Level = 12500;
        sms.UseBid = false;
        server->Alarms.append(sms);
    }
    c.Broker->Send(server->ListMessage());
    if (!WaitFor([] { return AlarmManager->LastIndex >= 0; }, 10000))
        return false;
    AlarmManager->AddAlarm(1, "EURUSD", ">=", 10850, true);
    AlarmManager->AddAlarm(3, "ESZ6", "<", 45000000, false);
    AlarmManager->FireAlarm(AlarmManager->LastIndex - 1, "14:32:05");
    return AlarmManager->LastIndex >= 2;
}

void HideEditor(TAlbumContext&, QWidget* window)
{
    window->hide();
}

TAlbumRegistration AlarmListRow({"AlarmList", [](TAlbumContext& c) -> QWidget* {
                                     return EnsureAlarms(c) ? AlbumOpenForm(c, wkAlarms) : nullptr;
                                 }});

// The login's file as it was before the row added to it.
QByteArray& SavedAlarmFile()
{
    static QByteArray bytes;
    return bytes;
}

// The server lists its alarms again, and the list shows what the store holds after that.
bool ResyncAlarms(TAlbumContext& c, int expectedLast)
{
    c.Broker->Send(TBrokerAlarms::Of(*c.Broker)->ListMessage());
    return WaitFor([expectedLast] { return AlarmManager->LastIndex == expectedLast; }, 10000);
}

TAlbumRegistration AlarmListFullRow({"AlarmListFull",
                                     [](TAlbumContext& c) -> QWidget* {
                                         if (!EnsureAlarms(c))
                                             return nullptr;
                                         const QString file = AlarmManager->FileName();
                                         if (!ReadFileWhole(file, SavedAlarmFile()))
                                             return nullptr;
                                         // 99 more voice alarms: with the server's one, two are left out.
                                         TIPString more;
                                         for (int i = 0; i < 99; ++i) {
                                             more.AddByte(0);
                                             more.AddByte(1);
                                             more.AddString("USDJPY");
                                             more.AddByte(acLess);
                                             more.AddByte(1);
                                             more.AddCurr(1010000 + i * 10000);
                                         }
                                         if (!WriteFileWhole(file, SavedAlarmFile() + more.Body()) ||
                                             !ResyncAlarms(c, TAlarmManager::Capacity - 1) || AlarmManager->UnlistedCount != 2)
                                             return nullptr;
                                         return AlbumOpenForm(c, wkAlarms);
                                     },
                                     [](TAlbumContext& c, QWidget* window) {
                                         window->close();
                                         WriteFileWhole(AlarmManager->FileName(), SavedAlarmFile());
                                         if (ResyncAlarms(c, 2))
                                             AlarmManager->FireAlarm(1, "14:32:05");
                                     }});

TAlbumRegistration AlarmEditorRow({"AlarmEditor",
                                   [](TAlbumContext& c) -> QWidget* {
                                       TSetAlarmForm* editor = AlarmEditor(*c.Station);
                                       editor->Setup(0, 0);
                                       editor->SelectSymbol(1, "EURUSD");
                                       editor->CBCond->setCurrentIndex(2);
                                       editor->Price->setText(QStringLiteral("1.0900"));
                                       editor->RBEmail->click();
                                       editor->AccompMessage->setText(QStringLiteral("EURUSD reached 1.09"));
                                       editor->show();
                                       return editor;
                                   },
                                   HideEditor});

TAlbumRegistration AlarmEditRow({"AlarmEditorEdit",
                                 [](TAlbumContext& c) -> QWidget* {
                                     if (!EnsureAlarms(c))
                                         return nullptr;
                                     TSetAlarmForm* editor = AlarmEditor(*c.Station);
                                     editor->Setup(1, AlarmManager->LastIndex);
                                     editor->show();
                                     editor->OKClick();
                                     return editor;
                                 },
                                 HideEditor});

} // namespace
