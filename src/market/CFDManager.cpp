#include "market/CFDManager.h"

TCFDManager::TCFDManager(TQuoteManager* owner, TDBCSignal* dbcSignal)
    : TInstrumentManager(owner, dbcSignal, mkCFD, "cfd.dat", MaxHolidays)
{
}

void TCFDManager::ReadRecord(TIPString* msg, TDataBuf& rec)
{
    rec.Name = msg->ReadString();
    rec.Id = msg->ReadByte();
    rec.Digits = static_cast<int>(msg->ReadInt());
    rec.FileName = msg->ReadString();
    rec.HasChart = msg->ReadByte() != 0;
    rec.Description = msg->ReadString();
    rec.OpenTime = msg->ReadDateTime();
    rec.CloseTime = msg->ReadDateTime();
    rec.Bid = msg->ReadCurr();
    rec.Ask = msg->ReadCurr();
    rec.High = msg->ReadCurr();
    rec.Low = msg->ReadCurr();
    rec.PrevClose = msg->ReadCurr();
    rec.DBCSymbol = msg->ReadString();
    rec.LastTime = msg->ReadDateTime();
    rec.ExportParam1 = static_cast<int>(msg->ReadInt());
    RequireField(msg);
    rec.ExportParam2 = static_cast<int>(msg->ReadInt());
}

AnsiString TCFDManager::DdeBaseName(const TDataBuf& rec) const
{
    return rec.FileName;
}

void TCFDManager::WriteRowTail(TIPString& rows, const TDataBuf& rec) const
{
    rows.AddString(rec.Description);
}

AnsiString TCFDManager::GetTradingHours(const TDataBuf& rec) const
{
    return TimeText(0, rec.OpenTime) + "-" + TimeText(0, rec.CloseTime);
}
