/*
 * Order ticket shown as a child window inside a skinned frame. A symbol tree sits on the left; on
 * the right are order type, side, price and lots, an optional second (OCO) leg, the lot size
 * class, and links to a parent order or an open position. BtnSendClick gathers the controls
 * through Fields, checks them with MissingTicketField and BuildOrderBody, and sends a new or
 * modify message through the host. The order manager's ReplyHandler then routes answers to
 * OnOrderReply, while a 1 s timer polls for active orders and finally gives up. Session and store
 * events refill the link lists and decide which typed entry survives; the window's place is read
 * from the settings file on the first show and written on close.
 */
#include "trading/SetOrdForm.h"

#include "forms/NumericKeys.h"

#include "connection/ServiceFlags.h"
#include "forms/SlimForm.h"
#include "forms/StationIcons.h"
#include "market/SymbolTreeForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SymbolTreeFill.h"
#include "trading/TradingHost.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Navy is for neutral text, blue for an accepted order, red for errors and refusals.
const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);

// Tab k of the ticket holds market TabMarkets[k].
constexpr unsigned char TabMarkets[4] = {1, 3, 2, 5};

} // namespace

// Returns the service flag needed to trade a market. Codes without a flag, such as 0 or 4, return
// -1.
int TradingServiceOf(unsigned char market)
{
    switch (market) {
    case 1: return sfFXTrading;
    case 2: return sfCFDTrading;
    case 3: return sfFUTTrading;
    case 5: return sfOPTTrading;
    default: return -1;
    }
}

// A market without a service flag is always granted. For example, market 0 gives -1 and true,
// while market 1 needs sfFXTrading.
bool TradingGranted(const TTradingHost& host, unsigned char market)
{
    const int service = TradingServiceOf(market);
    return service < 0 || host.HasService(service);
}

TSetOrdForm::TSetOrdForm(TTradingHost* host, TLanManager* lang, TQuoteManager* quotes, TPosManager* positions,
                         TOrdManager* orders, unsigned char kind, QWidget* parent)
    : TChildForm(kind, parent), Kind(kind), FHost(host), FLang(lang), FQuotes(quotes), FPositions(positions),
      FOrders(orders)
{
    setObjectName(QStringLiteral("SetOrdForm"));
    BuildControls();
    // Ticks every second while an answer is awaited; SendTimerTimer counts the ticks.
    FSendTimer.setInterval(1000);
    connect(&FSendTimer, &QTimer::timeout, this, &TSetOrdForm::SendTimerTimer);
    LoadTreeSortOrder();
    SetCaptions(Txt(417));
    // The store may outlive the window, or the window the store: the handler holds only a guarded pointer.
    if (FOrders) {
        QPointer<TSetOrdForm> self(this);
        // This replaces whatever reply handler the order manager held before. closeEvent clears it
        // again.
        FOrders->ReplyHandler = [self](unsigned char status, const AnsiString& text, int id) {
            if (self)
                self->OnOrderReply(status, text, id);
        };
    }
    // ClearEntry and then UpdateTypeControls set the starting state of every control.
    ClearEntry();
    UpdateTypeControls();
}

TSetOrdForm::~TSetOrdForm() = default;

