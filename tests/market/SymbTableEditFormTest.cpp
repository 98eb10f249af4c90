// The table editor and the table manager: building a table from the market lists and the field list, the
// checks before an apply, cancel restoring the table, the 15-table limit and deleting a table.
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "platform/Codepage.h"
#include "support/MarketHostDouble.h"
#include "support/TempHome.h"
#include "testbroker/BrokerMarket.h"
#include "texts/LanManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Takes the message by value and drops its leading code byte, leaving the body that ReadSymbols
// expects; the caller's message is not consumed.
TIPString Body(TIPString m)
{
    m.ReadByte();
    return m;
}

// Item texts in the list's current display order, so comparisons check both contents and ordering.
QStringList Texts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Replaces the selection with exactly the given texts; every text must already be an item of the
// list, matched exactly and case-sensitively.
void Select(QListWidget* list, const QStringList& texts)
{
    list->clearSelection();
    for (const QString& t : texts)
        list->findItems(t, Qt::MatchExactly).first()->setSelected(true);
}

// Members are built in declaration order, and each needs the ones above it: the quote manager uses
// the home and host double, the table list uses the quote manager, and the editor uses both.
class SymbTableEditFormTest : public ::testing::Test
{
protected:
    TTempHome Home;
    TMarketHostDouble Host;
    TQuoteManager Qm{nullptr, Home.Path(), &Host};
    TSymbTableList Tables{&Qm};
    TSymbTableEditForm Editor{&Qm, &Tables};
    // Slots and texts passed to the editor's error hook, in call order; a slot of 0 never appears
    // because it marks success.
    QList<int> Errors;
    QStringList ErrorTexts;
    // Kinds passed to the refresh hook, one entry per successful apply.
    QList<int> Refreshed;

    void SetUp() override
    {
        // Every broker symbol is loaded before each test, so the market lists in the editor are
        // already filled when it resets.
        Qm.ReadSymbols(Body(SymbolTablesMessage(AllBrokerSymbols())));
        // Replaces the message box with a recorder, so a refused apply can be checked by its text
        // slot.
        Editor.ShowError = [this](int slot, const QString& text) {
            Errors << slot;
            ErrorTexts << text;
        };
        Editor.RefreshForms = [this](int kind) { Refreshed << kind; };
    }
    // A new table of the given FX and futures symbols, as a user builds it.
    bool NewTable(const QString& name, const QStringList& fx, const QStringList& futures = {})
    {
        // Mode 0 builds a new table; the kind is 9 plus the number of tables, so the first table
        // is kind 9 and the fifteenth is kind 23.
        Editor.Mode = 0;
        Editor.Kind = static_cast<unsigned char>(9 + Tables.Count());
        Editor.Reset();
        Editor.SetDefaultColumns();
        // AddSymbols takes the selection of the market list on the current pages, so the pages are
        // set before each selection: page 0 of both controls shows the trading FX list, page 1 of
        // the outer one the futures list.
        Editor.PageControl3->setCurrentIndex(0);
        Editor.PageControl2->setCurrentIndex(0);
        Select(Editor.MarketList(1), fx);
        Editor.AddSymbols();
        if (!futures.isEmpty()) {
            Editor.PageControl3->setCurrentIndex(1);
            Select(Editor.MarketList(3), futures);
            Editor.AddSymbols();
        }
        Editor.SymbTableCaption->setText(name);
        // True only when the table was stored; on a refused check the error hook has been called
        // instead.
        return Editor.ApplyChanges();
    }
};

