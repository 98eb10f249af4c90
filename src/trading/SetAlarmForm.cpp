/*
 * Dialog that creates or changes one price alarm. The user picks a symbol from a grouped tree or
 * types it, then chooses Bid or Ask, a comparison, a level and an alert kind. Setup must run
 * before each showing: it rebuilds the market tabs, records whether the alarm is new (mode 0) or
 * existing, and loads its fields. OKClick validates in a fixed order, then stores a voice alarm
 * directly in the alarm manager, or sends an e-mail or SMS alarm to the server. For a sent alarm
 * it installs an OnChange callback and starts Timer1, which repeats a warning until that callback
 * fires. ShowState drives every status text in the info panel.
 */
#include "trading/SetAlarmForm.h"

#include "forms/NumericKeys.h"
#include "trading/SymbolTreeFill.h"

#include "connection/MsgCodes.h"
#include "connection/ServiceFlags.h"
#include "forms/SlimForm.h"
#include "forms/StationIcons.h"
#include "market/SymbolTreeForm.h"
#include "market/QuoteManager.h"
#include "market/SymbColumn.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"
#include "trading/AlarmManager.h"
#include "trading/OrderTicket.h"
#include "trading/TradingHost.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace {

// Status colours: navy for hints, red for errors and refusals, green for confirmations. ShowState
// and ShowInactiveService pass them to style sheets by name.
const QColor Navy(0, 0, 128);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);

// Longest accompanying message. The edit's max length enforces it, and AppendServerAlarm enforces
// it again before the text is written into the message.
constexpr int MessageLimit = 60;
// The broker's page on activating e-mail and SMS alarms.
constexpr const char* InstructionPage = "https://broker.example.com/bv_doc/alarms.html";

} // namespace

// Timer1 is created with an 8000 ms period and calls Timer1Timer; it stays off until OKClick sends
// a server alarm. Any of the four managers may be null, and each use below checks for that.
TSetAlarmForm::TSetAlarmForm(TTradingHost* host, TAlarmManager* alarms, TQuoteManager* quotes, TLanManager* lang,
                             QWidget* parent)
    : QDialog(parent), Timer1(8000, [this] { Timer1Timer(); }), FHost(host), FAlarms(alarms), FQuotes(quotes),
      FLang(lang)
{
    setObjectName(QStringLiteral("SetAlarmForm"));
    // The controls must exist before LoadSortMode, which checks one of the tree buttons built
    // here.
    BuildControls();
    // The tree is filled lazily on the first show, through BuildTree, not in the constructor.
    TreeBuilt = false;
    LoadSortMode();
    // The skin's caption bar, not sizable, follows the title "Set Alarm".
    TSlimForm::DressDialog(this);
}

TSetAlarmForm::~TSetAlarmForm()
{
    // The OnChange lambdas installed by OKClick capture this. Clearing the callback keeps the
    // alarm manager from calling into a destroyed dialog.
    if (FAlarms)
        FAlarms->OnChange = nullptr;
}

QString TSetAlarmForm::Txt(int slot) const
{
    // Returns the interface text of the given slot in the current language, converted from the
    // ANSI codepage. Without a language manager every caption is empty.
    return FLang ? AnsiToQt(FLang->Text(slot)) : QString();
}

bool TSetAlarmForm::Russian() const
{
    // False when no language manager is set, so the hard-coded texts in ShowState fall back to
    // English.
    return FLang && FLang->Language == TLanManager::Russian;
}

