/*
 * Runs the traders' chat child window: it builds a room area (two web pages split vertically
 * beside the traders' list), a support area, an input panel with style tools and a status bar,
 * then fills them from the chat manager. Pages are rendered by TChatPageView from the manager's
 * rows, and the HTML file behind each page is written at once or, during a paced render, deferred
 * through a single-shot timer and the FRoomFile/FPrivateFile records. Every use of FChat is meant
 * to be guarded by FChatAlive, a weak pointer that is expired when the manager is gone or was
 * null. The window's size, place and split are kept in WindowProps()[Tag] and in the host, and the
 * host carries every message to the server. Construction must build the controls before texts,
 * mode and renders touch them; FrameAttached arms a one-time placement that the first showEvent
 * applies.
 */
#include "newschat/TraderChatForm.h"

#include "connection/MsgCodes.h"
#include "forms/ColorCombo.h"
#include "forms/EditMenu.h"
#include "forms/KeptSplitter.h"
#include "forms/SlimForm.h"
#include "forms/WebView.h"
#include "forms/WindowProps.h"
#include "newschat/ChatDialogs.h"
#include "newschat/ChatPages.h"
#include "newschat/TraderChatHost.h"
#include "newschat/TraderChatManager.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/PaintPacer.h"
#include "texts/LanManager.h"
#include "texts/SmileyNames.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The colours of the memo's text, as the room shows them (CSS colour names).
const char* const ChatColors[] = {"Black", "Maroon", "Green", "Olive",   "Navy", "Purple", "Teal",   "Gray", "Silver",
                                  "Red",   "Lime",   "Yellow", "Blue", "Fuchsia", "Aqua", "Silver", "Gray"};

// Makes a label look like a link: pointing cursor, navy text and an underlined font. It reacts to
// nothing by itself, so the caller must install an event filter for clicks, as modeRow does.
QLabel* LinkLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setCursor(Qt::PointingHandCursor);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(p);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    return label;
}

// Makes a checkable tool button of fixed 24x22 size whose font shows the style it toggles, for
// example bold only for the "B" button.
QToolButton* Toggle(QWidget* parent, const char* name, const QString& text, bool bold, bool italic, bool underline)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setCheckable(true);
    b->setAutoRaise(false);
    QFont f = b->font();
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    b->setFont(f);
    b->setFixedSize(24, 22);
    return b;
}

// A panel of the window with the column its rows stand in, edge to edge.
QVBoxLayout* AddPanel(QWidget* parent, QWidget*& panel, const char* name)
{
    panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    // The column becomes the panel's own layout; the panel itself goes back through the reference
    // so the caller keeps the pointer in its member.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    return column;
}

} // namespace

