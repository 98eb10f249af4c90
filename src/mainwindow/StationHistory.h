#pragma once
// The history of offline work as the main window wires it: the subscription and its download chain, the
// history manager and subscriber windows, the export to the outside charting program with its refusal
// boxes, and the "History Manager" command.
class TQuoteStation;

// Made with the managers, after the quote manager and the request queue.
void CreateHistory(TQuoteStation& station);
void DeleteHistory(TQuoteStation& station);
// The history manager and subscriber windows, made when the "History Manager" command first runs: nobody
// sees them before.
void MakeHistoryForms(TQuoteStation& station);
// The connection came up or went down: Load and Refresh follow it.
void HistoryConnectionChanged();