void TSetAlarmForm::BuildControls()
{
    // The tab bar is never shown; it only holds the selected market, which SelectMarketTab,
    // TreeView1Change and SelectedMarket read and write. An unblocked tab change empties the
    // symbol field through TabControl1Change.
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->hide();
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });

    FTreeGroup = new QButtonGroup(this);
    const char* treeNames[3] = {"ToolButton1", "ToolButton2", "ToolButton3"};
    const char* treeTexts[3] = {"A-Z", "Exch", "Sect"};
    QToolButton* treeButtons[3];
    auto* treeBar = new QHBoxLayout();
    treeBar->setSpacing(2);
    // Button ids 0..2 are the sort modes kept in SortMode and in the settings file.
    // TSymbolTreeForm::GroupingIcons supplies one icon per mode.
    for (int i = 0; i < 3; ++i) {
        treeButtons[i] = new QToolButton(this);
        treeButtons[i]->setObjectName(QString::fromLatin1(treeNames[i]));
        treeButtons[i]->setText(QString::fromLatin1(treeTexts[i]));
        treeButtons[i]->setIcon(StationIcon(QString::fromLatin1(TSymbolTreeForm::GroupingIcons[i])));
        treeButtons[i]->setToolTip(Txt(776 + i));
        treeButtons[i]->setCheckable(true);
        treeButtons[i]->setAutoRaise(true);
        FTreeGroup->addButton(treeButtons[i], i);
        connect(treeButtons[i], &QToolButton::clicked, this, [this, i] { ToolButtonClick(i); });
        treeBar->addWidget(treeButtons[i]);
    }
    treeBar->addStretch(1);
    ToolButton1 = treeButtons[0];
    ToolButton2 = treeButtons[1];
    ToolButton3 = treeButtons[2];
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(150);
    // Every change of the current item, keyboard moves included, may fill the symbol field and
    // switch the market tab.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { TreeView1Change(node); });

    // The captions say what the interface texts of the active language say.
    Label5 = new QLabel(Txt(69) + QLatin1Char(':'), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(Txt(153) + QLatin1Char(':'), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    CBSymb = new QLineEdit(this);
    CBSymb->setObjectName(QStringLiteral("CBSymb"));
    CBSymb1 = new QComboBox(this);
    CBSymb1->setObjectName(QStringLiteral("CBSymb1"));
    // Index 0 is Bid and 1 is Ask. OKClick reads the text and LoadAlarm sets the index.
    CBSymb1->addItems({QStringLiteral("Bid"), QStringLiteral("Ask")});
    CBCond = new QComboBox(this);
    CBCond->setObjectName(QStringLiteral("CBCond"));
    // The item order is the condition code: AppendServerAlarm sends the index (for example ">=" as
    // 2), while the local store receives the text.
    CBCond->addItems({QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")});
    Price = new QLineEdit(this);
    Price->setObjectName(QStringLiteral("Price"));
    // Key presses in Price pass through eventFilter, where FilterNumericBoxKey can reject keys
    // that do not belong in a number.
    Price->installEventFilter(this);

    RBAlarmType = new QGroupBox(this);
    RBAlarmType->setObjectName(QStringLiteral("RBAlarmType"));
    auto* kinds = new QHBoxLayout(RBAlarmType);
    FKindGroup = new QButtonGroup(this);
    RBVoice = new QRadioButton(Txt(166), RBAlarmType);
    RBEmail = new QRadioButton(Txt(167), RBAlarmType);
    RBSms = new QRadioButton(Txt(168), RBAlarmType);
    QRadioButton* radios[3] = {RBVoice, RBEmail, RBSms};
    // Group ids 0, 1 and 2 are voice, e-mail and SMS in that order. AlertKind returns the id, and
    // RBAlarmTypeClick maps it to states 6, 7 and 8.
    for (int i = 0; i < 3; ++i) {
        radios[i]->setObjectName(QStringLiteral("RBAlarmType%1").arg(i));
        FKindGroup->addButton(radios[i], i);
        kinds->addWidget(radios[i]);
    }
    connect(FKindGroup, &QButtonGroup::idClicked, this, [this] { RBAlarmTypeClick(); });

    AccompLabel = new QLabel(this);
    AccompLabel->setObjectName(QStringLiteral("AccompLabel"));
    AccompMessage = new QLineEdit(this);
    AccompMessage->setObjectName(QStringLiteral("AccompMessage"));
    // Typing stops at 60 characters and a longer paste is cut.
    AccompMessage->setMaxLength(MessageLimit);
    AccompLabel->setBuddy(AccompMessage);

    Panel10 = new QFrame(this);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->setFrameShape(QFrame::StyledPanel);
    auto* info = new QGridLayout(Panel10);
    Message = new QLabel(Panel10);
    Message->setObjectName(QStringLiteral("Message"));
    Label1 = new QLabel(Panel10);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(Panel10);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(Panel10);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setTextFormat(Qt::RichText);
    Label3->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Whatever href Label3 carries, activating it opens the fixed instruction page.
    connect(Label3, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(InstructionPage))); });
    info->addWidget(Message, 0, 0, 1, 3);
    info->addWidget(Label1, 1, 0, 1, 3);
    info->addWidget(Label2, 2, 0);
    info->addWidget(Label3, 2, 1);
    info->setColumnStretch(2, 1);
    // The minimum height keeps the panel from collapsing when ShowState clears these labels.
    for (QLabel* l : {Message, Label1, Label2})
        l->setMinimumHeight(l->fontMetrics().height());

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    // Falls back to the literal caption when the language slot is empty or there is no language
    // manager.
    BtnExit = new QPushButton(Txt(207).isEmpty() ? QStringLiteral("Exit") : Txt(207), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // Rejecting hides the dialog, so hideEvent detaches the pending callback and stops Timer1.
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout();
    fields->addWidget(Label5, 0, 0);
    fields->addWidget(CBSymb, 0, 1, 1, 3);
    fields->addWidget(Label6, 1, 0);
    fields->addWidget(CBSymb1, 1, 1);
    fields->addWidget(CBCond, 1, 2);
    fields->addWidget(Price, 1, 3);
    fields->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnExit);
    auto* right = new QVBoxLayout();
    right->addLayout(fields);
    right->addWidget(RBAlarmType);
    right->addWidget(AccompLabel);
    right->addWidget(AccompMessage);
    right->addWidget(Panel10);
    right->addStretch(1);
    right->addLayout(buttons);
    auto* left = new QVBoxLayout();
    left->addLayout(treeBar);
    left->addWidget(TreeView1, 1);
    auto* whole = new QHBoxLayout(this);
    whole->addLayout(left);
    whole->addLayout(right, 1);
    setFixedWidth(560);
    setMinimumHeight(330);
}

