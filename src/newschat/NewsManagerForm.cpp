/*
 * Runs the news window: a tab bar of the store's sections, a two-column grid of the current
 * section's headlines (time, title), and a pane that shows the selected body either in a web view
 * (HTML) or in a read-only text view. The store drives the form through callbacks: FormActivate
 * registers them on the first activation, and the destructor clears them while the store is still
 * alive. A tab change refills the grid, and refilling selects the last row and shows its body.
 * Refresh and body requests go through the receiver, whose progress is shown in the status bar.
 */
#include "newschat/NewsManagerForm.h"

#include "connection/MsgCodes.h"
#include "connection/MsgReceiver.h"
#include "forms/KeptSplitter.h"
#include "forms/LongWordRows.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "newschat/NewsBodyForm.h"
#include "newschat/NewsHost.h"
#include "newschat/NewsManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/RtfWriter.h"
#include "texts/LanManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Headlines whose body has not been loaded are drawn bold.
class THeadlineDelegate : public QStyledItemDelegate
{
public:
    // Neither pointer is owned. The section is read from the tab bar at each paint, so the
    // delegate follows tab changes without being told.
    THeadlineDelegate(TNewsManager* news, QTabBar* tabs, QObject* parent)
        : QStyledItemDelegate(parent), FNews(news), FTabs(tabs)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // No current tab (-1), a section beyond the store's table, or a row past the section's
        // last headline (the one empty row of an empty section) keeps the default font.
        const int s = FTabs->currentIndex();
        if (s < 0 || s >= TNewsManager::MaxSections || index.row() > FNews->LastHeadline[s])
            return;
        option->font.setBold(!FNews->Headline(s, index.row()).BodyLoaded);
    }

private:
    TNewsManager* FNews;
    QTabBar* FTabs;
};

} // namespace

// For a null store the weak pointer is empty and counts as expired, so the destructor then touches
// nothing.
TNewsManagerForm::TNewsManagerForm(TNewsHost* host, TMsgReceiver* receiver, TNewsManager* news, int kind,
                                   QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FHost(host), FReceiver(receiver), FNews(news),
      FNewsAlive(news ? news->Alive() : std::weak_ptr<void>())
{
    resize(520, 420);
    KeepSizeInProps();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(2, 2, 2, 2);
    FRefreshButton = new QToolButton(top);
    FRefreshButton->setText(QStringLiteral("\u21bb"));
    FRefreshButton->setAutoRaise(true);
    connect(FRefreshButton, &QToolButton::clicked, this, &TNewsManagerForm::Refresh1Click);
    FTabs = new QTabBar(top);
    FTabs->setShape(QTabBar::RoundedNorth);
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    // The strip keeps the height of a tab even while the section list is empty.
    FTabs->addTab(QStringLiteral("W"));
    FTabs->setFixedHeight(FTabs->sizeHint().height());
    FTabs->removeTab(0);
    tabRow->addWidget(FRefreshButton);
    tabRow->addWidget(FTabs, 1);
    topLayout->addLayout(tabRow);

    FGrid = new QTableWidget(top);
    FGrid->setObjectName(QStringLiteral("SGHeadlines"));
    // Column 0 holds the time, column 1 the title (see FillHeadlines).
    FGrid->setColumnCount(2);
    FGrid->horizontalHeader()->setVisible(false);
    FGrid->verticalHeader()->setVisible(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setShowGrid(false);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Parented to the grid, so it is deleted with it.
    FGrid->setItemDelegate(new THeadlineDelegate(news, FTabs, FGrid));
    // Rows may be as low as the row height measured in ApplyProps; a larger minimum would hold
    // small-font rows taller than that.
    FGrid->verticalHeader()->setMinimumSectionSize(1);
    // The titles fill the grid's width; a title longer than that widens its column (FitTitleColumn).
    FGrid->viewport()->installEventFilter(this);
    topLayout->addWidget(FGrid, 1);

    // The headlines keep the height the user dragged them to; the body takes the rest of the window.
    FSplitter = new TKeptSplitter(Qt::Vertical, 0, this);
    FSplitter->setHandleWidth(3);
    // The kept headline height lives in the kind's ColWidths[2]. ApplyProps sets the time column
    // from ColWidths[0].
    FSplitter->Kept = [](int) { return WindowProps()[wkNewsManager].ColWidths[2]; };
    FSplitter->Moved = [](int size, int) { WindowProps()[wkNewsManager].ColWidths[2] = size; };
    FSplitter->addWidget(top);
    auto* pane = new QWidget(FSplitter);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    FWebView = new TWebView(pane);
    FWebView->SetServerPages();
    FBodyWin = new TServerTextView(pane);
    FBodyWin->setReadOnly(true);
    FBodyWin->setFont(QFont(QStringLiteral("Courier New"), 10));
    FBodyWin->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    paneLayout->addWidget(FWebView);
    paneLayout->addWidget(FBodyWin);
    // Only one of the two body views is visible at a time; SGHeadlinesClick picks which.
    FWebView->setVisible(false);
    FSplitter->addWidget(pane);
    layout->addWidget(FSplitter, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    FStatus = new QLabel(FStatusBar);
    FStatus->setMinimumWidth(50);
    FStatusBar->addWidget(FStatus, 1);
    layout->addWidget(FStatusBar);

    FGridMenu = new QMenu(this);
    FBodyMenu = new QMenu(this);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in viewport coordinates, so the viewport maps it to
    // the screen.
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FGridMenu->popup(FGrid->viewport()->mapToGlobal(at)); });
    FBodyWin->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBodyWin, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FBodyMenu->popup(FBodyWin->mapToGlobal(at)); });

    // FillTabs blocks the bar's signals, so this refill runs only for the user's tab changes and
    // for StreamLayout's.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int) { FillHeadlines(); });
    connect(FGrid, &QTableWidget::cellClicked, this, [this](int, int) {
        FStatus->clear();
        SGHeadlinesClick();
    });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { SGHeadlinesDblClick(row); });

    // The first tab is selected with signals blocked; the headlines are filled by FormActivate at
    // the end of the constructor.
    FillTabs();
    // With the body in a window of its own there is no pane and no status bar.
    if (FHost && FHost->NewsBodyType() != 0) {
        FPaneShown = false;
        pane->hide();
        FStatusBar->hide();
    } else if (FNews) {
        FNews->OnShowPane = [this] { SGHeadlinesClick(); };
    }
    // The headlines take the keyboard when the window is activated: the first control that takes the focus
    // would be the body pane's hidden web page, and the keys would go nowhere.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(FGrid);
    ApplyTexts();
    ApplyProps();
    // Called last, because the callbacks it registers use the grid, the tabs and the body views
    // built above.
    FormActivate();
}

