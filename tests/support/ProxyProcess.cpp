/*
 * Runs one of three proxy programs as a child process for a test. Start looks for the program on
 * PATH and then in the sbin folders, picks a free loopback port, writes that port into a generated
 * configuration (for microsocks, only into the arguments) and launches the program. It then polls
 * the port until a connection succeeds. Stop ends the process, first by request and then by force,
 * and the destructor calls it. The child's output is merged into one channel so Log returns
 * everything it printed.
 */
#include "support/ProxyProcess.h"

#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// Listening on port 0 makes the system pick an unused port. The probe closes when it goes out of
// scope, so the port is free again but not held for the proxy.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// True when a loopback connection completes within 200 ms. The socket is aborted at once, so the
// proxy sees only a brief connection.
bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = socket.waitForConnected(200);
    socket.abort();
    return ok;
}

// Succeeds only when the file opened and every byte was written; a short write counts as failure.
bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

TProxyProcess::TProxyProcess(TProxyKind kind, const QByteArray& user, const QByteArray& password)
    : FKind(kind), FUser(user), FPassword(password)
{
    // Merging stderr into stdout lets Log also show what danted prints, since its configuration
    // sends its log to stderr.
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
}

TProxyProcess::~TProxyProcess()
{
    Stop();
}

QString TProxyProcess::ProgramName(TProxyKind kind)
{
    switch (kind) {
    case TProxyKind::Tinyproxy:
        return "tinyproxy";
    case TProxyKind::Dante:
        return "danted";
    case TProxyKind::Microsocks:
        return "microsocks";
    }
    return {};
}

// Fills the arguments for FKind and FPort and writes the configuration file into FDir. It returns
// false only when the file could not be written or the kind is unknown. It must run after FPort is
// chosen, because both the file and the arguments carry the port.
bool TProxyProcess::WriteConfig(QStringList& arguments)
{
    const QByteArray port = QByteArray::number(FPort);
    switch (FKind) {
    case TProxyKind::Tinyproxy: {
        // Without ConnectPort lines tinyproxy tunnels to any port. It runs as root here, so it is told
        // to stay root rather than switch to a user that may not exist.
        QByteArray config = "Port " + port + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                            "Allow 127.0.0.1\nUser root\nGroup root\nLogLevel Info\n";
        // The BasicAuth line is added only when a user was given; a user with an empty password
        // still gets the line.
        if (!FUser.isEmpty())
            config += "BasicAuth " + FUser + " " + FPassword + "\n";
        const QString path = FDir.filePath("tinyproxy.conf");
        arguments = {"-d", "-c", path};
        return WriteText(path, config);
    }
    case TProxyKind::Dante: {
        const QByteArray config = "logoutput: stderr\n"
                                  "internal: 127.0.0.1 port = " + port + "\n"
                                  "external: 127.0.0.1\n"
                                  "clientmethod: none\n"
                                  "socksmethod: none\n"
                                  "user.privileged: root\n"
                                  "user.unprivileged: nobody\n"
                                  "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                                  "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n  protocol: tcp\n"
                                  "  command: connect\n}\n";
        const QString path = FDir.filePath("danted.conf");
        arguments = {"-f", path, "-p", FDir.filePath("danted.pid"), "-N", "1"};
        return WriteText(path, config);
    }
    case TProxyKind::Microsocks:
        arguments = {"-i", "127.0.0.1", "-p", QString::number(FPort)};
        return true;
    }
    return false;
}

bool TProxyProcess::Start()
{
    const QString name = ProgramName(FKind);
    QString program = QStandardPaths::findExecutable(name);
    // The sbin folders are searched as well because daemons such as danted are often installed
    // there, outside a normal user's PATH.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin"});
    if (program.isEmpty()) {
        FMissing = true;
        FReason = name + " is not installed";
        return false;
    }
    if (!FDir.isValid()) {
        FReason = "no temporary folder for " + name;
        return false;
    }
    // A free port can be taken by someone else before the proxy binds it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FPort = FreePort();
        QStringList arguments;
        if (!WriteConfig(arguments)) {
            FReason = "cannot write the configuration of " + name;
            return false;
        }
        FProcess.start(program, arguments);
        if (!FProcess.waitForStarted(5000)) {
            FReason = name + " did not start: " + FProcess.errorString();
            return false;
        }
        // Up to 100 rounds of 50 ms, about five seconds. The loop ends early if the process exits,
        // for example when another program took the port first. The failed attempt is stopped
        // before the next port is tried.
        for (int i = 0; i < 100 && FProcess.state() == QProcess::Running; ++i) {
            if (Accepts(FPort))
                return true;
            QTest::qWait(50);
        }
        Stop();
    }
    // After three failed attempts, the reason carries whatever the process printed.
    FReason = name + " did not take connections: " + Log();
    return false;
}

void TProxyProcess::Stop()
{
    // A process never started or already finished needs nothing, so a second Stop, or the
    // destructor after a failed Start, does nothing.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    // terminate asks the process to end. If it has not finished within three seconds, it is killed
    // and awaited again.
    FProcess.terminate();
    if (!FProcess.waitForFinished(3000)) {
        FProcess.kill();
        FProcess.waitForFinished(3000);
    }
}

QString TProxyProcess::Log() const
{
    return QString::fromLocal8Bit(const_cast<QProcess&>(FProcess).readAll());
}
