// Fills a home folder as a user's fills up, for the start-up benchmark's "filled" home: the symbol tables of
// 100 symbols in their files (as the server's tables leave them) and a default configuration of 10 chart
// windows, set to be opened at the next login (the measured starts stay offline and never open them). Not
// measured: it runs once before the measured starts.
#include "../RoadStation.h"
#include "platform/Codepage.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSessionTimer::RealTime = false;
    const QString home = QString::fromLocal8Bit(argv[1]);
    {
        TQuoteStation station(home);
        station.MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        station.FormShow();
        TSession& session = station.Session();
        session.ParseServices(TBrokerLogin::DemoAccount().Services);
        session.ConnectionState = csOnline;
        TIPString tables;
        const int perMarket[] = {34, 33, 33};
        for (unsigned char market = 0; market < 3; ++market)
            bench::AddTable(tables, market, perMarket[market]);
        session.Dispatcher().Dispatch(MsgSymbolTables, tables);
        static const TIntervType periods[] = {itM1, itM5, itM15, itH1};
        for (int c = 0; c < 10; ++c)
            station.Charts().OpenChart(static_cast<char>(c % 3), bench::RoadSymbol(c % 3, c), periods[c % 4]);
        const AnsiString config = QtToAnsi(home) + "/DefDesktop.bv";
        if (!station.SaveConfig(config))
            return 1;
        TIniFile settings = station.Settings();
        settings.WriteBool("Settings", "LoadDefDesktop", true);
        settings.WriteString("Settings", "DefDesktop", config);
        session.ConnectionState = csOffline;
    }
    TSessionTimer::RealTime = true;
    return 0;
}