TEST_F(SymbTableEditFormTest, NewTableFromTheMarketListsWithTheDefaultFields)
{
    Editor.Mode = 0;
    Editor.Reset();
    Editor.SetDefaultColumns();
    // A reset with default columns chooses six fields, a saturation of 7 and leaves Apply disabled
    // until there is something to apply.
    EXPECT_EQ(Texts(Editor.LBSelFields), (QStringList{"Symbol", "Price", "Change", "High", "Low", "Time"}));
    EXPECT_EQ(Editor.SaturationAt->text(), "7");
    EXPECT_FALSE(Editor.BtnApply->isEnabled());
    EXPECT_EQ(Texts(Editor.MarketList(1)), (QStringList{"EURUSD", "GDUSD", "USDJPY"})); // sorted

    // USDJPY is selected before EURUSD, yet the table rows follow the sorted list, so EURUSD is
    // row 0 and the futures symbol is row 2.
    ASSERT_TRUE(NewTable("Majors", {"USDJPY", "EURUSD"}, {"CL0405"}));
    ASSERT_EQ(Tables.Count(), 1);
    TSymbTable* t = Tables.Table(0);
    EXPECT_EQ(t->Name, "Majors");
    ASSERT_EQ(t->LastRow, 2);
    EXPECT_EQ(t->RowSymbol(0), "EURUSD");
    EXPECT_EQ(t->RowMarket(2), 3);
    EXPECT_EQ(t->RowId(2), 12);
    // The saturation text 7 is stored scaled by 10000, giving 70000.
    EXPECT_EQ(t->Saturation, 70000);
    EXPECT_EQ(Refreshed, (QList<int>{9}));

    // A composite symbol goes back to the composite list, an FX symbol to the trading list.
    Editor.Reset();
    Editor.PageControl3->setCurrentIndex(0);
    Editor.PageControl2->setCurrentIndex(1);
    Select(Editor.MarketList(0), {"EURUSDCMP"});
    Editor.AddSymbols();
    Editor.PageControl2->setCurrentIndex(0);
    Select(Editor.MarketList(1), {"GDUSD"});
    Editor.AddSymbols();
    // Both symbols carry the FX_ prefix in the table list, so the prefix alone does not tell
    // composite from trading.
    EXPECT_EQ(Texts(Editor.LBSymb), (QStringList{"FX_EURUSDCMP", "FX_GDUSD"}));
    // Removing every symbol still returns each to the list it came from: EURUSDCMP to the
    // composite list, GDUSD to the trading list.
    Editor.RemoveSymbols(true);
    EXPECT_TRUE(Texts(Editor.MarketList(0)).contains("EURUSDCMP"));
    EXPECT_TRUE(Texts(Editor.MarketList(1)).contains("GDUSD"));
}

// A drop of the source list's selected items on the target at a point, as the drag delivers it.
bool Drop(QListWidget* source, QListWidget* target, QPoint pos, QEvent::Type type = QEvent::Drop)
{
    // The editor identifies the source list by its object name, carried in the MIME data under its
    // own drag format.
    QMimeData data;
    data.setData(TSymbTableEditForm::DragFormat, source->objectName().toUtf8());
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Entering comes first: the target of the drag is the list that was entered.
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The enter event is sent first so the editor records which list the drag is over before the
    // move or drop arrives.
    QApplication::sendEvent(target->viewport(), &enter);
    QDropEvent& event = type == QEvent::Drop ? drop : move;
    // The event is set to ignored before sending, so a true result means the editor's handler
    // accepted it.
    event.ignore();
    QApplication::sendEvent(target->viewport(), &event);
    return event.isAccepted();
}

// Two pixels above the centre: a point in the item's upper half, where a drop lands before the
// item.
QPoint Upper(QListWidget* list, int row)
{
    return list->visualItemRect(list->item(row)).center() - QPoint(0, 2);
}

// Two pixels below the centre: a point in the item's lower half, where a drop lands after the
// item.
QPoint Lower(QListWidget* list, int row)
{
    return list->visualItemRect(list->item(row)).center() + QPoint(0, 2);
}