// A null chat leaves FChatAlive as an empty weak pointer, which counts as expired, so every
// guarded method then returns early and FChat is not read.
TTraderChatForm::TTraderChatForm(TTraderChatWindowHost* host, TTraderChatManager* chat, TLanManager* lan, int kind,
                                 QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FHost(host), FChat(chat),
      FChatAlive(chat ? chat->Alive() : std::weak_ptr<void>()), FLan(lan)
{
    setObjectName(QStringLiteral("TraderChatForm"));
    // Keys follow one another from a random start, so two messages never share one.
    FNextKey = 1 + static_cast<int>(QRandomGenerator::global()->bounded(99999));
    // The split of the kind's properties: a configuration carries it also while no chat window is open.
    if (FHost && Tag < WindowPropsCount && WindowProps()[Tag].ColWidths[1] > 0)
        FHost->SetChatSplitPercent(WindowProps()[Tag].ColWidths[1]);
    // BuildControls must come first: ApplyTexts, ApplyMode and the renders all touch the widgets
    // it creates, and ApplyMode sets Mode, which RenderPrivateChat reads to choose between the
    // support and the private page.
    BuildControls();
    ApplyTexts();
    // The default size holds only when the kind's record keeps no size; a record with both Width
    // and Height above zero replaces it below.
    resize(477, 485);
    ApplyMode();
    RefreshLogins();
    RenderCommonChat();
    RenderPrivateChat();
    LoadPrivLogins();
    FillPrivLoginList();
    // Tag is the kind given to TChildForm; every access to WindowProps() is guarded by Tag <
    // WindowPropsCount so a kind without a record is never indexed.
    if (Tag < WindowPropsCount) {
        const TWindowProps& props = WindowProps()[Tag];
        if (props.Width > 0 && props.Height > 0)
            resize(props.Width, props.Height);
        SetHasKeptSize(props.Width > 0 && props.Height > 0);
    }
    // Set only after the first renders, so RenderPrivateChat cannot ask the host to show the
    // window while it is still being constructed.
    FCreated = true;
    // Sends the state byte 10 through the host; closeEvent sends 11 when the window closes.
    SendState(10);
    // The skin goes on here, so that its smallest size is the controls' own: no arrangement or drag
    // squeezes the pages, the mode buttons or the traders' list into one another.
    if (TSlimForm* skin = TSlimForm::Dress(this)) {
        // The smallest size is the client's own minimum plus the skin's frame, so the skin cannot
        // shrink the window below what the layout needs.
        const QSize smallest = skin->Client()->minimumSizeHint() + skin->FrameSize();
        skin->SetConstraints({smallest.width(), smallest.height(), 0, 0});
    }
}

void TTraderChatForm::FrameAttached()
{
    // The placement is pending only when the form sits in a sub-window; showEvent consumes it once
    // and the eventFilter stops storing the record while it is pending.
    FPlacePending = SubWindow() != nullptr;
}

void TTraderChatForm::showEvent(QShowEvent* event)
{
    TChildForm::showEvent(event);
    // The size and place the last window of the kind had, once the MDI area has placed and sized the new
    // window its own way.
    QMdiSubWindow* sub = SubWindow();
    // Returns also for a kind without a record, leaving the MDI area's own placement in place.
    if (!FPlacePending || !sub || Tag >= WindowPropsCount)
        return;
    FPlacePending = false;
    const TWindowProps& props = WindowProps()[Tag];
    if (props.Width > 0 && props.Height > 0) {
        // The record holds the client size, so the sub-window's extra (its caption and borders) is
        // added back: with a record of 477x485, a sub-window of 487x515 and a form of 477x485, the
        // outer size is 487x515, plus the skin's frame when there is one.
        QSize outer = QSize(props.Width, props.Height) + (sub->size() - size());
        if (const TSlimForm* skin = TSlimForm::Of(this))
            outer += skin->FrameSize();
        sub->setGeometry(QRect(QPoint(props.Left, props.Top), outer));
    }
    // Stored even when the record had no size, so the record matches the window as it now stands.
    StorePlacement();
}

// Writes the kind's record from the window's normal client size and the top-left corner of its
// normal rectangle; a kind without a record is skipped.
void TTraderChatForm::StorePlacement()
{
    if (Tag >= WindowPropsCount)
        return;
    // The client size, without the skin's caption and borders that the window gets anew when it opens.
    const QSize client = NormalClientSize();
    TWindowProps& props = WindowProps()[Tag];
    props.Width = client.width();
    props.Height = client.height();
    const QRect frame = NormalRect();
    props.Top = frame.top();
    props.Left = frame.left();
}

TTraderChatForm::~TTraderChatForm() = default;

TTraderChatAddLinkForm* TTraderChatForm::LinkDialog() const
{
    return FLinkDialog;
}

TChatSettingsForm* TTraderChatForm::SettingsDialog() const
{
    return FSettingsDialog;
}

QString TTraderChatForm::Txt(int slot) const
{
    // Without a language manager every caption and hint comes back empty.
    return FLan ? AnsiToQt(FLan->Text(slot)) : QString();
}

QString TTraderChatForm::HomeFile(const char* name) const
{
    // Without a host the path is only "/" followed by the name.
    return (FHost ? FHost->HomePath() : QString()) + QLatin1Char('/') + QString::fromLatin1(name);
}

// Stacks, from top to bottom, the room panel (Panel5), the support panel (Panel10), a row of the
// input panel (Panel8) with the tools panel (Panel1), and the status bar; ApplyMode later shows
// the room or the support panel, never both.
void TTraderChatForm::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(3);

    // The line atop an area: its caption and the link that switches the window's mode.
    auto modeRow = [this](QWidget* panel, QLabel*& caption, const char* captionName, QLabel*& link, const char* linkName) {
        // The link gets this form's event filter, where a mouse release on Label7 or Label9
        // switches the mode through Label5Click.
        auto* row = new QHBoxLayout();
        caption = new QLabel(panel);
        caption->setObjectName(QString::fromLatin1(captionName));
        link = LinkLabel(panel, linkName);
        link->installEventFilter(this);
        row->addWidget(caption);
        row->addWidget(link);
        row->addStretch(1);
        return row;
    };

    // Room area: the mode switch, the two pages and the traders.
    auto* roomLayout = AddPanel(this, Panel5, "Panel5");
    QHBoxLayout* roomModeRow = modeRow(Panel5, Label4, "Label4", Label7, "Label7");
    Label1 = new QLabel(Panel5);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(Panel5);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Label2 shows the traders' count in red; RefreshLogins sets it to LoginLast + 1.
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    Label3 = new QLabel(Panel5);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto* countRow = new QHBoxLayout();
    countRow->setSpacing(4);
    countRow->addWidget(Label1);
    countRow->addWidget(Label2);
    countRow->addWidget(Label3);
    countRow->addStretch(1);
    auto* pagesRow = new QHBoxLayout();
    pagesRow->setSpacing(4);
    Splitter1 = new TKeptSplitter(Qt::Vertical, 1, Panel5);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    CppWebBrowser1 = new TWebView(Splitter1);
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    CppWebBrowser2 = new TWebView(Splitter1);
    CppWebBrowser2->setObjectName(QStringLiteral("CppWebBrowser2"));
    // Each page keeps a few lines in sight.
    CppWebBrowser1->setMinimumHeight(48);
    CppWebBrowser2->setMinimumHeight(48);
    // When the splitter restores its split it asks for the private page's height, which
    // KeptPrivateHeight works out from the saved height and percentage.
    Splitter1->Kept = [this](int length) { return KeptPrivateHeight(length); };
    // A drag reports the private page's height and the splitter's length, which Splitter1Moved
    // turns into the kept percentage.
    Splitter1->Moved = [this](int size, int length) { Splitter1Moved(size, length); };
    // The pages are built here from the chat rings (40 room and 1000 private rows), which bound them.
    for (TWebView* view : {CppWebBrowser1, CppWebBrowser2}) {
        view->SetServerPages(HomeFile("smiley"));
        view->SetOwnPages();
    }
    for (TWebView* view : {CppWebBrowser1, CppWebBrowser2})
        view->OnBeforeNavigate = [this](const QUrl& url) { return PageLinkClicked(url); };
    auto* loginColumn = new QVBoxLayout();
    loginColumn->setSpacing(2);
    loginColumn->addLayout(countRow);
    LBLogins = new QListWidget(Panel5);
    LBLogins->setObjectName(QStringLiteral("LBLogins"));
    LBLogins->setFixedWidth(136);
    LBLogins->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LBLogins, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { LBLoginsDblClick(LBLogins->row(item)); });
    connect(LBLogins, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A press below the last row names no trader: the items then do nothing.
        QListWidgetItem* item = LBLogins->itemAt(pos);
        const int row = item ? LBLogins->row(item) : -1;
        // The trader is named only when the chat is alive and the row is within 0..LoginLast; the
        // nick is kept, not the row, so MenuRow can find the trader again after the list changes.
        FMenuOnTrader = !FChatAlive.expired() && row >= 0 && row <= FChat->LoginLast;
        FMenuNick = FMenuOnTrader ? FChat->Logins[static_cast<size_t>(row)].Nick : AnsiString();
        PopupMenu1->popup(LBLogins->viewport()->mapToGlobal(pos));
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* info = PopupMenu1->addAction(QString());
    info->setObjectName(QStringLiteral("Userinfo1"));
    // Both actions take MenuRow() at the moment they fire, so a trader who left meanwhile gives -1
    // and the handlers return.
    connect(info, &QAction::triggered, this, [this] { Userinfo1Click(MenuRow()); });
    QAction* stat = PopupMenu1->addAction(QString());
    stat->setObjectName(QStringLiteral("Tradereport1"));
    connect(stat, &QAction::triggered, this, [this] { Tradereport1Click(MenuRow()); });
    loginColumn->addWidget(LBLogins, 1);
    pagesRow->addWidget(Splitter1, 1);
    pagesRow->addLayout(loginColumn);
    roomLayout->addLayout(roomModeRow);
    roomLayout->addLayout(pagesRow, 1);
    layout->addWidget(Panel5, 1);

    // Support area.
    auto* supportLayout = AddPanel(this, Panel10, "Panel10");
    QHBoxLayout* supportModeRow = modeRow(Panel10, Label8, "Label8", Label9, "Label9");
    CppWebBrowser3 = new TWebView(Panel10);
    CppWebBrowser3->setObjectName(QStringLiteral("CppWebBrowser3"));
    CppWebBrowser3->SetServerPages(HomeFile("smiley"));
    CppWebBrowser3->SetOwnPages();
    supportLayout->addLayout(supportModeRow);
    supportLayout->addWidget(CppWebBrowser3, 1);
    layout->addWidget(Panel10, 1);
    // Each page view wraps one web view; the support page uses CppWebBrowser3, which only support
    // mode shows.
    FRoomPage = std::make_unique<TChatPageView>(CppWebBrowser1);
    FPrivatePage = std::make_unique<TChatPageView>(CppWebBrowser2);
    FSupportPage = std::make_unique<TChatPageView>(CppWebBrowser3);
    // The pacer calls RenderDue; the RenderCommonChatLater and RenderPrivateChatLater requests
    // only set a due flag and ask it.
    FRenderPacer = new TPaintPacer(this, [this] { RenderDue(); });
    // Single-shot timer for deferred page file writes; ArmPageFileTimer sets its delay and
    // WriteDuePageFiles runs on timeout.
    FPageFileTimer = new QTimer(this);
    FPageFileTimer->setSingleShot(true);
    connect(FPageFileTimer, &QTimer::timeout, this, &TTraderChatForm::WriteDuePageFiles);

    // Input panel, with the room's tools and recipients at its right.
    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(6);
    auto* inputLayout = AddPanel(this, Panel8, "Panel8");
    auto* styleRow = new QHBoxLayout();
    styleRow->setSpacing(2);
    CBColor = new TColorCombo(Panel8);
    CBColor->setObjectName(QStringLiteral("CBColor"));
    CBColor->clear();
    // The combo's rows follow ChatColors in order, so row 0 is Black, the colour selected below.
    for (const char* c : ChatColors)
        CBColor->addItem(QString::fromLatin1(c));
    CBColor->setCurrentIndex(0);
    CBColor->setMinimumWidth(104);
    Panel2 = Toggle(Panel8, "Panel2", QStringLiteral("B"), true, false, false);
    Panel3 = Toggle(Panel8, "Panel3", QStringLiteral("I"), false, true, false);
    Panel4 = Toggle(Panel8, "Panel4", QStringLiteral("U"), false, false, true);
    Panel7 = new QToolButton(Panel8);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setText(QStringLiteral("URL"));
    connect(Panel7, &QToolButton::clicked, this, [this] { Panel7Click(); });
    CBSmiley = new QComboBox(Panel8);
    CBSmiley->setObjectName(QStringLiteral("CBSmiley"));
    CBSmiley->setIconSize(QSize(19, 19));
    // Each smiley row takes its icon from the resource ":/smiley/<index>.png" and its text from
    // SmileyNames at the same index.
    for (int i = 0; i < SmileyCount; ++i)
        CBSmiley->addItem(QIcon(QStringLiteral(":/smiley/") + QString::number(i) + QStringLiteral(".png")),
                          QString::fromLatin1(SmileyNames[i]));
    CBSmiley->setCurrentIndex(0);
    // Choosing a smiley and pressing "+" both go to Panel1Click.
    connect(CBSmiley, QOverload<int>::of(&QComboBox::activated), this, [this] { Panel1Click(); });
    Panel6 = new QToolButton(Panel8);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setText(QStringLiteral("+"));
    connect(Panel6, &QToolButton::clicked, this, [this] { Panel1Click(); });
    styleRow->addWidget(CBColor);
    styleRow->addWidget(Panel2);
    styleRow->addWidget(Panel3);
    styleRow->addWidget(Panel4);
    styleRow->addWidget(Panel7);
    styleRow->addWidget(CBSmiley, 1);
    styleRow->addWidget(Panel6);
    int tag = 1;
    for (QToolButton* t : {Panel2, Panel3, Panel4}) {
        connect(t, &QToolButton::clicked, this, [this, tag] { Panel2Click(tag); });
        ++tag;
    }
    auto* memoRow = new QHBoxLayout();
    memoRow->setSpacing(4);
    WinMsg = new QPlainTextEdit(Panel8);
    WinMsg->setObjectName(QStringLiteral("WinMsg"));
    WinMsg->setFixedHeight(58);
    WinMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter catches Enter in the memo and turns it into a send (see eventFilter).
    WinMsg->installEventFilter(this);
    // The terminal's own edit menu, in the interface language of the moment it opens.
    FMemoMenu = new QMenu(this);
    WinMsg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WinMsg, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is cleared and filled again on every request, so its actions carry the current
        // texts and the memo's current state.
        FMemoMenu->clear();
        AddEditActions(FMemoMenu, WinMsg);
        UpdateEditActions(FMemoMenu, WinMsg);
        FMemoMenu->popup(WinMsg->mapToGlobal(at));
    });
    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(2);
    BtnAll = new QPushButton(Panel8);
    BtnAll->setObjectName(QStringLiteral("BtnAll"));
    BtnPrivate = new QPushButton(Panel8);
    BtnPrivate->setObjectName(QStringLiteral("BtnPrivate"));
    BtnPrivate->setEnabled(false);
    BtnSend = new QPushButton(Panel8);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    // BtnSend shows only in support mode, BtnAll and BtnPrivate only in room mode (see ApplyMode).
    BtnSend->setText(QStringLiteral(">>"));
    connect(BtnAll, &QPushButton::clicked, this, [this] { BtnAllClick(); });
    connect(BtnPrivate, &QPushButton::clicked, this, [this] { BtnPrivateClick(); });
    connect(BtnSend, &QPushButton::clicked, this, [this] { BtnSendClick(); });
    buttons->addWidget(BtnAll);
    buttons->addWidget(BtnPrivate);
    buttons->addWidget(BtnSend);
    buttons->addStretch(1);
    memoRow->addWidget(WinMsg, 1);
    memoRow->addLayout(buttons);
    inputLayout->addLayout(styleRow);
    inputLayout->addLayout(memoRow);

    auto* toolsLayout = AddPanel(this, Panel1, "Panel1");
    // The tools column has the same fixed width of 136 as the traders' list above it.
    Panel1->setFixedWidth(136);
    auto* toolRow = new QHBoxLayout();
    toolRow->setSpacing(2);
    auto tool = [this](const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        // The tool buttons take their icons from the current style's standard icons.
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        return b;
    };
    Image1 = tool("Image1", QStyle::SP_DialogResetButton);
    Image2 = tool("Image2", QStyle::SP_FileDialogInfoView);
    Image4 = tool("Image4", QStyle::SP_FileDialogDetailedView);
    connect(Image1, &QToolButton::clicked, this, [this] { Image1Click(); });
    connect(Image2, &QToolButton::clicked, this, [this] { Image2Click(); });
    connect(Image4, &QToolButton::clicked, this, [this] { Image4Click(); });
    Label6 = new QToolButton(Panel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setText(QStringLiteral("Admin"));
    Label6->setAutoRaise(true);
    connect(Label6, &QToolButton::clicked, this, [this] { SetRoomAdminMode(); });
    toolRow->addWidget(Image1);
    toolRow->addWidget(Image2);
    toolRow->addWidget(Image4);
    toolRow->addStretch(1);
    toolRow->addWidget(Label6);
    CbPrivLogin = new QComboBox(Panel1);
    CbPrivLogin->setObjectName(QStringLiteral("CbPrivLogin"));
    // activated fires only on the user's choice, so filling or selecting the combo from code does
    // not call CbPrivLoginChange.
    connect(CbPrivLogin, QOverload<int>::of(&QComboBox::activated), this, [this] { CbPrivLoginChange(); });
    RBAll = new QRadioButton(Panel1);
    RBAll->setObjectName(QStringLiteral("RBAll"));
    // RBAll starts checked, so Enter in the memo sends to everyone until RBPrivate is chosen.
    RBAll->setChecked(true);
    RBPrivate = new QRadioButton(Panel1);
    RBPrivate->setObjectName(QStringLiteral("RBPrivate"));
    auto* radios = new QHBoxLayout();
    radios->addWidget(RBAll);
    radios->addWidget(RBPrivate);
    toolsLayout->addLayout(toolRow);
    toolsLayout->addWidget(CbPrivLogin);
    toolsLayout->addLayout(radios);
    toolsLayout->addStretch(1);

    bottom->addWidget(Panel8, 1);
    bottom->addWidget(Panel1);
    layout->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The status bar carries two labels: a stretching one of at least 200 pixels and a fixed one
    // of 50.
    FStatus0 = new QLabel(StatusBar1);
    FStatus0->setObjectName(QStringLiteral("StatusPanel0"));
    FStatus0->setMinimumWidth(200);
    FStatus1 = new QLabel(StatusBar1);
    FStatus1->setObjectName(QStringLiteral("StatusPanel1"));
    FStatus1->setFixedWidth(50);
    StatusBar1->addWidget(FStatus0, 1);
    StatusBar1->addWidget(FStatus1);
    layout->addWidget(StatusBar1);
}

