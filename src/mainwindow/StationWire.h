#pragma once
// TStationWire: the main window's side of the connection. It owns the client socket's link and the
// dispatcher, and stands for the main window towards the link (socket events) and towards the request
// queue and the heartbeat (the way out and the dispatcher). It registers the rows of the message codes
// whose handlers act on the main window, its managers and its windows. Created with the window.
#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/ServerLink.h"
#include "connection/Traffic.h"
#include "connection/UdpChannel.h"
#include "connection/WireHost.h"

#include <QObject>

class TQuoteStation;

class TStationWire : public QObject, public TServerLinkOwner, public TWireHost
{
public:
    explicit TStationWire(TQuoteStation* station);
    ~TStationWire() override;

    TServerLink& Link() { return FLink; }
    TUdpChannel& Udp() { return FUdp; }
    TMsgDispatcher& Dispatcher() { return FDispatcher; }

    // TServerLinkOwner: the socket events.
    void OnLinkLookup() override;
    void OnLinkProxyConnected() override;
    void OnLinkReadyToLogin() override;
    void OnLinkFrame(TIPString payload) override;
    void OnLinkClosed(TConnectionState stateBefore, bool byError) override;
    void OnLinkTraffic(qint64 bytes) override;

    // TWireHost: the request queue's and the heartbeat's way to the window.
    void SendToServer(TIPString message) override;
    void ProcessMessage(unsigned char code, TIPString message) override;
    bool IsOnline() const override;
    void ShowConnectionText(const AnsiString& text) override;
    void RepaintStatus() override;

private:
    // The rows of the message codes (QuoteStationDispatch.cpp).
    void RegisterRows();
    // Listens for the server's datagrams on the number of its port, from its address only.
    void OpenSideChannel();
    void HandleLoginAccepted(unsigned char code, TIPString& message);
    void HandleLoginRefused(unsigned char code, TIPString& message);
    void HandleServerClose(unsigned char code, TIPString& message);
    void HandleSessionReady(unsigned char code, TIPString& message);
    void HandleWebPageUrl(unsigned char code, TIPString& message);
    void HandlePing(unsigned char code, TIPString& message);
    void HandleAlarmContacts(unsigned char code, TIPString& message);
    void HandleHelpUrl(unsigned char code, TIPString& message);
    void HandleServerClock(unsigned char code, TIPString& message);
    void HandleServerHourOffset(unsigned char code, TIPString& message);
    void HandlePushPart(unsigned char code, TIPString& message);
    void HandleReplyPart(unsigned char code, TIPString& message);
    void HandleLockMode(unsigned char code, TIPString& message);
    void HandleWebHost(unsigned char code, TIPString& message);

    TQuoteStation* FStation;
    TServerLink FLink;
    TUdpChannel FUdp;
    TTrafficCounter FTraffic;
    TMsgDispatcher FDispatcher;
};