TEST_F(SymbTableEditFormTest, DragsMoveSymbolsAndFieldsOnlyWithinTheirOwnLists)
{
    Editor.Mode = 0;
    Editor.Kind = 9;
    Editor.Reset();
    Editor.SetDefaultColumns();
    // The editor is shown at a fixed size so list items have visual rectangles for Upper and Lower
    // to aim at.
    Editor.resize(600, 420);
    Editor.show();
    QListWidget *fx = Editor.MarketList(1), *fut = Editor.MarketList(3), *cfd = Editor.MarketList(2);

    // Market symbols dropped into the table's list take their market's prefix, at the drop point.
    Select(fx, {"EURUSD", "USDJPY"});
    // A drop on the empty list at its top corner appends both symbols, each with the FX_ prefix.
    EXPECT_TRUE(Drop(fx, Editor.LBSymb, QPoint(5, 5)));
    Select(fut, {"CL0405"});
    // Dropped on the upper half of row 0, the futures symbol goes in front: FUT_CL0405 becomes the
    // first row.
    EXPECT_TRUE(Drop(fut, Editor.LBSymb, Upper(Editor.LBSymb, 0)));
    EXPECT_EQ(Texts(Editor.LBSymb), (QStringList{"FUT_CL0405", "FX_EURUSD", "FX_USDJPY"}));
    EXPECT_FALSE(Texts(fx).contains("EURUSD"));
    EXPECT_FALSE(Texts(fut).contains("CL0405"));
    // Within the table's list a drop on an item's lower half puts the dragged item after it.
    Select(Editor.LBSymb, {"FX_USDJPY"});
    // FX_USDJPY dropped on the lower half of row 0 moves to index 1, between FUT_CL0405 and
    // FX_EURUSD.
    EXPECT_TRUE(Drop(Editor.LBSymb, Editor.LBSymb, Lower(Editor.LBSymb, 0)));
    EXPECT_EQ(Texts(Editor.LBSymb), (QStringList{"FUT_CL0405", "FX_USDJPY", "FX_EURUSD"}));

    // Symbols never become fields nor fields symbols; one market's list takes no other market's symbols.
    Editor.PageControl1->setCurrentIndex(1);
    Select(Editor.LBSymb, {"FX_EURUSD"});
    // Refused already while moving, so no drop position is offered for a symbol over the field
    // list.
    EXPECT_FALSE(Drop(Editor.LBSymb, Editor.LBSelFields, QPoint(5, 5), QEvent::DragMove));
    EXPECT_FALSE(Drop(Editor.LBSymb, Editor.LBSelFields, QPoint(5, 5)));
    Select(Editor.LBAvailFields, {"Bid"});
    EXPECT_FALSE(Drop(Editor.LBAvailFields, Editor.LBSymb, QPoint(5, 5)));
    Select(fx, {"GDUSD"});
    // An FX symbol dropped on the CFD list is refused, and the FX list keeps it.
    EXPECT_FALSE(Drop(fx, cfd, QPoint(5, 5)));
    EXPECT_EQ(Texts(Editor.LBSymb).size(), 3);
    EXPECT_EQ(Texts(Editor.LBSelFields), (QStringList{"Symbol", "Price", "Change", "High", "Low", "Time"}));
    EXPECT_TRUE(Texts(fx).contains("GDUSD"));

    // Fields move between the two field lists; the available ones stay sorted.
    EXPECT_TRUE(Drop(Editor.LBAvailFields, Editor.LBSelFields, Lower(Editor.LBSelFields, 0), QEvent::DragMove));
    EXPECT_TRUE(Drop(Editor.LBAvailFields, Editor.LBSelFields, Lower(Editor.LBSelFields, 0)));
    Select(Editor.LBSelFields, {"Time"});
    // A field dropped back on the available list is placed by sort order, not at the drop point.
    EXPECT_TRUE(Drop(Editor.LBSelFields, Editor.LBAvailFields, QPoint(5, 5)));
    EXPECT_EQ(Texts(Editor.LBSelFields), (QStringList{"Symbol", "Bid", "Price", "Change", "High", "Low"}));
    QStringList available = Texts(Editor.LBAvailFields);
    EXPECT_TRUE(available.contains("Time"));
    QStringList sorted = available;
    sorted.sort();
    EXPECT_EQ(available, sorted);

    // The table gets each symbol with its own market and the fields in their order.
    Editor.SymbTableCaption->setText("Dragged");
    ASSERT_TRUE(Editor.ApplyChanges());
    TSymbTable* t = Tables.Table(0);
    ASSERT_EQ(t->LastRow, 2);
    // Row 0 is the futures symbol with market 3; the prefix in the list decides each row's market.
    EXPECT_EQ(t->RowMarket(0), 3);
    EXPECT_EQ(t->RowSymbol(1), "USDJPY");
    EXPECT_EQ(t->RowMarket(1), 1);
    // Column 1 is Bid because the columns follow the order of the chosen-field list.
    EXPECT_EQ(t->HeaderText(1), "Bid");

    // The table's symbols dropped on any market list go back each to its own market.
    Editor.PageControl1->setCurrentIndex(0);
    Select(Editor.LBSymb, {"FUT_CL0405", "FX_EURUSD"});
    // The CFD list accepts the table's symbols but hands each back to its own market list, so
    // neither appears in the CFD list.
    EXPECT_TRUE(Drop(Editor.LBSymb, cfd, QPoint(5, 5)));
    EXPECT_EQ(Texts(Editor.LBSymb), (QStringList{"FX_USDJPY"}));
    EXPECT_TRUE(Texts(fut).contains("CL0405"));
    EXPECT_TRUE(Texts(fx).contains("EURUSD"));
    EXPECT_FALSE(Texts(cfd).contains("CL0405"));
}

