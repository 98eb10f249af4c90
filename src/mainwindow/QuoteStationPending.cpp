// Main-window operations that start-up and shut-down call and whose real bodies live with the parts
// they belong to. Each does nothing until its part moves it into its own file.
#include "mainwindow/QuoteStation.h"

bool TQuoteStation::IsSocketActive() const
{
    return ConnectionState != csOffline;
}

// Closes the connection to the server.
void TQuoteStation::CloseClientSocket() {}

// The system's proxy server, for the login dialog's defaults.
void TQuoteStation::ReadProxySettings() {}

// The granted services as bits.
void TQuoteStation::ParseServices(const AnsiString&) {}

// Menus, actions and toolbar items enabled by state and services.
void TQuoteStation::UpdateControls() {}

// Connects with the stored login settings.
void TQuoteStation::FastConnect1Click() {}

// The "Graphic" submenus of the markets.
void TQuoteStation::BuildGraphicMenus() {}

// Captions and hints of the main window and its dialogs from the interface-text table.
void TQuoteStation::ApplyInterfaceTexts() {}

// Toolbars shown or hidden from their settings.
void TQuoteStation::LoadToolbarSettings() {}

// "toolbar.dat".
void TQuoteStation::LoadToolbarPositions() {}
void TQuoteStation::SaveToolbarPositions() {}

// Offers to save a changed configuration; false when the user cancels.
bool TQuoteStation::AskSaveConfig()
{
    return true;
}

// Every child window, quote table and desktop page removed.
void TQuoteStation::CloseAllWindows() {}

// One desktop page "Standard".
void TQuoteStation::ResetDesktop() {}

// The recent configurations of the File menu.
void TQuoteStation::RebuildRecentMenu() {}

// The browser window on an address.
void TQuoteStation::ShowWebPage(const AnsiString&, const AnsiString&) {}
