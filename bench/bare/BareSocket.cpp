// The reference of the socket ratio: a program of its own that links only Qt Widgets and Qt Network, shows an
// empty window and reads what a loopback server sends it with a QTcpSocket, doing nothing with the bytes.
// Arguments: the server's port, the bytes to read, and how long to run on after the last of them (the
// terminal's side waits as long for the paints its reads asked for). Prints the processor time of the process
// from its first read to that end, in seconds, and leaves.
#include <QApplication>
#include <QHostAddress>
#include <QMainWindow>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double ProcessSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QApplication app(argc, argv);
    const auto port = static_cast<quint16>(std::atoi(argv[1]));
    const qint64 total = std::atoll(argv[2]);
    const int tailMs = std::atoi(argv[3]);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    QTcpSocket socket;
    qint64 got = 0;
    double start = -1;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        if (start < 0)
            start = ProcessSeconds();
        got += socket.readAll().size();
        if (got < total)
            return;
        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
        QTimer::singleShot(tailMs, [&] {
            std::printf("%.9f\n", ProcessSeconds() - start);
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [] { std::_Exit(1); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    return QApplication::exec();
}
