#pragma once
// The rows of the trading messages: orders (40, 41, 42), positions (48) and account operations (82, 83).
// They feed the stores through their globals; the stores tell their windows through their change hooks.
class TMsgDispatcher;

void RegisterTradingRows(TMsgDispatcher& dispatcher);
