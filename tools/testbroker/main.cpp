// testbroker --port N: the local test broker on its own, so that a person can try the terminal.
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerStream.h"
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
    QCommandLineOption rateOption("rate", "Quote batches per second (1 to 1000).", "N", "1");
    parser.addOption(rateOption);
    QCommandLineOption pricesOption("prices-every", "Every N-th batch is a short price batch (0: never).", "N", "0");
    parser.addOption(pricesOption);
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
    // The scripted symbols' quotes, at the chosen rate, to whoever is connected; the subscriptions the
    // terminal sends are recorded. Paced, so that a live bar's volume is the size of the history's.
    const int rate = parser.value(rateOption).toInt(&ok);
    if (!ok || rate < 1 || rate > 1000) {
        err << "testbroker: --rate wants a number from 1 to 1000\n";
        return 2;
    }
    const int pricesEvery = parser.value(pricesOption).toInt(&ok);
    if (!ok || pricesEvery < 0) {
        err << "testbroker: --prices-every wants a number from 0 on\n";
        return 2;
    }
    TBrokerSubscriptions subscriptions(&broker);
    TBrokerStream stream(&broker, AllBrokerSymbols());
    stream.PriceEvery = pricesEvery;
    stream.PaceVolume = true;
    stream.Start(rate);
    return app.exec();
}
