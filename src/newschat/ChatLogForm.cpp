#include "newschat/ChatLogForm.h"

#include "forms/WebView.h"
#include "forms/WindowProps.h"
#include "newschat/TraderChatHost.h"
#include "newschat/TraderChatManager.h"
#include "platform/Helpers.h"
#include "platform/HtmlPage.h"
#include "texts/LanManager.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AnsiString ChatLogPage(const QString& logFile, const TTraderChatManager& chat)
{
    const TTraderChatHost* host = chat.Host();
    THtmlPage page;
    page.Line("<html>")
        .Line("<head>")
        .Line("<TITLE>Halvernost Corporation - Trader's Chat</TITLE>")
        .Line("<META http-equiv=\"Content-Language\" content=\"ru\">")
        .Line("<META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">")
        .Line("</head>")
        .Line("<body topmargin=\"1\" leftmargin=\"3\" bottommargin=\"0\">");
    TIPString log;
    if (!QFileInfo::exists(logFile) || !log.LoadFromFile(logFile))
        return page.Bytes();
    const AnsiString userName = host ? host->UserName() : AnsiString();
    const int hourOffset = host ? host->HourOffset() : 0;
    while (!log.IsEmpty()) {
        AnsiString color, text;
        unsigned char type = 0;
        TDateTime time = 0;
        try {
            log.ReadString(); // the login the entry was written under: the page names the one in use
            type = log.ReadByte();
            time = log.ReadDateTime();
            color = log.ReadString();
            text = log.ReadString();
        } catch (const EIPStringError&) {
            break; // a record cut short by a crash ends the log
        }
        page.Raw("<span style=\"font-size:10pt;color:#333\">").Text(TimeToText(2, time, hourOffset));
        if (type == cmtFromAdmin)
            page.Raw(" <span style=\"font-size:10pt;color:red\">Admin</span>: ");
        else if (type == cmtToAdmin)
            page.Wrap(" <span style=\"font-size:10pt;color:green\">", userName, "</span>: ");
        page.Wrap(" <span style=\"font-size:10pt;color:", color, "\">")
            .Raw(chat.SmileysToImages(text))
            .Raw("</span><br>")
            .EndLine();
    }
    return page.Bytes();
}

TChatLogForm::TChatLogForm(TTraderChatManager* chat, int kind, QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FChat(chat)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    FWebView = new TWebView(this);
    layout->addWidget(FWebView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    FBtnOK = new QPushButton(QStringLiteral("ok"), this);
    FBtnOK->setObjectName(QStringLiteral("BtnOK"));
    FBtnOK->setDefault(true);
    buttons->addWidget(FBtnOK);
    layout->addLayout(buttons);
    connect(FBtnOK, &QPushButton::clicked, this, [this] { close(); });

    setWindowTitle(SlotText(234, "Chat log"));
    const TWindowProps& props = WindowProps()[wkChatLog];
    resize(props.Width > 0 ? props.Width : 560, props.Height > 0 ? props.Height : 400);
    FCreated = true;

    if (!FChat)
        return;
    SaveTextToFile(PageFile(), ChatLogPage(FChat->ChatLogPath(), *FChat));
    FWebView->Navigate2(PageFile());
}

QString TChatLogForm::PageFile() const
{
    const TTraderChatHost* host = FChat ? FChat->Host() : nullptr;
    return (host ? host->HomePath() : QString()) + QStringLiteral("/logchat.html");
}

void TChatLogForm::resizeEvent(QResizeEvent* event)
{
    TChildForm::resizeEvent(event);
    if (FCreated) {
        WindowProps()[wkChatLog].Width = width();
        WindowProps()[wkChatLog].Height = height();
    }
}
