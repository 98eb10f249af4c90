#pragma once
// TListGridForm: the grid windows that list a store's records and write them as a list page in the home
// folder: the settled trades, order statistic and account operations windows. Their popup menu holds
// Refresh (the request again), Preview and Print of the page, and Properties; a click on a sortable
// column's header picks its ascending key, a second click its descending key.
#include "forms/GridForm.h"
#include "platform/HtmlPage.h"

#include <functional>

class QAction;
class QMenu;
class TLanManager;
class TTradingHost;

class TListGridForm : public TGridForm
{
    Q_OBJECT

public:
    TListGridForm(unsigned char kind, int lastCol, int statusPanels, TLanManager* lang, TTradingHost* host,
                  QWidget* parent = nullptr);

    void RefreshContents() override { FillGrid(0); }
    void RefreshOnShow() override { FillGrid(0); }

    // Queues the window's request (its code and the user name) in the request envelope.
    void Refresh1Click();
    // Writes the list page whole and hands it to the desktop: tag 1 opens it, 2 prints it.
    void Preview1Click(int tag);
    void Properties1Click();
    // A click on the header of a column.
    void HeaderClicked(int column);

    // The page as the window writes it, and where.
    virtual TListPage ListPage() = 0;
    QString PagePath() const;

    // Where set, takes the page file to open (print false) or print instead of the desktop's program or
    // the printer; tests put a recorder here.
    static std::function<void(const QString& path, bool print)> PageHandler;

    unsigned char SortKey = 0;
    QMenu* PopupMenu1;
    QAction* Refresh1;
    QAction* Preview1;
    QAction* Print1;
    QAction* Properties1;

protected:
    virtual QString PageFileName() const = 0;
    virtual unsigned char RefreshCode() const = 0;
    // The ascending key of a sortable column; -1 for a column that does not sort.
    virtual int SortKeyOf(int column) const = 0;
    // The popup's captions and the sort arrow in the sorted column's header.
    void ShowCommonTexts();
    // Measured widths grown to hold the header texts (longer in Russian than the samples), with room for
    // the sort arrow in a sortable column, and the texts of the rows.
    void WidenToHeaders(const QFont& font, int* widths) const;
    QString Txt(int slot) const;

    TLanManager* FLang;
    TTradingHost* FHost;
};

// The key a header click leaves: the column's ascending key, or its descending key when the ascending
// one was in force; a column without keys leaves the key as it was.
unsigned char NextSortKey(unsigned char key, int ascendingKey);