TEST_F(SymbTableEditFormTest, SaturationTakesOnlyNumberKeys)
{
    Editor.Reset();
    Editor.SaturationAt->clear();
    // The letter is dropped and the comma typed as a decimal point: 1x2,5 becomes 12.5.
    QTest::keyClicks(Editor.SaturationAt, "1x2,5");
    EXPECT_EQ(Editor.SaturationAt->text(), "12.5");
}

TEST_F(SymbTableEditFormTest, ChecksBeforeAnApply)
{
    ASSERT_TRUE(NewTable("Majors", {"EURUSD"}));
    struct Case
    {
        const char* Name;
        QStringList Symbols;
        const char* Caption;
        const char* Saturation;
        // The text slot that the error hook must receive, or 0 when the apply must succeed and add
        // a table.
        int Slot; // 0: applied
    } cases[] = {
        {"no symbols", {}, "B", "7", 112},
        {"empty caption", {"GDUSD"}, "", "7", 114},
        {"another table's name", {"GDUSD"}, "Majors", "7", 115},
        {"not a number", {"GDUSD"}, "B", "-.", 442},
        {"above 100 is held at 100", {"GDUSD"}, "B", "150", 0},
        {"empty is 0", {"USDJPY"}, "C", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Errors.clear();
        ErrorTexts.clear();
        Editor.Mode = 0;
        // Each case builds a new table of the next kind, so the accepted cases become tables 1 and
        // 2 behind Majors at index 0.
        Editor.Kind = static_cast<unsigned char>(9 + Tables.Count());
        Editor.Reset();
        Editor.SetDefaultColumns();
        Editor.PageControl3->setCurrentIndex(0);
        if (!c.Symbols.isEmpty()) {
            Select(Editor.MarketList(1), c.Symbols);
            Editor.AddSymbols();
        }
        Editor.SymbTableCaption->setText(c.Caption);
        Editor.SaturationAt->setText(c.Saturation);
        const int before = Tables.Count();
        EXPECT_EQ(Editor.ApplyChanges(), c.Slot == 0);
        // Exactly one error for a refused case, none for an accepted one; value(0) gives 0 when
        // the list is empty, which matches the accepted slot.
        EXPECT_EQ(Errors.size(), c.Slot ? 1 : 0);
        EXPECT_EQ(Errors.value(0), c.Slot);
        if (c.Slot == 442) {
            // The field and what it holds, not the caption's "Error" again.
            EXPECT_EQ(ErrorTexts.value(0), QStringLiteral("Saturation at: \"-.\"?"));
        }
        EXPECT_EQ(Tables.Count(), before + (c.Slot == 0 ? 1 : 0));
    }
    // The 150 case became table 1 with 100 scaled by 10000; the empty case became table 2 with 0.
    EXPECT_EQ(Tables.Table(1)->Saturation, 100 * 10000);
    EXPECT_EQ(Tables.Table(2)->Saturation, 0);
    // The edited table's own name is accepted; no fields refused.
    Editor.Mode = 1;
    Editor.Kind = 9;
    Editor.LoadTable(Tables.Table(0));
    EXPECT_TRUE(Editor.ApplyChanges());
    // With every chosen field removed, the apply is refused with slot 113 and the table stays as
    // it was.
    Editor.RemoveFields(true);
    Errors.clear();
    EXPECT_FALSE(Editor.ApplyChanges());
    EXPECT_EQ(Errors, (QList<int>{113}));
}

TEST_F(SymbTableEditFormTest, CancelAfterTwoAppliesRestoresTheTable)
{
    ASSERT_TRUE(NewTable("Majors", {"EURUSD", "USDJPY"}));
    TIPString before;
    // Serialised state of the table before editing, compared byte for byte after the cancel.
    Tables.Table(0)->SaveTo(&before);
    Editor.Mode = 1;
    Editor.Kind = 9;
    Editor.LoadTable(Tables.Table(0));
    EXPECT_EQ(Texts(Editor.LBSymb), (QStringList{"FX_EURUSD", "FX_USDJPY"}));
    EXPECT_TRUE(Editor.BtnApply->isEnabled());
    Editor.RemoveSymbols(true);
    Editor.PageControl3->setCurrentIndex(0);
    Select(Editor.MarketList(1), {"GDUSD"});
    Editor.AddSymbols();
    ASSERT_TRUE(Editor.ApplyChanges());
    Editor.SymbTableCaption->setText("Metals");
    ASSERT_TRUE(Editor.ApplyChanges());
    EXPECT_EQ(Tables.Table(0)->Name, "Metals");
    // Cancel returns to the state at LoadTable, not to the state of the last apply, so both the
    // symbol change and the rename are undone.
    Editor.Cancel();
    TIPString after;
    Tables.Table(0)->SaveTo(&after);
    EXPECT_EQ(after.Body(), before.Body());
}

TEST_F(SymbTableEditFormTest, ManagerCreatesUpToFifteenTablesAndDeletes)
{
    // Every outside action of the manager goes through replaceable hooks, so the test records them
    // rather than showing dialogs.
    TSymbTableManagerForm manager(&Tables, &Editor);
    QStringList informed;
    QList<int> opened, deleted;
    bool answer = false;
    manager.Inform = [&](const QString& text) { informed << text; };
    manager.OpenForm = [&](int kind) { opened << kind; };
    manager.DeleteTable = [&](int index) {
        deleted << index;
        Tables.Remove(index);
    };
    manager.Confirm = [&](const AnsiString&) { return answer; };
    // "New" then "cancel" creates nothing and opens nothing.
    manager.ShowEditor = [](TSymbTableEditForm* form) { form->Cancel(); };
    manager.BtnNewClick();
    EXPECT_EQ(Tables.Count(), 0);
    EXPECT_TRUE(opened.isEmpty());
    int n = 0;
    manager.ShowEditor = [&](TSymbTableEditForm* form) {
        form->PageControl3->setCurrentIndex(0);
        Select(form->MarketList(1), {"EURUSD"});
        form->AddSymbols();
        form->SymbTableCaption->setText(QString("T%1").arg(n++));
        // Each click names its table T0 to T14 in order and applies it, so the table count grows
        // by one per click.
        form->ApplyChanges();
    };
    for (int i = 0; i < 15; ++i)
        manager.BtnNewClick();
    EXPECT_EQ(Tables.Count(), 15);
    // The fifteenth table opens kind 23, which is 9 plus the fourteen tables before it.
    EXPECT_EQ(opened.last(), 23);
    // The sixteenth click is refused before the editor runs, with one message and no new table.
    manager.BtnNewClick();
    EXPECT_EQ(Tables.Count(), 15);
    EXPECT_EQ(informed, (QStringList{"Can not create more than 15 symbol tables!"}));
    {
        // The refusal speaks the interface language.
        TLanManager russian(Home.Path());
        russian.SetLanguage(TLanManager::Russian);
        TLanManager* saved = LanManager;
        // The global language manager is swapped only for the click and restored right after, so
        // the other tests keep English.
        LanManager = &russian;
        manager.BtnNewClick();
        LanManager = saved;
        EXPECT_EQ(informed.last(), QString::fromUtf8("Нельзя создать больше 15 таблиц символов!"));
    }

    // Deleting table 0: "No" keeps it, "Yes" moves the later tables down one index.
    manager.LBSymbTable->setCurrentRow(0);
    // Confirm answers no, so the delete hook is not called.
    manager.BtnDeleteClick();
    EXPECT_EQ(Tables.Count(), 15);
    answer = true;
    manager.BtnDeleteClick();
    EXPECT_EQ(deleted, (QList<int>{0}));
    // After deleting index 0 the later tables move down, so T1 is now first both in the tables and
    // in the manager's list.
    EXPECT_EQ(Tables.Table(0)->Name, "T1");
    EXPECT_EQ(manager.LBSymbTable->item(0)->text(), "T1");
    EXPECT_EQ(manager.LBSymbTable->count(), 14);
}

TEST_F(SymbTableEditFormTest, EditorAndManagerWearTheSkin)
{
    TSymbTableManagerForm manager(&Tables, &Editor);
    for (QDialog* dialog : {static_cast<QDialog*>(&Editor), static_cast<QDialog*>(&manager)}) {
        // Both dialogs are wrapped in a skin frame whose caption copies the window title and whose
        // client area holds the dialog's widgets.
        TSlimForm* skin = TSlimForm::Of(dialog);
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->Caption(), dialog->windowTitle());
        EXPECT_TRUE(skin->Client()->isAncestorOf(dialog->findChild<QListWidget*>()));
    }
    // Only the editor can be resized; the manager keeps a fixed size.
    EXPECT_TRUE(TSlimForm::Of(&Editor)->Sizable());
    EXPECT_FALSE(TSlimForm::Of(&manager)->Sizable());
}