void TTraderChatForm::ApplyTexts()
{
    // The caption set here holds in room mode only: ApplyMode replaces it with slot 51 in support
    // mode.
    setWindowTitle(Txt(622));
    Label1->setText(Txt(623));
    Label3->setText(Txt(624));
    Image1->setToolTip(Txt(626));
    Image2->setToolTip(Txt(627));
    // The settings button opens the chat settings dialog and carries its name; 625 is the hint of the
    // Image3 that never shows.
    Image4->setToolTip(Txt(653));
    Panel2->setToolTip(Txt(628));
    Panel3->setToolTip(Txt(629));
    Panel4->setToolTip(Txt(630));
    Panel7->setToolTip(Txt(633));
    Label7->setText(Txt(637));
    Label4->setText(Txt(639));
    Label8->setText(Txt(639));
    Label9->setText(Txt(638));
    RBAll->setText(Txt(631));
    // The radio buttons and the send buttons share their slots, 631 for everyone and 632 for
    // private, as do Label4 and Label8 with 639.
    BtnAll->setText(Txt(631));
    RBPrivate->setText(Txt(632));
    BtnPrivate->setText(Txt(632));
    // The menu actions are told apart by object name: Userinfo1 takes slot 640, any other action
    // slot 641.
    for (QAction* a : PopupMenu1->actions())
        a->setText(Txt(a->objectName() == QLatin1String("Userinfo1") ? 640 : 641));
}

