/*
 * The trade report window. The constructor lays out a bar (a period list, two date pickers, Load
 * and Save) above a web view, taking every caption from language slots. The date pickers are
 * enabled only for the last period entry. Load queues a request carrying the user name, the period
 * index and both days. BuildReport renders each reply with BuildTradeReportPage, keeps the HTML in
 * ReportHtml, writes it to Report.html in the home folder, shows that file and enables Save. Save
 * writes ReportHtml to a file the user chooses, and ForgetAccount drops it.
 */
#include "trading/TradeReportForm.h"

#include "connection/MsgCodes.h"
#include "forms/SlimForm.h"
#include "forms/WebView.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"
#include "trading/TradeReport.h"
#include "trading/TradingEnv.h"
#include "trading/TradingHost.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Encodes only the picked day, leaving no time of day in the value that is sent.
TDateTime DayOf(const QDate& date)
{
    return EncodeDate(date.year(), date.month(), date.day());
}

// Drops the time of day so the picker shows only the calendar date.
QDate DateOf(TDateTime value)
{
    const TDateParts p = DecodeDateTime(value);
    return QDate(p.Year, p.Month, p.Day);
}

} // namespace

void TTradeReportForm::FrameAttached()
{
    // Tiled or dragged, the window keeps its period and dates readable: its bar and a few lines of the
    // report are its smallest size.
    TSlimForm* skin = TSlimForm::Of(this);
    const QWidget* bar = findChild<QWidget*>(QStringLiteral("Panel1"));
    // Without a skin or a bar named Panel1, no constraints are set.
    if (!skin || !bar)
        return;
    // Example: a bar hint of 700×32 and a 16-pixel line give 700×80 before the frame size is
    // added.
    const QSize smallest = QSize(bar->minimumSizeHint().width(), bar->minimumSizeHint().height() + 3 * fontMetrics().height()) +
                           skin->FrameSize();
    skin->SetConstraints({smallest.width(), smallest.height(), 0, 0});
}

