/*
 * Runs the subscription dialog: each showing splits every symbol of the quote tables into the
 * selected list, as market prefix plus name, or into its market's list, as the bare name. The
 * buttons, double clicks and drops move entries through MoveSelected, MoveAll or DragDrop, which
 * add or strip the prefix as entries cross sides, and ReadEntry turns a prefixed entry back into
 * market and symbol. Nothing reaches the history manager until OK passes the size check and
 * StoreSelection replaces the whole subscription; after a cancel, the next showing rebuilds the
 * lists from the unchanged subscription.
 */
#include "charts/HistorySubscriberForm.h"

#include "charts/HistoryManager.h"
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

// Set up by its creator; this file only defines it.
THistorySubscriberForm* HistorySubscriberForm = nullptr;

namespace {

// The "<" and "<<" order of the market lists.
constexpr int ReturnOrder[] = {0, 1, 3, 2, 4};

QString Prefix(int market)
{
    return AnsiToQt(THistoryManager::MarketPrefix(static_cast<unsigned char>(market)));
}

// An entry of the selection, "FX_EURUSD", as its market and symbol.
void ReadEntry(const AnsiString& entry, unsigned char& market, AnsiString& symbol)
{
    // "FX_" is matched anywhere in the text and drops three characters. Every other entry drops
    // four: "CFD_GOLD" gives market 2 and "GOLD", and a text with none of the known heads falls to
    // market 0.
    if (entry.contains("FX_")) {
        market = 1;
        symbol = entry.mid(3);
    } else {
        const AnsiString head = entry.left(4);
        market = head == "CFD_" ? 2 : head == "FUT_" ? 3 : head == "INF_" ? 4 : 0;
        symbol = entry.mid(4);
    }
}

} // namespace

THistoryListBox::THistoryListBox(int tag, QWidget* parent) : QListWidget(parent), Tag(tag)
{
    // Several entries can be chosen and dragged at once. The default move action is turned into a
    // copy in dropEvent.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Only the market lists keep alphabetical order, so the selected list keeps the order the user
    // builds by drops.
    setSortingEnabled(tag == 1);
}

void THistoryListBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Any list of the dialog, including the same one, may be the source. Drags from other widgets
    // are refused at entry and while they move.
    if (qobject_cast<THistoryListBox*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void THistoryListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (qobject_cast<THistoryListBox*>(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void THistoryListBox::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<THistoryListBox*>(event->source());
    // A foreign source, or a list whose dialog never set OnDrop, refuses the drop, so nothing
    // moves.
    if (!source || !OnDrop) {
        event->ignore();
        return;
    }
    OnDrop(source, event->position().toPoint());
    // The entries were moved here: the view must not remove the dragged ones again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

THistorySubscriberForm::THistorySubscriberForm(THistoryManager* historyManager, TQuoteManager* quoteManager,
                                               QWidget* parent)
    : QDialog(parent), HistoryManager(historyManager), QuoteManager(quoteManager)
{
    setObjectName(QStringLiteral("HistorySubscriberForm"));
    setModal(true);
    // Tag 2 marks the selected list. MoveSelected, MoveAll and DragDrop tell the sides apart by
    // this tag.
    LBSymb = new THistoryListBox(2, this);
    LBSymb->setObjectName(QStringLiteral("LBSymb"));
    Label1 = new QLabel(this);
    PageControl3 = new QTabWidget(this);
    PageControl3->setTabPosition(QTabWidget::West);
    static const char* const names[] = {"LBCMPSymb", "LBFXSymb", "LBCFDSymb", "LBFUTSymb", "LBINFSymb"};
    for (int m = 0; m < 5; ++m) {
        auto* list = new THistoryListBox(1, PageControl3);
        list->setObjectName(QString::fromLatin1(names[m]));
        Lists[static_cast<std::size_t>(m)] = list;
        PageControl3->addTab(list, QString());
        // A double click adds the clicked list's selection, exactly as ">" does.
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { BtnAddSymbClick(); });
    }
    for (THistoryListBox* list : {LBSymb, Lists[0], Lists[1], Lists[2], Lists[3], Lists[4]})
        list->OnDrop = [this, list](THistoryListBox* source, const QPoint& pos) { DragDrop(list, source, pos); };

    BtnAddSymb = new QPushButton(QStringLiteral(">"), this);
    BtnDelSymb = new QPushButton(QStringLiteral("<"), this);
    BtnAddAllSymb = new QPushButton(QStringLiteral(">>"), this);
    BtnDelAllSymb = new QPushButton(QStringLiteral("<<"), this);
    BtnOK = new QPushButton(this);
    BtnCancel = new QPushButton(this);
    BtnOK->setDefault(true);
    for (QPushButton* b : {BtnAddSymb, BtnDelSymb, BtnAddAllSymb, BtnDelAllSymb}) {
        // Without auto default, Enter still goes to OK and never to a move button.
        b->setAutoDefault(false);
        b->setFixedWidth(40);
    }
    auto* moves = new QVBoxLayout();
    moves->addStretch(1);
    for (QPushButton* b : {BtnAddSymb, BtnDelSymb, BtnAddAllSymb, BtnDelAllSymb})
        moves->addWidget(b);
    moves->addStretch(1);
    auto* selected = new QVBoxLayout();
    selected->addWidget(Label1);
    selected->addWidget(LBSymb, 1);
    auto* lists = new QHBoxLayout();
    lists->addWidget(PageControl3, 1);
    lists->addLayout(moves);
    lists->addLayout(selected, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);

    connect(BtnAddSymb, &QPushButton::clicked, this, &THistorySubscriberForm::BtnAddSymbClick);
    connect(BtnDelSymb, &QPushButton::clicked, this, &THistorySubscriberForm::BtnDelSymbClick);
    connect(BtnAddAllSymb, &QPushButton::clicked, this, &THistorySubscriberForm::BtnAddAllSymbClick);
    connect(BtnDelAllSymb, &QPushButton::clicked, this, &THistorySubscriberForm::BtnDelAllSymbClick);
    connect(BtnOK, &QPushButton::clicked, this, &THistorySubscriberForm::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetTexts();
    // Tall enough for the five market tabs down its left side.
    resize(560, 540);
    TSlimForm::DressDialog(this, true);
}

void THistorySubscriberForm::SetTexts()
{
    setWindowTitle(SlotText(651, "Subscribe manager"));
    Label1->setText(SlotText(436, "Selected symbols"));
    static const char* const pages[] = {"COMPOSIT", "FOREX", "CFD", "FUTURES", "INF"};
    for (int m = 0; m < 5; ++m)
        PageControl3->setTabText(m, SlotText(947 + m, pages[m]));
    BtnOK->setText(SlotText(946, "OK"));
    BtnCancel->setText(SlotText(100, "Cancel"));
}

void THistorySubscriberForm::showEvent(QShowEvent* event)
{
    SetTexts();
    // Refilled at every showing from the current subscription, which drops moves a cancelled
    // earlier showing left in the lists.
    FillLists();
    QDialog::showEvent(event);
}

void THistorySubscriberForm::FillLists()
{
    LBSymb->clear();
    // Each name of each market lands in exactly one list. Without a QuoteManager every list stays
    // empty.
    for (int m = 0; m < 5; ++m) {
        THistoryListBox* list = MarketList(m);
        list->clear();
        std::vector<AnsiString> names;
        if (QuoteManager)
            QuoteManager->GetNames(static_cast<unsigned char>(m), names);
        for (const AnsiString& name : names) {
            if (HistoryManager && HistoryManager->IsSubscribed(static_cast<unsigned char>(m), name))
                LBSymb->addItem(Prefix(m) + AnsiToQt(name));
            else
                list->addItem(AnsiToQt(name));
        }
    }
}

void THistorySubscriberForm::SymbolTablesReplaced()
{
    // Closed, it is filled from the tables of its next showing.
    if (!isVisible())
        return;
    QSet<QString> chosen;
    // Walked backwards so that takeItem never shifts a row that is still to be checked. An entry
    // survives only if its market still has its symbol; without a QuoteManager none survive.
    for (int i = LBSymb->count() - 1; i >= 0; --i) {
        unsigned char market = 0;
        AnsiString symbol;
        ReadEntry(QtToAnsi(LBSymb->item(i)->text()), market, symbol);
        if (QuoteManager && QuoteManager->IsSymbol(market, symbol))
            chosen.insert(LBSymb->item(i)->text());
        else
            delete LBSymb->takeItem(i);
    }
    // The market lists are rebuilt from the new tables, leaving out what the kept selection holds;
    // the comparison is on the prefixed text.
    for (int m = 0; m < 5; ++m) {
        THistoryListBox* list = MarketList(m);
        list->clear();
        std::vector<AnsiString> names;
        if (QuoteManager)
            QuoteManager->GetNames(static_cast<unsigned char>(m), names);
        for (const AnsiString& name : names)
            if (!chosen.contains(Prefix(m) + AnsiToQt(name)))
                list->addItem(AnsiToQt(name));
    }
}

THistoryListBox* THistorySubscriberForm::CurrentList() const
{
    return MarketList(CurrentMarket());
}

int THistorySubscriberForm::CurrentMarket() const
{
    // With no tab current the index is -1, and the clamp turns it into market 0.
    return std::clamp(PageControl3->currentIndex(), 0, 4);
}

void THistorySubscriberForm::MoveSelected(QListWidget* source, QListWidget* target, const AnsiString& prefix)
{
    // A selection without a current item moves nothing.
    if (source->count() == 0 || !source->currentItem())
        return;
    const int remembered = source->currentRow();
    const bool fromMarket = static_cast<THistoryListBox*>(source)->Tag == 1;
    const QString p = AnsiToQt(prefix);
    // No ++i after a removal, because the next item has slid into row i.
    for (int i = 0; i < source->count();) {
        QListWidgetItem* item = source->item(i);
        const QString entry = item->text();
        // From the selected list, only entries containing this market's prefix move; their first
        // prefix-length characters are cut off.
        if (!item->isSelected() || (!fromMarket && !entry.contains(p))) {
            ++i;
            continue;
        }
        target->addItem(fromMarket ? p + entry : entry.mid(p.size()));
        delete source->takeItem(i);
    }
    // Every target row but the last loses its selection.
    for (int i = 0; i + 1 < target->count(); ++i)
        target->item(i)->setSelected(false);
    // The market list selects the row at the old current position again, or the last row if the
    // list got shorter. With rows 0..5 and row 5 moved, row 4 is chosen, so repeated ">" walks
    // down the list.
    if (fromMarket) {
        source->clearSelection();
        int row = remembered;
        if (row >= source->count())
            row = std::min(remembered - 1, source->count() - 1);
        if (row >= 0 && source->count() > 0) {
            source->setCurrentRow(row);
            source->item(row)->setSelected(true);
        }
    }
}

void THistorySubscriberForm::MoveAll(QListWidget* source, QListWidget* target, const AnsiString& prefix)
{
    const bool fromMarket = static_cast<THistoryListBox*>(source)->Tag == 1;
    const QString p = AnsiToQt(prefix);
    for (int i = 0; i < source->count();) {
        const QString entry = source->item(i)->text();
        // From the selected list, only this market's entries leave; from a market list, every
        // entry moves with the prefix added.
        if (!fromMarket && !entry.contains(p)) {
            ++i;
            continue;
        }
        target->addItem(fromMarket ? p + entry : entry.mid(p.size()));
        delete source->takeItem(i);
    }
}

void THistorySubscriberForm::BtnAddSymbClick()
{
    MoveSelected(CurrentList(), LBSymb, THistoryManager::MarketPrefix(static_cast<unsigned char>(CurrentMarket())));
}

void THistorySubscriberForm::BtnAddAllSymbClick()
{
    MoveAll(CurrentList(), LBSymb, THistoryManager::MarketPrefix(static_cast<unsigned char>(CurrentMarket())));
}

void THistorySubscriberForm::BtnDelSymbClick()
{
    // Each market in turn takes its own selected entries back; the five passes empty the selection
    // of every known market.
    for (int m : ReturnOrder)
        MoveSelected(LBSymb, MarketList(m), THistoryManager::MarketPrefix(static_cast<unsigned char>(m)));
}

void THistorySubscriberForm::BtnDelAllSymbClick()
{
    for (int m : ReturnOrder)
        MoveAll(LBSymb, MarketList(m), THistoryManager::MarketPrefix(static_cast<unsigned char>(m)));
}

void THistorySubscriberForm::DragDrop(THistoryListBox* target, THistoryListBox* source, const QPoint& pos)
{
    // A market list is sorted, so a drop on itself would change nothing.
    if (target == source && target->Tag == 1)
        return;
    const auto rowAt = [target](QPoint at) {
        const QModelIndex index = target->indexAt(at);
        // Below the last entry a drop counts as landing at the end.
        return index.isValid() ? index.row() : target->count();
    };
    const int half = std::max(1, target->sizeHintForRow(0) / 2);
    const int p = rowAt(pos);
    const int a = rowAt(pos - QPoint(0, half));
    const int b = rowAt(pos + QPoint(0, half));
    int position = p;
    // A drop on the lower half of an entry of the selected list lands after it.
    if (target->Tag == 2 && (p == 0 || a == p) && b != p)
        position = b;
    // A drop from the selected list onto a market list works as "<": each entry returns to its own
    // market, whichever tab it was dropped on, and the computed position is unused.
    if (source->Tag == 2 && target != source) {
        BtnDelSymbClick();
        return;
    }
    // Only the visible tab's list can be dragged from, so the current market gives the prefix.
    // Reordering within the selected list adds none.
    const QString prefix = source->Tag == 1 ? Prefix(CurrentMarket()) : QString();
    std::vector<QListWidgetItem*> dragged;
    // The dragged items are collected first, because removing them while scanning would shift the
    // rows.
    for (int i = 0; i < source->count(); ++i)
        if (source->item(i)->isSelected())
            dragged.push_back(source->item(i));
    // Each entry goes in at the same place, so several land in reverse order; within one list the copy
    // goes in first and then the entry itself goes out.
    for (QListWidgetItem* item : dragged) {
        target->insertItem(std::min(position, target->count()), prefix + item->text());
        delete source->takeItem(source->row(item));
    }
    if (target->Tag == 1)
        target->sortItems();
}

void THistorySubscriberForm::BtnOKClick()
{
    // Without a HistoryService callback, or when it answers false, the subscription is limited in
    // size.
    const bool full = HistoryManager && HistoryManager->Env().HistoryService && HistoryManager->Env().HistoryService();
    // More than MiniSymbolLimit + 1 entries are refused and nothing is stored.
    if (!full && LBSymb->count() > THistoryManager::MiniSymbolLimit + 1) {
        // Shown over the dialog, which stays open; no event loop of its own.
        auto* box = new QMessageBox(QMessageBox::Critical, SlotText(90, "Error"),
                                    SlotText(652, "Your subscription is limit to 4 symbols\r\nPlease, delete symbols "
                                                  "that is out of limit!"),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("SubscriptionLimitBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // Stored before accept, so the subscription is already saved when the dialog reports its
    // result.
    StoreSelection();
    accept();
}

void THistorySubscriberForm::StoreSelection()
{
    // Without a manager the dialog still closes with accept, but nothing is kept.
    if (!HistoryManager)
        return;
    // The subscription is replaced as a whole, in the order of the selected list, and then saved
    // once.
    HistoryManager->Clear();
    for (int i = 0; i < LBSymb->count(); ++i) {
        unsigned char market = 0;
        AnsiString symbol;
        ReadEntry(QtToAnsi(LBSymb->item(i)->text()), market, symbol);
        HistoryManager->Add(market, symbol);
    }
    HistoryManager->SaveSubscription();
}
