/*
 * Edits a quote table's symbols, columns and settings, and lists the tables for creating, editing
 * and deleting them. The manager sets the editor's Mode, Kind (9 plus the table index) and Table,
 * then calls Reset and SetDefaultColumns for a new table or LoadTable for an existing one, and
 * only then shows the editor. Symbols and fields move between paired lists by buttons,
 * double-clicks and drags. A symbol sits either in its market's list or, prefixed, in LBSymb,
 * never in both. ApplyChanges encodes the lists into three bodies for TSymbTable::Apply, and
 * Cancel re-applies the bodies LoadTable saved.
 */
#include "market/SymbTableEditForm.h"

#include "forms/NumericKeys.h"

#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A list of the editor whose items are dragged to the other lists: the drag names its list, and the editor
// decides what a drop does.
class TDragList : public QListWidget
{
public:
    TDragList(TSymbTableEditForm* form, QWidget* parent) : QListWidget(parent), FForm(form) {}

protected:
    // Tags the drag with this list's object name, which DragSource later matches against the
    // editor's lists to learn where the items came from.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        // The base class can return no data, so an empty holder is made to carry the tag anyway.
        QMimeData* data = QListWidget::mimeData(items);
        if (!data)
            data = new QMimeData;
        data->setData(TSymbTableEditForm::DragFormat, objectName().toUtf8());
        return data;
    }
    void dragEnterEvent(QDragEnterEvent* event) override { Answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Answer(event); }
    void dropEvent(QDropEvent* event) override
    {
        // The editor moves the items itself: the drag is told it copied, so the source removes nothing more.
        if (FForm->DropItems(this, FForm->DragSource(event->mimeData()), event->position().toPoint())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

private:
    // QDragEnterEvent derives from QDragMoveEvent, so this one check serves both the enter and the
    // move events.
    void Answer(QDragMoveEvent* event)
    {
        if (FForm->AcceptsDrop(this, FForm->DragSource(event->mimeData()))) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    TSymbTableEditForm* FForm;
};

// Every list of the editor is made here. Only the market lists and the available fields are
// sorted, because the order of the table's symbols and fields is what the table shows.
QListWidget* NewList(TSymbTableEditForm* form, const char* name, bool sorted, QWidget* parent)
{
    auto* list = new TDragList(form, parent);
    list->setObjectName(name);
    list->setSortingEnabled(sorted);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    // A copy action by default keeps the view from deleting source rows itself, since DropItems
    // already deletes the originals.
    list->setDefaultDropAction(Qt::CopyAction);
    return list;
}

// A list under its caption; no caption leaves the list alone.
QLayout* Captioned(QLabel* caption, QWidget* list)
{
    auto* column = new QVBoxLayout;
    if (caption)
        column->addWidget(caption);
    column->addWidget(list, 1);
    return column;
}

// Two lists with the move buttons between them and up/down buttons beside the right one.
QWidget* ListPair(QWidget* left, QLabel* leftCaption, QListWidget* right, QLabel* rightCaption,
                  QPushButton* buttons[6], QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->addLayout(Captioned(leftCaption, left), 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (int i = 0; i < 4; ++i)
        middle->addWidget(buttons[i]);
    middle->addStretch();
    row->addLayout(middle);
    row->addLayout(Captioned(rightCaption, right), 1);
    auto* order = new QVBoxLayout;
    order->addStretch();
    order->addWidget(buttons[4]);
    order->addWidget(buttons[5]);
    order->addStretch();
    row->addLayout(order);
    return page;
}

// The items to move, in list order (a selection lists them in the order they were picked).
QList<QListWidgetItem*> ItemsToMove(QListWidget* list, bool all)
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < list->count(); ++i)
        if (all || list->item(i)->isSelected())
            items << list->item(i);
    return items;
}

// Exact, case-sensitive match; with duplicates, the first item found is returned.
QListWidgetItem* Find(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The stored title of a column the lists show by its caption in the interface language.
AnsiString TitleOf(const QString& caption)
{
    // Scans every column code for the one whose interface caption matches. A caption matching no
    // code is stored as the caption text itself.
    for (unsigned char code = 0; code < SymbColumnCount; ++code)
        if (TSymbTable::ColumnCaption(code) == caption)
            return TSymbTable::ColumnTitle(code);
    return QtToAnsi(caption);
}

} // namespace

TSymbTableEditForm::TSymbTableEditForm(TQuoteManager* manager, TSymbTableList* tables, QWidget* parent)
    : QDialog(parent), FManager(manager), FTables(tables)
{
    setObjectName("SymbTableEditForm");
    setWindowTitle(SlotText(430, "Symbol's Table"));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);

    // Symbols: the market pages on the left, the table's symbols on the right.
    const char* names[5] = {"LBCMPSymb", "LBFXSymb", "LBCFDSymb", "LBFUTSymb", "LBINFSymb"};
    for (int m = 0; m < 5; ++m) {
        FMarketLists[m] = NewList(this, names[m], true, this);
        connect(FMarketLists[m], &QListWidget::itemDoubleClicked, this, [this] { AddSymbols(); });
    }
    PageControl3 = new QTabWidget(this);
    PageControl3->setTabPosition(QTabWidget::West);
    // Every market's tab in sight, the longer Russian names too: the pages take the height they need.
    PageControl3->setUsesScrollButtons(false);
    PageControl2 = new QTabWidget(this);
    // Both FOREX tabs stay readable: the page takes the width they need.
    PageControl2->setUsesScrollButtons(false);
    // The tab order differs from the market numbers: CurrentMarket maps tab indexes back, so
    // reordering these tabs needs the same change there.
    PageControl2->addTab(FMarketLists[1], SlotText(434, "Trading"));
    PageControl2->addTab(FMarketLists[0], SlotText(435, "Composit"));
    PageControl3->addTab(PageControl2, SlotText(20, "OTC"));
    PageControl3->addTab(FMarketLists[3], SlotText(21, "Futures"));
    PageControl3->addTab(FMarketLists[2], SlotText(22, "CFD_Stock"));
    PageControl3->addTab(FMarketLists[4], SlotText(23, "INF"));
    LBSymb = NewList(this, "LBSymb", false, this);
    QPushButton* symbolButtons[6];
    // The move buttons show signs and the order buttons arrows: nothing to translate.
    const char* captions[4] = {">", "<", ">>", "<<"};
    // Fills the six buttons in the order ListPair lays them out: the four move buttons between the
    // lists, then up and down beside the right list.
    auto moveButtons = [this, &captions](QPushButton* buttons[6]) {
        for (int i = 0; i < 4; ++i)
            buttons[i] = new QPushButton(captions[i], this);
        buttons[4] = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
        buttons[5] = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    };
    moveButtons(symbolButtons);
    connect(symbolButtons[0], &QPushButton::clicked, this, [this] { AddSymbols(); });
    connect(symbolButtons[1], &QPushButton::clicked, this, [this] { RemoveSymbols(); });
    connect(symbolButtons[2], &QPushButton::clicked, this, [this] { AddSymbols(true); });
    connect(symbolButtons[3], &QPushButton::clicked, this, [this] { RemoveSymbols(true); });
    connect(symbolButtons[4], &QPushButton::clicked, this, [this] { MoveSelected(LBSymb, -1); });
    connect(symbolButtons[5], &QPushButton::clicked, this, [this] { MoveSelected(LBSymb, 1); });
    PageControl1->addTab(ListPair(PageControl3, nullptr, LBSymb, new QLabel(SlotText(436, "Selected symbols"), this),
                                  symbolButtons, this),
                         SlotText(431, "Symbols"));

    LBAvailFields = NewList(this, "LBAvailFields", true, this);
    LBSelFields = NewList(this, "LBSelFields", false, this);
    connect(LBAvailFields, &QListWidget::itemDoubleClicked, this, [this] { AddFields(); });
    QPushButton* fieldButtons[6];
    moveButtons(fieldButtons);
    connect(fieldButtons[0], &QPushButton::clicked, this, [this] { AddFields(); });
    connect(fieldButtons[1], &QPushButton::clicked, this, [this] { RemoveFields(); });
    connect(fieldButtons[2], &QPushButton::clicked, this, [this] { AddFields(true); });
    connect(fieldButtons[3], &QPushButton::clicked, this, [this] { RemoveFields(true); });
    connect(fieldButtons[4], &QPushButton::clicked, this, [this] { MoveSelected(LBSelFields, -1); });
    connect(fieldButtons[5], &QPushButton::clicked, this, [this] { MoveSelected(LBSelFields, 1); });
    PageControl1->addTab(ListPair(LBAvailFields, new QLabel(SlotText(437, "Available fields"), this), LBSelFields,
                                  new QLabel(SlotText(438, "Selected fields"), this), fieldButtons, this),
                         SlotText(432, "Fields"));

    auto* settings = new QWidget(this);
    auto* grid = new QGridLayout(settings);
    SymbTableCaption = new QLineEdit(settings);
    grid->addWidget(new QLabel(SlotText(439, "Caption"), settings), 0, 0);
    grid->addWidget(SymbTableCaption, 0, 1);
    auto* background = new QGroupBox(SlotText(440, "Background Color"), settings);
    auto* gradient = new QGridLayout(background);
    ChBChangeGradient = new QCheckBox(SlotText(441, "Change Gradient"), background);
    gradient->addWidget(ChBChangeGradient, 0, 0, 1, 3);
    SaturationAt = new QLineEdit(background);
    SaturationAt->setObjectName("SaturationAt");
    SaturationAt->installEventFilter(this);
    gradient->addWidget(new QLabel(SlotText(442, "Saturation at "), background), 1, 0);
    gradient->addWidget(SaturationAt, 1, 1);
    gradient->addWidget(new QLabel("%", background), 1, 2);
    grid->addWidget(background, 1, 0, 1, 2);
    ChBDynamicSort = new QCheckBox(SlotText(443, "Dynamic sorting"), settings);
    grid->addWidget(ChBDynamicSort, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    PageControl1->addTab(settings, SlotText(433, "Settings"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnOK = new QPushButton("ok", this);
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(SlotText(209, "cancel"), this);
    BtnApply = new QPushButton(SlotText(212, "Apply"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnApply);
    layout->addLayout(buttons);
    // OK closes only when the apply passed its checks; a refused apply leaves the dialog open with
    // the message shown.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        if (ApplyChanges())
            accept();
    });
    connect(BtnApply, &QPushButton::clicked, this, [this] { ApplyChanges(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    // Taller where the market tabs need it (the Russian names run longer than the designed height).
    resize(QSize(520, 380).expandedTo(layout->totalMinimumSize()));
    TSlimForm::DressDialog(this, true);
}

bool TSymbTableEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // The saturation takes digits, a sign and the decimal separator; any other character beeps.
    if (watched == SaturationAt && event->type() == QEvent::KeyPress &&
        FilterNumericBoxKey(SaturationAt, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TSymbTableEditForm::Reset()
{
    // Rebuilds each market list from the quote manager and puts all column captions back as
    // available. Without a manager the market lists stay empty.
    static const unsigned char Markets[5] = {0, 1, 2, 3, 4};
    for (unsigned char m : Markets) {
        FMarketLists[m]->clear();
        std::vector<AnsiString> names;
        if (FManager)
            FManager->GetNames(m, names);
        for (const AnsiString& name : names)
            FMarketLists[m]->addItem(AnsiToQt(name));
    }
    LBSymb->clear();
    LBSelFields->clear();
    LBAvailFields->clear();
    for (unsigned char code = 0; code < SymbColumnCount; ++code)
        LBAvailFields->addItem(TSymbTable::ColumnCaption(code));
    SymbTableCaption->clear();
    ChBChangeGradient->setChecked(false);
    ChBDynamicSort->setChecked(false);
    SaturationAt->setText("7");
    // Apply is offered only while editing an existing table; a new table is created by OK.
    BtnApply->setEnabled(Mode == 1);
}

void TSymbTableEditForm::SetDefaultColumns()
{
    // Moves six default columns, in this order, from the available fields into the selected ones.
    // It assumes Reset ran first, so all captions are still available.
    for (const unsigned char code : {scSymbol, scPrice, scChange, scHigh, scLow, scTime})
        if (QListWidgetItem* item = Find(LBAvailFields, TSymbTable::ColumnCaption(code))) {
            LBSelFields->addItem(item->text());
            delete item;
        }
}

void TSymbTableEditForm::LoadTable(TSymbTable* table)
{
    Table = table;
    Reset();
    if (!table)
        return;
    // A row is shown only if its symbol is in its market's list. It is taken out of that list so
    // it is never in both places. Example: a CFD row "IBM" removes "IBM" from list 2 and adds the
    // CFD prefix plus "IBM" to LBSymb.
    for (int i = 0; i <= table->LastRow; ++i) {
        const unsigned char m = table->RowMarket(i);
        const QString name = AnsiToQt(table->RowSymbol(i));
        // A symbol the facade no longer lists is not shown and leaves the table on the next apply.
        if (m > 4)
            continue;
        if (QListWidgetItem* item = Find(FMarketLists[m], name)) {
            delete item;
            LBSymb->addItem(AnsiToQt(TSymbTable::MarketPrefix(m)) + name);
        }
    }
    // Columns keep the table's order; a column whose caption is not in the available list is
    // skipped.
    for (int c = 0; c <= table->LastColumn; ++c)
        if (QListWidgetItem* item = Find(LBAvailFields, TSymbTable::ColumnCaption(table->Columns[c]))) {
            LBSelFields->addItem(item->text());
            delete item;
        }
    SymbTableCaption->setText(AnsiToQt(table->Name));
    ChBChangeGradient->setChecked(table->ChangeGradient);
    ChBDynamicSort->setChecked(table->DynamicSort);
    SaturationAt->setText(AnsiToQt(CurrToGeneral(table->Saturation)));
    // The backups hold the table's full symbol list, shown or not, so that "cancel" restores it.
    BackupSymbols = TIPString();
    // The backup bodies use the layout BuildBodies writes: last row index, then a market byte and
    // symbol per row; name, gradient byte, saturation and sort byte for the settings.
    BackupSymbols.AddInt(table->LastRow);
    for (int i = 0; i <= table->LastRow; ++i) {
        BackupSymbols.AddByte(table->RowMarket(i));
        BackupSymbols.AddString(table->RowSymbol(i));
    }
    BackupColumns = TIPString();
    table->GetColumnTitles(&BackupColumns);
    BackupSettings = TIPString();
    BackupSettings.AddString(table->Name);
    BackupSettings.AddByte(table->ChangeGradient ? 1 : 0);
    BackupSettings.AddCurr(table->Saturation);
    BackupSettings.AddByte(table->DynamicSort ? 1 : 0);
}

int TSymbTableEditForm::CurrentMarket() const
{
    // Maps the tab under view to a market number: the OTC tab holds Trading (1) before Composit
    // (0), then Futures 3, CFD 2 and INF 4. -1 means no tab is current.
    switch (PageControl3->currentIndex()) {
    case 0: return PageControl2->currentIndex() == 0 ? 1 : 0;
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    default: return -1;
    }
}

// Each moved symbol gets its market's prefix, so LBSymb entries can later be split back by
// EntryMarket.
void TSymbTableEditForm::AddSymbols(bool all)
{
    const int m = CurrentMarket();
    if (m < 0)
        return;
    QListWidget* source = FMarketLists[m];
    const QString prefix = AnsiToQt(TSymbTable::MarketPrefix(static_cast<unsigned char>(m)));
    for (QListWidgetItem* item : ItemsToMove(source, all)) {
        LBSymb->addItem(prefix + item->text());
        delete item;
    }
}

namespace {

// A table entry, "CFD_IBM", as its market (-1 unknown) and symbol; composites read "FX_" and end in "CMP".
int EntryMarket(const QString& text, QString& name)
{
    // With no underscore, cut is -1, the prefix is empty and the whole text is the name, giving
    // -1. Example: "FX_EURUSD" gives 1, "FX_EURCMP" gives 0 and "FUT_ES" gives 3.
    const int cut = text.indexOf('_');
    const QString prefix = text.left(cut + 1);
    name = text.mid(cut + 1);
    if (prefix == "FX_")
        return name.endsWith("CMP") ? 0 : 1;
    if (prefix == "CFD_")
        return 2;
    if (prefix == "FUT_")
        return 3;
    if (prefix == "INF_")
        return 4;
    return -1;
}

} // namespace

void TSymbTableEditForm::SymbolTablesReplaced()
{
    // Closed, it is filled from the tables of its next opening.
    if (!isVisible())
        return;
    QSet<QString> chosen;
    // Walks from the end so that taking an item out does not shift the indexes still to visit.
    for (int i = LBSymb->count() - 1; i >= 0; --i) {
        QString name;
        const int m = EntryMarket(LBSymb->item(i)->text(), name);
        if (m >= 0 && FManager && FManager->IsSymbol(static_cast<unsigned char>(m), QtToAnsi(name)))
            chosen.insert(LBSymb->item(i)->text());
        else
            delete LBSymb->takeItem(i);
    }
    // Market lists are rebuilt without the symbols already in LBSymb. The set holds prefixed text,
    // so the same name in two markets does not collide.
    for (unsigned char m = 0; m < 5; ++m) {
        FMarketLists[m]->clear();
        std::vector<AnsiString> names;
        if (FManager)
            FManager->GetNames(m, names);
        const QString prefix = AnsiToQt(TSymbTable::MarketPrefix(m));
        for (const AnsiString& name : names)
            if (!chosen.contains(prefix + AnsiToQt(name)))
                FMarketLists[m]->addItem(AnsiToQt(name));
    }
}

void TSymbTableEditForm::RemoveSymbols(bool all)
{
    // Each symbol goes back to the market its prefix names, whichever market page is in view. An
    // entry with an unknown prefix is simply dropped.
    for (QListWidgetItem* item : ItemsToMove(LBSymb, all)) {
        QString name;
        const int m = EntryMarket(item->text(), name);
        if (m >= 0)
            FMarketLists[m]->addItem(name);
        delete item;
    }
}

void TSymbTableEditForm::AddFields(bool all)
{
    for (QListWidgetItem* item :
         ItemsToMove(LBAvailFields, all)) {
        LBSelFields->addItem(item->text());
        delete item;
    }
}

void TSymbTableEditForm::RemoveFields(bool all)
{
    for (QListWidgetItem* item : ItemsToMove(LBSelFields, all)) {
        LBAvailFields->addItem(item->text());
        delete item;
    }
}

// Moves one item by one place. The new place must stay inside the list, so up on the first row or
// down on the last does nothing. Afterwards only the moved item is selected and current.
void TSymbTableEditForm::MoveSelected(QListWidget* list, int delta)
{
    const auto selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    // From several selected items, the one picked last goes up and the one picked first goes down.
    const int from = list->row(delta < 0 ? selected.last() : selected.first());
    const int to = from + delta;
    if (to < 0 || to >= list->count())
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->clearSelection();
    item->setSelected(true);
    list->setCurrentRow(to);
}

int TSymbTableEditForm::MarketOfList(const QListWidget* list) const
{
    for (int m = 0; m < 5; ++m)
        if (FMarketLists[m] == list)
            return m;
    return -1;
}

QListWidget* TSymbTableEditForm::DragSource(const QMimeData* data) const
{
    // Drags that did not start in one of this editor's lists carry no tag and give no source, so
    // every check against them fails.
    if (!data || !data->hasFormat(DragFormat))
        return nullptr;
    const QString name = QString::fromUtf8(data->data(DragFormat));
    for (QListWidget* list : {FMarketLists[0], FMarketLists[1], FMarketLists[2], FMarketLists[3], FMarketLists[4],
                              LBSymb, LBAvailFields, LBSelFields})
        if (list->objectName() == name)
            return list;
    return nullptr;
}

bool TSymbTableEditForm::AcceptsDrop(const QListWidget* target, const QListWidget* source) const
{
    if (!target || !source)
        return false;
    // Worked cases: CFD list to LBSymb or back passes, the futures list to the CFD list fails on
    // the last line, and LBSymb to either field list fails both kinds.
    const bool fromMarket = MarketOfList(source) >= 0, toMarket = MarketOfList(target) >= 0;
    // Symbols stay among the symbol lists and fields among the field lists.
    const bool symbols = (fromMarket || source == LBSymb) && (toMarket || target == LBSymb);
    const bool fields = (source == LBAvailFields || source == LBSelFields) &&
                        (target == LBAvailFields || target == LBSelFields);
    if (!symbols && !fields)
        return false;
    // A sorted list has no order to change, and one market's symbols never go into another's list.
    if (source == target)
        return source == LBSymb || source == LBSelFields;
    return !(fromMarket && toMarket);
}

bool TSymbTableEditForm::DropItems(QListWidget* target, QListWidget* source, const QPoint& pos)
{
    if (!AcceptsDrop(target, source))
        return false;
    // Symbols dropped anywhere off their own list go back to their markets' lists, as with "<".
    if (source == LBSymb && target != LBSymb) {
        RemoveSymbols();
        return true;
    }
    const QList<QListWidgetItem*> items = ItemsToMove(source, false);
    if (items.isEmpty())
        return false;
    // Default place is the end; in the sorted lists any place is re-sorted anyway.
    int at = target->count();
    if (QListWidgetItem* under = target->itemAt(pos)) {
        at = target->row(under);
        // In the table's own lists a drop on an item's lower half goes after it.
        if ((target == LBSymb || target == LBSelFields) && pos.y() > target->visualItemRect(under).center().y())
            ++at;
    }
    const int market = MarketOfList(source);
    // Only items leaving a market list gain a prefix; reordering LBSymb keeps its texts as they
    // are, and fields never carry one.
    const QString prefix = market >= 0 ? AnsiToQt(TSymbTable::MarketPrefix(static_cast<unsigned char>(market))) : "";
    target->clearSelection();
    for (QListWidgetItem* item : items) {
        auto* copy = new QListWidgetItem(prefix + item->text());
        target->insertItem(at++, copy);
        copy->setSelected(true);
    }
    // The originals leave after their copies are in, so a reorder within one list keeps its places.
    qDeleteAll(items);
    return true;
}

void TSymbTableEditForm::BuildBodies(TIPString& symbols, TIPString& columns, TIPString& settings, bool* ok)
{
    // Counts are stored as the last index, so an empty list would write -1, as LoadTable's LastRow
    // loops expect.
    symbols.AddInt(LBSymb->count() - 1);
    for (int i = 0; i < LBSymb->count(); ++i) {
        const QString text = LBSymb->item(i)->text();
        const int cut = text.indexOf('_');
        const QString market = text.left(cut), name = text.mid(cut + 1);
        unsigned char m = 0;
        // The market is read from the prefix before the underscore; an unknown prefix is stored as
        // market 0.
        if (market == "FX")
            m = text.endsWith("CMP") ? 0 : 1;
        else if (market == "CFD")
            m = 2;
        else if (market == "FUT")
            m = 3;
        else if (market == "INF")
            m = 4;
        symbols.AddByte(m);
        symbols.AddString(QtToAnsi(name));
    }
    columns.AddInt(LBSelFields->count() - 1);
    for (int i = 0; i < LBSelFields->count(); ++i)
        columns.AddString(TitleOf(LBSelFields->item(i)->text()));
    settings.AddString(QtToAnsi(SymbTableCaption->text()));
    settings.AddByte(ChBChangeGradient->isChecked() ? 1 : 0);
    // An empty saturation box stores zero rather than failing.
    Currency saturation = 0;
    const QString text = SaturationAt->text().trimmed();
    if (!text.isEmpty()) {
        bool number = false;
        const double value = text.toDouble(&number);
        if (!number) {
            *ok = false;
            return;
        }
        // Values over 100 are clamped to 100; others are scaled and rounded half up. Example:
        // "150" stores 100 times CurrencyScale.
        saturation = value > 100 ? 100 * CurrencyScale : static_cast<Currency>(value * CurrencyScale + 0.5);
    }
    settings.AddCurr(saturation);
    settings.AddByte(ChBDynamicSort->isChecked() ? 1 : 0);
    *ok = true;
}

bool TSymbTableEditForm::ApplyChanges()
{
    // Reports through the ShowError hook when one is set, otherwise in a warning box; it always
    // returns false so each check can return it.
    auto refuse = [this](int slot, const QString& text) {
        if (ShowError)
            ShowError(slot, text);
        else
            QMessageBox::warning(this, SlotText(90, "Error"), text);
        return false;
    };
    if (LBSymb->count() == 0)
        return refuse(112, SlotText(112, "You are not include any symbol in a table"));
    if (LBSelFields->count() == 0)
        return refuse(113, SlotText(113, "You are not include any field in a table"));
    if (SymbTableCaption->text().isEmpty())
        return refuse(114, SlotText(114, "Caption of a table is empty"));
    // A name found at any other index is a clash. Editing table 2 has Kind 11, so finding the name
    // at index 2 is the table's own name. A new table's Kind is past the last index, so any match
    // refuses.
    const int other = FTables ? FTables->IndexOf(QtToAnsi(SymbTableCaption->text())) : -1;
    if (other >= 0 && other != Kind - 9)
        return refuse(115, SlotText(115, "Table with such name already exist!"));
    TIPString symbols, columns, settings;
    bool ok = false;
    BuildBodies(symbols, columns, settings, &ok);
    if (!ok)
        // The field and what was typed in it, as the order ticket names a number it cannot read.
        return refuse(442, SlotText(442, "Saturation at ").trimmed() + QStringLiteral(": \"") +
                               SaturationAt->text() + QStringLiteral("\"?"));
    // A new table is added to the list only after all checks pass; if the list gives no table,
    // nothing is applied and no message is shown.
    if (Mode == 0) {
        TSymbTable* table = FTables ? FTables->Add() : nullptr;
        if (!table)
            return false;
        table->Apply(symbols, columns, settings);
    } else if (Table) {
        Table->Apply(symbols, columns, settings);
    }
    if (RefreshForms)
        RefreshForms(Kind);
    return true;
}

void TSymbTableEditForm::Cancel()
{
    // Only an edited table is rolled back, since Apply may already have changed it. The backups
    // are those LoadTable took when the dialog opened.
    if (Mode == 1 && Table) {
        Table->Apply(BackupSymbols, BackupColumns, BackupSettings);
        if (RefreshForms)
            RefreshForms(Kind);
    }
    reject();
}

// ---- the manager dialog

TSymbTableManagerForm::TSymbTableManagerForm(TSymbTableList* tables, TSymbTableEditForm* editor, QWidget* parent)
    : QDialog(parent), FTables(tables), FEditor(editor)
{
    setObjectName("SymbTableManagerForm");
    setWindowTitle(SlotText(428, "Table Manager"));
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(SlotText(429, "  Symbol's Tables  "), this);
    auto* inside = new QVBoxLayout(group);
    LBSymbTable = new QListWidget(group);
    LBSymbTable->setObjectName("LBSymbTable");
    inside->addWidget(LBSymbTable);
    layout->addWidget(group, 1);
    auto* column = new QVBoxLayout;
    BtnNew = new QPushButton(SlotText(201, "New"), this);
    BtnEdit = new QPushButton(SlotText(203, "Edit"), this);
    BtnDelete = new QPushButton(SlotText(205, "Delete"), this);
    BtnClose = new QPushButton(SlotText(211, "Close"), this);
    for (QPushButton* b : {BtnNew, BtnEdit, BtnDelete})
        column->addWidget(b);
    column->addStretch();
    column->addWidget(BtnClose);
    layout->addLayout(column);
    connect(BtnNew, &QPushButton::clicked, this, &TSymbTableManagerForm::BtnNewClick);
    connect(BtnEdit, &QPushButton::clicked, this, &TSymbTableManagerForm::BtnEditClick);
    connect(LBSymbTable, &QListWidget::itemDoubleClicked, this, &TSymbTableManagerForm::BtnEditClick);
    connect(BtnDelete, &QPushButton::clicked, this, &TSymbTableManagerForm::BtnDeleteClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 240);
    TSlimForm::DressDialog(this);
}

void TSymbTableManagerForm::FillTableList()
{
    LBSymbTable->clear();
    // Rows follow the list's table indexes, so a row number is the table index SelectedTable
    // returns.
    for (int i = 0; FTables && i <= FTables->LastIndex(); ++i)
        LBSymbTable->addItem(AnsiToQt(FTables->Table(i)->Name));
}

void TSymbTableManagerForm::BtnNewClick()
{
    if (!FTables || !FEditor)
        return;
    // Creation is refused once the last index reaches MaxTables minus one, which means the list is
    // full.
    if (FTables->LastIndex() >= TSymbTableList::MaxTables - 1) {
        const QString text = SlotText(983, "Can not create more than 15 symbol tables!");
        if (Inform)
            Inform(text);
        else
            QMessageBox::information(this, SlotText(984, "Create error"), text);
        return;
    }
    // The count before the editor runs tells afterwards whether OK or Apply added a table, since
    // Cancel and a refused apply add none.
    const int before = FTables->Count();
    FEditor->Mode = 0;
    // The new table's kind is 9 plus the index it will get when added at the end.
    FEditor->Kind = static_cast<unsigned char>(9 + before);
    FEditor->Table = nullptr;
    FEditor->Reset();
    FEditor->SetDefaultColumns();
    if (ShowEditor)
        ShowEditor(FEditor);
    else
        FEditor->exec();
    FillTableList();
    // The window opened is for the last table, which is the one just added.
    if (FTables->Count() > before && OpenForm)
        OpenForm(9 + FTables->LastIndex());
}

int TSymbTableManagerForm::SelectedTable() const
{
    // The selected line, not the current one: the list takes the focus at the opening and Qt then makes
    // its first line current, though none is selected.
    const QList<QListWidgetItem*> selected = LBSymbTable->selectedItems();
    return selected.isEmpty() ? -1 : LBSymbTable->row(selected.first());
}

void TSymbTableManagerForm::BtnEditClick()
{
    const int index = SelectedTable();
    // The index is checked against the list again, because the tables can change while this dialog
    // is open.
    if (!FTables || !FEditor || index < 0 || index > FTables->LastIndex())
        return;
    FEditor->Mode = 1;
    FEditor->Kind = static_cast<unsigned char>(9 + index);
    FEditor->LoadTable(FTables->Table(index));
    if (ShowEditor)
        ShowEditor(FEditor);
    else
        FEditor->exec();
    // Subscriptions are renewed whether the edit was applied or cancelled, since either can change
    // the table's symbols.
    if (UpdateSubscriptions)
        UpdateSubscriptions();
    FillTableList();
}

void TSymbTableManagerForm::BtnDeleteClick()
{
    const int index = SelectedTable();
    if (!FTables || index < 0 || index > FTables->LastIndex())
        return;
    const QString text = SlotText(116, "Do you really want to delete symbol table ") +
                         AnsiToQt(FTables->Table(index)->Name) + "?";
    // The Confirm hook is given the table's stored name; the message box shows it converted for
    // the interface.
    const bool yes = Confirm ? Confirm(FTables->Table(index)->Name)
                             : QMessageBox::question(this, SlotText(84, "Verify"), text,
                                                     QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
    if (!yes)
        return;
    // The main window's hook removes the table along with its window; without it only the list
    // entry is removed.
    if (DeleteTable)
        DeleteTable(index);
    else
        FTables->Remove(index);
    FillTableList();
}