QString TSetOrdForm::Txt(int slot) const
{
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

void TSetOrdForm::BuildControls()
{
    SlimForm = new TSlimForm(this);
    // Helpers that create a named control as a child of this window. radio also joins the button
    // group that makes it exclusive.
    auto radio = [this](const char* name, int slot, QButtonGroup* group) {
        auto* r = new QRadioButton(Txt(slot), this);
        r->setObjectName(QString::fromLatin1(name));
        group->addButton(r);
        return r;
    };
    auto label = [this](const char* name, int slot) {
        auto* l = new QLabel(Txt(slot), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    // Each up-down spans 1..LotsBoxMax and writes its value into its lots field, since eventFilter
    // blocks typing into Lots.
    auto updown = [this](const char* name, QLineEdit* target) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(1, LotsBoxMax);
        s->setFixedWidth(18);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        connect(s, &QSpinBox::valueChanged, this, [target](int v) { target->setText(QString::number(v)); });
        return s;
    };

    // The tab bar is never shown. Its index selects the market through TabMarkets and drives
    // TabControl1Change.
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    for (int i = 0; i < 3; ++i)
        TabControl1->addTab(QString());
    TabControl1->hide();
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumWidth(130);
    TreeView1->setMaximumWidth(170);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { TreeView1Change(node); });
    FTreeGroup = new QButtonGroup(this);
    const char* treeNames[3] = {"ToolButton1", "ToolButton2", "ToolButton3"};
    QToolButton* treeButtons[3];
    for (int i = 0; i < 3; ++i) {
        treeButtons[i] = new QToolButton(this);
        treeButtons[i]->setObjectName(QString::fromLatin1(treeNames[i]));
        // "By alphabet", "By Exchange", "By Category": the words of the alarm editor's same buttons.
        treeButtons[i]->setText(Txt(776 + i));
        treeButtons[i]->setIcon(StationIcon(QString::fromLatin1(TSymbolTreeForm::GroupingIcons[i])));
        treeButtons[i]->setToolTip(Txt(776 + i));
        treeButtons[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        treeButtons[i]->setCheckable(true);
        FTreeGroup->addButton(treeButtons[i], i);
        connect(treeButtons[i], &QToolButton::clicked, this, [this, i] { ToolButtonClick(i); });
    }
    ToolButton1 = treeButtons[0];
    ToolButton2 = treeButtons[1];
    ToolButton3 = treeButtons[2];

    // The symbol is held in the hidden editable CBSymb, whose list FillSymbols fills; SymbShow is
    // only a read-only display.
    SymbShow = edit("SymbShow");
    SymbShow->setReadOnly(true);
    CBSymb = combo("CBSymb");
    CBSymb->setEditable(true);
    CBSymb->hide();
    connect(CBSymb, &QComboBox::currentTextChanged, this, [this] { CBSymbChange(); });
    Label1 = label("Label1", 419);
    CBOrdID = combo("CBOrdID");
    // activated fires only on a user choice, so refills through SetComboEntries do not toggle the
    // other link list.
    connect(CBOrdID, &QComboBox::activated, this, [this] { CBOrdIDChange(CBOrdID); });
    Label3 = label("Label3", 420);
    CBOpenPosID = combo("CBOpenPosID");
    connect(CBOpenPosID, &QComboBox::activated, this, [this] { CBOrdIDChange(CBOpenPosID); });
    Label2 = label("Label2", 69);

    FTypeGroup = new QButtonGroup(this);
    FSideGroup = new QButtonGroup(this);
    FDTypeGroup = new QButtonGroup(this);
    FDSideGroup = new QButtonGroup(this);
    FSizeGroup = new QButtonGroup(this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    RBMarket = radio("RBMarket", 184, FTypeGroup);
    RBLimit = radio("RBLimit", 185, FTypeGroup);
    RBStop = radio("RBStop", 186, FTypeGroup);
    RBTrailingStop = radio("RBTrailingStop", 187, FTypeGroup);
    RBBuy = radio("RBBuy", 72, FSideGroup);
    RBSell = radio("RBSell", 74, FSideGroup);
    Label5 = label("Label5", 81);
    Price = edit("Price");
    Label4 = label("Label4", 78);
    Lots = edit("Lots");
    UpDown1 = updown("UpDown1", Lots);
    // Each order type choice re-enables or disables the price, OCO and link controls.
    for (QAbstractButton* b : FTypeGroup->buttons())
        connect(b, &QAbstractButton::clicked, this, [this] { UpdateTypeControls(); });

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::StyledPanel);
    ChBOCO = new QCheckBox(Txt(189), this);
    ChBOCO->setObjectName(QStringLiteral("ChBOCO"));
    connect(ChBOCO, &QCheckBox::clicked, this, [this] { UpdateTypeControls(); });
    RBDLimit = radio("RBDLimit", 185, FDTypeGroup);
    RBDStop = radio("RBDStop", 186, FDTypeGroup);
    RBDBuy = radio("RBDBuy", 72, FDSideGroup);
    RBDSell = radio("RBDSell", 74, FDSideGroup);
    Label7 = label("Label7", 81);
    DPrice = edit("DPrice");
    Label6 = label("Label6", 78);
    DLots = edit("DLots");
    UpDown2 = updown("UpDown2", DLots);

    RBStandard = radio("RBStandard", 79, FSizeGroup);
    RBMini = radio("RBMini", 80, FSizeGroup);
    // toggled fires both when Standard is checked and when Mini takes its place in the exclusive
    // group, so one connection covers both tints.
    connect(RBStandard, &QRadioButton::toggled, this, [this] { RBStandardClick(); });

    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    Message->setWordWrap(true);
    Message->setMinimumHeight(32);
    Message->setFrameShape(QFrame::StyledPanel);
    BtnSend = new QPushButton(Txt(206), this);
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    connect(BtnSend, &QPushButton::clicked, this, [this] { BtnSendClick(); });
    BtnExit = new QPushButton(Txt(208), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // Closing the frame rather than this widget runs the child-window close path, and with it
    // closeEvent's settings save.
    connect(BtnExit, &QPushButton::clicked, this, [this] { Frame()->close(); });

    // These three boxes take their key presses through eventFilter.
    Lots->installEventFilter(this);
    Price->installEventFilter(this);
    DPrice->installEventFilter(this);

    // Layout, inside the skin: the symbol tree on the left, the ticket on the right.
    auto* root = new QHBoxLayout(SlimForm->Client());
    root->setContentsMargins(4, 4, 4, 4);
    auto* left = new QVBoxLayout;
    // One under the other: the words do not fit side by side over the tree.
    auto* treeBar = new QVBoxLayout;
    treeBar->setSpacing(1);
    for (QToolButton* b : treeButtons)
        treeBar->addWidget(b);
    left->addLayout(treeBar);
    left->addWidget(TreeView1, 1);
    root->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* head = new QGridLayout;
    head->addWidget(Label2, 0, 0);
    head->addWidget(SymbShow, 0, 1);
    head->addWidget(Label1, 1, 0);
    head->addWidget(CBOrdID, 1, 1);
    head->addWidget(Label3, 2, 0);
    head->addWidget(CBOpenPosID, 2, 1);
    right->addLayout(head);

    auto* p1 = new QGridLayout(Panel1);
    p1->setContentsMargins(4, 4, 4, 4);
    p1->addWidget(RBMarket, 0, 0);
    p1->addWidget(RBLimit, 0, 1);
    p1->addWidget(RBStop, 1, 0);
    p1->addWidget(RBTrailingStop, 1, 1);
    p1->addWidget(RBBuy, 2, 0);
    p1->addWidget(RBSell, 2, 1);
    p1->addWidget(Label5, 3, 0);
    p1->addWidget(Price, 3, 1);
    auto* lots1 = new QHBoxLayout;
    lots1->addWidget(Lots);
    lots1->addWidget(UpDown1);
    p1->addWidget(Label4, 4, 0);
    p1->addLayout(lots1, 4, 1);
    right->addWidget(Panel1);

    auto* p4 = new QGridLayout(Panel4);
    p4->setContentsMargins(4, 4, 4, 4);
    p4->addWidget(ChBOCO, 0, 0, 1, 2);
    p4->addWidget(RBDLimit, 1, 0);
    p4->addWidget(RBDStop, 1, 1);
    p4->addWidget(RBDBuy, 2, 0);
    p4->addWidget(RBDSell, 2, 1);
    p4->addWidget(Label7, 3, 0);
    p4->addWidget(DPrice, 3, 1);
    auto* lots2 = new QHBoxLayout;
    lots2->addWidget(DLots);
    lots2->addWidget(UpDown2);
    p4->addWidget(Label6, 4, 0);
    p4->addLayout(lots2, 4, 1);
    right->addWidget(Panel4);

    auto* size = new QHBoxLayout;
    size->addWidget(RBStandard);
    size->addWidget(RBMini);
    right->addLayout(size);
    right->addWidget(Message);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnSend);
    buttons->addWidget(BtnExit);
    right->addLayout(buttons);
    right->addStretch();
    root->addLayout(right, 1);
    // The skin leaves the window's size to the window: room for every control from the start.
    const QSize wanted = root->sizeHint().expandedTo(QSize(390, 420)) + SlimForm->FrameSize();
    SlimForm->SetConstraints({wanted.width(), wanted.height(), 0, 0});
    resize(wanted);
    KeepSizeInProps();

    // A marked field loses its mark as soon as the user fills something in.
    for (QButtonGroup* g : {FTypeGroup, FSideGroup, FDTypeGroup, FDSideGroup, FSizeGroup})
        connect(g, &QButtonGroup::buttonToggled, this, [this] { UnmarkFields(); });
    for (QLineEdit* e : {Lots, Price, DLots, DPrice})
        connect(e, &QLineEdit::textChanged, this, [this] { UnmarkFields(); });
    connect(CBSymb, &QComboBox::currentTextChanged, this, [this] { UnmarkFields(); });
}

void TSetOrdForm::MarkMissingField(TTicketField field)
{
    // Earlier marks are removed first, so only one field is marked at a time. Each control's
    // palette is saved in FMarked before it is painted, so UnmarkFields can restore it.
    UnmarkFields();
    const auto buttons = [](QButtonGroup* g) {
        std::vector<QWidget*> out;
        for (QAbstractButton* b : g->buttons())
            out.push_back(b);
        return out;
    };
    std::vector<QWidget*> controls;
    switch (field) {
    case TTicketField::Symbol: controls = {TreeView1}; break;
    case TTicketField::SizeClass: controls = buttons(FSizeGroup); break;
    case TTicketField::Lots: controls = {Lots}; break;
    case TTicketField::Side: controls = buttons(FSideGroup); break;
    case TTicketField::Type: controls = buttons(FTypeGroup); break;
    case TTicketField::Price: controls = {Price}; break;
    case TTicketField::DLots: controls = {DLots}; break;
    case TTicketField::DPrice: controls = {DPrice}; break;
    case TTicketField::DSide: controls = buttons(FDSideGroup); break;
    case TTicketField::DType: controls = buttons(FDTypeGroup); break;
    // None returns before anything is painted or focused.
    case TTicketField::None: return;
    }
    for (QWidget* w : controls) {
        FMarked.emplace_back(w, w->palette());
        QPalette marked = w->palette();
        // The colour goes to both roles: Window shows behind buttons and Base inside edits.
        // Autofill makes the Window colour visible.
        marked.setColor(QPalette::Window, MissingFieldColor);
        marked.setColor(QPalette::Base, MissingFieldColor);
        w->setPalette(marked);
        w->setAutoFillBackground(true);
    }
    if (!controls.empty())
        controls.front()->setFocus(Qt::OtherFocusReason);
}

void TSetOrdForm::UnmarkFields()
{
    // Restores each saved palette, then drops the list. An entry whose pointer tests false is
    // skipped.
    for (auto& [w, palette] : FMarked)
        if (w) {
            w->setPalette(palette);
            w->setAutoFillBackground(false);
        }
    FMarked.clear();
}

bool TSetOrdForm::IsMarked(const QWidget* control) const
{
    return std::any_of(FMarked.begin(), FMarked.end(), [control](const auto& m) { return m.first == control; });
}

void TSetOrdForm::SetCaptions(const QString& caption)
{
    // The caption goes to three places: the widget, the skin's caption bar and, inside an MDI
    // area, the sub-window title.
    setWindowTitle(caption);
    SlimForm->SetCaption(caption);
    if (QMdiSubWindow* sub = SubWindow())
        sub->setWindowTitle(caption);
}

void TSetOrdForm::SetMessage(const QString& text, const QColor& color)
{
    // Only the Message label's palette changes. The AnsiString overload below converts from the
    // ANSI codepage first.
    Message->setText(text);
    QPalette palette = Message->palette();
    palette.setColor(QPalette::WindowText, color);
    Message->setPalette(palette);
}

void TSetOrdForm::SetMessage(const AnsiString& text, const QColor& color)
{
    SetMessage(AnsiToQt(text), color);
}

bool TSetOrdForm::IsChosen(const QComboBox* links)
{
    // A link list counts as chosen when its text is neither empty nor "-", the entry that means no
    // link.
    return !links->currentText().isEmpty() && links->currentText() != QLatin1String("-");
}

void TSetOrdForm::ClearGroup(QButtonGroup* group)
{
    // An exclusive group refuses to uncheck its last checked button, so exclusivity is switched
    // off while all buttons are cleared.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

unsigned char TSetOrdForm::TabMarket() const
{
    const int tab = TabControl1->currentIndex();
    // An index outside 0..3, such as -1 for no tab, falls back to market 1.
    return tab >= 0 && tab < 4 ? TabMarkets[tab] : 1;
}

void TSetOrdForm::SelectTabOfMarket(unsigned char market)
{
    // Signals are blocked, so TabControl1Change, which refills symbols and enables controls, does
    // not run here. A market found in no existing tab leaves the tab as it was.
    for (int tab = 0; tab < TabControl1->count() && tab < 4; ++tab)
        if (TabMarkets[tab] == market) {
            const QSignalBlocker block(TabControl1);
            TabControl1->setCurrentIndex(tab);
        }
}

TTicketFields TSetOrdForm::Fields() const
{
    // Takes a snapshot of the ticket for validation and message building. An unset choice becomes
    // -1. Type codes are 0 market, 1 limit, 2 stop and 4 trailing stop; the second leg uses the
    // same 1 and 2.
    TTicketFields f;
    f.ParentText = QtToAnsi(CBOrdID->currentText());
    // A greyed position list is not part of the order: it shows what a parent order excludes.
    f.PositionText = CBOpenPosID->isEnabledTo(this) ? QtToAnsi(CBOpenPosID->currentText()) : AnsiString("-");
    f.Market = TabMarket();
    f.Symbol = QtToAnsi(CBSymb->currentText());
    const int tab = TabControl1->currentIndex();
    // Only tabs 0 and 2 ask for a standard or mini lot.
    f.SizeClassNeeded = tab == 0 || tab == 2;
    f.SizeClass = RBStandard->isChecked() ? 1 : RBMini->isChecked() ? 0 : -1;
    f.LotsText = QtToAnsi(Lots->text());
    f.Side = RBBuy->isChecked() ? 0 : RBSell->isChecked() ? 1 : -1;
    f.Type = RBMarket->isChecked() ? 0 : RBLimit->isChecked() ? 1 : RBStop->isChecked() ? 2
             : RBTrailingStop->isChecked() ? 4 : -1;
    f.PriceText = QtToAnsi(Price->text());
    // OCO counts only when the box is both checked and enabled, so a market order never carries a
    // second leg.
    f.Oco = ChBOCO->isChecked() && ChBOCO->isEnabled();
    f.DLotsText = QtToAnsi(DLots->text());
    // The second leg's limit is the up-down's current maximum, which ClearEntry resets to
    // LotsBoxMax.
    f.DLotsMax = UpDown2->maximum();
    f.DSide = RBDBuy->isChecked() ? 0 : RBDSell->isChecked() ? 1 : -1;
    f.DType = RBDLimit->isChecked() ? 1 : RBDStop->isChecked() ? 2 : -1;
    f.DPriceText = QtToAnsi(DPrice->text());
    return f;
}

void TSetOrdForm::ClearEntry()
{
    // Resets to lots 1, empty prices, no choice in any group and no OCO, then reapplies the
    // default lot size. The symbol and the link lists are left as they are.
    Lots->setText(QStringLiteral("1"));
    {
        // The up-downs step on from the lots shown: left at an earlier value, a step to that value would
        // change nothing.
        const QSignalBlocker block1(UpDown1);
        const QSignalBlocker block2(UpDown2);
        UpDown1->setValue(1);
        UpDown2->setMaximum(LotsBoxMax);
        UpDown2->setValue(1);
    }
    DLots->setText(QStringLiteral("1"));
    Price->clear();
    DPrice->clear();
    for (QButtonGroup* g : {FTypeGroup, FSideGroup, FDTypeGroup, FDSideGroup, FSizeGroup})
        ClearGroup(g);
    ChBOCO->setChecked(false);
    ApplyDefaultLotKind();
    SetMessage(QString(), Navy);
}

void TSetOrdForm::UpdateTypeControls()
{
    const bool market = RBMarket->isChecked();
    if (market) {
        // Choosing Market forces the parent list back to "-", because a market order takes no
        // parent.
        SelectEntry(CBOrdID, QStringLiteral("-"));
        CBOrdIDChange(CBOrdID);
    }
    // Each control takes its state once: one disabled on the way to being enabled again hands the keyboard on
    // to the next control, and a fill that updates the position list took a price being typed away.
    const bool priced = !market;
    for (QWidget* w : {static_cast<QWidget*>(Price), static_cast<QWidget*>(Label5), static_cast<QWidget*>(ChBOCO)})
        w->setEnabled(priced);
    for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(Label7), static_cast<QWidget*>(DLots),
                       static_cast<QWidget*>(DPrice), static_cast<QWidget*>(UpDown2), static_cast<QWidget*>(RBDLimit),
                       static_cast<QWidget*>(RBDStop), static_cast<QWidget*>(RBDBuy), static_cast<QWidget*>(RBDSell)})
        w->setEnabled(priced && ChBOCO->isChecked());
    // A parent order is allowed only for a priced order with no position chosen and no order being
    // edited. CBOrdIDChange then applies the exclusion to the position list.
    const bool parentAllowed = priced && CBOpenPosID->currentText() == QLatin1String("-") && EditOrderId == 0;
    Label1->setEnabled(parentAllowed);
    CBOrdID->setEnabled(parentAllowed);
    CBOrdIDChange(CBOrdID);
}

void TSetOrdForm::CBOrdIDChange(QComboBox* sender)
{
    // An order hangs on a parent order or on a position, never on both; a market order has no parent.
    if (sender == CBOrdID) {
        const bool none = CBOrdID->currentText() == QLatin1String("-");
        CBOpenPosID->setEnabled(none);
        Label3->setEnabled(none);
    } else {
        const bool none = CBOpenPosID->currentText() == QLatin1String("-") && !RBMarket->isChecked();
        CBOrdID->setEnabled(none);
        Label1->setEnabled(none);
    }
}

void TSetOrdForm::TabControl1Change()
{
    // With the host's default order type 2, the market, standard and mini buttons are re-enabled
    // first, since tabs 1 and 3 disable them. Send is enabled only when the account may trade the
    // tab's market.
    if (FHost && FHost->DefOrdType() == 2) {
        RBMarket->setEnabled(true);
        RBStandard->setEnabled(true);
        RBMini->setEnabled(true);
    }
    RBTrailingStop->setEnabled(FHost && FHost->HasService(sfTrailingStop));
    const unsigned char market = TabMarket();
    BtnSend->setEnabled(FHost && TradingGranted(*FHost, market));
    switch (TabControl1->currentIndex()) {
    // Tab 1 (market 3) lists its symbols, then checks whether the current symbol can take a market
    // order now. This tab has no lot size class.
    case 1:
        FillSymbols(3);
        CBSymbChange();
        RBStandard->setEnabled(false);
        RBMini->setEnabled(false);
        break;
    // Tab 3 offers only CurSymbol. Market and trailing stop orders are not allowed there, and a
    // checked Market choice is cleared.
    case 3: {
        const QSignalBlocker block(CBSymb);
        CBSymb->clear();
        CBSymb->addItem(AnsiToQt(CurSymbol));
        CBSymb->setCurrentIndex(0);
        RBMarket->setEnabled(false);
        RBTrailingStop->setEnabled(false);
        if (RBMarket->isChecked())
            ClearGroup(FTypeGroup);
        RBStandard->setEnabled(false);
        RBMini->setEnabled(false);
        break;
    }
    default:
        FillSymbols(market);
        break;
    }
}

void TSetOrdForm::CBSymbChange()
{
    // Acts only on tab 1. An empty symbol field falls back to CurSymbol.
    if (TabControl1->currentIndex() != 1 || !FQuotes)
        return;
    const AnsiString symbol = CBSymb->currentText().isEmpty() ? CurSymbol : QtToAnsi(CBSymb->currentText());
    // A futures contract outside its trading hours takes no market order.
    const bool canTrade = FQuotes->CanTrade(symbol);
    RBMarket->setEnabled(canTrade);
    if (!canTrade && RBMarket->isChecked()) {
        // Exclusivity is lifted because an exclusive group would keep Market checked.
        FTypeGroup->setExclusive(false);
        RBMarket->setChecked(false);
        FTypeGroup->setExclusive(true);
    }
}

void TSetOrdForm::ApplyDefaultLotKind()
{
    // Default order type 0 fixes Standard and 1 fixes Mini. Type 2, also used when there is no
    // host, leaves the choice to the user except on tabs 1 and 3.
    const unsigned char def = FHost ? FHost->DefOrdType() : 2;
    if (def == 0)
        RBStandard->setChecked(true);
    else if (def == 1)
        RBMini->setChecked(true);
    const int tab = TabControl1->currentIndex();
    const bool choose = def == 2 && tab != 1 && tab != 3;
    RBStandard->setEnabled(choose);
    RBMini->setEnabled(choose);
}

void TSetOrdForm::RBStandardClick()
{
    // Tints the entry fields by lot class: a cyan tone for standard, a pale yellow for mini. With
    // neither checked, as after ClearGroup, the last tint stays.
    QColor color;
    if (RBStandard->isChecked())
        color = QColor(222, 254, 254);
    else if (RBMini->isChecked())
        color = QColor(253, 254, 222);
    else
        return;
    for (QWidget* w : {static_cast<QWidget*>(CBSymb), static_cast<QWidget*>(Lots), static_cast<QWidget*>(Price),
                       static_cast<QWidget*>(DLots), static_cast<QWidget*>(DPrice), static_cast<QWidget*>(CBOrdID),
                       static_cast<QWidget*>(CBOpenPosID)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, color);
        w->setPalette(palette);
    }
}

void TSetOrdForm::FillSymbols(unsigned char market)
{
    if (!FQuotes)
        return;
    // The text is put back after the refill even when the new list lacks it. Signals are blocked,
    // so neither CBSymbChange nor the unmarking handler runs during the refill.
    const QString keep = CBSymb->currentText();
    const QSignalBlocker block(CBSymb);
    CBSymb->clear();
    std::vector<AnsiString> names;
    FQuotes->GetNames(market, names);
    for (const AnsiString& name : names)
        CBSymb->addItem(AnsiToQt(name));
    CBSymb->setCurrentText(keep);
}

void TSetOrdForm::SetComboEntries(QComboBox* combo, const QStringList& entries, const QString& keep)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(entries);
    // Entry 0 is selected unless keep is found exactly, so a choice that vanished falls back to
    // "-" in both link lists.
    combo->setCurrentIndex(0);
    const int at = combo->findText(keep, Qt::MatchExactly);
    if (at >= 0)
        combo->setCurrentIndex(at);
}

