#pragma once
// TChatPageView: a traders' chat page in its web view, row by row. The page file keeps its table; the view
// shows each of its rows as a paragraph of its own, so that the next build of the page only puts in the new
// rows where the sort order wants them, takes out the ones that left the ring and redoes the rows whose
// markup changed (the highlight moves on to the newest); a history that brings the entries shown again (after
// a reconnection) changes only what it brings new. The view lays out only those rows: a full private
// page laid out again whole took a fifth of a second and more for every message.
#include "newschat/TraderChatManager.h"

#include <QString>

#include <vector>

class TWebView;

class TChatPageView
{
public:
    using TPageRow = TTraderChatManager::TPageRow;

    explicit TChatPageView(TWebView* view);

    // The page just written to `file`, from its rows oldest first (the first may be the row at the cut,
    // TTraderChatManager::CutSlot); the newest row at the top with sort order 0, at the bottom with 1; any
    // other order shows no rows, as the page holds none.
    void Show(const QString& file, const std::vector<TPageRow>& rows, int order);
    // Something else was shown in the view (the loading page): the next page is shown whole.
    void Forget() { FShown = false; }
    TWebView* View() const { return FView; }

    // A row as the view shows it: the cell's markup in a paragraph with the cell's style.
    static QString RowBlock(const TPageRow& row);

private:
    void ShowWhole(const QString& file, const std::vector<TPageRow>& rows, int order);
    // Rows by their place in the view, from the top.
    void InsertRow(int at, int count, const TPageRow& row, int longestWord);
    void RemoveRow(int at, int count);

    TWebView* FView;
    bool FShown = false;
    QString FFile;
    int FOrder = 0;
    // The longest word of a row's text.
    static int LongestWord(const TPageRow& row);

    std::vector<TPageRow> FRows; // as shown, oldest first, without the row at the cut
    bool FCutShown = false;
    TPageRow FCut;
    std::vector<int> FRowWords;  // the longest word of each
};
