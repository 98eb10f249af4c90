#pragma once
// TDBCSignal: created once by the main window at start-up, reachable through the global `DBCSignal`.

class TDBCSignal
{
public:
    TDBCSignal();
    ~TDBCSignal();
    TDBCSignal(const TDBCSignal&) = delete;
    TDBCSignal& operator=(const TDBCSignal&) = delete;
};

extern TDBCSignal* DBCSignal;
