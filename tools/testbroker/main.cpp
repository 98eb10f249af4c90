// testbroker --port N: the local test broker on its own, so that a person can try the terminal.
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Local test broker: the server side of the terminal's protocol on loopback.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (0: a free port).", "N", "0");
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!ok || port > 65535) {
        err << "testbroker: --port wants a number from 0 to 65535\n";
        return 2;
    }
    TTestBroker broker;
    // The demo account the README gives a newcomer.
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    if (!broker.Listen(static_cast<quint16>(port))) {
        err << "testbroker: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    out << "testbroker listening on 127.0.0.1:" << broker.Port() << Qt::endl;
    // The scripted symbols' quotes, once a second, to whoever is connected.
    TBrokerQuoteFeed feed(&broker);
    feed.Start(1000);
    return app.exec();
}