// ---------------------------------------------------------------------------------------------------
// Modes and pages
// ---------------------------------------------------------------------------------------------------

void TTraderChatForm::ApplyMode()
{
    // Mode 0 (room) holds only when the host grants the traders' chat and its chat mode is 0; no
    // host, no grant or any other chat mode gives 1 (support). For example, granted with chat mode
    // 2 gives 1.
    const bool granted = FHost && FHost->TraderChatGranted();
    Mode = static_cast<unsigned char>(granted ? (FHost->ChatMode() == 0 ? 0 : 1) : 1);
    const bool room = Mode == 0;
    setWindowTitle(Txt(room ? 622 : 51));
    setMinimumWidth(room ? 496 : 380);
    Panel5->setVisible(room);
    Panel1->setVisible(room);
    Panel10->setVisible(!room);
    BtnSend->setVisible(!room);
    BtnAll->setVisible(room);
    BtnPrivate->setVisible(room);
    // The support area's mode links show only when the room is granted, since only then can the
    // user switch back to it.
    Label8->setVisible(!room && granted);
    Label9->setVisible(!room && granted);
}

void TTraderChatForm::SendState(unsigned char state)
{
    if (!FHost)
        return;
    // The message is the MsgTraderChatState byte followed by the state byte; without a host
    // nothing is sent.
    TIPString m;
    m.AddByte(MsgTraderChatState);
    m.AddByte(state);
    FHost->SendToServer(m);
}

