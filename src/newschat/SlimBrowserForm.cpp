#include "newschat/SlimBrowserForm.h"

#include "forms/WebView.h"
#include "newschat/BrowserLinks.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTreeWidget>

TSlimBrowserForm::TSlimBrowserForm(const TBrowserLinks* links, int kind, QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FLinks(links)
{
    const AnsiString caption = LanManager ? LanManager->Text(48) : AnsiString();
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Slim Browser") : AnsiToQt(caption));
    resize(640, 460);
    KeepSizeInProps();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    FTree = new QTreeWidget(splitter);
    FTree->setHeaderHidden(true);
    FTree->setIndentation(19);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FWebView = new TWebView(splitter);
    FWebView->SetServerPages();
    splitter->addWidget(FTree);
    splitter->addWidget(FWebView);
    splitter->setSizes({174, 466});
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);
    // A link is chosen by selecting it. The tree taking the focus makes its first item current without
    // selecting it: that opens nothing, nor replaces the page shown.
    connect(FTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = FTree->selectedItems();
        if (!chosen.isEmpty())
            NavigateToTitle(QtToAnsi(chosen.first()->text(0)));
    });
    BuildTree();
}

bool TSlimBrowserForm::event(QEvent* event)
{
    // Inside the MDI area every child hears the main window's activation: only a window of its own is
    // activated by it.
    if (event->type() == QEvent::WindowActivate && !SubWindow())
        BuildTree();
    return TChildForm::event(event);
}

void TSlimBrowserForm::FrameAttached()
{
    // An MDI window is activated through its area: a window restored before the login's link tree arrived
    // shows the tree when the user turns to it.
    if (QMdiSubWindow* sub = SubWindow())
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TSlimBrowserForm::BuildTree, Qt::UniqueConnection);
}

void TSlimBrowserForm::BuildTree()
{
    const QSignalBlocker block(FTree);
    FTree->clear();
    if (!FLinks)
        return;
    QTreeWidgetItem* heading = nullptr;
    for (int i = 0; i <= FLinks->BrowserLinkLast; ++i) {
        const TSlimBrowserTree& link = FLinks->BrowserLinks[i];
        const QString title = AnsiToQt(link.Title);
        if (link.Level == 0) {
            heading = new QTreeWidgetItem(FTree, QStringList(title));
        } else if (heading) {
            new QTreeWidgetItem(heading, QStringList(title));
        } else {
            // A link before any heading stands at the top level.
            new QTreeWidgetItem(FTree, QStringList(title));
        }
    }
}

void TSlimBrowserForm::NavigateToTitle(const AnsiString& title)
{
    if (!FLinks)
        return;
    for (int i = 0; i <= FLinks->BrowserLinkLast; ++i) {
        const TSlimBrowserTree& link = FLinks->BrowserLinks[i];
        if (link.Level == 0 || link.Title != title)
            continue;
        // The server's links lead to web pages only, never to a local file.
        const QString address = AnsiToQt(link.Address.isEmpty() ? link.Title : link.Address);
        if (!TWebView::IsWebAddress(TWebView::ToUrl(address))) {
            if (FWebView->Log)
                FWebView->Log(QtToAnsi(SlotText(1030, "Browser: link not opened (scheme): %1").arg(address)));
            continue;
        }
        FWebView->Navigate2(address);
        FCurrentLink = title;
    }
}

void TSlimBrowserForm::NavigatePost(const AnsiString& address, const AnsiString& postData)
{
    // The broker's pages only: an address that is not http or https never opens a local file or program.
    const QUrl url = TWebView::ToUrl(AnsiToQt(address));
    if (!TWebView::IsWebAddress(url)) {
        if (FWebView->Log)
            FWebView->Log(QtToAnsi(SlotText(1031, "Browser: page not opened (scheme): %1").arg(AnsiToQt(address))));
        return;
    }
    FWebView->Navigate(url.toString(), postData);
}

void TSlimBrowserForm::RevealTitle(const AnsiString& title)
{
    const QString text = AnsiToQt(title);
    for (int top = 0; top < FTree->topLevelItemCount(); ++top) {
        QTreeWidgetItem* heading = FTree->topLevelItem(top);
        for (int c = 0; c < heading->childCount(); ++c) {
            QTreeWidgetItem* item = heading->child(c);
            if (item->text(0) != text)
                continue;
            heading->setExpanded(true);
            FTree->scrollToItem(item);
        }
    }
}

void TSlimBrowserForm::NavigateTo(const AnsiString& address, const AnsiString& title)
{
    RevealTitle(title);
    FWebView->Navigate2(AnsiToQt(address));
    FCurrentLink = address;
}

void TSlimBrowserForm::ForgetAccount()
{
    FWebView->Blank();
    FCurrentLink.clear();
}

void TSlimBrowserForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    if (mode == 0) {
        WriteNormalRect(msg);
        msg.AddString(FCurrentLink);
        return;
    }
    if (mode != 1)
        return;
    ReadNormalRect(msg);
    // Records from version 503 on carry the last link shown.
    if (version < 503)
        return;
    const AnsiString link = msg.ReadString();
    NavigateToTitle(link);
    RevealTitle(link);
}
