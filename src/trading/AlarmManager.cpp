#include "trading/AlarmManager.h"

TAlarmManager* AlarmManager = nullptr;

TAlarmManager::TAlarmManager() = default;

TAlarmManager::~TAlarmManager() = default;
