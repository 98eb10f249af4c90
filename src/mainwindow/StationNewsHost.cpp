#include "mainwindow/StationNewsHost.h"

#include "connection/MsgReceiver.h"
#include "connection/ServiceFlags.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "newschat/NewsBodyForm.h"
#include "newschat/NewsManager.h"
#include "newschat/NewsManagerForm.h"
#include "newschat/SlimBrowserForm.h"
#include "forms/WebView.h"

#include <QFileDialog>

std::function<QString(const QString&)> TStationNewsHost::SaveFileNameHook;

AnsiString TStationNewsHost::UserName() const
{
    return FStation->UserName;
}

bool TStationNewsHost::NewsBodyGranted() const
{
    return FStation->HasService(sfNewsBody);
}

int TStationNewsHost::NewsBodyType() const
{
    return FStation->NewsBodyType;
}

int TStationNewsHost::HourOffset() const
{
    return FStation->HourOffset;
}

void TStationNewsHost::SetNewsImage(bool fresh)
{
    FStation->NewsArrivedMark = fresh;
}

TNewsBodyForm* TStationNewsHost::OpenBodyWindow()
{
    TFormRegistry& forms = FStation->Forms();
    if (!forms.HasFormOfKind(wkNewsBody))
        forms.OpenForm(wkNewsBody, true);
    auto* body = qobject_cast<TNewsBodyForm*>(forms.FirstForm(wkNewsBody));
    if (body)
        body->ShowFrame();
    return body;
}

QString TStationNewsHost::AskSaveFileName(const QString& filter)
{
    if (SaveFileNameHook)
        return SaveFileNameHook(filter);
    return QFileDialog::getSaveFileName(FStation, QString(), QString(), filter);
}

void RegisterNewsWindows(TQuoteStation& station, TFormRegistry& forms)
{
    auto host = std::make_shared<TStationNewsHost>(&station);
    forms.SetCreator(wkNewsManager, [host](int kind) -> TChildForm* {
        if (!NewsManager)
            return nullptr;
        return new TNewsManagerForm(host.get(), MsgReceiver, NewsManager, kind);
    });
    forms.SetCreator(wkNewsBody, [host](int kind) -> TChildForm* {
        if (!NewsManager)
            return nullptr;
        return new TNewsBodyForm(host.get(), NewsManager, kind);
    });
    forms.SetCreator(wkBrowser, [&station](int kind) -> TChildForm* {
        auto* browser = new TSlimBrowserForm(&station.Links, kind);
        browser->WebView()->Log = [&station](const AnsiString& line) { station.AddSysLog(line); };
        return browser;
    });
}