TNewsManagerForm::~TNewsManagerForm()
{
    // The store's callbacks capture this; they are cleared only while the store exists, since
    // FNews would otherwise point at freed memory.
    if (!FNewsAlive.expired()) {
        FNews->NewsFormAttached = false;
        FNews->OnFillHeadlines = nullptr;
        FNews->OnRepaintHeadlines = nullptr;
        FNews->OnShowPane = nullptr;
    }
    // The same closure as in the requests, so no later progress is reported to this form.
    if (FReceiver)
        FReceiver->RemoveCallback(TProgressClosure::Make(this, &TNewsManagerForm::OnRequestProgress));
}

void TNewsManagerForm::ApplyTexts()
{
    const QString caption = SlotText(347, "News Manager");
    setWindowTitle(caption);
    FRefreshButton->setToolTip(SlotText(86, "Refresh"));
    // The menus are cleared first, so a second call does not add the entries twice.
    FGridMenu->clear();
    FGridMenu->addAction(SlotText(86, "Refresh"), this, &TNewsManagerForm::Refresh1Click);
    FGridMenu->addSeparator();
    FGridMenu->addAction(SlotText(83, "Properties"), this, &TNewsManagerForm::Prop1Click);
    FBodyMenu->clear();
    FBodyMenu->addAction(SlotText(93, "Copy"), FBodyWin, &QTextEdit::copy);
    FBodyMenu->addAction(SlotText(96, "Select All"), FBodyWin, &QTextEdit::selectAll);
    FBodyMenu->addSeparator();
    FBodyMenu->addAction(SlotText(97, "Save"), this, &TNewsManagerForm::Save1Click);
    // A lambda, since the slot's QPrinter* parameter cannot take the action's bool; called without
    // a printer, the dialog asks for one.
    FBodyMenu->addAction(SlotText(88, "Print"), this, [this] { Print1Click(); });
    FBodyMenu->addSeparator();
    FBodyMenu->addAction(SlotText(83, "Properties"), this, &TNewsManagerForm::Prop1Click);
}

