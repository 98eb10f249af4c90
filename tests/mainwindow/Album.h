#pragma once
// The screenshot album: one row per window, each naming the window and how to open it. Whoever builds a
// window registers its row from a file of its own (AlbumRows.cpp, AlbumCharts.cpp, ...):
//
//     static TAlbumRegistration QuoteTableRow({"QuoteTable", [](TAlbumContext& c) { return ...; }});
//
// The Album test logs in to the local test broker once per language and photographs every row.
#include <functional>
#include <vector>

class QWidget;
class TQuoteStation;
class TTestBroker;
class TBrokerQuoteFeed;

// What a row may use to open its window: the logged-in terminal and the broker it speaks to.
struct TAlbumContext
{
    TQuoteStation* Station = nullptr;
    TTestBroker* Broker = nullptr;
    TBrokerQuoteFeed* Feed = nullptr;
    unsigned char Language = 0; // 0 English, 1 Russian
};

struct TAlbumRow
{
    // The picture's name: album/<Name>_en.png and album/<Name>_ru.png.
    const char* Name;
    // Shows the window and returns what to photograph; nullptr when it could not be opened (a failure).
    std::function<QWidget*(TAlbumContext&)> Open;
    // Takes the window away again; when empty, the widget is closed unless it is the main window.
    std::function<void(TAlbumContext&, QWidget*)> Close = {};
};

// Every registered row, in registration order (the test sorts them by name).
std::vector<TAlbumRow>& AlbumRows();

struct TAlbumRegistration
{
    explicit TAlbumRegistration(TAlbumRow row) { AlbumRows().push_back(std::move(row)); }
};

// The MDI frame of the first window of a kind, opened through the registry when there is none yet.
QWidget* AlbumOpenForm(TAlbumContext& context, int kind);
