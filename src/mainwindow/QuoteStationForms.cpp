// The main window's child windows by kind, its desktop pages and its view commands.
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTraderChat.h"

#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "forms/FormSeams.h"
#include "mainwindow/LogForms.h"
#include "mainwindow/PageTabs.h"
#include "charts/GraphForm.h"
#include "mainwindow/StationAdminChat.h"
#include "mainwindow/StationChartHost.h"
#include "mainwindow/StationAlarms.h"
#include "mainwindow/StationTradingHost.h"
#include "mainwindow/SysLog.h"
#include "forms/SlimForm.h"
#include "forms/WindowProps.h"
#include "market/DBCSignal.h"
#include "platform/Clock.h"

#include <QAction>
#include <QMdiArea>
#include "mainwindow/StationNewsHost.h"
#include "mainwindow/StationOptions.h"
#include "mainwindow/StationQuoteTables.h"

#include <QMenu>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>

TFormRegistry& TQuoteStation::Forms()
{
    if (FFormRegistry)
        return *FFormRegistry;
    auto* forms = new TFormRegistry(MdiArea(), this);
    FFormRegistry = forms;

    // The page tabs sit under the MDI area, above the status bar.
    auto* tabs = new TPageTabBar(this);
    tabs->PageColor = [forms](int page) { return forms->Desktop()->PageColor(page); };
    PageControl1 = tabs;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* tabDock = new QToolBar(this);
    tabDock->setObjectName(QStringLiteral("PageTabs"));
    tabDock->setMovable(false);
    tabDock->setFloatable(false);
    tabDock->addWidget(PageControl1);
    addToolBar(Qt::BottomToolBarArea, tabDock);
    forms->SetPageTabs(PageControl1);

    forms->OnSubscriptionsChanged = [this] { Data().UpdateSubscriptions(); };
    forms->OnWindowListChanged = [this] { RebuildWindowMenu(); };
    forms->OnFormCreated = [this](TChildForm* form, bool show) {
        if (TSlimForm* skin = form->findChild<TSlimForm*>()) {
            if (show)
                skin->SetFixedParentArea(FixedDesktopArea);
            skin->SetSticking(StickingDesktopBorder);
        }
    };
    forms->RemoveRequestCallback = [](const TProgressClosure& closure) {
        if (MsgReceiver)
            MsgReceiver->RemoveCallback(closure);
    };

    // The window classes that exist; a kind without one is not offered.
    forms->SetCreator(wkSysLog, [this](int kind) {
        return new TSysLogForm(kind, &WinSysLog, [this](const AnsiString& text) {
            return TSysLog::Stamp(text, AppClock().Now(), HourOffset);
        });
    });
    forms->SetCreator(wkDBCLog, [this](int kind) -> TChildForm* {
        if (!DBCSignal)
            return nullptr;
        // The size lives in the kind's properties record, which configurations carry over a restart.
        TWindowProps& props = WindowProps()[kind];
        return new TDBCLogForm(kind, Text(49, "DBC Log"), DBCSignal, &props.Width, &props.Height);
    });
    RegisterNewsWindows(*this, *forms);
    RegisterAdminChatWindow(*this, *forms);
    TraderChat().RegisterWindow();
    RegisterQuoteTables(*this, *forms);
    RegisterOptionWindows(*this, *forms);
    forms->SetCreator(wkChart, [this](int) -> TChildForm* { return Charts().CreateNext(); });
    Charts(); // the minute hook
    RegisterTradingForms(*this, *forms);
    RegisterAlarmForms(*this, *forms);
    forms->ResetDesktop();
    return *forms;
}

TUserDesktop& TQuoteStation::Desktop()
{
    return *Forms().Desktop();
}

bool TQuoteStation::OpenForm(int kind, bool show)
{
    return Forms().OpenForm(kind, show);
}

TChildForm* TQuoteStation::CreateChildForm(int kind, bool show)
{
    return Forms().CreateChildForm(kind, show);
}

void TQuoteStation::ChildClosed(TChildForm* form)
{
    Forms().ChildClosed(form);
}

void TQuoteStation::ChildActivated(TChildForm* form)
{
    Forms().ChildActivated(form);
}

void TQuoteStation::StreamFormLayout(unsigned char mode, int kind, TChildForm* form, TIPString& msg, int version)
{
    Forms().StreamFormLayout(mode, kind, form, msg, version);
}

void TQuoteStation::RefreshForms(int kind)
{
    Forms().RefreshForms(kind);
}

void TQuoteStation::RefreshFormOfKind(int kind, TChildForm* form)
{
    Forms().RefreshFormOfKind(kind, form);
}

void TQuoteStation::ShowFormsOfKind(int kind)
{
    Forms().ShowFormsOfKind(kind);
}

bool TQuoteStation::HasFormOfKind(int kind)
{
    return Forms().HasFormOfKind(kind);
}