bool TNewsManagerForm::event(QEvent* event)
{
    // Inside the MDI area every child hears the main window's activation: only a window of its own is
    // activated by it.
    if (event->type() == QEvent::WindowActivate && !SubWindow())
        FormActivate();
    return TChildForm::event(event);
}

// UniqueConnection keeps a repeated attach from connecting twice and activating twice per click.
void TNewsManagerForm::FrameAttached()
{
    if (QMdiSubWindow* sub = SubWindow())
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TNewsManagerForm::FormActivate, Qt::UniqueConnection);
}

// The host's news picture is reset first; UpdateTabColors may set it again when a section is still
// unread.
void TNewsManagerForm::FormActivate()
{
    if (FHost)
        FHost->SetNewsImage(false);
    if (!FNews)
        return;
    if (FSetUp) {
        // The tabs are drawn anew: a section still unread shows the arrived-news picture again.
        UpdateTabColors();
        return;
    }
    // Compared with the names the tabs were built from, so the tabs are rebuilt only when the
    // section list really changed.
    FNews->OnFillHeadlines = [this] {
        // A changed section list comes with the next headlines: the tabs follow it.
        if (FNews->GetSectionNames().Body() != FSectionsShown)
            FillTabs();
        FillHeadlines();
    };
    FNews->OnRepaintHeadlines = [this] { FGrid->viewport()->update(); };
    FNews->NewsFormAttached = true;
    FillHeadlines();
    // Set after the first fill; later activations only recolour the tabs.
    FSetUp = true;
}

void TNewsManagerForm::StreamLayout(unsigned char mode, TIPString& msg, int)
{
    // Mode 0 writes the rectangle and the tab index, and mode 1 reads them in the same order;
    // other modes are ignored.
    if (mode == 0) {
        WriteNormalRect(msg);
        msg.AddInt(FTabs->currentIndex());
        return;
    }
    if (mode != 1)
        return;
    ReadNormalRect(msg);
    const int tab = static_cast<int>(msg.ReadInt());
    // An index the bar no longer has is skipped: a stored 3 with two tabs keeps the current tab. A
    // valid one refills the grid through currentChanged.
    if (tab >= 0 && tab < FTabs->count())
        FTabs->setCurrentIndex(tab);
    // The next activation sets the window up again.
    FSetUp = false;
}

int TNewsManagerForm::SelectedSection() const
{
    const int s = FTabs->currentIndex();
    // -1 when no tab is current or the tab lies beyond the store's section table.
    return s >= 0 && s < TNewsManager::MaxSections ? s : -1;
}

void TNewsManagerForm::FillTabs()
{
    // Removing and adding tabs would otherwise fire currentChanged and refill the grid from a
    // half-built tab list.
    const QSignalBlocker block(FTabs);
    while (FTabs->count() > 0)
        FTabs->removeTab(0);
    if (!FNews)
        return;
    // A LastSection of -1 adds no tab, and the current index becomes -1.
    for (int s = 0; s <= FNews->LastSection; ++s)
        FTabs->addTab(AnsiToQt(FNews->SectionNames[s]));
    // A single section is shown like any other (its tab is the only one).
    FSectionsShown = FNews->GetSectionNames().Body();
    FTabs->setCurrentIndex(FTabs->count() > 0 ? 0 : -1);
    UpdateTabColors();
}

// Reached only with a store present, since every caller checks FNews first. It can set the news
// picture but never clears it.
void TNewsManagerForm::UpdateTabColors()
{
    bool unread = false;
    for (int s = 0; s < FTabs->count() && s < TNewsManager::MaxSections; ++s) {
        // SectionRead 0 means unread, and such a tab is drawn red. The loop stops at the smaller
        // of the tab count and the table size.
        const bool fresh = FNews->SectionRead[s] == 0;
        FTabs->setTabTextColor(s, fresh ? QColor(255, 0, 0) : palette().color(QPalette::WindowText));
        unread = unread || fresh;
    }
    if (unread && FHost)
        FHost->SetNewsImage(true);
}