// Both dialogs take their texts from the interface-text table: Russian in Russian.
TEST_F(SymbTableEditFormTest, EditorAndManagerSpeakTheInterfaceLanguage)
{
    TLanManager russian(Home.Path());
    russian.SetLanguage(TLanManager::Russian);
    TLanManager* saved = LanManager;
    // Both forms read their texts when they are built, so the language is swapped only during
    // construction and their texts stay Russian after it is restored.
    LanManager = &russian;
    TSymbTableEditForm editor(&Qm, &Tables);
    TSymbTableManagerForm manager(&Tables, &editor);
    LanManager = saved;
    // The expected text for a slot, converted from the language table's encoding to a Qt string.
    auto slot = [&](int n) { return AnsiToQt(russian.Text(n)); };

    EXPECT_EQ(editor.windowTitle(), slot(430));
    ASSERT_EQ(editor.PageControl1->count(), 3);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(editor.PageControl1->tabText(page), slot(431 + page));
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(editor.PageControl3->tabText(page), slot(20 + page));
    EXPECT_EQ(editor.PageControl2->tabText(0), slot(434));
    EXPECT_EQ(editor.PageControl2->tabText(1), slot(435));
    QStringList labels;
    for (const QLabel* label : editor.findChildren<QLabel*>())
        labels << label->text();
    for (int n : {436, 437, 438, 439, 442})
        EXPECT_TRUE(labels.contains(slot(n))) << n;
    EXPECT_EQ(editor.ChBChangeGradient->text(), slot(441));
    EXPECT_EQ(editor.ChBDynamicSort->text(), slot(443));
    EXPECT_EQ(editor.BtnCancel->text(), slot(209));
    EXPECT_EQ(editor.BtnApply->text(), slot(212));
    ASSERT_TRUE(editor.findChild<QGroupBox*>());
    EXPECT_EQ(editor.findChild<QGroupBox*>()->title(), slot(440));
    // No English word is left on a button.
    for (const QPushButton* button : editor.findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().contains(QRegularExpression("[A-Za-z]{3,}"))) << button->text().toStdString();

    EXPECT_EQ(manager.windowTitle(), slot(428));
    ASSERT_TRUE(manager.findChild<QGroupBox*>());
    EXPECT_EQ(manager.findChild<QGroupBox*>()->title(), slot(429));
    EXPECT_EQ(manager.BtnNew->text(), slot(201));
    EXPECT_EQ(manager.BtnEdit->text(), slot(203));
    EXPECT_EQ(manager.BtnDelete->text(), slot(205));
    EXPECT_EQ(manager.BtnClose->text(), slot(211));
    // Guards against a Russian table that would quietly fall back to the English title.
    EXPECT_NE(slot(428), QStringLiteral("Table Manager"));
}