void TSetOrdForm::SelectEntry(QComboBox* combo, const QString& text)
{
    const int at = combo->findText(text, Qt::MatchExactly);
    if (at >= 0)
        combo->setCurrentIndex(at);
}

void TSetOrdForm::FillOrderIdCombo()
{
    QStringList entries {QStringLiteral("-")};
    if (FOrders)
        for (int i = 0; i <= FOrders->ActiveLast && i < TOrdManager::ActiveCapacity; ++i) {
            const TOrder& o = FOrders->ActiveOrders[i];
            if (o.Status == osActive)
                entries << QString::number(o.Id) + (o.RightLeg ? QStringLiteral(" (Right)") : QString());
        }
    // The parent chosen in the last session stays offered until this one lists its orders.
    const QString chosen = CBOrdID->currentText();
    // While FParentUnlisted is set, this session has not yet listed its orders, so the old choice
    // is appended.
    if (FParentUnlisted && IsChosen(CBOrdID) && !entries.contains(chosen))
        entries << chosen;
    SetComboEntries(CBOrdID, entries, chosen);
}

void TSetOrdForm::FillPositionCombo()
{
    QStringList entries {QStringLiteral("-")};
    QString keep;
    const QString chosen = CBOpenPosID->currentText();
    const AnsiString symbol = TicketSymbol();
    if (FPositions)
        for (int i = 0; i <= FPositions->LastIndex && i < TPosManager::Capacity; ++i) {
            const TPosManager::TPosBuf& p = FPositions->Items[i];
            entries << QString::number(p.Id);
            // The choice stays only on the position it was made for, of the ticket's symbol.
            if (entries.last() == chosen && p.Symbol == symbol)
                keep = chosen;
        }
    // While the store has not yet listed its positions, a choice nothing else kept is appended and
    // kept.
    if (FPositionUnlisted && keep.isEmpty() && IsChosen(CBOpenPosID)) {
        entries << chosen;
        keep = chosen;
    }
    SetComboEntries(CBOpenPosID, entries, keep);
}

