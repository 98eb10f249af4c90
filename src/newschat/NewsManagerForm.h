#pragma once
// TNewsManagerForm: the news window (kind 6): a tab per news section (red while it holds unread headlines),
// the section's headlines (bold until their body is loaded) and, with the NewsBodyType setting 0, a pane
// showing the selected headline's body. It asks for sections (request 66) and bodies (65) through the queue.
#include "forms/ChildForm.h"
#include "platform/Types.h"

#include <memory>

class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QTabBar;
class QTableWidget;
class QTextEdit;
class QToolButton;
class TKeptSplitter;
class TMsgReceiver;
class TNewsHost;
class TNewsManager;
class TWebView;

class TNewsManagerForm : public TChildForm
{
    Q_OBJECT

public:
    TNewsManagerForm(TNewsHost* host, TMsgReceiver* receiver, TNewsManager* news, int kind, QWidget* parent = nullptr);
    ~TNewsManagerForm() override;

    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;

    // The tabs from the store's section names; at creation and when the section list changed.
    void FillTabs();
    // The selected section's headlines, the newest at the bottom and selected.
    void FillHeadlines();
    // The body pane shows the selected headline.
    void SGHeadlinesClick();
    // A double click on a row: asks for its body when not loaded; in window mode shows it in the body window.
    void SGHeadlinesDblClick(int row);
    // Request 66 for the selected section.
    void Refresh1Click();
    void OnRequestProgress(int received, int expected);
    void Save1Click();
    // Fonts and colours of the kind's properties; the Properties command.
    void ApplyProps();
    void Prop1Click();
    // Prints the body; without a printer the print dialog asks for one.
    void Print1Click(QPrinter* printer = nullptr);
    QString SelectedTitle() const;

    QTabBar* Tabs() const { return FTabs; }
    QTableWidget* Grid() const { return FGrid; }
    TWebView* WebView() const { return FWebView; }
    TKeptSplitter* Splitter() const { return FSplitter; }
    QTextEdit* BodyWin() const { return FBodyWin; }
    QString StatusText() const;
    bool HasPane() const { return FPaneShown; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Each activation of the MDI window shows the main window's normal news picture again.
    void FrameAttached() override;

private:
    void FormActivate();
    void ApplyTexts();
    void FitTitleColumn();
    void UpdateTabColors();
    int SelectedSection() const;

    TNewsHost* FHost;
    TMsgReceiver* FReceiver;
    TNewsManager* FNews;
    std::weak_ptr<void> FNewsAlive;
    QTabBar* FTabs;
    QToolButton* FRefreshButton;
    QTableWidget* FGrid;
    TKeptSplitter* FSplitter;
    TWebView* FWebView;
    QTextEdit* FBodyWin;
    QStatusBar* FStatusBar;
    QLabel* FStatus;
    QMenu* FGridMenu;
    QMenu* FBodyMenu;
    bool FSetUp = false;
    bool FPaneShown = true;
    AnsiString FSectionsShown;
};
