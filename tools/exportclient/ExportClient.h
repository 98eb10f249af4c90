#pragma once
// The outside program's side of the history export: one request line over the terminal's export socket,
// one answer line back, then the shared block read through the program's own handle.
#include <QByteArray>
#include <QString>
#include <vector>

struct TExportRecordRead
{
    double Time = 0, Open = 0, High = 0, Low = 0, Close = 0, Volume = 0;
};

struct TExportBlockRead
{
    QByteArray Name; // the symbol's external name
    int Param1 = 0;
    int Param2 = 0;
    int PeriodCode = 0;
    int Count = 0;
    std::vector<TExportRecordRead> Records;
};

// The block's header and records; a count beyond the block's room reads as that room.
TExportBlockRead ParseExportBlock(const QByteArray& block);

// Sends "FIRST" (next false) or "NEXT" to the terminal of the home folder and waits up to timeoutMs for
// the answer line; empty on failure (error set).
QByteArray AskExport(const QString& home, bool next, int timeoutMs, QString* error);
