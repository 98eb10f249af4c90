#pragma once
// The symbol cache files of the market tables ("cmp.dat", "fut.dat", ...) and their symbol lists, shared by
// every table whose records carry Name, Digits, Id, HasChart and FileName.
#include "connection/IPString.h"
#include "market/MarketTable.h"
#include "platform/FileUtil.h"

#include <functional>

// The head every record of a symbol-table block starts with: String name, Byte id, Int digits, String file
// name, Byte has-chart.
template <class TRec>
void ReadSymbolHead(TIPString* msg, TRec& rec)
{
    rec.Name = msg->ReadString();
    rec.Id = msg->ReadByte();
    rec.Digits = static_cast<int>(msg->ReadInt());
    rec.FileName = msg->ReadString();
    rec.HasChart = msg->ReadByte() != 0;
}

// The cache body: per record String name, Int digits, Int id, Byte has-chart, String file name.
template <class TRec>
TIPString WriteSymbolCache(const TRec* items, int last)
{
    TIPString body;
    for (int i = 0; i <= last; ++i) {
        const TRec& rec = items[i];
        body.AddString(rec.Name);
        body.AddInt(rec.Digits);
        body.AddInt(rec.Id);
        body.AddByte(rec.HasChart ? 1 : 0);
        body.AddString(rec.FileName);
    }
    return body;
}

// Reads the records of a cache body into items; answers the last index read. A record cut short or not
// as written ends the reading (the records behind it cannot be found) and sets damaged; records beyond
// the capacity are dropped with a log line.
template <class TRec>
int ReadSymbolCache(TIPString& body, TRec* items, int capacity, const char* fileName,
                    const std::function<void(const AnsiString&)>& log, bool& damaged)
{
    int last = -1;
    try {
        while (!body.IsEmpty()) {
            if (last + 1 >= capacity) {
                log(AnsiString(fileName) + ": symbols beyond " + AnsiString::number(capacity) + " dropped");
                break;
            }
            // Read into the spare record first, so that a truncated last record never joins the table.
            TRec& rec = items[last + 1];
            rec.Name = body.ReadString();
            rec.Digits = static_cast<int>(body.ReadInt());
            rec.Id = static_cast<unsigned char>(body.ReadInt());
            rec.HasChart = body.ReadByte() != 0;
            // Reads past the end answer 0: a record whose last field is missing was cut short.
            if (body.IsEmpty())
                throw EIPStringError("symbol record cut short");
            rec.FileName = body.ReadString();
            if (body.ReadFailed())
                throw EIPStringError("symbol record damaged");
            ++last;
        }
    } catch (const EIPStringError&) {
        log(AnsiString(fileName) + ": truncated file, last record dropped");
        damaged = true;
    }
    return last;
}

// A record's quote snapshot names the symbol as the quotes of its table report it, however the table came.
template <class TRec>
void NameQuoteSnapshot(TRec& rec, unsigned char market)
{
    rec.Snapshot.Market = market;
    rec.Snapshot.Symbol = rec.Name;
    rec.Snapshot.Digits = static_cast<unsigned char>(rec.Digits);
}

// The symbol list of the windows: Int last index, then per record String name, Byte has-chart, Byte id.
template <class TRec>
TIPString SymbolListOf(const TRec* items, int last)
{
    TIPString list;
    list.AddInt(last);
    for (int i = 0; i <= last; ++i) {
        list.AddString(items[i].Name);
        list.AddByte(items[i].HasChart ? 1 : 0);
        list.AddByte(items[i].Id);
    }
    return list;
}

// A market table whose symbols are kept between sessions in a cache file of its own.
template <class TRec>
class TSymbolFileTable : public TRecordTable<TRec>
{
public:
    void SaveToFile() override
    {
        // A file that cannot be written is left as it was.
        WriteFileWhole(this->FilePath(FFileName), WriteSymbolCache(RecordsOrNull(), this->LastIndex).Body());
    }
    void LoadFromFile() override
    {
        this->LastIndex = -1;
        const QString path = this->FilePath(FFileName);
        QByteArray bytes;
        if (!ReadFileWhole(path, bytes) || bytes.isEmpty())
            return;
        // A zero byte ends the body; no writer makes one, so the records behind it are damaged, not absent.
        bool damaged = bytes.contains('\0');
        TIPString body(bytes);
        this->LastIndex = ReadSymbolCache(body, this->Items.data(), this->Capacity, FFileName,
                                          [this](const AnsiString& line) { this->Log(line); }, damaged);
        if (damaged)
            ReportDamagedFile(path, this->LastIndex + 1);
        for (int i = 0; i <= this->LastIndex; ++i)
            NameQuoteSnapshot(this->Items[i], this->FMarket);
    }
    TIPString GetSymbolList() override { return SymbolListOf(RecordsOrNull(), this->LastIndex); }

protected:
    TSymbolFileTable(TQuoteManager* owner, TDBCSignal* dbcSignal, unsigned char market, const char* fileName,
                     int holidayCapacity)
        : TRecordTable<TRec>(owner, dbcSignal, market, holidayCapacity), FFileName(fileName)
    {
    }

    const char* FFileName;

private:
    // The records are made when the first table or file fills them: an empty table has none to read.
    const TRec* RecordsOrNull() const { return this->Items.IsMade() ? this->Items.data() : nullptr; }
};
