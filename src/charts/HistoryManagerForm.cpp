/*
 * The history manager window shows a grid of every subscribed pair for each period that is
 * switched on, with its ready state. It also holds the M1, M5 and D1 switches and the candle count
 * that feed THistoryManager, buttons that start a download or a reload, and a log of the chain's
 * lines. Each activation reloads the candle count from KL_setup.ini, has the manager judge
 * freshness again and rewrites the grid, and closing writes the count back. Replies 28 reach
 * OnHistoryData, which refreshes the grid and buttons only when the manager took the reply as the
 * one awaited.
 */
#include "charts/HistoryManagerForm.h"

#include "charts/HistoryManager.h"
#include "charts/HistorySubscriberForm.h"
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

// The global pointer to the window; null until it is assigned.
THistoryManagerForm* HistoryManagerForm = nullptr;

namespace {

// Indexed by a pair's Market byte; AddPeriodRows leaves the Type cell empty for a byte of 5 or
// more.
const char* const MarketNames[] = {"CMP", "FX", "CFD", "FUT", "INF"};

} // namespace

// Every method checks HistoryManager and Subscriber before using them, and a null QuoteManager
// only leaves the DBC symbol and description cells empty.
THistoryManagerForm::THistoryManagerForm(THistoryManager* historyManager, TQuoteManager* quoteManager,
                                         THistorySubscriberForm* subscriber, QWidget* parent)
    : QDialog(parent), HistoryManager(historyManager), QuoteManager(quoteManager), Subscriber(subscriber)
{
    setObjectName(QStringLiteral("HistoryManagerForm"));
    // One row below the header from the start, and six columns: type, symbol, DBC symbol,
    // description, period and status.
    SGSymb = new QTableWidget(1, 6, this);
    SGSymb->setObjectName(QStringLiteral("SGSymb"));
    SGSymb->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGSymb->setSelectionMode(QAbstractItemView::SingleSelection);
    SGSymb->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGSymb->verticalHeader()->hide();
    // Rows are as tall as the font plus 6 pixels.
    SGSymb->verticalHeader()->setDefaultSectionSize(SGSymb->fontMetrics().height() + 6);
    SGSymb->horizontalHeader()->setStretchLastSection(true);
    LogWin = new QPlainTextEdit(this);
    LogWin->setObjectName(QStringLiteral("LogWin"));
    LogWin->setReadOnly(true);
    LogWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Extra height is split three parts to the grid and one to the log.
    Splitter = new QSplitter(Qt::Vertical, this);
    Splitter->addWidget(SGSymb);
    Splitter->addWidget(LogWin);
    Splitter->setStretchFactor(0, 3);
    Splitter->setStretchFactor(1, 1);

    GroupBox1 = new QGroupBox(this);
    ChBM1 = new QCheckBox(QStringLiteral("M1"), GroupBox1);
    ChBM5 = new QCheckBox(QStringLiteral("M5"), GroupBox1);
    ChBD1 = new QCheckBox(QStringLiteral("D1"), GroupBox1);
    ChBM1->setObjectName(QStringLiteral("ChBM1"));
    ChBM5->setObjectName(QStringLiteral("ChBM5"));
    ChBD1->setObjectName(QStringLiteral("ChBD1"));
    Label1 = new QLabel(GroupBox1);
    CBCandleCount = new QComboBox(GroupBox1);
    CBCandleCount->setObjectName(QStringLiteral("CBCandleCount"));
    CBCandleCount->setEditable(true);
    CBCandleCount->addItems({QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("2000"),
                             QStringLiteral("3000"), QStringLiteral("4000"), QStringLiteral("5000")});
    // Digits only: a count is a whole number.
    CBCandleCount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,6}")), CBCandleCount));
    auto* params = new QHBoxLayout(GroupBox1);
    params->addWidget(ChBM1);
    params->addWidget(ChBM5);
    params->addWidget(ChBD1);
    params->addSpacing(16);
    params->addWidget(Label1);
    params->addWidget(CBCandleCount);
    params->addStretch(1);

    BtnSubscriber = new QPushButton(this);
    BtnLoad = new QPushButton(this);
    BtnReload = new QPushButton(this);
    BtnOK = new QPushButton(this);
    BtnSubscriber->setObjectName(QStringLiteral("BtnSubscriber"));
    BtnLoad->setObjectName(QStringLiteral("BtnLoad"));
    BtnReload->setObjectName(QStringLiteral("BtnReload"));
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    // With auto-default off, Enter in the editable count box does not press Load, Refresh or OK.
    for (QPushButton* b : {BtnSubscriber, BtnLoad, BtnReload, BtnOK})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(BtnSubscriber);
    buttons->addStretch(1);
    buttons->addWidget(BtnLoad);
    buttons->addWidget(BtnReload);
    buttons->addWidget(BtnOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter, 1);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    // All three switches go to ChBM1Click, which reads all three boxes at once.
    for (QCheckBox* box : {ChBM1, ChBM5, ChBD1})
        connect(box, &QCheckBox::toggled, this, [this] { ChBM1Click(); });
    connect(BtnSubscriber, &QPushButton::clicked, this, &THistoryManagerForm::BtnSubscriberClick);
    connect(BtnLoad, &QPushButton::clicked, this, [this] { BtnLoadClick(false); });
    connect(BtnReload, &QPushButton::clicked, this, [this] { BtnLoadClick(true); });
    // A download goes on while the window is closed: its replies are handled and logged all the same.
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Whatever the subscriber dialog's result, the grid is rewritten when it closes, so added or
    // removed symbols show.
    if (Subscriber)
        connect(Subscriber, &QDialog::finished, this, [this] { RefreshGrid(); });
    SetTexts();
    resize(640, 460);
    TSlimForm::DressDialog(this, true);
}

