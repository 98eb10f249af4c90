#include "market/DBCSignal.h"

TDBCSignal* DBCSignal = nullptr;

TDBCSignal::TDBCSignal() = default;

TDBCSignal::~TDBCSignal() = default;