// No checked button gives id -1, which counts as kind 0, so the form behaves as a voice alarm
// until a choice is made.
int TSetAlarmForm::AlertKind() const
{
    const int id = FKindGroup->checkedId();
    return id < 0 ? 0 : id;
}

void TSetAlarmForm::SetAlertKind(int kind)
{
    // An id with no button, such as a byte outside 0..2 read by LoadAlarm, leaves the current
    // choice unchanged.
    if (QAbstractButton* b = FKindGroup->button(kind))
        b->setChecked(true);
}

// Mode 0 empties the form for a new alarm. Any other mode loads Items[index] of the alarm manager
// and locks the alert kind.
void TSetAlarmForm::Setup(unsigned char mode, int index)
{
    const bool alt = FHost && FHost->AltMarketCaptions();
    {
        // Signals are blocked while the tabs are removed and re-added, so TabControl1Change does
        // not run for every intermediate index.
        const QSignalBlocker block(TabControl1);
        while (TabControl1->count() > 0)
            TabControl1->removeTab(0);
        for (int i = 0; i < 5; ++i) {
            QString text = Txt(20 + i);
            // With alternative captions, tabs 0, 1 and 4 get the "CFD_" prefix in front of their
            // language text.
            if (alt && (i == 0 || i == 1 || i == 4))
                text = QStringLiteral("CFD_") + text;
            TabControl1->addTab(text);
        }
    }
    setWindowTitle(Txt(152));
    if (!alt) {
        RBAlarmType->setTitle(Txt(158));
        AccompLabel->setText(Txt(170));
    } else {
        RBAlarmType->setTitle(QStringLiteral("Check alert type"));
        AccompLabel->setText(QStringLiteral("Accompany Message"));
    }
    Mode = mode;
    if (mode == 0) {
        AlarmId = 0;
        ClearFields();
        TabControl1->setCurrentIndex(0);
        // setCurrentIndex emits nothing when the tab is already 0, so TabControl1Change is called
        // directly to empty the symbol field.
        TabControl1Change();
        RBAlarmType->setEnabled(true);
    } else {
        AlarmIndex = index;
        // An index outside 0..LastIndex, or a missing store, gives AlarmId 0, which OKClick then
        // sends as a new server alarm.
        AlarmId = FAlarms && index >= 0 && index <= FAlarms->LastIndex ? FAlarms->Items[index].Id : 0;
        LocalOrdinal = -1;
        // Only a voice alarm gets an ordinal: the number of voice alarms before it. With items
        // e-mail, voice, e-mail, voice and index 3, LocalOrdinal is 1, and LocalAlarmIndex later
        // finds that second voice alarm wherever the list has shifted.
        if (FAlarms && index >= 0 && index <= FAlarms->LastIndex && FAlarms->Items[index].AlertKind == akVoice) {
            LocalOrdinal = 0;
            for (int i = 0; i < index; ++i)
                LocalOrdinal += FAlarms->Items[i].AlertKind == akVoice ? 1 : 0;
        }
        LoadAlarm(index);
        // The alert kind of an existing alarm cannot change.
        RBAlarmType->setEnabled(false);
    }
    // Syncs the info panel and the message field with the alert kind just set, replacing the state
    // that ClearFields or LoadAlarm showed.
    RBAlarmTypeClick();
    Timer1.SetEnabled(false);
}