// Shows a page and writes its HTML file now or later: a paced render whose file was written less
// than PageFilePaceMs ago shows the rows at once and leaves the file for the timer; anything else
// writes the file first. The view is shown from rows before they are moved into the record.
void TTraderChatForm::ShowPage(TChatPageView& page, const QString& file, std::vector<TChatPageView::TPageRow> rows,
                               bool room)
{
    const int order = FHost ? FHost->ChatSortBy() : 0;
    TPageFile& out = room ? FRoomFile : FPrivateFile;
    // With P as the pace: a file written at tick 1000 and a paced render at tick 1000 + P - 200
    // defers the write; the same render at 1000 + P writes it at once.
    if (FPacedRender && out.Written && AppClock().TickMs() - out.LastMs < PageFilePaceMs) {
        page.Show(file, rows, order);
        out.File = file;
        out.Rows = std::move(rows);
        // Only the first deferral arms the timer; later ones just replace File and Rows, so only
        // the newest rows reach the file.
        if (!out.Due) {
            out.Due = true;
            ArmPageFileTimer();
        }
    } else {
        WritePage(out, file, rows, room);
        page.Show(file, rows, order);
    }
    // The view scrolls to the newest row (the pages carry no script).
    TWebView* view = page.View();
    // Sort order 1 scrolls to the end of the page, any other order to its start.
    const bool bottom = order == 1;
    view->moveCursor(bottom ? QTextCursor::End : QTextCursor::Start);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bottom ? bar->maximum() : 0);
}

void TTraderChatForm::WritePage(TPageFile& page, const QString& file,
                                const std::vector<TChatPageView::TPageRow>& rows, bool room)
{
    // The file's content comes from the manager's PageFile for these rows; the record is then
    // marked written now, with nothing left due.
    WritePageFile(file, FChat->PageFile(rows, room));
    page.Due = false;
    page.Rows.clear();
    page.Written = true;
    page.LastMs = AppClock().TickMs();
}

void TTraderChatForm::ArmPageFileTimer()
{
    // The delay is the shortest time left among the due records, held between 0 and the pace. With
    // P as the pace, a record written at tick T waits T + P - now; if now is T + P + 30 that is
    // -30 and becomes 0.
    qint64 wait = PageFilePaceMs;
    for (const TPageFile* page : {&FRoomFile, &FPrivateFile})
        if (page->Due)
            wait = std::min(wait, page->LastMs + PageFilePaceMs - AppClock().TickMs());
    FPageFileTimer->start(static_cast<int>(std::clamp<qint64>(wait, 0, PageFilePaceMs)));
}

void TTraderChatForm::WriteDuePageFiles()
{
    // Only records whose pace has passed are written; the others stay due and the timer is armed
    // again for them.
    for (TPageFile* page : {&FRoomFile, &FPrivateFile}) {
        if (!page->Due || AppClock().TickMs() - page->LastMs < PageFilePaceMs)
            continue;
        // The rows are moved out of the record before writing, so the record no longer holds them.
        const std::vector<TChatPageView::TPageRow> rows = std::move(page->Rows);
        WritePage(*page, page->File, rows, page == &FRoomFile);
    }
    if (FRoomFile.Due || FPrivateFile.Due)
        ArmPageFileTimer();
    else
        FPageFileTimer->stop();
}

