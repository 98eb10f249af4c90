#include "newschat/ChatLogForm.h"

#include "forms/FormSize.h"
#include "forms/WebView.h"
#include "forms/WindowProps.h"
#include "newschat/TraderChatHost.h"
#include "newschat/TraderChatManager.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/HtmlPage.h"
#include "texts/LanManager.h"

#include "platform/Codepage.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>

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
    QByteArray bytes;
    if (!QFileInfo::exists(logFile) || !ReadFileWhole(logFile, bytes))
        return page.Bytes();
    struct TEntry
    {
        unsigned char Type = 0;
        TDateTime Time = 0;
        AnsiString Color, Text;
    };
    // "ChatLog.dat" only grows: the page keeps its newest entries, in file order.
    std::deque<TEntry> entries;
    qint64 earlier = 0;
    const TChatLogScan scan = ScanChatLog(bytes, [&](const TChatLogEntry& record) {
        // The login the entry was written under is not shown: the page names the one in use.
        entries.push_back({record.Type, record.Time, record.Color, record.Text});
        if (entries.size() > size_t(ChatLogPageEntries)) {
            entries.pop_front();
            ++earlier;
        }
    });
    // A record cut short by a crash, or damaged bytes: the whole records before and behind them are shown.
    if (scan.Damaged)
        ReportDamagedFile(logFile, scan.Records, scan.DamageEnd);
    const AnsiString userName = host ? host->UserName() : AnsiString();
    const int hourOffset = host ? host->HourOffset() : 0;
    if (earlier > 0)
        page.Wrap("<span style=\"font-size:10pt;color:#333\"><i>",
                  QtToAnsi(SlotText(969, "Earlier entries not shown: %1.").arg(earlier)), "</i></span><br>")
            .EndLine();
    for (const TEntry& entry : entries) {
        // Each entry's spans close within it: left open, they nest deeper with every entry, and past the web
        // view's nesting bound the later entries lose their colours.
        page.Wrap("<span style=\"font-size:10pt;color:#333\">", TimeToText(2, entry.Time, hourOffset), "</span>");
        if (entry.Type == cmtFromAdmin)
            page.Raw(" <span style=\"font-size:10pt;color:red\">Admin</span>: ");
        else if (entry.Type == cmtToAdmin)
            page.Wrap(" <span style=\"font-size:10pt;color:green\">", userName, "</span>: ");
        page.Wrap(" <span style=\"font-size:10pt;color:", entry.Color, "\">")
            .Raw(chat.SmileysToImages(entry.Text))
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
    // The page is built here from "ChatLog.dat", bounded by ChatLogPageEntries; its texts are the
    // administrator's and the user's, so it reaches only the smileys among local files.
    FWebView->SetOwnPages();
    FWebView->SetWholeTopLine();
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
    SetClientSize(QSize(props.Width > 0 ? props.Width : 560, props.Height > 0 ? props.Height : 400));
    SetHasKeptSize(props.Width > 0 && props.Height > 0);
    FCreated = true;

    if (!FChat)
        return;
    if (const TTraderChatHost* host = FChat->Host())
        FWebView->SetServerPages(host->HomePath() + QStringLiteral("/smiley"));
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
    // The normal state's size only: minimised or maximised, the window has the MDI area's.
    if (FCreated && KeepsUsersSize(*this)) {
        const QSize client = ClientSize();
        WindowProps()[wkChatLog].Width = client.width();
        WindowProps()[wkChatLog].Height = client.height();
    }
}