AnsiString TSetOrdForm::TicketSymbol() const
{
    // Returns the chosen symbol, or CurSymbol when the field is empty.
    return CBSymb->currentText().isEmpty() ? CurSymbol : QtToAnsi(CBSymb->currentText());
}

void TSetOrdForm::PositionsChanged()
{
    // The store has now listed its own positions, so a choice carried over a reconnect is no
    // longer appended.
    FPositionUnlisted = false;
    RefillLinks();
}

void TSetOrdForm::OrdersChanged()
{
    // Likewise for orders: the parent carried over is no longer appended once the store lists
    // orders.
    FParentUnlisted = false;
    RefillLinks();
}

void TSetOrdForm::RefillLinks()
{
    // Both lists are refilled, but UpdateTypeControls runs only when a selection actually changed,
    // so a routine store update does not disturb the entry.
    const QString parent = CBOrdID->currentText();
    const QString position = CBOpenPosID->currentText();
    FillOrderIdCombo();
    FillPositionCombo();
    // A parent or position that went leaves "-", and the other list may be chosen again.
    if (CBOrdID->currentText() != parent || CBOpenPosID->currentText() != position)
        UpdateTypeControls();
}

void TSetOrdForm::SymbolTablesReplaced()
{
    // A symbol the new tables lack is emptied from the field, the display and CurSymbol. Then the
    // symbol list, the market-order check and the link lists are refreshed. A built tree is
    // rebuilt and the previous symbol reselected.
    const unsigned char market = TabMarket();
    // Options are listed by their own message, after the tables.
    if (market != mkOPT && FQuotes) {
        const AnsiString symbol = TicketSymbol();
        if (!symbol.isEmpty() && !FQuotes->IsSymbol(market, symbol)) {
            // Not served by these tables: an order for it could not be placed.
            const QSignalBlocker block(CBSymb);
            CBSymb->setCurrentText(QString());
            SymbShow->clear();
            CurSymbol.clear();
        }
        FillSymbols(market);
        CBSymbChange();
        RefillLinks();
    }
    if (TreeBuilt) {
        const auto chosen = CurrentTreeSymbol(TreeView1);
        TreeBuilt = false;
        BuildSymbolTree();
        SelectTreeSymbol(TreeView1, chosen);
    }
}