void TSetAlarmForm::SelectSymbol(unsigned char market, const AnsiString& symbol)
{
    // The tab is set first because SelectMarketTab empties the symbol field through
    // TabControl1Change.
    SelectMarketTab(market);
    CBSymb->setText(AnsiToQt(symbol));
}

void TSetAlarmForm::SelectMarketTab(unsigned char market)
{
    // Market codes map to tabs as follows: 0 and 1 to tab 0, 3 to 1, 2 to 2, 4 to 3, 5 to 4. An
    // unknown code keeps the current tab, but the symbol field is still emptied below.
    int tab = -1;
    switch (market) {
    case 0:
    case 1:
        tab = 0;
        break;
    case 3:
        tab = 1;
        break;
    case 2:
        tab = 2;
        break;
    case 4:
        tab = 3;
        break;
    case 5:
        tab = 4;
        break;
    default:
        break;
    }
    if (tab >= 0) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(tab);
    }
    TabControl1Change();
}

int TSetAlarmForm::SelectedMarket() const
{
    // Reverses SelectMarketTab. Tab 0 holds two markets, told apart by the symbol text: a symbol
    // ending in "CMP" gives 0 and any other gives 1. With no tab the result is -1.
    switch (TabControl1->currentIndex()) {
    case 0:
        return CBSymb->text().endsWith(QLatin1String("CMP")) ? 0 : 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        // Option alarms keep their market, so that the option quotes test them.
        return 5;
    default:
        return -1;
    }
}

void TSetAlarmForm::ClearFields()
{
    CBSymb->clear();
    // Index -1 leaves no condition chosen, so OKClick refuses until the user picks one.
    CBCond->setCurrentIndex(-1);
    Price->clear();
    SetAlertKind(0);
    AccompMessage->clear();
    ShowState(6);
}

int TSetAlarmForm::LocalAlarmIndex() const
{
    // Where the local alarm being changed stands now; -1 when it is gone.
    for (int i = 0, local = 0; FAlarms && LocalOrdinal >= 0 && i <= FAlarms->LastIndex; ++i)
        if (FAlarms->Items[i].AlertKind == akVoice && local++ == LocalOrdinal)
            return i;
    return -1;
}

void TSetAlarmForm::LoadAlarm(int index)
{
    if (!FAlarms)
        return;
    // GetAlarm returns the alarm packed into one string, and the reads below must follow its field
    // order: kind, market, symbol, condition text, price text, side byte, message. An empty result
    // leaves the form as it was.
    TIPString a = FAlarms->GetAlarm(index);
    if (a.IsEmpty())
        return;
    SetAlertKind(a.ReadByte());
    // The market tab is set before the symbol because the tab change empties CBSymb.
    SelectMarketTab(a.ReadByte());
    CBSymb->setText(AnsiToQt(a.ReadString()));
    // findText returns -1 for a condition not in the list, which leaves none chosen.
    CBCond->setCurrentIndex(CBCond->findText(AnsiToQt(a.ReadString())));
    Price->setText(AnsiToQt(a.ReadString()));
    // Side byte 1 selects Bid (index 0); any other value selects Ask.
    CBSymb1->setCurrentIndex(a.ReadByte() == 1 ? 0 : 1);
    AccompMessage->setText(AnsiToQt(a.ReadString()));
    ShowState(6);
}

