#pragma once
// A terminal logged in to the local test broker as a user does it: a settings file that names the broker
// as the demo server, then Connect, the demo password typed into the login dialog and Return.
#include "connection/ConnectionState.h"
#include "connection/Session.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QTest>

// KL_setup.ini for the demo account on the broker at `port` (also its first server address), in English
// unless another interface language is given.
inline QByteArray BrokerSettings(quint16 port, bool autoReconnect = false, int language = 0)
{
    const QByteArray p = QByteArray::number(port);
    return "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) + "\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + p +
           "\r\nAddress1=127.0.0.1\r\nPort1=:" + p + "\r\n[Settings]\r\nDemoAccount=1\r\nProxyType=0\r\n" +
           (autoReconnect ? QByteArray() : QByteArray("AutoReconnect=0\r\n"));
}

// Connect, the password and Return; true once the session is online within `waitMs`.
[[nodiscard]] inline bool LogInAsUser(TQuoteStation& station, int waitMs)
{
    auto* connect = station.findChild<QAction*>(QStringLiteral("Connect"));
    if (!connect)
        return false;
    connect->trigger();
    QApplication::processEvents();
    if (!PasswordDlg)
        return false;
    QTest::keyClicks(PasswordDlg->Passw, QStringLiteral("demo123"));
    QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
    return WaitFor([&station] { return station.Session().ConnectionState == csOnline; }, waitMs);
}