bool TTraderChatForm::PageFileWaiting() const
{
    // True while either page still has a deferred file write.
    return FRoomFile.Due || FPrivateFile.Due;
}

bool TTraderChatForm::IsActiveChild() const
{
    // Inside an MDI area the window counts as active only when it is the area's active sub-window;
    // outside one the top-level window's own activity decides.
    const QMdiSubWindow* sub = SubWindow();
    if (sub && sub->mdiArea())
        return sub->mdiArea()->activeSubWindow() == sub;
    return isActiveWindow();
}

void TTraderChatForm::FocusMemo()
{
    // Only inside the window the user works in: the keyboard given to a control of another window makes
    // that window active, and a message arriving took the user's window away and reordered the page.
    if (isVisible() && WinMsg->isEnabled() && IsActiveChild())
        WinMsg->setFocus();
}

void TTraderChatForm::RefreshContents()
{
    RenderCommonChat();
    RenderPrivateChat();
}

void TTraderChatForm::TakeConfirmation()
{
    // Acts only when the manager's confirmed id equals PendingId; a locked input then loses its
    // text and style toggles before it is unlocked. Every render calls this first.
    if (FChat->ConfirmedId != PendingId)
        return;
    if (FLocked) {
        WinMsg->clear();
        for (QToolButton* t : {Panel2, Panel3, Panel4})
            t->setChecked(false);
    }
    UnlockInput();
}

void TTraderChatForm::RenderCommonChatLater()
{
    // The due flags let RenderDue redraw only the pages that were asked for.
    FRoomDue = true;
    FRenderPacer->Request();
}

void TTraderChatForm::RenderPrivateChatLater()
{
    FPrivateDue = true;
    FRenderPacer->Request();
}

void TTraderChatForm::RenderDue()
{
    // FPacedRender is true only for the renders made here, so only they may defer a page file; a
    // direct render always writes it.
    FPacedRender = true;
    if (FRoomDue)
        RenderCommonChat();
    if (FPrivateDue)
        RenderPrivateChat();
    FPacedRender = false;
    // Tells the pacer that this render is over.
    FRenderPacer->Done();
}

void TTraderChatForm::RenderCommonChat()
{
    // The flag is cleared before the liveness check, so an expired chat does not leave it set.
    FRoomDue = false;
    if (FChatAlive.expired())
        return;
    TakeConfirmation();
    ShowPage(*FRoomPage, HomeFile("comchat.html"), FChat->RoomPageRows(), true);
    if (isVisible() && IsActiveChild())
        StatusBar1->setFocus();
    FocusMemo();
}

void TTraderChatForm::RenderPrivateChat()
{
    FPrivateDue = false;
    if (FChatAlive.expired())
        return;
    TakeConfirmation();
    // Support mode draws the support page, room mode the private page; both use privchat.html, and
    // PrivatePageRows gets whether the mode is support.
    ShowPage(Mode == 1 ? *FSupportPage : *FPrivatePage, HomeFile("privchat.html"), FChat->PrivatePageRows(Mode == 1),
             false);
    // A private or support message brings a hidden window back (the history's too, at every login).
    if (FCreated && FChat->PrivLast != -1 && !IsShown() && FHost)
        FHost->ShowForLine();
    FocusMemo();
}

void TTraderChatForm::ShowLoadingPages()
{
    // Acts only in room mode before the history has loaded, with a live chat.
    if (FChatAlive.expired() || FChat->HistoryLoaded || Mode != 0)
        return;
    for (const auto& [page, name] :
         {std::pair {FRoomPage.get(), "comchat.html"}, std::pair {FPrivatePage.get(), "privchat.html"}}) {
        const QString file = HomeFile(name);
        SaveTextToFile(file, ChatLoadingPage());
        // Each record is marked as written now with nothing due, so a deferred write cannot
        // overwrite the loading page, and a paced render within the pace defers its file.
        TPageFile& out = page == FRoomPage.get() ? FRoomFile : FPrivateFile;
        out.Due = false;
        out.Rows.clear();
        out.Written = true;
        out.LastMs = AppClock().TickMs();
        page->View()->Navigate2(file);
        page->Forget();
    }
    FocusMemo();
}

void TTraderChatForm::Rebuild()
{
    Splitter1->ApplyKept();
    ShowLoadingPages();
    // Without a host the recipient chosen is "Admin".
    SelectRecipient(FHost ? FHost->ChatPrivLogin() : AnsiString("Admin"));
}

void TTraderChatForm::ServicesChanged()
{
    // Another account may be granted the room or not: the window kept the room of the last one (its
    // caption, its list and buttons for a room the session does not grant) or the support mode without the
    // switch back. An unchanged mode keeps its pages, which the join fills again.
    const bool granted = FHost && FHost->TraderChatGranted();
    const unsigned char mode = granted && FHost->ChatMode() == 0 ? 0 : 1;
    // Returns when the mode stays and Label8's hidden state already fits: hidden exactly when the
    // mode is 0 or the room is not granted. For example, mode 1 staying while the grant is lost
    // leaves Label8 visible, so the window is rebuilt.
    if (mode == Mode && Label8->isHidden() == (mode == 0 || !granted))
        return;
    ApplyMode();
    RenderCommonChat();
    RenderPrivateChat();
}

void TTraderChatForm::SetMode(unsigned char mode)
{
    // The host keeps the mode too, since ApplyMode reads it back from the host rather than from
    // Mode.
    Mode = mode;
    if (FHost)
        FHost->SetChatMode(mode);
    ApplyMode();
    RenderPrivateChat();
    // The new mode goes to the server as the state byte.
    SendState(Mode);
}