// Writes kind, market, symbol, condition index, level, bid flag and message, in that order, after
// the header that OKClick already put into body.
bool TSetAlarmForm::AppendServerAlarm(unsigned char market, TIPString& body)
{
    Currency level = 0;
    // The price is parsed first, so nothing is appended when it fails.
    if (!ParsePriceText(QtToAnsi(Price->text()), &level))
        return false;
    body.AddByte(static_cast<unsigned char>(AlertKind()));
    body.AddByte(market);
    body.AddString(QtToAnsi(CBSymb->text()));
    body.AddByte(static_cast<unsigned char>(CBCond->currentIndex()));
    body.AddCurr(level);
    body.AddByte(UseBid ? 1 : 0);
    if (AccompMessage->text().size() > MessageLimit)
        AccompMessage->setText(AccompMessage->text().left(MessageLimit));
    body.AddString(QtToAnsi(AccompMessage->text()));
    return true;
}

void TSetAlarmForm::SetMessage(const QString& text, const QColor& color)
{
    Message->setText(text);
    Message->setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
}

void TSetAlarmForm::ShowInactiveService()
{
    // Shown when the e-mail or SMS service is not active for the account: both texts in red, plus
    // a link to the instructions.
    const QString red = QStringLiteral("color: %1").arg(Red.name());
    Label1->setStyleSheet(red);
    Label2->setStyleSheet(red);
    Label1->setText(Txt(161));
    Label2->setText(Txt(162));
    Label3->setText(QStringLiteral("<a href=\"instruction\">%1</a>").arg(Txt(163).toHtmlEscaped()));
    Label3->show();
}

void TSetAlarmForm::ShowState(unsigned char state)
{
    // Each call first resets the panel to navy, empty labels and a hidden link, so states never
    // mix. States 0..11 are handled; any other value, such as the 255 passed by SessionStarted,
    // leaves the panel blank.
    const QString navy = QStringLiteral("color: %1").arg(Navy.name());
    Label1->setStyleSheet(navy);
    Label2->setStyleSheet(navy);
    Label1->clear();
    Label2->clear();
    Message->clear();
    Label3->hide();
    switch (state) {
    case 0:
        SetMessage(Txt(182), Red);
        break;
    case 1:
    case 5:
        SetMessage(Txt(154), Green);
        break;
    case 2:
        SetMessage(Txt(155), Green);
        break;
    case 3:
        SetMessage(Txt(156), Navy);
        break;
    case 4:
        SetMessage(Txt(157), Red);
        break;
    case 6:
        Label1->setText(Txt(159));
        break;
    case 7:
        // States 7 and 8 show where the alert will go, the account's e-mail address or SMS number,
        // but only when the matching service is granted.
        if (FHost && FHost->HasService(sfAlarmEmail)) {
            Label1->setText(Txt(160));
            Label2->setText(AnsiToQt(FHost->AlarmEmailAddress()));
        } else {
            ShowInactiveService();
        }
        break;
    case 8:
        if (FHost && FHost->HasService(sfAlarmSMS)) {
            Label1->setText(Txt(164));
            Label2->setText(AnsiToQt(FHost->AlarmSmsNumber()));
        } else {
            ShowInactiveService();
        }
        break;
    case 9:
        SetMessage(Txt(169), Red);
        break;
    case 10:
        SetMessage(Russian() ? QStringLiteral("Сигнал не добавлен: в списке уже 100 сигналов")
                             : QStringLiteral("Alarm refused: the list already holds 100 alarms"),
                   Red);
        break;
    case 11:
        SetMessage(Russian() ? QStringLiteral("Цена должна быть числом") : QStringLiteral("The price is not a number"),
                   Red);
        break;
    default:
        break;
    }
}

void TSetAlarmForm::OnAlarmAdded()
{
    // Installed as the alarm manager's OnChange after an e-mail or SMS alarm is sent with AlarmId
    // 0. The store's change ends the wait and Timer1's repeated warning.
    Timer1.SetEnabled(false);
    ShowState(5);
}