bool TSetOrdForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Lots change only through the up-down or a set-up; the keys that change nothing stay the box's.
        if (watched == Lots) {
            const bool reads = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
                               key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                               key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
            // Returning true swallows every other key, typing and deleting included.
            return !reads;
        }
        if ((watched == Price || watched == DPrice) && FilterNumericBoxKey(static_cast<QLineEdit*>(watched), key))
            return true;
    }
    return TChildForm::eventFilter(watched, event);
}

void TSetOrdForm::HelpBox(const QString& caption, const QStringList& lines)
{
    if (FHost)
        FHost->HelpBox(caption, lines);
}

void TSetOrdForm::BtnSendClick()
{
    // A missing field is marked and, in Russian, explained in a help box. A field that cannot be
    // read as a number is named together with its text. Only after both checks pass is the message
    // sent and the wait begun.
    const TTicketFields f = Fields();
    if (const TTicketField missing = MissingTicketField(f); missing != TTicketField::None) {
        SetMessage(Txt(182), Red);
        MarkMissingField(missing);
        if (FLang && FLang->Language == TLanManager::Russian)
            HelpBox(Txt(182), {QStringLiteral(" "), QStringLiteral(" Необходимо заполнить следующие поля"),
                               QStringLiteral("   - Символ;"), QStringLiteral("   - Размер лота (Стандарт/Мини);"),
                               QStringLiteral("   - Тип ордера (Маркет/Лимит/Стоп);"),
                               QStringLiteral("   - Направление сделки (Продать/Купить);"),
                               QStringLiteral("   - Количество лотов;"),
                               QStringLiteral("   - Цена (для лимит и стоп ордеров).")});
        return;
    }
    const AnsiString login = FHost ? FHost->UserName() : AnsiString();
    TIPString body;
    const TTicketError error = BuildOrderBody(f, login, body);
    if (error != TTicketError::None) {
        // Nothing went out, so no answer is awaited and the connection stays.
        const QLineEdit* field = error == TTicketError::Lots ? Lots : error == TTicketError::Price ? Price
                                 : error == TTicketError::DLots ? DLots : DPrice;
        const QString name = error == TTicketError::Lots || error == TTicketError::DLots ? Txt(78) : Txt(81);
        SetMessage(name + QStringLiteral(": \"") + field->text() + QStringLiteral("\"?"), Red);
        return;
    }
    // EditMode 0 sends a change of EditOrderId with the new body; any other mode sends a new
    // order.
    const TIPString message = EditMode == 0 ? ModifyOrderMessage(login, EditOrderId, body) : NewOrderMessage(body);
    if (FHost)
        FHost->SendToServer(message);
    StartSendTimer();
    if (FOrders) {
        // The order manager uses this to recognise the sent order among incoming records: a left
        // leg with the same market, symbol and side, and lots whose decimal text equals the
        // trimmed lots text. For example, lots 3 matches " 3" but not "3.0".
        FOrders->WatchMatch = [f](const TOrder& o) {
            return !o.RightLeg && o.Market == f.Market && o.Symbol == f.Symbol && o.Side == f.Side
                   && QByteArray::number(o.Lots) == f.LotsText.trimmed();
        };
        // A change is followed under the order's id; a server that lists the changed order under a new id
        // hands the watch to the first new record that matches what was sent.
        FOrders->WatchedId = EditMode == 0 ? EditOrderId : 0;
        FOrders->WatchReplacement = EditMode == 0;
    }
    // Send and the first panel stay disabled until OnOrderReply hears a final status.
    // SessionStarted reads Panel1's state to tell that a send was pending.
    BtnSend->setEnabled(false);
    Panel1->setEnabled(false);
    AwaitingReply = true;
    // The sending text goes through OnOrderReply with id 0, which passes its id filter and adds no
    // id. The caption is then reset to the plain ticket title.
    OnOrderReply(0, FLang ? FLang->Text(173) : AnsiString("Send request..."), 0);
    SetCaptions(Txt(417));
}

