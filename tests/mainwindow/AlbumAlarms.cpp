// The album's rows of the alarms: the editor set for an e-mail alarm and for a voice alarm being edited,
// and the alarm list with a server alarm, a fired voice alarm and one still waiting.
#include "mainwindow/Album.h"

#include "forms/WindowKind.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationAlarms.h"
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