void TNewsManagerForm::FillHeadlines()
{
    const int s = SelectedSection();
    if (s < 0 || !FNews)
        return;
    // Marked read before the recolouring, so the shown section's tab loses its red.
    FNews->SectionRead[s] = 1;
    UpdateTabColors();
    const int last = FNews->LastHeadline[s];
    FGrid->clearContents();
    // An empty section (LastHeadline -1) keeps one empty row.
    FGrid->setRowCount(std::max(1, last + 1));
    const double today = std::floor(AppClock().Now());
    const int offset = FHost ? FHost->HourOffset() : 0;
    for (int i = 0; i <= last; ++i) {
        const TNewsManager::TNewsBuf& item = FNews->Headline(s, i);
        // Same calendar day as now gives style 0, otherwise 3: a time of 45000.75 and a now of
        // 45000.2 both floor to 45000, so style 0 is used.
        const int style = std::floor(item.Time) == today ? 0 : 3;
        FGrid->setItem(i, 0, new QTableWidgetItem(AnsiToQt(TimeToText(style, item.Time, offset))));
        FGrid->setItem(i, 1, new QTableWidgetItem(AnsiToQt(item.Title)));
    }
    FitTitleColumn();
    // The newest headline is at the bottom, so the last row is selected and shown. In an empty
    // section SGHeadlinesClick then returns, because that row is past the last headline.
    FGrid->selectRow(FGrid->rowCount() - 1);
    FGrid->scrollToBottom();
    SGHeadlinesClick();
}

void TNewsManagerForm::FitTitleColumn()
{
    // The title column fills the grid's width, and where a title needs more, it takes that and the grid
    // scrolls sideways: stretched to the width alone, a larger font cut the titles' ends. Measured bold,
    // as an unread headline is drawn.
    QFont bold = FGrid->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        if (const QTableWidgetItem* title = FGrid->item(r, 1))
            widest = std::max(widest, metrics.horizontalAdvance(title->text()));
    // For example, viewport 400 and time column 80 give a fill of 320; the widest title at 350
    // plus a margin of 4 (focus margin 1) makes the column 354, and the grid scrolls.
    const int margin = 2 * (FGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FGrid) + 1);
    const int fill = FGrid->viewport()->width() - FGrid->columnWidth(0);
    FGrid->setColumnWidth(1, std::max(fill, widest + margin));
}

bool TNewsManagerForm::eventFilter(QObject* watched, QEvent* event)
{
    // Refits on every viewport resize, so the title column keeps filling the new width. The event
    // still goes on to the base filter.
    if (watched == FGrid->viewport() && event->type() == QEvent::Resize)
        FitTitleColumn();
    return TChildForm::eventFilter(watched, event);
}

void TNewsManagerForm::SGHeadlinesClick()
{
    const int s = SelectedSection();
    const int r = FGrid->currentRow();
    // In window mode (FPaneShown false), or with no valid row selected, the pane is left as it is.
    if (s < 0 || !FPaneShown || !FNews || r < 0 || r > FNews->LastHeadline[s])
        return;
    const TNewsManager::TNewsBuf& item = FNews->Headline(s, r);
    if (item.IsHtml) {
        // An unloaded HTML body shows the folder's blank page instead of the previous headline's
        // page.
        const QString address = item.BodyLoaded
                                    ? NewsBodyAddress(FNews->NewsFolder(), item.Id, item.Body, true, true)
                                    : FNews->NewsFolder() + QStringLiteral("blank.html");
        FWebView->Navigate2(address);
        FBodyWin->setVisible(false);
        FWebView->setVisible(true);
        return;
    }
    FWebView->setVisible(false);
    FBodyWin->setVisible(true);
    FBodyWin->clear();
    // An unloaded plain body leaves the text view empty.
    if (item.BodyLoaded) {
        const int offset = FHost ? FHost->HourOffset() : 0;
        // Plain text as it stands: a body that looks like markup is not read as markup.
        TLongWordRows::SetPlainText(FBodyWin, QStringLiteral("---") + AnsiToQt(TimeToText(2, item.Time, offset)) +
                                                  QStringLiteral("---\n") + NewsPlainText(item.Body));
        // Starts at the top of the body rather than where the inserted text left the cursor.
        FBodyWin->moveCursor(QTextCursor::Start);
    }
}

