#pragma once
// TSlimBrowserForm: the browser window (kind 8): the link tree of message 70 on the left, the page on the
// right. The main window also shows its own pages in it (a POST for the broker's pages).
#include "forms/ChildForm.h"
#include "forms/FormSeams.h"
#include "platform/Types.h"

class QTreeWidget;
class QTreeWidgetItem;
class TBrowserLinks;
class TWebView;

class TSlimBrowserForm : public TChildForm, public TBrowserFormSeam
{
    Q_OBJECT

public:
    TSlimBrowserForm(const TBrowserLinks* links, int kind, QWidget* parent = nullptr);

    // Shows every link with this title in turn; headings never navigate.
    void NavigateToTitle(const AnsiString& title);
    // A POST of the form text to the address; the tree and the current link stay.
    void NavigatePost(const AnsiString& address, const AnsiString& postData) override;
    // Shows the address and makes the links titled title visible; the current link becomes the address.
    void NavigateTo(const AnsiString& address, const AnsiString& title);
    // The tree rebuilt from the link table (every activation).
    void BuildTree();
    // Another account logged in: the page shown may be the last account's own (its trader card).
    void ForgetAccount();

    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;

    const AnsiString& CurrentLink() const { return FCurrentLink; }
    QTreeWidget* Tree() const { return FTree; }
    TWebView* WebView() const { return FWebView; }

protected:
    bool event(QEvent* event) override;
    void FrameAttached() override;

private:
    void RevealTitle(const AnsiString& title);

    const TBrowserLinks* FLinks;
    QTreeWidget* FTree;
    TWebView* FWebView;
    AnsiString FCurrentLink;
};