void TQuoteStation::CloseChildForm(TChildForm* form)
{
    Forms().CloseChildForm(form);
}

int TQuoteStation::ClientAreaWidth() const
{
    // The area the MDI children may use; the docks around it are already outside the MDI area. Without the
    // scroll bars that a layout past its edge brings: a configuration saved then scales 1:1 when read back
    // into the empty desktop, and an arrangement is laid out for the whole area.
    return MdiArea() ? MdiArea()->maximumViewportSize().width() : width() - 5;
}

int TQuoteStation::ClientAreaHeight() const
{
    return MdiArea() ? MdiArea()->maximumViewportSize().height() : height() - 30;
}

QSize TQuoteStation::ClientAreaInState(int state) const
{
    const QSize now(ClientAreaWidth(), ClientAreaHeight());
    const bool maximised = windowState() & Qt::WindowMaximized;
    QSize outer = size();
    if (state == 0 && maximised && FNormalRect.isValid())
        outer = NormalRectOnScreen().size(); // the size it takes back, whole on the screen
    else if (state == 2 && !maximised && screen())
        outer = screen()->availableGeometry().size() - (frameGeometry().size() - size());
    return now + (outer - size());
}

void TQuoteStation::ArrangeWindows(int mode)
{
    Forms().ArrangeWindows(mode, ClientAreaWidth(), ClientAreaHeight());
}

void TQuoteStation::RebuildWindowMenu()
{
    if (Window1) {
        // The fixed items (the two arrangements and their separator) carry 777 and stay.
        for (QAction* action : Window1->actions())
            if (action->data().toInt() != 777) {
                Window1->removeAction(action);
                action->deleteLater();
            }
        if (Desktop().HasCurrentPage())
            for (TChildForm* form : Forms().WindowList()) {
                const QString caption = form->windowTitle();
                // The item shows the caption as it is ("&" would otherwise mark an accelerator) and
                // selects by the window's own caption, so a title with "&" in it is found.
                QAction* item = Window1->addAction(QString(caption).replace('&', QLatin1String("&&")));
                connect(item, &QAction::triggered, this, [this, caption] {
                    Desktop().SelectFormByCaption(caption);
                });
            }
    }
    if (WindowMenuHook)
        WindowMenuHook();
}

void TQuoteStation::ApplyStudyDefaultsToCharts()
{
    for (TChartFormSeam* chart : Forms().SeamsOf<TChartFormSeam>(wkChart))
        chart->ReloadStudyDefaults();
}

void TQuoteStation::ResetOnDisconnect()
{
}

void TQuoteStation::PageControl1Change()
{
    Forms().PageChange(PageControl1 ? PageControl1->currentIndex() : 0);
}

void TQuoteStation::RebuildPageTabs()
{
    Forms().RebuildPageTabs();
}

void TQuoteStation::AddPageTab(const AnsiString& name)
{
    Forms().AddPageTab(name);
}

void TQuoteStation::ResetDesktop()
{
    Forms().ResetDesktop();
}

void TQuoteStation::ShowWebPage(const AnsiString& address, const AnsiString& postData)
{
    OpenForm(wkBrowser, true);
    for (TBrowserFormSeam* browser : Forms().SeamsOf<TBrowserFormSeam>(wkBrowser)) {
        browser->NavigatePost(address, postData);
        break;
    }
}

void TQuoteStation::ViewAlarmsExecute() { OpenForm(wkAlarms, true); }
void TQuoteStation::ChatLogItemExecute() { OpenForm(wkChatLog, true); }
void TQuoteStation::ActiveOrdExecute() { OpenForm(wkActiveOrders, true); }
void TQuoteStation::OrdStatExecute() { OpenForm(wkOrderStats, true); }
void TQuoteStation::OpenPosExecute() { OpenForm(wkOpenPositions, true); }
void TQuoteStation::TradesStatExecute() { OpenForm(wkTrades, true); }
void TQuoteStation::BalanceStatExecute() { OpenForm(wkAccountOps, true); }
void TQuoteStation::NewsItemExecute() { OpenForm(wkNewsManager, true); }
void TQuoteStation::SlimBrowserExecute() { OpenForm(wkBrowser, true); }
void TQuoteStation::TradeReportExecute() { OpenForm(wkTradeReport, true); }
void TQuoteStation::DBCLog1Click() { OpenForm(wkDBCLog, true); }
void TQuoteStation::ShowSysLog1Click() { OpenForm(wkSysLog, true); }

void TQuoteStation::AutoLogin1Click()
{
    // The running program keeps the value read at start-up; the toggle counts from the next start.
    TIniFile ini = Settings();
    const bool value = ini.ReadBool("Settings", "FDesktop", false);
    FDesktop = value;
    ini.WriteBool("Settings", "FDesktop", !value);
}