void TSetAlarmForm::OnAlarmModified()
{
    Timer1.SetEnabled(false);
    ShowState(2);
}

void TSetAlarmForm::SessionStarted(bool otherAccount)
{
    // Besides dropping the callback, Timer1 is stopped and ShowState(255) blanks the panel. Only
    // an existing alarm closes for another account; a new one being typed stays open.
    if (FAlarms)
        FAlarms->OnChange = nullptr;
    Timer1.SetEnabled(false);
    ShowState(255);
    if (otherAccount && Mode != 0 && isVisible())
        reject();
}

void TSetAlarmForm::SymbolTablesReplaced()
{
    // A typed symbol that the new tables do not list for the tab's market is emptied. A built tree
    // is rebuilt and the previous symbol is reselected in it.
    const int market = SelectedMarket();
    // Options are listed by their own message, after the tables.
    if (FQuotes && market >= 0 && market != mkOPT && !CBSymb->text().isEmpty()
        && !FQuotes->IsSymbol(static_cast<unsigned char>(market), QtToAnsi(CBSymb->text())))
        CBSymb->clear();
    if (TreeBuilt) {
        const auto chosen = CurrentTreeSymbol(TreeView1);
        TreeBuilt = false;
        BuildTree();
        SelectTreeSymbol(TreeView1, chosen);
    }
}

void TSetAlarmForm::RBAlarmTypeClick()
{
    const int kind = AlertKind();
    ShowState(static_cast<unsigned char>(6 + kind));
    // Kind 0 (voice) carries no accompanying message, so the edit is disabled for it.
    AccompMessage->setEnabled(kind != 0);
}

void TSetAlarmForm::TabControl1Change()
{
    // Any tab change invalidates the symbol, since a symbol belongs to one market. Callers that
    // must keep the symbol block the tab bar's signals first.
    CBSymb->clear();
}

void TSetAlarmForm::Timer1Timer()
{
    // Keeps running: the text comes again every 8 s until an answer arrives or the dialog is set up again.
    ShowState(4);
}

// Checks run in this order: a tab exists; symbol, condition and price are filled; the alert
// service is granted; the price parses; a new alarm fits in the list. Each failure shows its state
// and returns without storing or sending.
void TSetAlarmForm::OKClick()
{
    // Read before validation, so even a refused click records the side. Any text other than "Ask"
    // means Bid.
    UseBid = CBSymb1->currentText() != QLatin1String("Ask");
    if (TabControl1->currentIndex() < 0)
        return;
    if (CBSymb->text().isEmpty() || CBCond->currentIndex() < 0 || Price->text().isEmpty()) {
        ShowState(0);
        return;
    }
    const int kind = AlertKind();
    if ((kind == akEmail && !(FHost && FHost->HasService(sfAlarmEmail))) ||
        (kind == akSms && !(FHost && FHost->HasService(sfAlarmSMS)))) {
        ShowState(9);
        return;
    }
    Currency level = 0;
    if (!ParsePriceText(QtToAnsi(Price->text()), &level)) {
        ShowState(11);
        return;
    }
    // A new alarm beyond the list's 100 could be neither stored nor shown.
    if (Mode == 0 && FAlarms && FAlarms->IsFull()) {
        ShowState(10);
        return;
    }
    const auto market = static_cast<unsigned char>(SelectedMarket());
    const AnsiString symbol = QtToAnsi(CBSymb->text());
    const AnsiString cond = QtToAnsi(CBCond->currentText());
    // Voice alarms live only in the local store and need no server round trip, so the host's alarm
    // list is refreshed at once.
    if (kind == akVoice) {
        if (!FAlarms)
            return;
        if (Mode == 0) {
            FAlarms->AddAlarm(market, symbol, cond, level, UseBid);
            ShowState(1);
        } else {
            FAlarms->EditAlarm(LocalAlarmIndex(), market, symbol, cond, level, UseBid, QtToAnsi(AccompMessage->text()));
            ShowState(2);
        }
        if (FHost)
            FHost->RefreshAlarms();
        return;
    }
    // The server message holds the code, the user name, AlarmId (0 asks for a new alarm, otherwise
    // it is the id to change) and the fields from AppendServerAlarm, whose price check already
    // passed above.
    TIPString body;
    body.AddByte(MsgSetAlarm);
    body.AddString(FHost ? FHost->UserName() : AnsiString());
    body.AddInt(AlarmId);
    AppendServerAlarm(market, body);
    if (FHost)
        FHost->SendToServer(body);
    ShowState(3);
    if (FAlarms) {
        // Which callback is installed depends on whether a new alarm or a change was sent; either
        // one stops Timer1.
        if (AlarmId == 0)
            FAlarms->OnChange = [this] { OnAlarmAdded(); };
        else
            FAlarms->OnChange = [this] { OnAlarmModified(); };
    }
    Timer1.SetEnabled(true);
}