int TSetOrdForm::FollowedId() const
{
    return FOrders ? FOrders->WatchedId : 0;
}

void TSetOrdForm::StartSendTimer()
{
    // Restarts the count at 0. The flag is set either way, but the QTimer runs only with
    // RealTimeTimer; SendTimerTimer does nothing while the flag is clear.
    SendTimerTag = 0;
    FSendTimerOn = true;
    if (RealTimeTimer)
        FSendTimer.start();
}

void TSetOrdForm::StopSendTimer()
{
    FSendTimerOn = false;
    FSendTimer.stop();
}

void TSetOrdForm::SendTimerTimer()
{
    if (!FSendTimerOn)
        return;
    // With a 1 s interval the count runs from 0 to 14. At counts 5 and 10 an active-orders request
    // is queued, so a missed answer can arrive through the order list. At count 15 the wait is
    // abandoned and the connection closed.
    if (SendTimerTag > 14) {
        GiveUpWaiting();
        if (FHost)
            FHost->CloseConnection();
        if (FLang && FLang->Language == TLanManager::Russian)
            HelpBox(Txt(174), {QStringLiteral(" От сервера не поступило сообщения об активации ордера."),
                               QStringLiteral(" Необходимо связаться с брокером"),
                               QStringLiteral(" для уточнения статуса ордер")});
        return;
    }
    if ((SendTimerTag == 5 || SendTimerTag == 10) && FHost)
        FHost->QueueRequest(ActiveOrdersRequest(FHost->UserName()));
    ++SendTimerTag;
}

