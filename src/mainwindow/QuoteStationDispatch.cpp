// The main window's side of the wire: the client socket's events, the one way out to the server
// (SendToServer) and the dispatcher (ProcessMessage) with the rows of the message-code table.
// Rows whose stores and windows are not in yet leave their call sites marked with the subject.
#include "mainwindow/QuoteStation.h"
#include "forms/WindowKind.h"
#include "mainwindow/StationWire.h"

#include "connection/MsgReceiver.h"
#include "connection/Synchronizer.h"
#include "market/QuoteManager.h"
#include "newschat/NewsManager.h"
#include "newschat/TraderChatManager.h"
#include "trading/AccountOpManager.h"
#include "mainwindow/PasswordDlg.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"

#include <QAction>
#include <QMessageBox>
#include <QStatusBar>

// ==================================================================================================
// The window's thin members
// ==================================================================================================

TStationWire& TQuoteStation::Wire()
{
    // A child of the window: it goes with the window, after the managers.
    if (!FWire)
        FWire = new TStationWire(this);
    return *FWire;
}

TServerLink& TQuoteStation::Client()
{
    return Wire().Link();
}

void TQuoteStation::ConnectWire()
{
    if (MsgReceiver)
        MsgReceiver->SetHost(&Wire());
    if (Synchronizer)
        Synchronizer->SetHost(&Wire());
}

bool TQuoteStation::IsSocketActive() const
{
    // A state past offline means a link under way even before the socket reports it.
    return ConnectionState != csOffline || (FWire && FWire->Link().IsActive());
}

void TQuoteStation::CloseClientSocket()
{
    if (FWire)
        FWire->Link().CloseConnection();
}

void TQuoteStation::SendToServer(TIPString message)
{
    Client().Send(message);
}

void TQuoteStation::CloseConnection()
{
    Client().CloseConnection();
}

