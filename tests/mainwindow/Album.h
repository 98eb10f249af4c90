#pragma once
// The screenshot album: one row per window, each naming the window and how to open it. Whoever builds a
// window registers its row from a file of its own (AlbumRows.cpp, AlbumCharts.cpp, ...):
//
//     static TAlbumRegistration QuoteTableRow({"QuoteTable", [](TAlbumContext& c) { return ...; }});
//
// The Album test logs in to the local test broker once per language and photographs every row. Beside
// each picture it checks what a person would look for (AlbumFaults): the window inside its desktop, no
// control cut by its parent, no text cut short, every list holding its data rows or scrolling to them, and
// in the Russian run no English text of the interface's own. A row adds rules of its own with Check.
#include <QStringList>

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
    // The row's own rules, run on the opened window after the album's checks: one line per fault found.
    std::function<void(TAlbumContext&, QWidget*, QStringList&)> Check = {};
    // The row lays the windows out itself (a tile): they are not at their own sizes.
    bool Arranged = false;
};

// Every registered row, in registration order (the test sorts them by name).
std::vector<TAlbumRow>& AlbumRows();

struct TAlbumRegistration
{
    explicit TAlbumRegistration(TAlbumRow row) { AlbumRows().push_back(std::move(row)); }
};

// The MDI frame of the first window of a kind, opened through the registry when there is none yet.
QWidget* AlbumOpenForm(TAlbumContext& context, int kind);

// The album's checks every row gets, on a shown window: one line per fault (empty when it looks right).
//  - the window lies inside its desktop: an MDI window inside the MDI area, any other inside its screen;
//  - no control is cut by a parent (contents scrolled inside a list or a scroll area aside);
//  - no text is cut short: labels, buttons, group titles, combo boxes, tabs, list headers and the visible
//    cells of lists; a label shortened with "…" (its whole text in its tip) has no room for the whole;
//  - a read-only text view at its newest line (scrolled to its end) shows its top line whole;
//  - a list with data rows shows at least one whole row, and scrolls to the rest where they do not fit;
//  - every tab of a tab bar is in sight, none behind the bar's scroll arrows;
//  - every panel of a chart shows figures on its scale (AlbumChartFaults);
//  - with `ownSizes` (windows at the sizes they opened with, not laid out by an arrangement): every tool
//    bar of a window shows all its buttons, none behind its "»" button (AlbumToolbarFaults).
QStringList AlbumFaults(QWidget* window, bool ownSizes = true);
// Tool bars of the windows inside `window` (the main window's own bars aside) that put buttons behind
// their "»" button.
QStringList AlbumToolbarFaults(QWidget* window);
// The charts of a window whose panels show no figure on their scale, outside the price markers.
QStringList AlbumChartFaults(QWidget* window);
// Windows of an MDI area that cover one another, for the layouts the terminal makes itself: with
// `anyOverlap` every two shown windows that share a pixel (a default workspace, an arrangement), else a
// window that hides the caption bar of one behind it (new windows, which open cascaded).
QStringList AlbumCoverFaults(QWidget* area, bool anyOverlap);
// Windows of an MDI area that are not wholly inside its visible part, for the layouts that fit the desktop
// (a default workspace, an arrangement of windows whose sizes allow it).
QStringList AlbumOutsideFaults(QWidget* area);
// Menu titles of a menu bar that are not shown whole on it (pushed behind its "»" button or past its edge).
QStringList AlbumMenuBarFaults(QWidget* menuBar);
// The texts-cut part of the checks alone, for one widget (a control, a list, or a container's controls).
QStringList AlbumTextFaults(QWidget* widget);
// How the album names a widget in its fault lines: class, object name and text where it has them.
QString AlbumWidgetName(const QWidget* widget);
