#pragma once
// THistorySubscriberForm: the dialog in which the user picks the subscribed symbols from the five market
// lists, by buttons, double clicks or drag and drop. Its choice reaches the subscription only through OK.
// Created once by the main window and reused, reachable through the global `HistorySubscriberForm`.
#include "platform/Types.h"

#include <QDialog>
#include <QListWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class THistoryManager;
class TQuoteManager;

// One list of the dialog: tag 1 a market list, tag 2 the selected symbols. Drops go to the dialog.
class THistoryListBox : public QListWidget
{
    Q_OBJECT

public:
    THistoryListBox(int tag, QWidget* parent);
    int Tag;
    std::function<void(THistoryListBox* source, const QPoint& pos)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class THistorySubscriberForm : public QDialog
{
    Q_OBJECT

public:
    THistorySubscriberForm(THistoryManager* historyManager, TQuoteManager* quoteManager, QWidget* parent = nullptr);

    void FillLists();
    // The session's symbol tables were replaced while the dialog is open: the market lists are the new
    // tables', and the selection keeps, in its order, what they still have.
    void SymbolTablesReplaced();
    void SetTexts();
    void BtnOKClick();
    void BtnAddSymbClick();
    void BtnDelSymbClick();
    void BtnAddAllSymbClick();
    void BtnDelAllSymbClick();
    void MoveSelected(QListWidget* source, QListWidget* target, const AnsiString& prefix);
    void MoveAll(QListWidget* source, QListWidget* target, const AnsiString& prefix);
    // A drop of source's selected entries onto target at pos (in target's viewport).
    void DragDrop(THistoryListBox* target, THistoryListBox* source, const QPoint& pos);
    void StoreSelection();
    // The market list of a market 0..4.
    THistoryListBox* MarketList(int market) const { return Lists[static_cast<std::size_t>(market)]; }

    THistoryManager* HistoryManager;
    TQuoteManager* QuoteManager;

    THistoryListBox* LBSymb;
    QLabel* Label1;
    QTabWidget* PageControl3;
    std::array<THistoryListBox*, 5> Lists {};
    QPushButton* BtnAddSymb;
    QPushButton* BtnDelSymb;
    QPushButton* BtnAddAllSymb;
    QPushButton* BtnDelAllSymb;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    THistoryListBox* CurrentList() const;
    int CurrentMarket() const;
};

extern THistorySubscriberForm* HistorySubscriberForm;
