#include "mainwindow/StationAdminChat.h"

#include "connection/MsgCodes.h"
#include "connection/MsgDispatcher.h"
#include "connection/Session.h"
#include "forms/DialogPlacement.h"
#include "forms/PropForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/AdminChatHost.h"
#include "newschat/ChatForm.h"
#include "newschat/ChatLogForm.h"
#include "newschat/TraderChatManager.h"

namespace {

class TStationAdminChatHost : public TAdminChatHost
{
public:
    explicit TStationAdminChatHost(TQuoteStation* station) : FStation(station) {}

    AnsiString UserName() const override { return FStation->Session().UserName; }
    TDateTime ServerTime() const override { return FStation->Session().ServerTime; }
    void SendToServer(const TIPString& message) override { FStation->SendToServer(message); }
    AnsiString& LastAdminText() override { return FStation->LastAdminText; }
    QString HomeFolder() const override { return FStation->HomeFile(QString()); }
    bool AdminChatYell() const override { return FStation->AdminChatYell; }
    void BringToFront() override
    {
        // The terminal comes to the front, its boxes over it, without the keyboard: the user may be typing in
        // one of its windows or boxes, or in another program.
        if (FStation->isMinimized())
            FStation->showNormal();
        TDialogPlacement::RaiseWithDialogs(FStation);
    }
    void AddSysLog(const AnsiString& line) override { FStation->AddSysLog(line); }
    void ShowProperties(int kind, std::function<void()> onChange) override
    {
        TPropForm dialog(FStation);
        dialog.Setup(kind, std::move(onChange));
        dialog.exec();
    }

private:
    TQuoteStation* FStation;
};

// Opens the window, or brings it forward with its page as the user left it, without the keyboard; answers the
// one that is open.
TChatForm* OpenChatWindow(TQuoteStation& station)
{
    station.Forms().PresentForm(wkChat, false, true);
    return CurrentChatForm;
}

} // namespace

void RegisterAdminChatWindow(TQuoteStation& station, TFormRegistry& forms)
{
    auto host = std::make_shared<TStationAdminChatHost>(&station);
    forms.SetCreator(wkChat, [host](int kind) -> TChildForm* {
        auto* form = new TChatForm(host.get(), kind);
        CurrentChatForm = form;
        return form;
    });
    // The support conversation's log, kept by the traders' chat store.
    forms.SetCreator(wkChatLog, [](int kind) -> TChildForm* {
        if (!TraderChatManager)
            return nullptr;
        return new TChatLogForm(TraderChatManager, kind);
    });
}

void RegisterAdminChatRows(TQuoteStation& station, TMsgDispatcher& dispatcher)
{
    dispatcher.Register(MsgChatEcho, [&station](unsigned char, TIPString&) {
        if (TChatForm* chat = OpenChatWindow(station))
            chat->OnMessageSent();
    });
    dispatcher.Register(MsgAdminChat, [&station](unsigned char, TIPString& m) {
        if (TChatForm* chat = OpenChatWindow(station))
            chat->OnAdminMessage(m);
        // The line is acknowledged even when it repeats the last one.
        TIPString ack;
        ack.AddByte(MsgChatAck);
        station.SendToServer(ack);
    });
    dispatcher.Register(MsgAdminNotice, [&station](unsigned char, TIPString& m) {
        if (TChatForm* chat = OpenChatWindow(station))
            chat->OnAdminMessage(m);
    });
}