// A Russian terminal lists the fields in Russian; the table stores their titles as every configuration
// holds them, and the editor shows them chosen again when the table is edited.
TEST_F(SymbTableEditFormTest, FieldsShowInTheInterfaceLanguageAndStoreTheirTitles)
{
    TLanManager russian(Home.Path());
    russian.SetLanguage(TLanManager::Russian);
    TLanManager* saved = LanManager;
    LanManager = &russian;
    // The table is built and loaded for editing while Russian is active; the language is restored
    // before any assertion can end the test early.
    const bool built = NewTable("Majors", {"EURUSD"});
    const QStringList available = Texts(Editor.LBAvailFields);
    Editor.Mode = 1;
    Editor.LoadTable(Tables.Table(0));
    const QStringList chosen = Texts(Editor.LBSelFields);
    LanManager = saved;

    ASSERT_TRUE(built);
    const QStringList russianDefaults = {"Символ", "Цена", "Изменение", "Максимум", "Минимум", "Время"};
    EXPECT_EQ(chosen, russianDefaults);
    for (const QString& field : available)
        EXPECT_FALSE(field.contains(QRegularExpression("^[A-Za-z%]+$"))) << field.toStdString();
    TSymbTable* table = Tables.Table(0);
    ASSERT_EQ(table->LastColumn, 5);
    // Headers keep the English titles, whatever the interface language was when the table was
    // built.
    const QList<AnsiString> titles = {"Symbol", "Price", "Change", "High", "Low", "Time"};
    for (int c = 0; c <= table->LastColumn; ++c)
        EXPECT_EQ(table->HeaderText(c), titles[c]) << c;
}

} // namespace
