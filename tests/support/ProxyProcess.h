#pragma once
// A real proxy as a peer in a test: tinyproxy (HTTP CONNECT, optionally with Basic authentication),
// danted (SOCKS4 and SOCKS5) or microsocks (SOCKS5), started on a free loopback port with a generated
// configuration in a temporary folder and stopped with the object. Never a system service.
#include "support/TestEnv.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

enum class TProxyKind { Tinyproxy, Dante, Microsocks };

class TProxyProcess
{
public:
    // With a user, tinyproxy asks for Basic authentication.
    explicit TProxyProcess(TProxyKind kind, const QByteArray& user = {}, const QByteArray& password = {});
    ~TProxyProcess();
    TProxyProcess(const TProxyProcess&) = delete;
    TProxyProcess& operator=(const TProxyProcess&) = delete;

    // Starts the proxy and waits until it takes connections. False with Reason() when it did not come
    // up; Missing() when its program is not installed.
    bool Start();
    void Stop();
    quint16 Port() const { return FPort; }
    bool Missing() const { return FMissing; }
    const QString& Reason() const { return FReason; }
    QString Log() const;

    static QString ProgramName(TProxyKind kind);

private:
    bool WriteConfig(QStringList& arguments);

    TProxyKind FKind;
    QByteArray FUser;
    QByteArray FPassword;
    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
    bool FMissing = false;
    QString FReason;
};

// In a test body: starts the proxy or ends the test. A missing program fails the test when CI=true and
// skips it elsewhere.
#define TL_START_PROXY(proxy)                                                                        \
    do {                                                                                             \
        if (!(proxy).Start()) {                                                                      \
            if ((proxy).Missing() && !RunningUnderCI())                                             \
                GTEST_SKIP() << (proxy).Reason().toStdString();                                      \
            FAIL() << (proxy).Reason().toStdString();                                                \
        }                                                                                            \
    } while (0)
