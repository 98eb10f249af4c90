#pragma once
// TAlarmManager: created once by the main window at start-up, reachable through the global `AlarmManager`.

class TAlarmManager
{
public:
    TAlarmManager();
    ~TAlarmManager();
    TAlarmManager(const TAlarmManager&) = delete;
    TAlarmManager& operator=(const TAlarmManager&) = delete;
};

extern TAlarmManager* AlarmManager;