// Runs at construction, on each activation and on a language change, so the header labels are
// rewritten each time.
void THistoryManagerForm::SetTexts()
{
    setWindowTitle(SlotText(642, "History manager"));
    SGSymb->setHorizontalHeaderLabels({SlotText(643, "Type"), SlotText(644, "Symbol"), SlotText(645, "DBC symbol"),
                                       SlotText(98, "Description"), SlotText(646, "Period"),
                                       SlotText(647, "Status")});
    GroupBox1->setTitle(SlotText(940, "  Request parameters  "));
    Label1->setText(SlotText(941, "Candle Count"));
    BtnSubscriber->setText(SlotText(648, "Subscriber"));
    BtnLoad->setText(SlotText(649, "Load"));
    BtnReload->setText(SlotText(650, "Refresh"));
    BtnOK->setText(SlotText(946, "OK"));
}

QString THistoryManagerForm::SettingsPath() const
{
    // Without a manager the path is empty.
    return HistoryManager ? HistoryManager->Env().Chart.Home + QStringLiteral("/KL_setup.ini") : QString();
}

// A text that is not a number, such as an empty box, gives the default 1000; the validator's six
// digits keep the value within int, and "0" passes as 0.
int THistoryManagerForm::CandleCountValue() const
{
    bool ok = false;
    const int count = CBCandleCount->currentText().toInt(&ok);
    return ok ? count : 1000;
}

// Showing runs the same refresh as activation, so a window that is shown and activated may refresh
// twice.
void THistoryManagerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void THistoryManagerForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only the change that makes the window active refreshes it, not the one that leaves it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::LanguageChange)
        SetTexts();
}

// Accept and reject both end here, so the count is saved whichever way the window closes.
void THistoryManagerForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void THistoryManagerForm::FormActivate()
{
    SetTexts();
    const TIniFile settings(SettingsPath());
    // Each activation puts the saved count back into the box, replacing a typed count that has not
    // been saved by closing.
    CBCandleCount->setCurrentText(QString::number(settings.ReadInteger("Settings", "HistoryCandleCount", 1000)));
    // Freshness is judged again before the grid shows the ready states.
    if (HistoryManager)
        HistoryManager->CheckReady();
    RefreshGrid();
    UpdateButtons();
}

void THistoryManagerForm::FormClose()
{
    TIniFile settings(SettingsPath());
    settings.WriteInteger("Settings", "HistoryCandleCount", CandleCountValue());
}

void THistoryManagerForm::UpdateButtons()
{
    // Without a CanRequest callback the window counts as online; with one, Load and Refresh wait
    // for it to report true.
    const bool canStart = HistoryManager && !HistoryManager->IsRunning() &&
                          (!HistoryManager->Env().CanRequest || HistoryManager->Env().CanRequest());
    BtnLoad->setEnabled(canStart);
    BtnReload->setEnabled(canStart);
    BtnSubscriber->setEnabled(HistoryManager && Subscriber);
}

// Writes one row per subscribed symbol, 0 to LastIndex, from grid row first on; with M1 off and M5
// and D1 on and LastIndex 2, the M5 rows are 0 to 2 and the D1 rows 3 to 5.
void THistoryManagerForm::AddPeriodRows(int periodIndex, int first)
{
    // Indexed by periodIndex, 0 to PeriodCount - 1.
    static const char* const periodNames[] = {"1 Min", "5 Min", "1 Day"};
    const QString period = SlotText(943 + periodIndex, periodNames[periodIndex]);
    const QString ready = SlotText(942, "Ready");
    for (int i = 0; i <= HistoryManager->LastIndex; ++i) {
        const THistoryManager::TSymb& entry = HistoryManager->Symbs[i];
        const QStringList cells {
            entry.Market < 5 ? QString::fromLatin1(MarketNames[entry.Market]) : QString(),
            AnsiToQt(entry.Symbol),
            QuoteManager ? AnsiToQt(QuoteManager->GetDBCSymbol(entry.Market, entry.Symbol)) : QString(),
            QuoteManager ? AnsiToQt(QuoteManager->GetDescription(entry.Market, entry.Symbol)) : QString(),
            period,
            entry.Ready[periodIndex] ? ready : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            // The grid is written again after every reply of a download: its cells are reused.
            if (QTableWidgetItem* item = SGSymb->item(first + i, c))
                item->setText(cells[c]);
            else
                SGSymb->setItem(first + i, c, new QTableWidgetItem(cells[c]));
        }
    }
}