void TTraderChatForm::Label5Click(int tag)
{
    // Label7 passes 1 (support) and Label9 passes 2, which gives 0 (room); ApplyMode may still
    // settle on another mode, which the second call sends.
    SetMode(tag == 1 ? 1 : 0);
    // The server hears the mode that the window took, once more.
    SetMode(Mode);
}

void TTraderChatForm::Splitter1Moved(int privateHeight, int length)
{
    if (length <= 0)
        return;
    // Integer division: a private height of 150 in a length of 500 gives 30.
    const int percent = privateHeight * 100 / length;
    if (FHost)
        FHost->SetChatSplitPercent(percent);
    // The percentage alone brings the split back only to a pixel or three; the kind's properties, which
    // configurations carry, keep the height with the percentage it belongs to.
    if (Tag < WindowPropsCount) {
        WindowProps()[Tag].ColWidths[0] = privateHeight;
        WindowProps()[Tag].ColWidths[1] = percent;
    }
}

int TTraderChatForm::KeptPrivateHeight(int length) const
{
    // Without a host the share is 30 percent.
    const int percent = FHost ? FHost->ChatSplitPercent() : 30;
    if (Tag < WindowPropsCount) {
        const int height = WindowProps()[Tag].ColWidths[0];
        // The saved height wins only when it gives the same percentage at this length: 152 in 500
        // gives 30 and is kept; in 600 it gives 25, so 30 percent of 600, 180, is used.
        if (height > 0 && length > 0 && height * 100 / length == percent)
            return height;
    }
    return length * percent / 100;
}

void TTraderChatForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    TChildForm::StreamLayout(mode, msg, version);
    if (mode == 0) {
        msg.AddByte(static_cast<unsigned char>(FHost ? FHost->ChatMode() : Mode));
        msg.AddInt(FHost ? FHost->ChatSplitPercent() : 30);
    } else if (mode == 1) {
        const unsigned char chatMode = msg.ReadByte();
        int percent = static_cast<int>(msg.ReadInt());
        // A small share that the kind's properties hold as the user's own drag is the user's split.
        const bool dragged = Tag < WindowPropsCount && WindowProps()[Tag].ColWidths[0] > 0 &&
                             WindowProps()[Tag].ColWidths[1] == percent;
        // Shares under 25 become 30 unless the record holds a saved height with exactly this
        // percentage: 20 with ColWidths[1] of 20 and a ColWidths[0] above 0 stays 20.
        if (percent < 25 && !dragged)
            percent = 30;
        if (FHost) {
            FHost->SetChatMode(chatMode);
            FHost->SetChatSplitPercent(percent);
        }
        // The kind's split follows the record, where it keeps one, so that the next window takes the same.
        if (Tag < WindowPropsCount && WindowProps()[Tag].ColWidths[1] > 0)
            WindowProps()[Tag].ColWidths[1] = percent;
        Mode = chatMode;
        StorePlacement();
        // ApplyMode recomputes Mode from the host, which was given the read chat mode above.
        ApplyMode();
        Splitter1->ApplyKept();
    }
}

// ---------------------------------------------------------------------------------------------------
// The traders' list
// ---------------------------------------------------------------------------------------------------

