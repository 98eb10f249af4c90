// The system log lines and the local quote feed's status in its log windows.
#include "mainwindow/QuoteStation.h"

#include "mainwindow/FormRegistry.h"
#include "mainwindow/LogForms.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "trading/PosManager.h"
#include "platform/TradeFormat.h"
#include "texts/LanManager.h"

#include <QDir>
#include <QMessageBox>
#include <QStatusBar>

#include <algorithm>
#include <utility>

// Forms() builds the form registry on its first call, so logging is also what creates the registry
// when nothing else has.
void TQuoteStation::AddSysLog(const AnsiString& text)
{
    AppendSysLog(WinSysLog, Forms(), text, AppClock().Now(), HourOffset);
}

void TQuoteStation::DamagedFileRead(const QString& path, int kept, const QString& copy)
{
    // Each path is reported once per run: a path already in FDamagedNamed is dropped.
    if (FDamagedNamed.contains(path))
        return;
    // Until the language manager exists, the report is queued in FDamagedWaiting without being
    // marked as named, so the same path can still be reported later.
    if (!LanManager) {
        FDamagedWaiting.emplace_back(path, kept, copy);
        return;
    }
    FDamagedNamed.append(path);
    const QString name = QDir::toNativeSeparators(path);
    // A negative kept means the file was not opened at all; zero or more is the count of whole
    // records that survived.
    QString line = kept < 0 ? Text(971, "The file is damaged or cut short and was not opened:") + QLatin1Char(' ') + name
                            : Text(972, "%1 could not be read whole: %2 whole records were kept.").arg(name).arg(kept);
    if (!copy.isEmpty())
        line += QLatin1Char(' ') + Text(980, "Its bytes are kept in %1.").arg(QDir::toNativeSeparators(copy));
    AddSysLog(QtToAnsi(line));
}

void TQuoteStation::BeginDesktopRead(const QString& path)
{
    FReadingDesktop = path;
    FRefusedTemplates = 0;
}

void TQuoteStation::RecordTemplateRefused()
{
    ++FRefusedTemplates;
    // Outside a desktop's reading there is no file to name.
    if (FReadingDesktop.isEmpty())
        EndDesktopRead(true, 0);
}

void TQuoteStation::EndDesktopRead(bool read, int kept)
{
    // Both fields are reset through std::exchange before any early return, so the next desktop
    // read starts from an empty path and zero refusals.
    const QString path = std::exchange(FReadingDesktop, QString());
    const int refused = std::exchange(FRefusedTemplates, 0);
    if (!read || refused == 0)
        return;
    QString text = Text(971, "The file is damaged or cut short and was not opened:");
    if (!path.isEmpty()) {
        // The file is saved again without the damaged image: its bytes are kept aside first.
        ReportDamagedFile(path, std::max(kept - refused, 0));
        text += QLatin1Char(' ') + QDir::toNativeSeparators(path);
    }
    MessageBox(text, Text(90, "Error"), QMessageBox::Critical, QMessageBox::Ok);
}

void TQuoteStation::DBCStatusChanged(const std::vector<AnsiString>& log, int clients, const AnsiString& names)
{
    ShowLocalFeedStatus(Forms(), log, clients, names);
}

namespace {

// "#,##0.00" with the run's thousands separator, a blank, and "." as the decimal separator.
AnsiString MoneyText(Currency value, int decimals)
{
    return CurrToGrouped(value, decimals);
}

} // namespace

void TQuoteStation::ShowBalance()
{
    if (!PosManager)
        return;
    const TPosManager& p = *PosManager;
    // Money with two decimals; the used margin is kept in whole units.
    SetStatusPanel(1, QtToAnsi(Text(336, "Balance : ")) + MoneyText(p.Balance, 2));
    SetStatusPanel(2, QtToAnsi(Text(337, "Used Margin : ")) + MoneyText(Currency(p.UsedMargin) * CurrencyScale, 0));
    SetStatusPanel(3, QtToAnsi(Text(338, "Usable Margin : ")) + MoneyText(p.FreeMargin, 2));
    SetStatusPanel(4, QtToAnsi(Text(339, "$P/L : ")) + MoneyText(p.ProfitLoss, 2));
    SetStatusPanel(5, QtToAnsi(Text(340, "Equity : ")) + MoneyText(p.Equity, 2));
    FBalanceShownAt = AppClock().TickMs();
    FBalanceShown = true;
    // Stopping the timer here means a delayed redraw that is still pending does not repeat this
    // one.
    BalanceTimer.SetEnabled(false);
}

void TQuoteStation::BalanceChanged()
{
    // A negative gap means the tick clock went backwards, and it redraws at once like an elapsed
    // interval. Otherwise a change soon after the last display, say 300 ms when the interval is
    // longer, only arms BalanceTimer so that bursts of changes redraw once.
    const qint64 since = AppClock().TickMs() - FBalanceShownAt;
    if (!FBalanceShown || since >= BalanceIntervalMs || since < 0)
        ShowBalance();
    else if (!BalanceTimer.Enabled())
        BalanceTimer.SetEnabled(true);
}
