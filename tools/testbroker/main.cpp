// testbroker --port N: the local test broker on its own, so that a person can try the terminal.
#include "connection/MsgCodes.h"
#include "testbroker/BrokerAlarms.h"
#include "testbroker/BrokerFlood.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerStream.h"
#include "testbroker/BrokerTraderChat.h"
#include "testbroker/TestBroker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

int main(int argc, char* argv[])
{
    // The application object comes first, because the parser, the broker's sockets and the timers
    // all need it to exist.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Local test broker: the server side of the terminal's protocol on loopback.");
    parser.addHelpOption();
    // The fourth argument is the default value, so an absent --port reads as "0" and the broker
    // takes a free port.
    QCommandLineOption portOption("port", "Port to listen on (0: a free port).", "N", "0");
    parser.addOption(portOption);
    QCommandLineOption rateOption("rate", "Quote batches per second (1 to 1000).", "N", "1");
    parser.addOption(rateOption);
    QCommandLineOption pricesOption("prices-every", "Every N-th batch is a short price batch (0: never).", "N", "0");
    parser.addOption(pricesOption);
    // This option takes no value; only its presence is tested with isSet.
    QCommandLineOption perConnectionOption("per-connection", "Stream to each connection only the symbols it subscribed "
                                           "(message 11), none before its first subscription.");
    parser.addOption(perConnectionOption);
    QCommandLineOption floodOption("flood", "A hostile stream for this many seconds (0: none): floods of chat, desk "
                                   "and news lines, chat and desk lines of 60 KB of markup, garbage, pushes, history "
                                   "replies, symbol tables, option tables, and the link dropped at intervals.", "S", "0");
    parser.addOption(floodOption);
    QCommandLineOption seedOption("seed", "The hostile stream's seed.", "N", "1");
    parser.addOption(seedOption);
    QCommandLineOption paceOption("flood-pace", "The hostile stream's kinds go out this many times as often (1 to 100); "
                                  "the drops keep their interval.", "N", "1");
    parser.addOption(paceOption);
    QCommandLineOption steadyOption("steady", "An ordinary stream for this many seconds (0: none), beside the quotes: "
                                    "room and private chat lines, news, history replies and option tables, no "
                                    "garbage and no drops.", "S", "0");
    parser.addOption(steadyOption);
    QCommandLineOption pingOption("report-pings", "One line per ping of the terminal: the messages it says it has "
                                  "read and lost.");
    parser.addOption(pingOption);
    QCommandLineOption grantOption("grant", "Services the demo account is granted besides its own, in the services "
                                   "text's form (\"DBCSignal;\").", "TEXT", "");
    parser.addOption(grantOption);
    QCommandLineOption idleOption("idle-close", "Closes a connection on which the terminal sent nothing (not even a "
                                  "ping) for this many seconds, as a server closes a silent link (0: never).", "S", "0");
    parser.addOption(idleOption);
    QCommandLineOption dropOption("drop-every", "Seconds between the hostile stream's link drops (0: none).", "S", "45");
    parser.addOption(dropOption);
    QCommandLineOption alarmsAllOption("alarms-to-all", "The alarm list (message 88) after a change goes to every "
                                       "connection, as after another terminal of the login changed it.");
    parser.addOption(alarmsAllOption);
    QCommandLineOption alarmCutOption("alarm-cut", "Every alarm list (message 88) loses this many bytes at its end.",
                                      "N", "0");
    parser.addOption(alarmCutOption);
    QCommandLineOption longPrivateOption("long-private", "Once a terminal is in the traders' chat: this many private "
                                         "lines from Anna, 5 a second, each one word of 30,000 characters.", "N", "0");
    parser.addOption(longPrivateOption);
    QCommandLineOption longAdminOption("long-admin", "Once a terminal is in the traders' chat: this many administrator lines, "
                                       "one a second, each \"RefNN: \" and 50,000 hexadecimal characters; then "
                                       "\"Ref: \" and a token of 150.", "N", "0");
    parser.addOption(longAdminOption);
    // Handles --help and unknown options itself and ends the process in those cases, before any
    // value below is read.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // toUInt accepts anything up to the unsigned range, so the upper bound of a port is checked
    // here before the narrowing cast at Listen.
    if (!ok || port > 65535) {
        err << "testbroker: --port wants a number from 0 to 65535\n";
        return 2;
    }
    TTestBroker broker;
    // The broker is already constructed, but it is not listening yet. Setting IdleCloseMs here
    // means every connection picks up the idle close, since the value is taken by connections made
    // after it is set.
    const int idleClose = parser.value(idleOption).toInt(&ok);
    if (!ok || idleClose < 0 || idleClose > 24 * 3600) {
        err << "testbroker: --idle-close wants seconds from 0 to 86400\n";
        return 2;
    }
    broker.IdleCloseMs = idleClose * 1000;
    // The demo account the README gives a newcomer.
    BrokerLogin(broker).Accounts.append(TBrokerLogin::DemoAccount());
    // The --grant text is appended to the first account's services as it stands, with no separator
    // added, so it must bring its own, as in "DBCSignal;".
    BrokerLogin(broker).Accounts.front().Services += parser.value(grantOption).toLatin1();
    // A failure to listen exits with 1, while a bad argument exits with 2.
    if (!broker.Listen(static_cast<quint16>(port))) {
        err << "testbroker: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    // Port() reports the port actually bound, which is how the chosen free port becomes known when
    // --port is 0.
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
    // When the broker has no alarms handler set, --alarms-to-all and --alarm-cut are ignored and
    // --alarm-cut is not even checked.
    if (TBrokerAlarms* alarms = TBrokerAlarms::Of(broker)) {
        alarms->ToEverySession = parser.isSet(alarmsAllOption);
        alarms->CutBytes = parser.value(alarmCutOption).toInt(&ok);
        if (!ok || alarms->CutBytes < 0) {
            err << "testbroker: --alarm-cut wants a number from 0 on\n";
            return 2;
        }
    }
    TBrokerSubscriptions subscriptions(&broker);
    TBrokerStream stream(&broker, AllBrokerSymbols());
    stream.PriceEvery = pricesEvery;
    stream.PaceVolume = true;
    // Without --per-connection, OnlySubscribed stays unset and the stream's quotes go to whoever
    // is connected, subscribed or not.
    if (parser.isSet(perConnectionOption)) {
        stream.OnlySubscribed = &subscriptions;
        stream.PerConnection = true;
    }
    // Start comes after PriceEvery, PaceVolume and the per-connection settings are in place.
    stream.Start(rate);

    // Seconds of an option, 0 to a day; -1 after saying what is wrong.
    auto seconds = [&parser, &err](const QCommandLineOption& option) {
        bool valid = false;
        const int value = parser.value(option).toInt(&valid);
        if (valid && value >= 0 && value <= 24 * 3600)
            return value;
        err << "testbroker: --" << option.names().constFirst() << " wants seconds from 0 to 86400\n";
        return -1;
    };
    const int floodSeconds = seconds(floodOption);
    if (floodSeconds < 0)
        return 2;
    TFloodPlan plan;
    plan.Seconds = floodSeconds;
    // A seed that is not a number is refused rather than silently taken as 0.
    plan.Seed = parser.value(seedOption).toUInt(&ok);
    if (!ok) {
        err << "testbroker: --seed wants a number\n";
        return 2;
    }
    const int dropEvery = seconds(dropOption);
    if (dropEvery < 0)
        return 2;
    const int pace = parser.value(paceOption).toInt(&ok);
    if (!ok || pace < 1 || pace > 100) {
        err << "testbroker: --flood-pace wants a number from 1 to 100\n";
        return 2;
    }
    // SpeedUp runs before DropMs is assigned, which is what keeps the drops on their own interval
    // whatever the pace.
    plan.SpeedUp(pace);
    plan.DropMs = dropEvery * 1000;
    // Only a stream that runs writes its log: one line per login, whichever stream it is.
    TBrokerFlood flood(&broker, plan, floodSeconds > 0 ? &out : nullptr);
    if (floodSeconds > 0)
        flood.Start();

    const int steadySeconds = seconds(steadyOption);
    if (steadySeconds < 0)
        return 2;
    // What a busy trading day sends, at a pace a terminal keeps up with: the same kinds as the hostile
    // stream less its garbage, its 60 KB lines, its pushes and its drops.
    TFloodPlan steady;
    // All of these are intervals in milliseconds. The kinds the steady stream leaves out (admin
    // and support lines, bulky lines, garbage, pushes, symbol tables and drops) get 0.
    steady.Seconds = steadySeconds;
    steady.RoomMs = 500;
    steady.PrivateMs = 3000;
    steady.AdminMs = 0;
    steady.SupportMs = 0;
    steady.BulkyMs = 0;
    steady.NewsMs = 10000;
    steady.GarbageMs = 0;
    steady.PushMs = 0;
    steady.HistoryMs = 10000;
    steady.TablesMs = 0;
    steady.OptionsMs = 7000;
    steady.DropMs = 0;
    steady.HistoryBars = 0;
    TBrokerFlood steadyStream(&broker, steady, steadySeconds > 0 ? &out : nullptr);
    if (steadySeconds > 0)
        steadyStream.Start();

    // Lines of long words, for trying the terminal's chat pages and conversation by hand.
    const int longPrivate = parser.value(longPrivateOption).toInt(&ok);
    // If --long-private fails to parse, --long-admin is not read at all. ok stays false and both
    // options share the one error below.
    const int longAdmin = ok ? parser.value(longAdminOption).toInt(&ok) : 0;
    if (!ok || longPrivate < 0 || longAdmin < 0) {
        err << "testbroker: --long-private and --long-admin want a number from 0 on\n";
        return 2;
    }
    // Builds a word of hexadecimal digits from a fixed formula. For example, length 3 and seed 0
    // give i=0→0, i=1→7, i=2→14, which is "07e". The i/16 term shifts the pattern every 16
    // characters.
    const auto hex = [](int length, int seed) {
        AnsiString word(length, '0');
        for (int i = 0; i < length; ++i)
            word[i] = "0123456789abcdef"[(i * 7 + i / 16 + seed * 5) % 16];
        return word;
    };
    int privateSent = 0, adminSent = 0;
    QTimer longPrivateTimer, longAdminTimer;
    QObject::connect(&longPrivateTimer, &QTimer::timeout, &broker, [&] {
        for (const TBrokerTrader& trader : BrokerChat(broker).Traders)
            if (trader.Terminal && trader.Session) {
                ++privateSent;
                BrokerChat(broker).Say("Anna", trader.Nick, true, "Navy", "",
                                       AnsiString::number(privateSent) + " " +
                                           AnsiString(30000, static_cast<char>('a' + privateSent % 26)));
                break;
            }
        if (privateSent >= longPrivate)
            longPrivateTimer.stop();
    });
    QObject::connect(&longAdminTimer, &QTimer::timeout, &broker, [&] {
        // A terminal in the traders' chat has logged in.
        TBrokerSession* session = nullptr;
        // When several terminals qualify, the last one found in Traders gets the line.
        for (const TBrokerTrader& trader : BrokerChat(broker).Traders)
            if (trader.Terminal && trader.Session)
                session = trader.Session;
        if (!session)
            return;
        const AnsiString text = adminSent < longAdmin
                                    ? "Ref" + AnsiString::number(adminSent).rightJustified(2, '0') + ": " + hex(50000, adminSent)
                                    : "Ref: " + hex(150, 99);
        session->Send(DeskLine(MsgAdminChat, text));
        // Stops after longAdmin + 1 sends. For example, longAdmin 2 sends Ref00, Ref01 and then
        // the short "Ref: " line.
        if (++adminSent > longAdmin)
            longAdminTimer.stop();
    });
    // A 200 ms interval gives the five lines a second the help text promises, and the admin timer
    // below gives one a second.
    if (longPrivate > 0)
        longPrivateTimer.start(200);
    if (longAdmin > 0)
        longAdminTimer.start(1000);

    // The terminal's own count of what it has read, as every ping carries it: a terminal that stops reading
    // its connection shows here as a count that stands still while the broker sends on.
    if (parser.isSet(pingOption))
        QObject::connect(&broker, &TTestBroker::MessageReceived, &broker, [&broker, &out](unsigned char code) {
            // The ping is read from the end of Received. It is a copy, so reading its body leaves
            // the broker's own record unread.
            if (code != MsgPing || broker.Received.isEmpty())
                return;
            TBrokerMessage ping = broker.Received.last();
            // Skips a byte and an int to reach the two counts the terminal reports, messages read
            // and messages lost.
            ping.Body.ReadByte();
            ping.Body.ReadInt();
            const qint64 received = ping.Body.ReadInt();
            const qint64 lost = ping.Body.ReadInt();
            out << "ping session " << ping.Session << " received " << received << " lost " << lost << Qt::endl;
        });
    // Everything above lives on main's stack and is captured by reference in the timer and signal
    // lambdas, so it has to stay in scope until the event loop returns.
    return app.exec();
}