void TTraderChatForm::RefreshLogins()
{
    if (FChatAlive.expired())
        return;
    // The count is LoginLast + 1, so a list with LoginLast -1 shows 0.
    Label2->setText(QString::number(FChat->LoginLast + 1));
    // The row at the list's top-left corner, -1 when the list is empty, and the selected text are
    // kept so the rebuilt list scrolls and selects as before.
    const int top = LBLogins->indexAt(QPoint(2, 2)).row();
    const QString selected = LBLogins->currentItem() ? LBLogins->currentItem()->text() : QString();
    LBLogins->clear();
    for (int i = 0; i <= FChat->LoginLast; ++i) {
        const TTraderChatManager::TLogin& login = FChat->Logins[static_cast<size_t>(i)];
        auto* item = new QListWidgetItem(AnsiToQt(login.Nick), LBLogins);
        item->setSizeHint(QSize(0, 15));
        // Own nick red, traders who take private messages navy, the others silver.
        item->setForeground(login.Nick == FChat->Nick ? QColor(Qt::red)
                            : login.PrivateAllowed  ? QColor(0, 0, 128)
                                                    : QColor(192, 192, 192));
    }
    if (!selected.isEmpty()) {
        // The selection comes back only for an exact, case-sensitive match of the old text; a
        // trader who left leaves nothing selected.
        const QList<QListWidgetItem*> found = LBLogins->findItems(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            LBLogins->setCurrentItem(found.first());
    }
    if (top >= 0 && top < LBLogins->count())
        LBLogins->scrollToItem(LBLogins->item(top), QAbstractItemView::PositionAtTop);
    FocusMemo();
}

int TTraderChatForm::MenuRow() const
{
    // The row the pressed trader holds now; a trader gone since names no row.
    if (!FMenuOnTrader || FChatAlive.expired())
        return -1;
    for (int i = 0; i <= FChat->LoginLast; ++i)
        if (FChat->Logins[static_cast<size_t>(i)].Nick == FMenuNick)
            return i;
    return -1;
}

void TTraderChatForm::LBLoginsDblClick(int row)
{
    // Rows outside 0..LoginLast, the user's own nick and traders who do not allow private messages
    // are ignored.
    if (FChatAlive.expired() || row < 0 || row > FChat->LoginLast)
        return;
    const TTraderChatManager::TLogin& login = FChat->Logins[static_cast<size_t>(row)];
    if (login.Nick == FChat->Nick || !login.PrivateAllowed)
        return;
    UsePrivLogin(login.Nick);
    SelectRecipient(login.Nick);
}

void TTraderChatForm::Userinfo1Click(int row)
{
    // Asks the server for the trader's profile with a MsgTraderProfile message carrying the nick.
    if (FChatAlive.expired() || !FHost || row < 0 || row > FChat->LoginLast)
        return;
    TIPString m;
    m.AddByte(MsgTraderProfile);
    m.AddString(FChat->Logins[static_cast<size_t>(row)].Nick);
    FHost->SendToServer(m);
}

void TTraderChatForm::Tradereport1Click(int row)
{
    if (FChatAlive.expired() || !FHost || row < 0 || row > FChat->LoginLast)
        return;
    const int id = FChat->Logins[static_cast<size_t>(row)].Id;
    // A trader id below 1 has no statistics page, so the host shows an information fragment
    // instead.
    if (id < 1) {
        FHost->ShowUserInfo(NoTraderInfoFragment());
        return;
    }
    // Builds the trader statistics page address from the host's web host and the trader's id.
    FHost->ShowWebPage("http://" + FHost->WebHost() + "/competstat/tradestat.php?&numb=0&traderid=" +
                           AnsiString::number(id),
                       AnsiString());
}

// ---------------------------------------------------------------------------------------------------
// Tool buttons
// ---------------------------------------------------------------------------------------------------

void TTraderChatForm::Image1Click()
{
    // Clears the private messages only after the user confirms.
    if (FChatAlive.expired() || !FHost || !FHost->Confirm(Txt(111), Txt(84)))
        return;
    FChat->ClearPrivate();
    RenderPrivateChat();
}

void TTraderChatForm::Image2Click()
{
    if (FChatAlive.expired() || !FHost)
        return;
    AnsiString host = FHost->WebHost();
    const bool secure = host.toLower().startsWith("https://");
    if (secure)
        host = host.mid(8);
    else if (host.toLower().startsWith("http://"))
        host = host.mid(7);
    while (host.endsWith('/'))
        host.chop(1);
    // Without a trader id the authorisation page opens and nothing is sent.
    if (FChat->TraderId == 0) {
        FHost->ShowWebPage((secure ? "https://" : "http://") + host + "/forms/tradercard_auth.php", AnsiString());
        return;
    }
    if (!secure) {
        // The card's password never travels in the clear: the page asks for it instead.
        FHost->LogLine(QtToAnsi(SlotText(
            1029, "Traders' chat: the web host is not an https address; the trader card password is not sent")));
        FHost->ShowWebPage("http://" + host + "/forms/tradercard_auth.php", AnsiString());
        return;
    }
    // Over https the nick and the web password are passed percent-encoded as the second argument
    // of ShowWebPage.
    FHost->ShowWebPage("https://" + host + "/forms/tradercard.php",
                       "Nick=" + FChat->Nick.toPercentEncoding() + "&Passw=" + FChat->WebPassword.toPercentEncoding());
}

void TTraderChatForm::Image4Click()
{
    // The dialog is created once and kept; each click loads the current sort order and font size
    // into it, with 0 and 3 when there is no host.
    if (!FSettingsDialog) {
        FSettingsDialog = new TChatSettingsForm(FLan, this);
        FSettingsDialog->setWindowModality(Qt::ApplicationModal);
        // OK stores the chosen sort order and font size in the host.
        FSettingsDialog->OnOK = [this](int sortBy, int fontSize) {
            if (FHost)
                FHost->SetChatLook(sortBy, fontSize);
        };
        // Both pages follow the dialog, whichever button closed it.
        connect(FSettingsDialog, &QDialog::finished, this, [this] { RefreshContents(); });
    }
    FSettingsDialog->Setup(FHost ? FHost->ChatSortBy() : 0, FHost ? FHost->ChatFontSizeIndex() : 3);
    FSettingsDialog->open();
}

// ---------------------------------------------------------------------------------------------------
// Close
// ---------------------------------------------------------------------------------------------------

void TTraderChatForm::closeEvent(QCloseEvent* event)
{
    TChildForm::closeEvent(event);
    // A close refused by the base class stops here, leaving the window and its files as they are.
    if (!event->isAccepted())
        return;
    SendTimer.SetEnabled(false);
    StorePlacement();
    SendState(11);
    // Deferred writes are cancelled before the files are removed, so the timer cannot write them
    // back.
    FRoomFile.Due = FPrivateFile.Due = false;
    FPageFileTimer->stop();
    for (const char* name : {"comchat.html", "privchat.html", "logchat.html"})
        QFile::remove(HomeFile(name));
}

// Handles three cases: the sub-window moving or resizing, a mouse release on a mode link, and
// Enter in the memo; everything else goes to the base class.
bool TTraderChatForm::eventFilter(QObject* watched, QEvent* event)
{
    // The kind's record follows the window while it is open, as a desktop read gives it: a configuration
    // saved with the window open reads back into the same record and saves again unchanged.
    if (watched == SubWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The base class sees the event first and its result is returned.
        const bool done = TChildForm::eventFilter(watched, event);
        // Not while the placement is pending, so the MDI area's own placement cannot overwrite the
        // record before showEvent applies it.
        if (FCreated && !FPlacePending && SubWindow()->isVisible())
            StorePlacement();
        return done;
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == Label7 || watched == Label9)) {
        // Label7 asks for mode 1 (support), Label9 for mode 0 (room), through Label5Click.
        Label5Click(watched == Label7 ? 1 : 2);
        return true;
    }
    if (watched == WinMsg && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return and Enter send whatever modifier is held; the filter consumes the key so the memo
        // never receives it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter sends and never adds a line.
            if (RBAll->isChecked())
                BtnAllClick();
            else
                BtnPrivateClick();
            return true;
        }
    }
    return TChildForm::eventFilter(watched, event);
}
