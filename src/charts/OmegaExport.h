#pragma once
// TOmegaExport: hands the candle files of the history subscription to the outside charting program. The
// program asks over a local socket (one line "FIRST" or "NEXT"); the terminal fills the shared block
// "SharedData" from the next candle file with content and answers with one line (see the README). Created
// once by the main window at start-up, reachable through the global `OmegaExport`.
#include "platform/Types.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;
class TDBCSignal;
class THistoryManager;
class TQuoteManager;

// What goes into the block besides the candle file.
struct TExportHead
{
    AnsiString ExportSymbol; // the symbol's external name; cut to 31 bytes
    int Param1 = 0;
    int Param2 = 0;
    int PeriodCode = 0;
    bool Daily = false;  // a D1 file: its times move by 16 hours, whatever the server's offset
    int HourOffset = 0;  // the server's hour offset (message 29): M1 and M5 times move back by it
};

struct TExportBlock
{
    QByteArray Bytes; // the header and the kept records; the rest of the block is zeros
    int Records = 0;
    int Skipped = 0;  // bars with open 0
    int Cut = 0;      // the oldest bars beyond the block's 50,000 records
};

// The block's bytes for one candle file. A file without bars, or whose bars all have open 0, gives an
// all-zero header (no name, count 0).
TExportBlock FillSharedBlock(const QByteArray& candleFile, const TExportHead& head);

class TOmegaExport : public QObject
{
    Q_OBJECT

public:
    // Answers of a request, the first word of the answer line.
    enum TAnswer
    {
        aSent,            // "OK": a file went into the block (its count may be 0)
        aEnd,             // "END": the walk is over, the block is empty
        aRefusedDBC,      // "REFUSED DBC": the local DBC Signal quote server has clients
        aRefusedPlatform, // "REFUSED PLATFORM": the outside platform is running
        aFailed,          // "FAILED": the block could not be written
    };

    TOmegaExport(TDBCSignal* dbcSignal, THistoryManager* historyManager, TQuoteManager* quoteManager,
                 const QString& home);
    ~TOmegaExport() override;
    TOmegaExport(const TOmegaExport&) = delete;
    TOmegaExport& operator=(const TOmegaExport&) = delete;

    // Programs served at once; a further one is closed as soon as it connects.
    static constexpr int MaxClients = 8;

    // Starts the request socket; false (and the reason in ListenError) when it cannot be opened.
    bool Listen();
    QString ListenError;

    // One request: next false starts the walk at the first pair. The block is written before it returns.
    TAnswer Export(bool next);
    // The answer line of the last request, without its line break.
    QByteArray AnswerLine() const { return FAnswer; }

    TDBCSignal* DBCSignal;
    THistoryManager* HistoryManager;
    TQuoteManager* QuoteManager;
    AnsiString ExportName; // empty at the end of the walk
    QString SocketName;
    QByteArray BlockName;
    QString PlatformLockPath;

    // The main window's side: the refusal box (slot 129 or 130, shown after the request returned), the
    // server's hour offset, and the history manager window's log (only while it is visible).
    std::function<void(int slot)> Refused;
    std::function<int()> HourOffset;
    std::function<void(const AnsiString&)> Log;
    std::function<TDateTime()> Now;

private:
    TAnswer CanExport();
    bool PlatformRunning() const;
    void OnNewConnection();
    int ClientCount();
    // A client's next request in a later pass of the event loop (once however often it is asked for).
    void ServeLater(QLocalSocket* socket);
    void ServeOne(QLocalSocket* socket);
    void PostRefusal(int slot);

    QLocalServer* FServer = nullptr;
    QByteArray FAnswer;
    QList<QPointer<QLocalSocket>> FClients;
    QSet<QLocalSocket*> FQueued;
    // Clients in the middle of a line longer than any request: its bytes are dropped as they come, and
    // its end gets the one answer.
    QSet<QLocalSocket*> FOverlong;
};

extern TOmegaExport* OmegaExport;