TTradeReportForm::TTradeReportForm(unsigned char kind, TLanManager* lang, TTradeManager* trades, TOrdManager* orders,
                                   TTradingHost* host, QWidget* parent)
    : TChildForm(kind, parent), FLang(lang), FTrades(trades), FOrders(orders), FHost(host)
{
    setObjectName(QStringLiteral("TradeReportForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    // FrameAttached finds the bar by this name.
    bar->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    StaticText1 = new QLabel(bar);
    CBPeriod = new QComboBox(bar);
    CBPeriod->setObjectName(QStringLiteral("CBPeriod"));
    StaticText2 = new QLabel(bar);
    DateTimePicker1 = new QDateEdit(bar);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    StaticText3 = new QLabel(bar);
    DateTimePicker2 = new QDateEdit(bar);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    BtnLoad = new QPushButton(bar);
    BtnLoad->setObjectName(QStringLiteral("BtnLoad"));
    BtnSave = new QPushButton(bar);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    // The pickers' month names and calendar speak the interface language; the program's default locale
    // stays English for its numbers.
    const QLocale pickerLocale = FLang && FLang->Language == TLanManager::Russian ? QLocale(QLocale::Russian, QLocale::Russia)
                                                                                   : QLocale();
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setLocale(pickerLocale);
        picker->setCalendarPopup(true);
    }
    // The bar's controls keep their places around the middle of the window.
    row->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{StaticText1, CBPeriod, StaticText2, DateTimePicker1, StaticText3,
                                                      DateTimePicker2, BtnLoad, BtnSave})
        row->addWidget(w);
    row->addStretch(1);
    layout->addWidget(bar);
    CppWebBrowser1 = new TWebView(this);
    CppWebBrowser1->SetServerPages();
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    CppWebBrowser1->Log = [](const AnsiString& line) { DefaultTradingEnv().Log(line); };
    // The support address in the footer goes to the desktop's mail program.
    CppWebBrowser1->OnBeforeNavigate = [this](const QUrl& url) {
        if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
            return false;
        if (CppWebBrowser1->OpenExternal)
            CppWebBrowser1->OpenExternal(url);
        else
            QDesktopServices::openUrl(url);
        return true;
    };
    layout->addWidget(CppWebBrowser1, 1);

    const QString caption = AnsiToQt(Slot(497));
    setWindowTitle(caption);
    BtnLoad->setText(AnsiToQt(Slot(213)));
    BtnSave->setText(AnsiToQt(Slot(214)));
    StaticText1->setText(AnsiToQt(Slot(513)));
    StaticText2->setText(AnsiToQt(Slot(500)));
    StaticText3->setText(AnsiToQt(Slot(501)));
    // Seven entries, indexes 0 to 6, from slots 506 to 512; CBPeriodChange treats index 6 as the
    // user's own period.
    for (int slot = 506; slot <= 512; ++slot)
        CBPeriod->addItem(AnsiToQt(Slot(slot)));
    CBPeriod->setCurrentIndex(1);
    const QDate today = DateOf(AppClock().Now());
    DateTimePicker1->setDate(today);
    // The dates default to today and tomorrow.
    DateTimePicker2->setDate(today.addDays(1));
    connect(CBPeriod, &QComboBox::currentIndexChanged, this, [this] { CBPeriodChange(); });
    connect(BtnLoad, &QPushButton::clicked, this, [this] { BtnLoadClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    // Called directly because the index was set before the signal was connected, so the handler
    // has not yet set the pickers' enabled state.
    CBPeriodChange();
    // Stays disabled until a reply has been rendered.
    BtnSave->setEnabled(false);
    AskSaveName = [this](const QString& preset) {
        // The default asks with a file dialog; tests replace this function.
        return QFileDialog::getSaveFileName(this, QString(), preset, QStringLiteral("Config Files (*.HTML)"));
    };
    // The start page beside the program is optional.
    if (QFile::exists(Home("Start.html")))
        CppWebBrowser1->Navigate2(Home("Start.html"));
    resize(860, 560);
    KeepSizeInProps();
}

AnsiString TTradeReportForm::Slot(int slot) const
{
    // With no language manager, every caption is empty.
    return FLang ? FLang->Text(slot) : AnsiString();
}

QString TTradeReportForm::Home(const char* name) const
{
    return DefaultTradingEnv().HomeFolder() + QLatin1Char('/') + QLatin1String(name);
}

void TTradeReportForm::CBPeriodChange()
{
    // Only the last entry (index 6) lets the user pick the days.
    const bool own = CBPeriod->currentIndex() == 6;
    for (QWidget* w : std::initializer_list<QWidget*>{StaticText2, DateTimePicker1, StaticText3, DateTimePicker2})
        w->setEnabled(own);
}

void TTradeReportForm::BtnLoadClick()
{
    // With no selected period or no host, nothing is sent.
    if (CBPeriod->currentIndex() < 0 || !FHost)
        return;
    // Both days always go: the server takes them for a period of the user's own.
    TIPString request;
    // The request fields are the code, the user name, the period index as a byte, then the first
    // and second day.
    request.AddByte(MsgTradeReport);
    request.AddString(FHost->UserName());
    request.AddByte(static_cast<unsigned char>(CBPeriod->currentIndex()));
    request.AddDateTime(DayOf(DateTimePicker1->date()));
    request.AddDateTime(DayOf(DateTimePicker2->date()));
    FHost->QueueRequest(request);
}

void TTradeReportForm::BuildReport(unsigned char, TIPString msg)
{
    TTradeReportContext context;
    context.Text = [this](int slot) { return Slot(slot); };
    context.UserName = FHost ? FHost->UserName() : AnsiString();
    context.HourOffset = DefaultTradingEnv().HourOffset();
    if (FHost)
        context.ReportTexts = FHost->ReportTexts();
    context.Orders = FOrders;
    context.Trades = FTrades;
    ReportHtml = BuildTradeReportPage(msg, context);
    const QString file = Home("Report.html");
    // A failed write is only logged. The view still navigates to the file, and Save is still
    // enabled, because ReportHtml holds the page.
    if (SaveTextToFile(file, ReportHtml) != 0)
        DefaultTradingEnv().Log(QtToAnsi(SlotText(1022, "Cannot write %1").arg(file)));
    CppWebBrowser1->Navigate2(file);
    BtnSave->setEnabled(true);
}

void TTradeReportForm::ForgetAccount()
{
    // Emptying ReportHtml and disabling Save together keep the last account's page from being
    // saved.
    ReportHtml.clear();
    BtnSave->setEnabled(false);
    if (QFile::exists(Home("Start.html")))
        CppWebBrowser1->Navigate2(Home("Start.html"));
    else
        CppWebBrowser1->Blank();
}

QString TTradeReportForm::ReportFileName(const QString& chosen)
{
    // The check matches anywhere in the name and is case-sensitive: "a.html.bak" is kept as it is,
    // while "Report.HTML" becomes "Report.HTML.html".
    return chosen.contains(QLatin1String(".html")) ? chosen : chosen + QLatin1String(".html");
}

void TTradeReportForm::BtnSaveClick()
{
    // The dialog is preset to the home folder's Report.html; with no AskSaveName, or on cancel,
    // nothing is written.
    const QString chosen = AskSaveName ? AskSaveName(Home("Report.html")) : QString();
    if (chosen.isEmpty())
        return;
    const QString file = ReportFileName(chosen);
    if (SaveTextToFile(file, ReportHtml) != 0)
        DefaultTradingEnv().Log(QtToAnsi(SlotText(1022, "Cannot write %1").arg(file)));
}
