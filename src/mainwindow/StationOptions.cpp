/*
 * Presents the main window to the option windows through the option host interface, and wires the
 * option windows, the "By Symbol" request dialog and the holiday calendar. Active option windows
 * come from the registry factory. Plain option windows come from the data router's
 * OptionTableCreator when a request or reply arrives. Both kinds share one host held by a
 * shared_ptr. The request dialog and the calendar are made on first use with the station as
 * parent. The calendar is stored on the station, so HolidayCalendar always returns the same one.
 * When ShowDialogHook is set, it replaces exec for these dialogs.
 */
#include "mainwindow/StationOptions.h"
#include "mainwindow/StationAlarms.h"

#include "connection/MsgCodes.h"
#include "connection/Session.h"
#include "forms/PropForm.h"
#include "mainwindow/DataRouter.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationTradingHost.h"
#include "market/HolydaysForm.h"
#include "market/OptRequestForm.h"
#include "market/OptionForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "trading/SetOrdForm.h"
#include "trading/TradingHost.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QUrl>

QString TStationOptionHost::Text(int slot, const char* english) const
{
    return FStation->Text(slot, english);
}

TDateTime TStationOptionHost::ServerTime() const
{
    return FStation->Session().ServerTime;
}

AnsiString TStationOptionHost::WebHost() const
{
    return FStation->Session().WebHost;
}

QString TStationOptionHost::HomeFile(const QString& name) const
{
    return FStation->HomeFile(name);
}

void TStationOptionHost::OpenOptionTable(const AnsiString& symbol, bool refresh)
{
    FStation->Data().OpenOptionTable(symbol, refresh);
}

void TStationOptionHost::SetupOrder(const AnsiString& symbol, Currency price)
{
    // The trading host is looked for among the station's direct children. If it is missing, or
    // option trading is not granted, no ticket opens.
    auto* trading = FStation->findChild<TStationTradingHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (!trading || !TradingGranted(*trading, mkOPT))
        return;
    if (TSetOrdForm* ticket = trading->OpenOrderTicket()) {
        // In mode 1 an option ticket shows this price.
        ticket->OptPrice = price;
        ticket->SetupOrder(1, mkOPT, symbol, 0, 0, false, 0, 0);
    }
}

void TStationOptionHost::SetupAlarm(const AnsiString& symbol)
{
    OpenAlarmEditor(*FStation, 0, 0, mkOPT, symbol);
}

void TStationOptionHost::OpenExternal(const QUrl& url)
{
    // The table's page, written into the home folder.
    if (url.isLocalFile())
        FStation->OpenLocalFile(url.toLocalFile());
    else if (FStation->OpenExternal)
        FStation->OpenExternal(url);
    else
        QDesktopServices::openUrl(url);
}

void TStationOptionHost::PrintPage(const QString& path)
{
    QByteArray bytes;
    // If the file cannot be read, nothing happens and the print dialog never appears.
    if (!ReadFileWhole(path, bytes))
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, FStation);
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextDocument page;
    // The bytes are decoded from the ANSI code page before they are parsed as HTML.
    page.setHtml(AnsiToQt(bytes));
    page.print(&printer);
}

void TStationOptionHost::ShowProperties(int kind, std::function<void()> onChange)
{
    TPropForm dialog(FStation);
    dialog.Setup(kind, std::move(onChange));
    // When the hook is set, it decides how the dialog is shown and exec is not called.
    if (FStation->ShowDialogHook)
        FStation->ShowDialogHook(&dialog);
    else
        dialog.exec();
}

void TStationOptionHost::LogLine(const AnsiString& text)
{
    FStation->AddSysLog(text);
}

void RegisterOptionWindows(TQuoteStation& station, TFormRegistry& forms)
{
    auto host = std::make_shared<TStationOptionHost>(&station);
    forms.SetCreator(wkActiveOptionTable, [host](int kind) -> TChildForm* {
        if (!QuoteManager)
            return nullptr;
        // Each window gets the quote manager's option rows and an empty name.
        return new TOptionForm(static_cast<unsigned char>(kind), QuoteManager, host.get(),
                               QuoteManager->GetQuoteRows(mkOPT), AnsiString());
    });
    // Kind 30 is not made by the factory: its request or its reply opens it.
    station.Data().OptionTableCreator = [host](const AnsiString& name, TIPString msg) -> TChildForm* {
        // Without a quote manager, neither creator makes a window.
        if (!QuoteManager)
            return nullptr;
        return new TOptionForm(wkOptionTable, QuoteManager, host.get(), std::move(msg), name);
    };
    // The request dialog lives as long as the main window; made on first use.
    auto dialog = std::make_shared<TOptRequestForm*>(nullptr);
    station.SetCommandHandler("Bysymbol1", [&station, host, dialog](int) {
        if (!*dialog) {
            *dialog = new TOptRequestForm(QuoteManager, host.get(), &station);
            // Open while a new session comes in, it offers the underlyings of that session, not the last one's.
            if (QuoteManager)
                QuoteManager->ChangeHooks.Add([shown = QPointer<TOptRequestForm>(*dialog)](int code) {
                    // Only the option symbols message is handled, and only while the dialog is
                    // shown.
                    if (code != MsgOptionSymbols || !shown || !shown->isVisible())
                        return;
                    // The current choice is read before FormActivate refills the list, and
                    // restored only if it is still in the list. For example, if the chosen symbol
                    // is gone, findText gives -1 and the refilled selection stays.
                    const QString chosen = shown->CBSymb->currentText();
                    shown->FormActivate();
                    if (const int at = shown->CBSymb->findText(chosen); at >= 0)
                        shown->CBSymb->setCurrentIndex(at);
                });
        }
        if (station.ShowDialogHook)
            station.ShowDialogHook(*dialog);
        else
            (*dialog)->exec();
    });
}

THolydaysForm* HolidayCalendar(TQuoteStation& station)
{
    // Later calls return the calendar made on the first call.
    if (station.HolydaysForm)
        return station.HolydaysForm;
    // Made when first needed, not while the terminal starts: it then takes the saved list first.
    auto* calendar = new THolydaysForm(QuoteManager, MsgReceiver, &station);
    station.HolydaysForm = calendar;
    calendar->Log = [&station](const AnsiString& line) { station.AddSysLog(line); };
    calendar->Confirm = [&station](const QString& text, const QString& caption) {
        return station.MessageBox(text, caption, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    calendar->ShowDialog = [&station](QDialog* dialog) {
        if (station.ShowDialogHook)
            station.ShowDialogHook(dialog);
        else
            dialog->exec();
    };
    TIPString saved;
    // The saved list is applied only if the file loads and is not empty. Otherwise the calendar
    // keeps whatever it starts with.
    if (saved.LoadFromFile(station.HomeFile(QStringLiteral("/Holydays.dat"))) && !saved.IsEmpty())
        calendar->ApplyHolydays(saved);
    return calendar;
}

void RegisterHolidayCalendar(TQuoteStation& station)
{
    station.SetCommandHandler("Holydays1", [&station](int) {
        THolydaysForm* calendar = HolidayCalendar(station);
        // Each showing refreshes the texts and clears the selection before the dialog opens.
        calendar->SetTexts();
        calendar->ClearSelection();
        calendar->ShowDialog(calendar);
    });
}