void THistoryManagerForm::RefreshGrid()
{
    if (!HistoryManager)
        return;
    // The scroll position and current row are put back at the end, so that the rewrite after each
    // reply does not move the user's view.
    const int top = SGSymb->verticalScrollBar()->value();
    const int current = SGSymb->currentRow();
    // The flag keeps the toggled signals of these calls out of ChBM1Click, which would save the
    // subscription and start a second rewrite inside this one.
    FWritingBoxes = true;
    ChBM1->setChecked(HistoryManager->UseM1);
    ChBM5->setChecked(HistoryManager->UseM5);
    ChBD1->setChecked(HistoryManager->UseD1);
    FWritingBoxes = false;
    const bool anyPeriod = HistoryManager->UseM1 || HistoryManager->UseM5 || HistoryManager->UseD1;
    // With no symbol or no period there is nothing to list.
    if (HistoryManager->LastIndex < 0 || !anyPeriod) {
        // One empty row, as the grid always has one below its header.
        SGSymb->setRowCount(1);
        for (int c = 0; c < SGSymb->columnCount(); ++c)
            SGSymb->setItem(0, c, new QTableWidgetItem());
        return;
    }
    int periods = 0;
    for (int p = 0; p < THistoryManager::PeriodCount; ++p)
        periods += HistoryManager->UseOf(p) ? 1 : 0;
    // Two periods and four symbols give 8 rows.
    SGSymb->setRowCount(periods * (HistoryManager->LastIndex + 1));
    int rows = 0;
    for (int p = 0; p < THistoryManager::PeriodCount; ++p)
        if (HistoryManager->UseOf(p)) {
            AddPeriodRows(p, rows);
            rows += HistoryManager->LastIndex + 1;
        }
    // The columns take their texts' widths when the first rows come; later a column only widens to a longer
    // text (a status), so that the user's widths stay.
    for (int c = 0; c + 1 < SGSymb->columnCount(); ++c) {
        const int width = SGSymb->columnWidth(c);
        SGSymb->resizeColumnToContents(c);
        if (FColumnsFitted)
            SGSymb->setColumnWidth(c, std::max(width, SGSymb->columnWidth(c)));
    }
    FColumnsFitted = true;
    // A row that no longer exists after the grid shrank is not selected.
    if (current >= 0 && current < SGSymb->rowCount())
        SGSymb->setCurrentCell(current, 0);
    SGSymb->verticalScrollBar()->setValue(top);
}

void THistoryManagerForm::ChBM1Click()
{
    if (FWritingBoxes || !HistoryManager)
        return;
    HistoryManager->UseM1 = ChBM1->isChecked();
    HistoryManager->UseM5 = ChBM5->isChecked();
    HistoryManager->UseD1 = ChBD1->isChecked();
    // Each toggle saves the switches to the subscription file at once.
    HistoryManager->SaveSubscription();
    RefreshGrid();
}

void THistoryManagerForm::BtnSubscriberClick()
{
    // Modal to this window without an event loop of its own; the grid follows when it closes.
    if (Subscriber)
        Subscriber->open();
}

void THistoryManagerForm::BtnLoadClick(bool reload)
{
    if (!HistoryManager || HistoryManager->IsRunning())
        return;
    // The reload choice is stored in the manager before the chain starts.
    HistoryManager->Reload = reload;
    const bool sent = HistoryManager->StartUpdate(CandleCountValue());
    // Nothing was sent, no chain runs and the queue did not refuse the request, so the finish line
    // is logged here at once.
    if (!sent && !HistoryManager->IsRunning() && !HistoryManager->WasRefused())
        AddLog(HistoryManager->FinishLine());
    UpdateButtons();
}

void THistoryManagerForm::OnHistoryData(TIPString& msg)
{
    // The message is positioned after its request id; the grid and buttons are left alone when the
    // reply was not the awaited one.
    if (!HistoryManager || !HistoryManager->OnHistoryData(msg))
        return;
    RefreshGrid();
    UpdateButtons();
}

void THistoryManagerForm::AddLog(const AnsiString& line)
{
    // A line that ends in a line break leaves an empty line after it.
    QString text = AnsiToQt(line);
    // Only a trailing "\r\n" becomes one "\n"; appendPlainText starts each call on a line of its
    // own.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2), text += QLatin1Char('\n');
    LogWin->appendPlainText(text);
    // The log scrolls to its end so the newest line is in view.
    LogWin->verticalScrollBar()->setValue(LogWin->verticalScrollBar()->maximum());
}
