// The test broker of the memory benchmark as a program of its own, so that its buffers and what it keeps of
// the run are not counted in the terminal's memory: the scripted quotes and the hostile flood, at the pace and
// with the link drops of its arguments. Not measured.
// Arguments: the flood's pace (how many times as often as the broker's usual plan), the seconds between link
// drops and the most seconds it floods. Prints "port N" once it listens. Reads commands, one a line, on its
// standard input: "start" starts the quotes and the flood; "counts" prints "counts" and the flood's counts
// (logins, bulky lines, headlines, option tables); its input closed, it leaves.
#include "testbroker/BrokerFlood.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    const int pace = std::max(1, std::atoi(argv[1]));
    const int dropSeconds = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);

    TTestBroker broker;
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    if (!broker.Listen(0))
        return 1;
    TBrokerStream stream(&broker, AllBrokerSymbols());
    stream.PaceVolume = true;
    TFloodPlan plan;
    plan.Seconds = seconds;
    plan.SpeedUp(pace);
    plan.DropMs = dropSeconds * 1000;
    TBrokerFlood flood(&broker, plan);

    // What the broker keeps of the run (every message the terminal sent, the private lines it relays) is let
    // go as the run goes: the private history a login gets stays as long as a server's.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [&broker] {
        broker.Received.clear();
        QList<TBrokerChatLine>& lines = BrokerChat(broker).Private;
        if (lines.size() > 200)
            lines.erase(lines.begin(), lines.end() - 200);
    });
    trim.start(1000);

    std::printf("port %d\n", broker.Port());
    std::fflush(stdout);
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string command = pending.substr(0, end);
            if (command == "start") {
                stream.Start(10);
                flood.Start();
            } else if (command == "counts") {
                const TBrokerFlood::TCounts& c = flood.Counts;
                std::printf("counts %d %d %d %d\n", c.Logins, c.Bulky, c.Headlines, c.Options);
                std::fflush(stdout);
            }
        }
    });
    const int code = QCoreApplication::exec();
    flood.Stop();
    stream.Stop();
    return code;
}