void TSetAlarmForm::showEvent(QShowEvent* event)
{
    // Builds the tree on the first show only, since BuildTree returns while TreeBuilt is set. The
    // side is reset to Bid each time the dialog opens.
    BuildTree();
    UseBid = false;
    QDialog::showEvent(event);
}

void TSetAlarmForm::hideEvent(QHideEvent* event)
{
    // An answer that comes after the dialog closed only rebuilds the store.
    if (FAlarms)
        FAlarms->OnChange = nullptr;
    Timer1.SetEnabled(false);
    QDialog::hideEvent(event);
}

bool TSetAlarmForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Price && event->type() == QEvent::KeyPress &&
        FilterNumericBoxKey(Price, static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- Symbol tree ---------------------------------------------------------------------------------

void TSetAlarmForm::LoadSortMode()
{
    // Defaults to 1 when there is no host or no stored value. Any stored integer becomes SortMode,
    // but a button is checked only for 0..2, so an out-of-range value leaves no button checked.
    const int value =
        FHost ? TIniFile(FHost->SettingsPath()).ReadInteger("settings", "SymbolTreeSortAlarm", 1) : 1;
    SortMode = static_cast<unsigned char>(value);
    if (QAbstractButton* b = value >= 0 && value <= 2 ? FTreeGroup->button(value) : nullptr)
        b->setChecked(true);
}

void TSetAlarmForm::SaveSortMode()
{
    // Written on every tool-button click, even when the mode did not change.
    if (FHost)
        TIniFile(FHost->SettingsPath()).WriteInteger("settings", "SymbolTreeSortAlarm", SortMode);
}

void TSetAlarmForm::BuildTree()
{
    if (TreeBuilt)
        return;
    TreeBuilt = true;
    // Without the futures-extension service the tree gets sort mode -1 instead of SortMode. The
    // groups are CMP, FX and CFD with market codes 0, 1 and 2.
    const bool futures = FHost && FHost->HasService(sfFUTExt);
    FillSymbolTree(TreeView1, FQuotes, {{0, "CMP"}, {1, "FX"}, {2, "CFD"}}, futures ? SortMode : -1);
}

void TSetAlarmForm::ToolButtonClick(int tag)
{
    // The tree is rebuilt only when the mode actually changes.
    if (tag != SortMode) {
        SortMode = static_cast<unsigned char>(tag);
        TreeBuilt = false;
        BuildTree();
    }
    SaveSortMode();
}

void TSetAlarmForm::TreeView1Change(QTreeWidgetItem* node)
{
    // Only a leaf is a symbol; group nodes are ignored.
    if (!node || node->childCount() > 0)
        return;
    QTreeWidgetItem* top = node;
    while (top->parent())
        top = top->parent();
    // The top-level node's text names the market and picks the tab: CMP and FX give tab 0, CFD tab
    // 2, FUT tab 1. Any other name keeps the current tab.
    const QString market = top->text(0);
    // The tab changes without emptying the symbol field.
    const QSignalBlocker block(TabControl1);
    if (market == QLatin1String("CMP") || market == QLatin1String("FX"))
        TabControl1->setCurrentIndex(0);
    else if (market == QLatin1String("CFD"))
        TabControl1->setCurrentIndex(2);
    else if (market == QLatin1String("FUT"))
        TabControl1->setCurrentIndex(1);
    CBSymb->setText(node->text(0));
}