void TQuoteStation::ConnectServer(const TPasswordDlg& dialog)
{
    TLinkTarget target;
    target.ProxyType = dialog.ProxyType;
    target.ProxyHost = dialog.ProxyHost;
    target.ProxyPort = dialog.ProxyPort;
    target.ProxyAuthentication = dialog.ProxyAuthentication;
    target.ProxyUser = dialog.ProxyUser;
    target.ProxyPassw = dialog.ProxyPassw;
    target.ServerHost = dialog.ServerHost;
    target.ServerPort = dialog.ServerPort;
    QString error;
    // TODO(UDP side channel): the UDP receiver's local port := the server port.
    if (Client().Connect(target, &error)) {
        // An attempt under way can be called off before it is online.
        if (auto* disconnectAction = findChild<QAction*>(QStringLiteral("Disconnect")))
            disconnectAction->setEnabled(true);
        return;
    }
    if (error.isEmpty())
        return;
    // The conversion error is shown without waiting: Connect runs inside dialogs and timer ticks.
    const QString caption = QString::fromLatin1(ApplicationTitle);
    if (MessageBoxHook) {
        MessageBoxHook(error, caption, QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, caption, error, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TQuoteStation::ClientLookup()
{
    SetStatusPanel(8, "Connecting");
    StatusOnline = false;
    if (statusBar())
        statusBar()->repaint();
}

void TQuoteStation::ClientRead(TIPString frame)
{
    Wire().Dispatcher().DispatchFrame(frame);
}

void TQuoteStation::ClientClosed(TConnectionState stateBefore, bool byError)
{
    // An error always walks on to the next server; a close only when the link was not ended on purpose.
    if (TServerLink::ShouldReconnect(stateBefore, byError, AutoReconnect))
        StartReconnectTimer();
    OnDisconnected();
}

void TQuoteStation::ProcessMessage(unsigned char code, TIPString message)
{
    Wire().Dispatcher().Dispatch(code, message);
}

// ==================================================================================================
// TStationWire: socket events and the helpers' way to the window
// ==================================================================================================

TStationWire::TStationWire(TQuoteStation* station)
    : QObject(station), FStation(station), FLink(this, station->ConnectionState)
{
    FDispatcher.IsOnline = [this] { return IsOnline(); };
    FDispatcher.SysLog = [this](const AnsiString& text) { FStation->AddSysLog(text); };
    // Any message is a sign of life for the authorisation watch.
    FDispatcher.OnMessage = [this] { FStation->AuthoriseTimer.Tag = 0; };
    FDispatcher.OnSequence = [](unsigned char sequence) {
        if (Synchronizer)
            Synchronizer->CountMessage(sequence);
    };
    RegisterRows();
}

TStationWire::~TStationWire() = default;

void TStationWire::OnLinkLookup()
{
    FStation->ClientLookup();
}

void TStationWire::OnLinkReadyToLogin()
{
    FStation->SendLogin();
}

void TStationWire::OnLinkFrame(TIPString payload)
{
    FStation->ClientRead(payload);
}

void TStationWire::OnLinkClosed(TConnectionState stateBefore, bool byError)
{
    FStation->ClientClosed(stateBefore, byError);
}

void TStationWire::OnLinkTraffic(qint64 bytes)
{
    (void)bytes;
    // TODO(traffic counter): CountTraffic of the bytes read.
}

void TStationWire::SendToServer(TIPString message)
{
    FStation->SendToServer(message);
}

void TStationWire::ProcessMessage(unsigned char code, TIPString message)
{
    FStation->ProcessMessage(code, message);
}

bool TStationWire::IsOnline() const
{
    return FStation->ConnectionState == csOnline;
}

void TStationWire::ShowConnectionText(const AnsiString& text)
{
    FStation->SetStatusPanel(8, text);
    RepaintStatus();
}

void TStationWire::RepaintStatus()
{
    if (FStation->statusBar())
        FStation->statusBar()->repaint();
}

void TStationWire::SendCode(unsigned char code)
{
    TIPString message;
    message.AddByte(code);
    FStation->SendToServer(message);
}

// ==================================================================================================
// Rows of the dispatcher
// ==================================================================================================

void TStationWire::RegisterRows()
{
    using THandler = void (TStationWire::*)(unsigned char, TIPString&);
    auto row = [self = this](std::initializer_list<unsigned char> codes, THandler handler,
                             const char* logText = nullptr, bool onlineOnly = false) {
        self->FDispatcher.Register(codes, [self, handler](unsigned char code, TIPString& m) { (self->*handler)(code, m); },
                                   logText, onlineOnly);
    };
    // The log texts number the codes in octal, as the server's operators know them.
    row({1}, &TStationWire::HandleLoginAccepted);
    row({2, 3, 4, 5}, &TStationWire::HandleLoginRefused);
    row({6}, &TStationWire::HandleServerClose);
    row({7}, &TStationWire::HandleSessionReady);
    row({8}, &TStationWire::HandleWebPageUrl);
    row({9}, &TStationWire::HandlePing);
    row({10}, &TStationWire::HandleChartCandles);
    row({11, 13, 90}, &TStationWire::HandleUnusedText);
    row({12}, &TStationWire::HandleAlarmContacts);
    row({14}, &TStationWire::HandleReportTexts);
    row({15}, &TStationWire::HandleHelpUrl);
    row({16}, &TStationWire::HandleQuoteBatch);
    row({17}, &TStationWire::HandlePriceBatch);
    row({18}, &TStationWire::HandleSymbolTables);
    row({19}, &TStationWire::HandleOptionSymbols);
    row({22}, &TStationWire::HandleServerDate);
    row({24, 28}, &TStationWire::HandleHistory);
    row({27}, &TStationWire::HandleServerClock);
    row({29}, &TStationWire::HandleServerHourOffset);
    row({32}, &TStationWire::HandleChatEcho);
    row({33, 35}, &TStationWire::HandleAdminChat);
    row({37, 38}, &TStationWire::HandlePushPart);
    row({39}, &TStationWire::HandleReplyPart);
    row({40}, &TStationWire::HandleSyncOrders, "50: Sync Orders");
    row({41}, &TStationWire::HandleActiveOrders, "51: get Active Orders");
    row({42}, &TStationWire::HandleOrderStatistic, "52: get Orders' Statistic");
    row({43}, &TStationWire::HandleSessionFlags);
    row({48}, &TStationWire::HandleSyncPositions, "60: Sync Open Positions", true);
    row({50, 52}, &TStationWire::HandleTradeReport, "62: Show Trade Report", true);
    row({51}, &TStationWire::HandleLockMode);
    row({58}, &TStationWire::HandleTrades, "72: get Traders Stat");
    row({64}, &TStationWire::HandleNewsHeadlines, "100: get News' Headlines");
    row({65}, &TStationWire::HandleNewsBody, "101: get News' Body");
    row({66}, &TStationWire::HandleNewsSections, "102: Initialized news section");
    row({69}, &TStationWire::HandleHolidays, "105: Update Holydays");
    row({70}, &TStationWire::HandleLinkTree);
    row({71}, &TStationWire::HandleWebHost);
    row({82, 83}, &TStationWire::HandleAccountOps, "122, 123: get AccountOp", true);
    row({88}, &TStationWire::HandleSyncAlarms, "130: Sync Alarms");
    row({96}, &TStationWire::HandleOptionTable);
    row({97}, &TStationWire::HandleOptionCounts);
    row({98}, &TStationWire::HandlePointValues);
    row({99}, &TStationWire::HandleOptionFlags);
    row({104}, &TStationWire::HandleTraderLogins);
    row({105}, &TStationWire::HandleTraderRoomHistory);
    row({106}, &TStationWire::HandleTraderPrivateHistory);
    row({107}, &TStationWire::HandleTraderIdentity);
    row({108, 109, 110}, &TStationWire::HandleTraderMessage);
    row({112}, &TStationWire::HandleTraderProfile);
    row({113}, &TStationWire::HandleAltMarketCaptions);
}

void TStationWire::HandleLoginAccepted(unsigned char, TIPString& message)
{
    FStation->BeginSession();
    FStation->OnLoginAccepted(message);
}

void TStationWire::HandleLoginRefused(unsigned char code, TIPString&)
{
    FStation->OnLoginRefused(code);
}

void TStationWire::HandleServerClose(unsigned char, TIPString&)
{
    // Offline first: the close that follows starts no reconnection.
    FStation->CloseConnection();
}

void TStationWire::HandleSessionReady(unsigned char, TIPString&)
{
    FStation->OnSessionReady();
    if (FStation->LoadDefDesktop) {
        // TODO(configuration files): LoadConfig(DefDesktop); when that fails, LoadConfig of the program
        // folder's "/DefDesktop.bv".
    }
}

void TStationWire::HandleWebPageUrl(unsigned char, TIPString& message)
{
    FStation->WebPageUrl = message.ReadString();
}

void TStationWire::HandlePing(unsigned char, TIPString& message)
{
    const unsigned char sequence = message.ReadByte();
    if (Synchronizer)
        Synchronizer->OnPingReply(sequence);
}

void TStationWire::HandleChartCandles(unsigned char, TIPString& message)
{
    FStation->OnChartCandles(message);
}

void TStationWire::HandleUnusedText(unsigned char, TIPString& message)
{
    message.ReadString();
}

void TStationWire::HandleAlarmContacts(unsigned char, TIPString& message)
{
    FStation->AlarmEmail = message.ReadString();
    FStation->AlarmSmsNumber = message.ReadString();
}

void TStationWire::HandleReportTexts(unsigned char, TIPString& message)
{
    FStation->ReceiveReportTexts(message);
}

void TStationWire::HandleHelpUrl(unsigned char, TIPString& message)
{
    FStation->HelpURL = message.ReadString();
}

void TStationWire::HandleQuoteBatch(unsigned char, TIPString& message)
{
    FStation->OnQuoteBatch(message);
    FStation->ShowBalance();
}

void TStationWire::HandlePriceBatch(unsigned char, TIPString& message)
{
    FStation->OnPriceBatch(message);
}

void TStationWire::HandleSymbolTables(unsigned char, TIPString& message)
{
    FStation->OnSymbolTables(message);
    FStation->RefreshOptionForms();
    FStation->ShowBalance();
}

void TStationWire::HandleOptionSymbols(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadOptionSymbols(message);
    FStation->RefillOptionForms();
}

void TStationWire::HandleServerDate(unsigned char, TIPString& message)
{
    message.ReadDateTime();
}

void TStationWire::HandleHistory(unsigned char code, TIPString& message)
{
    FStation->OnHistoryData(code, message);
}

void TStationWire::HandleServerClock(unsigned char, TIPString& message)
{
    FStation->OnServerClock(message);
}

void TStationWire::HandleServerHourOffset(unsigned char, TIPString& message)
{
    FStation->ServerHourOffset = static_cast<int>(message.ReadInt());
}

void TStationWire::HandleChatEcho(unsigned char, TIPString&)
{
    // TODO(chat): OpenForm (wkChat, true), then OnMessageSent on the chat window.
}

void TStationWire::HandleAdminChat(unsigned char code, TIPString&)
{
    // TODO(chat): OpenForm (wkChat, true), then OnAdminMessage (message) on the chat window.
    if (code == MsgAdminChat)
        SendCode(MsgChatAck);
}

void TStationWire::HandlePushPart(unsigned char code, TIPString& message)
{
    if (MsgReceiver)
        MsgReceiver->OnPushPart(code, message);
}

void TStationWire::HandleReplyPart(unsigned char, TIPString& message)
{
    if (MsgReceiver)
        MsgReceiver->OnReplyPart(message);
}

void TStationWire::HandleSyncOrders(unsigned char, TIPString& message)
{
    FStation->OnSyncOrders(message);
    FStation->RefreshChartTradeItems();
}

void TStationWire::HandleActiveOrders(unsigned char, TIPString& message)
{
    if (OrdManager)
        OrdManager->OnActiveOrders(message);
    FStation->RefreshForms(wkActiveOrders);
    FStation->RefreshChartTradeItems();
}

void TStationWire::HandleOrderStatistic(unsigned char, TIPString& message)
{
    if (OrdManager)
        OrdManager->OnOrderStatistic(message);
    FStation->RefreshForms(wkOrderStats);
}

void TStationWire::HandleSessionFlags(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadSessionFlags(message);
}

void TStationWire::HandleSyncPositions(unsigned char, TIPString& message)
{
    FStation->OnSyncPositions(message);
    FStation->ShowBalance();
    FStation->RefreshChartTradeItems();
}

void TStationWire::HandleTradeReport(unsigned char code, TIPString& message)
{
    FStation->ReceiveTradeReport(code, message);
}

void TStationWire::HandleLockMode(unsigned char, TIPString& message)
{
    FStation->Unlocked = message.ReadByte() == 0;
    RepaintStatus();
}

void TStationWire::HandleTrades(unsigned char, TIPString& message)
{
    FStation->ReceiveTraderStats(message);
}

void TStationWire::HandleNewsHeadlines(unsigned char, TIPString& message)
{
    if (NewsManager)
        NewsManager->ProcessHeadlines(message);
}

void TStationWire::HandleNewsBody(unsigned char, TIPString& message)
{
    if (NewsManager)
        NewsManager->ProcessBody(message);
}

void TStationWire::HandleNewsSections(unsigned char, TIPString& message)
{
    if (NewsManager)
        NewsManager->ProcessSections(message);
}

void TStationWire::HandleHolidays(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->UpdateHolidays(message);
    // TODO(holidays window): ApplyHolydays (message) on the holiday window.
}

void TStationWire::HandleLinkTree(unsigned char, TIPString&)
{
    // TODO(link tree): OnLinkTree (message).
}

void TStationWire::HandleWebHost(unsigned char, TIPString& message)
{
    FStation->WebHost = message.ReadString();
}

void TStationWire::HandleAccountOps(unsigned char, TIPString& message)
{
    if (AccountOpManager)
        AccountOpManager->SyncOps(message);
    FStation->RefreshForms(wkAccountOps);
}

void TStationWire::HandleSyncAlarms(unsigned char, TIPString& message)
{
    FStation->OnSyncAlarms(message);
}

void TStationWire::HandleOptionTable(unsigned char, TIPString& message)
{
    FStation->OnOptionData(message);
}

void TStationWire::HandleOptionCounts(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadOptionCounts(message);
}

void TStationWire::HandlePointValues(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadPointValues(message);
}

void TStationWire::HandleOptionFlags(unsigned char, TIPString& message)
{
    if (QuoteManager)
        QuoteManager->ReadOptionFlags(message);
}

void TStationWire::HandleTraderLogins(unsigned char, TIPString& message)
{
    if (TraderChatManager)
        TraderChatManager->OnLoginList(message);
    // TODO(trader chat): OnTraderLogins.
}

void TStationWire::HandleTraderRoomHistory(unsigned char, TIPString& message)
{
    if (TraderChatManager)
        TraderChatManager->OnRoomHistory(message);
    // TODO(trader chat): OnTraderRoomHistory.
}

void TStationWire::HandleTraderPrivateHistory(unsigned char, TIPString& message)
{
    if (TraderChatManager)
        TraderChatManager->OnPrivateHistory(message);
    // TODO(trader chat): OnTraderPrivateHistory.
}

void TStationWire::HandleTraderIdentity(unsigned char, TIPString& message)
{
    if (TraderChatManager)
        TraderChatManager->OnLoginInfo(message);
}

void TStationWire::HandleTraderMessage(unsigned char, TIPString&)
{
    // TODO(trader chat): OnTraderMessage (code, message).
    SendCode(MsgTraderAck);
}

void TStationWire::HandleTraderProfile(unsigned char, TIPString&)
{
    // TODO(trader chat): OnTraderProfile (message).
}

void TStationWire::HandleAltMarketCaptions(unsigned char, TIPString&)
{
    // TODO(market menus): SetAltMarketCaptions (the dispatcher's own message).
}