void TNewsManagerForm::SGHeadlinesDblClick(int row)
{
    const int s = SelectedSection();
    // Nothing happens without a host that grants bodies.
    if (s < 0 || !FNews || !FHost || !FHost->NewsBodyGranted())
        return;
    if (row < 0 || row > FNews->LastHeadline[s])
        return;
    const TNewsManager::TNewsBuf& item = FNews->Headline(s, row);
    // A loaded body is never asked for again. The request carries the user name, the section byte
    // and the headline id.
    if (!item.BodyLoaded && FReceiver) {
        TIPString request;
        request.AddByte(MsgNewsBody);
        request.AddString(FHost->UserName());
        request.AddByte(static_cast<unsigned char>(s));
        request.AddInt(item.Id);
        FReceiver->AddRequest(MsgRequest, TProgressClosure::Make(this, &TNewsManagerForm::OnRequestProgress), request);
    }
    // Only in body-window mode is the headline opened in the host's body window.
    if (FHost->NewsBodyType() != 1)
        return;
    TNewsBodyForm* body = FHost->OpenBodyWindow();
    if (!body)
        return;
    FNews->ShowBody(s, row);
}

void TNewsManagerForm::Refresh1Click()
{
    if (!FReceiver || !FHost)
        return;
    TIPString request;
    request.AddByte(MsgNewsSections);
    request.AddString(FHost->UserName());
    // With no tab current, section 0 is asked for.
    request.AddByte(static_cast<unsigned char>(std::max(0, SelectedSection())));
    FReceiver->AddRequest(MsgRequest, TProgressClosure::Make(this, &TNewsManagerForm::OnRequestProgress), request);
}

void TNewsManagerForm::OnRequestProgress(int received, int expected)
{
    // A time-out is a failure, not "100 %".
    if (received < 0 || expected <= 0) {
        FStatus->setText(SlotText(90, "Error"));
        return;
    }
    // Integer percent: 512 of 2048 bytes shows 25%.
    FStatus->setText(SlotText(496, "Downloaded") + QLatin1Char(' ') + QString::number(received * 100 / expected) +
                     QLatin1Char('%'));
}

QString TNewsManagerForm::StatusText() const
{
    return FStatus->text();
}

void TNewsManagerForm::Save1Click()
{
    if (!FHost)
        return;
    const QString chosen = FHost->AskSaveFileName(QStringLiteral("Rich Text Format (*.rtf)"));
    // An empty name is taken as a cancelled dialog, and nothing is written.
    if (chosen.isEmpty())
        return;
    WriteFileWhole(RtfFileName(chosen), TextToRtf(FBodyWin->toPlainText()));
}

void TNewsManagerForm::Print1Click(QPrinter* printer)
{
    PrintNewsBody(FBodyWin, SelectedTitle(), printer, this);
}

QString TNewsManagerForm::SelectedTitle() const
{
    const int s = SelectedSection();
    const int r = FGrid->currentRow();
    // An empty title when no valid headline is selected, as in an empty section.
    if (s < 0 || !FNews || r < 0 || r > FNews->LastHeadline[s])
        return QString();
    return AnsiToQt(FNews->Headline(s, r).Title);
}

void TNewsManagerForm::ApplyProps()
{
    TWindowProps& props = WindowProps()[wkNewsManager];
    auto paint = [](QWidget* widget, TColor background, TColor text) {
        QPalette palette = widget->palette();
        // The colour value holds red in the low byte, then green, then blue: 0xFF8000 gives red
        // 0x00, green 0x80, blue 0xFF.
        palette.setColor(QPalette::Base, QColor(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF));
        palette.setColor(QPalette::Text, QColor(text & 0xFF, (text >> 8) & 0xFF, (text >> 16) & 0xFF));
        widget->setPalette(palette);
    };
    paint(FBodyWin, props.Colors[0], props.Colors[1]);
    paint(FGrid, props.Colors[2], props.Colors[3]);
    FGrid->setFont(props.Font);
    FGrid->setShowGrid(false);
    // The time column and the rows measured in the kind's font: measured once in the grid's own font, a
    // larger one cut the times and the letters' tails and drew the rows over one another.
    TNewsManager::MeasureColumns(props.Font, props.ColWidths.data());
    props.RowHeight = TNewsManager::MeasureRowHeight(props.Font);
    // Column 0 is set before FitTitleColumn, which subtracts its width from the fill.
    FGrid->setColumnWidth(0, props.ColWidths[0]);
    FGrid->verticalHeader()->setDefaultSectionSize(props.RowHeight);
    FitTitleColumn();
    FBodyWin->setFont(props.Font);
    // Restores the kept headline height after the font changes.
    FSplitter->ApplyKept();
}

void TNewsManagerForm::Prop1Click()
{
    if (FHost)
        FHost->ShowProperties(wkNewsManager, [this] {
            ApplyProps();
            FillHeadlines();
        });
}