void TSetOrdForm::GiveUpWaiting()
{
    // Re-enables Send and shows the time-out text in red. AwaitingReply stays set, so a late
    // answer for the followed id still updates the ticket.
    SendTimerTag = 0;
    SetMessage(Txt(174), Red);
    BtnSend->setEnabled(true);
    StopSendTimer();
}

void TSetOrdForm::ConnectionEnded()
{
    // Given up as at the time-out, but quietly: left running, the watch would close the next connection
    // at its sixteenth tick, and the user who ended this one needs no box about it.
    if (FSendTimerOn)
        GiveUpWaiting();
    // The stores are emptied when the next session begins, before it lists anything: the choices wait.
    FParentUnlisted = IsChosen(CBOrdID);
    FPositionUnlisted = IsChosen(CBOpenPosID);
}

void TSetOrdForm::SessionStarted(bool otherAccount)
{
    // A send of the last session is answered there or never: its fields, its caption, its id and its answer
    // go. What the user is typing for an order not yet sent stays. A change of a listed order and the parent
    // order or position chosen stay for the same account until the new session lists its own; another
    // account never had them, and an order typed around them (closing that position, changing that order)
    // would be a different order for it, so the whole entry goes.
    const bool sent = !Panel1->isEnabled(); // disabled from the send to the server's final word
    const bool linked = EditOrderId != 0 || IsChosen(CBOrdID) || IsChosen(CBOpenPosID);
    StopSendTimer();
    SendTimerTag = 0;
    AwaitingReply = false;
    if (FOrders) {
        FOrders->WatchedId = 0;
        FOrders->WatchMatch = nullptr;
        FOrders->WatchReplacement = false;
    }
    Panel1->setEnabled(true);
    // The clearing path empties the entry, forgets both links and refills the two link lists from
    // the stores.
    if (sent || (otherAccount && linked)) {
        EditMode = 2;
        EditOrderId = 0;
        ClearEntry();
        ForgetLinks();
        FillOrderIdCombo();
        FillPositionCombo();
    }
    // The caption keeps its order id only while a listed order is being changed.
    if (EditOrderId == 0 || EditMode != 0)
        SetCaptions(Txt(417));
    SetMessage(QString(), Navy);
    TabControl1Change();
    UpdateTypeControls();
}

