// Main-window operations that start-up and shut-down call and whose real bodies live with the parts
// they belong to. Each does nothing until its part moves it into its own file.
#include "mainwindow/QuoteStation.h"

// Offers to save a changed configuration; false when the user cancels.
bool TQuoteStation::AskSaveConfig()
{
    return true;
}

// Every child window, quote table and desktop page removed.
void TQuoteStation::CloseAllWindows() {}

// The recent configurations of the File menu.
void TQuoteStation::RebuildRecentMenu() {}

