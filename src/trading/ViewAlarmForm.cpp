/*
 * Lists alarms from a TAlarmManager in a grid, painting fired ones in the activation colour. Its
 * right-click menu adds, edits, deletes and opens the properties, and each action refills the
 * grid. The selection is kept on the same alarm across refills as a TMarked. FMarked follows every
 * change of the current cell, and FillGrid searches the new rows for the saved mark to reselect it
 * or clear the selection. The status bar is shown only while the manager reports alarms it could
 * not list.
 */
#include "trading/ViewAlarmForm.h"

#include "platform/Codepage.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"
#include "trading/TradingHost.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <algorithm>

namespace {

// Header text slots of the four columns, used by index in FillGrid and MeasureColumns.
constexpr int HeaderSlots[4] = {71, 69, 172, 89};

} // namespace

TViewAlarmForm::TViewAlarmForm(unsigned char kind, TAlarmManager* alarms, TLanManager* lang, TTradingHost* host,
                               QWidget* parent)
    : TGridForm(kind, 3, 0, parent), FAlarms(alarms), FLang(lang), FHost(host)
{
    setObjectName(QStringLiteral("ViewAlarmForm"));
    StatusRows = 0;
    // The status bar holds nothing but the line about alarms the list could not hold.
    Unwatched = new QLabel(StatusBar());
    Unwatched->setObjectName(QStringLiteral("Unwatched"));
    StatusBar()->addWidget(Unwatched, 1);
    // Kept hidden until ShowUnwatched finds unlisted alarms.
    StatusBar()->hide();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The action texts are set by FillGrid in mode 0.
    Add1 = PopupMenu1->addAction(QString(), this, [this] { Add1Click(); });
    Edit1 = PopupMenu1->addAction(QString(), this, [this] { Edit1Click(); });
    Delete1 = PopupMenu1->addAction(QString(), this, [this] { Delete1Click(); });
    PopupMenu1->addSeparator();
    Properties2 = PopupMenu1->addAction(QString(), this, [this] { Properties2Click(); });
    Add1->setObjectName(QStringLiteral("Add1"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Delete1->setObjectName(QStringLiteral("Delete1"));
    Properties2->setObjectName(QStringLiteral("Properties2"));

    Grid()->CellColors = [this](int col, int row) { return CellColors(col, row); };
    Grid()->OnMouseDown = [this](Qt::MouseButton button, int index, QPoint global) {
        // The index is stored for any button; the menu opens only on a right click over an alarm
        // row.
        ClickedIndex = index;
        if (button == Qt::RightButton && index > -1)
            PopupMenu1->popup(global);
    };
    connect(Grid(), &QTableWidget::currentCellChanged, this, [this] { FMarked = MarkOf(SelectedIndex()); });

    FillGrid(0);
    InitLayout();
    BackColor = Props().Colors[0];
    WaitColor = Props().Colors[1];
    ActivationColor = Props().Colors[2];
    Ready = true;
    FormResize();
}

QString TViewAlarmForm::Txt(int slot) const
{
    // Without a language table every text is empty.
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

int TViewAlarmForm::DataCount() const
{
    return FAlarms ? FAlarms->LastIndex + 1 : 0;
}

void TViewAlarmForm::MeasureColumns(const QFont& font, int* widths)
{
    if (FAlarms)
        FAlarms->MeasureColumns(font, widths);
    // The time column keeps the width of the display properties; until they hold one, a time's width.
    const QFontMetrics metrics(font);
    // A width of zero or less means none was measured yet, so the time sample "88:88:88XXX" sets
    // it.
    if (widths[3] <= 0)
        widths[3] = metrics.horizontalAdvance(QStringLiteral("88:88:88XXX"));
    // A header longer than the sample ("Условие сигнала") is not cut off.
    for (int c = 0; c <= LastCol; ++c)
        widths[c] = std::max(widths[c], metrics.horizontalAdvance(Txt(HeaderSlots[c])) + 12);
}

int TViewAlarmForm::MeasureRowHeight(const QFont& font)
{
    int height = 16;
    if (FAlarms)
        FAlarms->MeasureRowHeight(font, height);
    return height;
}

void TViewAlarmForm::FillGrid(int mode)
{
    TStringGrid* grid = Grid();
    if (mode == 0) {
        setWindowTitle(Txt(171));
        Add1->setText(Txt(411));
        Edit1->setText(Txt(413));
        Delete1->setText(Txt(415));
        Properties2->setText(Txt(83));
    }
    // Copied first because FMarked is reassigned whenever the current cell changes, which a refill
    // can cause.
    const TMarked marked = FMarked;
    const int last = FAlarms ? FAlarms->LastIndex : -1;
    grid->SetColCount(LastCol + 1);
    grid->SetRowCount(std::max(last + 2, 2));
    if (mode == 0)
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 0, Txt(HeaderSlots[c]));
    for (int i = 0; i <= last; ++i) {
        TIPString row = FAlarms->GetGridRow(i);
        // The leading byte of each row is skipped; the strings after it are the column texts.
        row.ReadByte();
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, i + 1, AnsiToQt(row.ReadString()));
    }
    // An empty list keeps one blank data row.
    if (last < 0)
        for (int c = 0; c <= LastCol; ++c)
            grid->SetCell(c, 1, QString());
    // The mark stays with its alarm; an alarm gone takes the mark with it.
    if (marked.Any) {
        int at = -1;
        // A server alarm matches by Id and a local one by its ordinal. For example, a saved local
        // ordinal 1 over rows [server, voice, server, voice] matches index 3, the second voice
        // alarm.
        for (int i = 0; i <= last && at < 0; ++i) {
            const TMarked m = MarkOf(i);
            if (m.Local == marked.Local && m.Key == marked.Key)
                at = i;
        }
        // When the alarm is gone the selection is cleared.
        if (at < 0)
            grid->ClearRow();
        else if (grid->Row() != at + 1)
            grid->SetRow(at + 1);
    }
    // The mark is taken again from the selection actually left after the refill.
    FMarked = MarkOf(SelectedIndex());
    ShowUnwatched();
    grid->viewport()->update();
}

void TViewAlarmForm::ShowUnwatched()
{
    const int count = FAlarms ? FAlarms->UnlistedCount : 0;
    // The text is updated only while there is something to report; otherwise the bar is hidden.
    if (count > 0)
        Unwatched->setText(SlotText(1064, "Local alarms not watched: %1 (the list is full)").arg(count));
    // Visibility changes only when the state flips, so HoldARow runs once per show or hide.
    if (StatusBar()->isHidden() != (count <= 0)) {
        StatusBar()->setVisible(count > 0);
        // The line takes its height from the grid: the window keeps a row in sight all the same.
        HoldARow();
    }
}

TViewAlarmForm::TMarked TViewAlarmForm::MarkOf(int index) const
{
    if (!FAlarms || index < 0 || index > FAlarms->LastIndex)
        return {};
    const TAlarmBuf& a = FAlarms->Items[index];
    // Alarms of any kind other than akVoice are keyed by their Id; akVoice ones count as local.
    if (a.AlertKind != akVoice)
        return {true, false, a.Id};
    // The ordinal is the number of akVoice alarms before this index, so the first local alarm is
    // 0. Deleting an earlier local alarm moves the mark to the next one.
    int ordinal = 0;
    for (int i = 0; i < index; ++i)
        ordinal += FAlarms->Items[i].AlertKind == akVoice ? 1 : 0;
    return {true, true, ordinal};
}

TCellColors TViewAlarmForm::CellColors(int, int row) const
{
    const int index = row - 1;
    // The bounds check keeps the header row and the blank row of an empty list in the wait colour.
    const bool fired = FAlarms && index >= 0 && index <= FAlarms->LastIndex && FAlarms->Items[index].Triggered;
    return {ColorToQt(BackColor), ColorToQt(fired ? ActivationColor : WaitColor)};
}

int TViewAlarmForm::SelectedIndex() const
{
    // Grid row 0 is the header, so grid row 1 is alarm 0.
    const int index = Grid()->Row() - 1;
    return FAlarms && index >= 0 && index <= FAlarms->LastIndex ? index : -1;
}

void TViewAlarmForm::Add1Click()
{
    if (OpenEditor)
        OpenEditor(0, 0);
    // The grid is refilled after the modal editor returns, whether or not anything changed.
    FillGrid(0);
}

void TViewAlarmForm::Edit1Click()
{
    const int index = SelectedIndex();
    // Without a selected alarm nothing is edited.
    if (index < 0)
        return;
    if (OpenEditor)
        OpenEditor(1, index);
    FillGrid(0);
}

void TViewAlarmForm::Delete1Click()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // After the deletion the saved mark either finds no alarm and clears the selection, or lands
    // on the next local alarm that now has the same ordinal.
    FAlarms->DeleteAlarm(index);
    FillGrid(0);
}

void TViewAlarmForm::Properties2Click()
{
    // The callback from PropertiesChanged repaints the window at each change made in the dialog.
    if (FHost)
        FHost->ShowProperties(Kind, PropertiesChanged());
}

void TViewAlarmForm::ApplyProperties()
{
    BackColor = Props().Colors[0];
    WaitColor = Props().Colors[1];
    ActivationColor = Props().Colors[2];
    // The colours are taken before the base class applies the rest.
    TGridForm::ApplyProperties();
}