void TSetOrdForm::OnOrderReply(unsigned char status, const AnsiString& text, int id)
{
    // Every answer the order manager reports arrives here, even when this ticket sent nothing. The
    // parent list is refreshed unless a send is pending.
    if (BtnSend->isEnabled())
        FillOrderIdCombo();
    if (!AwaitingReply)
        return;
    // Whole ids: a report of order 123 is not one of order 12.
    if (id != 0 && id != FollowedId())
        return;
    QString caption = windowTitle();
    // The id is appended only once: a caption that already contains a "." carries one.
    if (id != 0 && !caption.contains('.'))
        caption += QStringLiteral(". ID# ") + QString::number(id);
    SetCaptions(caption);
    SetMessage(text, Navy);
    switch (status) {
    // osActive, osWaiting and osExecuted end the wait with success: the timer stops, the entry
    // clears and the text turns blue.
    case osActive:
    case osWaiting: // an if-done order accepted to wait for its parent: the server's last word on the send
    case osExecuted:
        BtnSend->setEnabled(true);
        StopSendTimer();
        ClearEntry();
        SetMessage(text, Blue);
        Panel1->setEnabled(true);
        break;
    // A refusal falls through into the cleanup shared with deletion and splitting. In Russian a
    // help box explains it first, and an exact match on the reply text picks the market-closed
    // explanation.
    case osRefused:
        SetMessage(text, Red);
        if (FLang && FLang->Language == TLanManager::Russian) {
            QStringList lines;
            if (AnsiToQt(text) == QStringLiteral("Не принят. Market is close!"))
                lines = {QStringLiteral(" "), QStringLiteral(" Market is close - рынок закрыт"),
                         QStringLiteral("    Возможные причины:"),
                         QStringLiteral("     - Выбраный инструмент торгуется сессионно;"),
                         QStringLiteral("     - Выходной (праздничный) день."), QStringLiteral(" ")};
            else
                lines = {QStringLiteral(" "),
                         QStringLiteral(" Incorrect price - неправильная цена для данного типа ордера."),
                         QStringLiteral("    Возможные причины:"), QStringLiteral("     - Цена лимит ордера хуже рыночной;"),
                         QStringLiteral("     - Цена стоп ордера лучше рыночной."), QStringLiteral(" "),
                         QStringLiteral(" Например при цене 30, цена лимит ордера может быть:"),
                         QStringLiteral("     > 30 для лимит-продать;"), QStringLiteral("     < 30 для лимит-купить."),
                         QStringLiteral(" Цена стоп ордера можеет быть:"), QStringLiteral("     < 30 для стоп-продать;"),
                         QStringLiteral("     > 30 для стоп-купить.")};
            HelpBox(QStringLiteral("Ордер не принят"), lines);
        }
        [[fallthrough]];
    case osDeleted:
    case osSplitted:
        FillOrderIdCombo();
        BtnSend->setEnabled(true);
        StopSendTimer();
        ClearEntry();
        SetMessage(text, Red);
        Panel1->setEnabled(true);
        break;
    default:
        break; // still waiting
    }
}

void TSetOrdForm::FrameAttached()
{
    // Inside an MDI sub-window, the saved place is applied on the first show, once the frame
    // exists.
    FPlacePending = SubWindow() != nullptr;
}

void TSetOrdForm::showEvent(QShowEvent* event)
{
    TChildForm::showEvent(event);
    if (FPlacePending) {
        FPlacePending = false;
        ReadPositionSettings();
    }
    BuildSymbolTree();
}

void TSetOrdForm::closeEvent(QCloseEvent* event)
{
    // Only an accepted close saves the place and detaches the handlers; a refused close leaves the
    // ticket working.
    TChildForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    WritePositionSettings();
    if (FOrders) {
        FOrders->ReplyHandler = nullptr;
        FOrders->WatchMatch = nullptr;
        FOrders->WatchReplacement = false;
    }
}

void TSetOrdForm::ReadPositionSettings()
{
    if (!FHost)
        return;
    TIniFile ini(FHost->SettingsPath());
    // The section names are those the settings file has always had.
    // A place no window can have (a damaged file) is held to the largest one, so that the frame's edges
    // stay in range; the desktop then brings it back into sight.
    const auto edge = [](int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    // Value 7 is both the default and the sign that nothing was stored, so a window saved exactly
    // at (7, 7) is not moved.
    const int top = edge(ini.ReadInteger("OrtForm", "Top", 7));
    const int left = edge(ini.ReadInteger("OrdForm", "Left", 7));
    // A ticket the MDI area shows maximised (the window before it was) stays so: a move would leave it at the
    // whole area's size, off its place.
    if ((top != 7 || left != 7) && WindowStateByte() == 0)
        Frame()->move(left, top);
}

void TSetOrdForm::WritePositionSettings()
{
    if (!FHost)
        return;
    // The place the user left the window at, where the next ticket opens: minimised or maximised, the frame
    // stands at the strip's place or the area's corner.
    QPoint place = Frame()->pos();
    if (const QMdiSubWindow* sub = SubWindow(); sub && WindowStateByte() != 0) {
        // The normal rectangle is the desktop's, the frame's place the scrolled area's.
        const QMdiArea* area = sub->mdiArea();
        const QPoint scrolled = area ? QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value())
                                     : QPoint();
        place = NormalRect().topLeft() - scrolled;
    }
    TIniFile ini(FHost->SettingsPath());
    ini.WriteInteger("OrtForm", "Top", place.y());
    ini.WriteInteger("OrdForm", "Left", place.x());
}

void TSetOrdForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    // Mode 1 cancels the pending settings read, so the place from the settings file is not applied
    // on the next show.
    if (mode == 1)
        FPlacePending = false;
    TChildForm::StreamLayout(mode, msg, version);
}
