// The main window's side of the wire: the client socket's events, the one way out to the server
// (SendToServer) and the dispatcher (ProcessMessage) with the rows of the message-code table.
// Rows whose stores and windows are not in yet leave their call sites marked with the subject.
#include "mainwindow/QuoteStation.h"
#include "forms/WindowKind.h"
#include "mainwindow/StationWire.h"
#include "mainwindow/DataRouter.h"
#include "market/MarketRows.h"
#include "newschat/NewsChatRows.h"
#include "trading/TradingRows.h"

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
#include <QHostInfo>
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
    FUdp.SendToServer = [this](TIPString message) { FStation->SendToServer(message); };
    FUdp.Dispatch = [this](unsigned char code, TIPString message) { FStation->ProcessMessage(code, message); };
    FUdp.IsOnline = [this] { return IsOnline(); };
    FUdp.OnTraffic = [this](qint64 bytes) { OnLinkTraffic(bytes); };
}

void TStationWire::OpenSideChannel()
{
    int port = 0;
    if (!TServerLink::DecimalToInt(FLink.Target().ServerPort, port) || port <= 0 || port > 0xFFFF)
        return;
    FUdp.Listen(static_cast<quint16>(port)); // a port already taken leaves the side channel silent
    // Straight to the server: the peer is the server. Through a proxy: the server's own address.
    if (FLink.Target().ProxyType == ptDirect) {
        FUdp.SetServer({FLink.Socket().peerAddress()});
        return;
    }
    const QHostAddress address(QString::fromLatin1(FLink.Target().ServerHost));
    if (!address.isNull()) {
        FUdp.SetServer({address});
        return;
    }
    FUdp.SetServer({});
    QHostInfo::lookupHost(QString::fromLatin1(FLink.Target().ServerHost), this, [this](const QHostInfo& info) {
        FUdp.SetServer(info.addresses());
    });
}

TStationWire::~TStationWire() = default;

void TStationWire::OnLinkLookup()
{
    FStation->ClientLookup();
}

void TStationWire::OnLinkProxyConnected()
{
    // A proxy that takes the connection and never answers is given up by the same 22-second watch as a
    // silent login; its close then follows the reconnection rules.
    FStation->AuthoriseTimer.Tag = 0;
    FStation->AuthoriseTimer.SetEnabled(true);
}

void TStationWire::OnLinkReadyToLogin()
{
    OpenSideChannel();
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
    FTraffic.Add(bytes);
    FStation->TrafficBytes = FTraffic.Bytes;
    FStation->TrafficText = FTraffic.Text;
    // Drawn with the next paint: a read must not wait for the status bar.
    if (FStation->statusBar())
        FStation->statusBar()->update();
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

// ==================================================================================================
// Rows of the dispatcher
// ==================================================================================================

void TStationWire::RegisterRows()
{
    using THandler = void (TStationWire::*)(unsigned char, TIPString&);
    auto row = [self = this](std::initializer_list<unsigned char> codes, THandler handler) {
        self->FDispatcher.Register(codes, [self, handler](unsigned char code, TIPString& m) { (self->*handler)(code, m); });
    };
    // The session's own rows.
    row({1}, &TStationWire::HandleLoginAccepted);
    row({2, 3, 4, 5}, &TStationWire::HandleLoginRefused);
    row({6}, &TStationWire::HandleServerClose);
    row({7}, &TStationWire::HandleSessionReady);
    row({8}, &TStationWire::HandleWebPageUrl);
    row({9}, &TStationWire::HandlePing);
    row({12}, &TStationWire::HandleAlarmContacts);
    row({15}, &TStationWire::HandleHelpUrl);
    row({27}, &TStationWire::HandleServerClock);
    row({29}, &TStationWire::HandleServerHourOffset);
    row({37, 38}, &TStationWire::HandlePushPart);
    row({39}, &TStationWire::HandleReplyPart);
    row({51}, &TStationWire::HandleLockMode);
    row({71}, &TStationWire::HandleWebHost);
    // The market menus' captions.
    FDispatcher.Register({113}, [station = FStation](unsigned char, TIPString& m) { station->SetAltMarketCaptions(m); });
    // Every other subsystem registers its own. Codes 11, 13, 22, 32, 35, 70, 90 and 112 carry
    // nothing the terminal keeps yet: without a row they are read past.
    FStation->Data().RegisterRows(FDispatcher);
    RegisterMarketRows(FDispatcher);
    RegisterTradingRows(FDispatcher);
    RegisterNewsChatRows(FDispatcher, [station = FStation](TIPString m) { station->SendToServer(m); }, &FStation->Links);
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

void TStationWire::HandleAlarmContacts(unsigned char, TIPString& message)
{
    FStation->AlarmEmail = message.ReadString();
    FStation->AlarmSmsNumber = message.ReadString();
}

void TStationWire::HandleHelpUrl(unsigned char, TIPString& message)
{
    FStation->HelpURL = message.ReadString();
}

void TStationWire::HandleServerClock(unsigned char, TIPString& message)
{
    FStation->OnServerClock(message);
}

void TStationWire::HandleServerHourOffset(unsigned char, TIPString& message)
{
    FStation->ServerHourOffset = static_cast<int>(message.ReadInt());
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

void TStationWire::HandleLockMode(unsigned char, TIPString& message)
{
    FStation->Unlocked = message.ReadByte() == 0;
    RepaintStatus();
}

void TStationWire::HandleWebHost(unsigned char, TIPString& message)
{
    FStation->WebHost = message.ReadString();
}

