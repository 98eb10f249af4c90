// The Help menu's windows and commands, and the texts of the start-up dialogs.
#include "mainwindow/HelpWindows.h"

#include "forms/DialogPlacement.h"
#include "forms/NoticeBox.h"
#include "forms/SlimForm.h"
#include "forms/WebView.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"

#include "forms/NoticeBox.h"
#include "mainwindow/SettingsDlg.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"
#include "texts/LanManager.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// One instance of each window, null until ApplyDialogTexts creates it; the destroyed connections
// there set it back to null, so every caller checks it before use.
TAboutBox* AboutBox = nullptr;
THelpBoxForm* HelpBoxForm = nullptr;
TDownloadHelp* DownloadHelp = nullptr;
TDemoRegForm* DemoRegForm = nullptr;

namespace {

// The skin's caption bar takes this much of the window's height.
constexpr int CaptionHeight = 16;

// Does nothing when over is null or hidden, so a dialog whose parent is not on screen keeps its
// own position.
void CentreOn(QWidget* window, QWidget* over)
{
    if (over && over->isVisible())
        window->move(TDialogPlacement::CentredOn(window, over));
}

} // namespace

// Every skinned dialog starts without minimise, maximise, sizing or sticking; a subclass that
// wants resizing, such as TDemoRegForm, switches it back on after this constructor.
TSkinnedDialog::TSkinnedDialog(const char* name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    SlimForm = new TSlimForm(this);
    SlimForm->SetMinimize(false);
    SlimForm->SetMaximize(false);
    SlimForm->SetSizable(false);
    SlimForm->SetSticking(false);
}

void TSkinnedDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only an activation change recolours the caption: clNavy while this window is active,
    // clBtnFace otherwise.
    if (event->type() == QEvent::ActivationChange)
        SlimForm->SetCaptionColor(isActiveWindow() ? clNavy : clBtnFace);
}

void TSkinnedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centring runs on every show, not once, so a dialog reopened after the main window has moved
    // still appears over its parent.
    CentreOn(this, parentWidget());
}

// ==================================================================================================
// About box
// ==================================================================================================

TAboutBox::TAboutBox(QWidget* parent) : TSkinnedDialog("AboutBox", parent)
{
    setWindowTitle(QStringLiteral("About"));
    SlimForm->SetBorder(false);
    // Children go into the skin's client area at fixed client coordinates, with the two labels
    // drawn over the picture at heights 120 and 136.
    QWidget* c = SlimForm->Client();
    Image1 = new QLabel(c);
    Image1->setPixmap(QPixmap(QStringLiteral(":/about.png")));
    Image1->setGeometry(0, 0, 480, 218);
    Label1 = new QLabel(QStringLiteral("Version"), c);
    Label2 = new QLabel(QStringLiteral("Build "), c);
    // Both labels get the same WindowText colour through their palettes.
    for (QLabel* label : {Label1, Label2}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(0x80, 0x40, 0x40));
        label->setPalette(palette);
    }
    Label1->setGeometry(40, 120, 300, 16);
    Label2->setGeometry(40, 136, 300, 16);
    OKBtn = new QPushButton(QStringLiteral("ok"), c);
    OKBtn->setGeometry(408, 192, 64, 19);
    OKBtn->setDefault(true);
    // Accept only hides the box; the object lives on and is reused by the next About command.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The picture fills the client area whole: the skin's caption and borders go around it.
    resize(QSize(480, 218) + SlimForm->FrameSize());
}

// ==================================================================================================
// Help box
// ==================================================================================================

THelpBoxForm::THelpBoxForm(QWidget* parent) : TSkinnedDialog("HelpBoxForm", parent)
{
    // The text fills the client area through a margin-free layout, so it follows the window's
    // width.
    HelpText = new QTextEdit(SlimForm->Client());
    HelpText->setReadOnly(true);
    HelpText->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(SlimForm->Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HelpText);
    // 186 pixels of text area plus the caption; SetLines later changes only the height.
    resize(400, 186 + CaptionHeight);
}

void THelpBoxForm::SetLines(const QString& caption, const QStringList& lines)
{
    SlimForm->SetCaption(caption);
    setWindowTitle(caption);
    HelpText->setPlainText(lines.join(QLatin1Char('\n')));
    // One line is no reason for a box of 200 pixels with an empty field below it.
    QTextDocument* text = HelpText->document();
    // The document is laid out at the client width, so its height counts the wrapped lines.
    text->setTextWidth(width() - SlimForm->FrameSize().width());
    const int needed = int(std::ceil(text->size().height())) + 2 * HelpText->frameWidth();
    // The text area is clamped between two font lines and 186 pixels, then the frame is added.
    // With a font line of 14, one 18-pixel line of text gives max(18, 28) = 28; a 600-pixel text
    // gives 186 and the edit scrolls.
    resize(width(), std::clamp(needed, 2 * HelpText->fontMetrics().height(), 186) + SlimForm->FrameSize().height());
}

void THelpBoxForm::changeEvent(QEvent* event)
{
    // The base class recolours the caption first; no sound plays while QuoteStation is null, and
    // one plays on every activation, also when the box regains focus.
    TSkinnedDialog::changeEvent(event);
    // The warning sound of the order window's help: the program folder's "Error.wav".
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && QuoteStation)
        PlaySoundFile(QuoteStation->HomeFile(QStringLiteral("/Error.wav")));
}

// ==================================================================================================
// Help file download
// ==================================================================================================

TDownloadHelp::TDownloadHelp(TQuoteStation* station, QWidget* parent)
    : TSkinnedDialog("DownloadHelp", parent), FStation(station), FNetwork(new QNetworkAccessManager(this))
{
    QWidget* c = SlimForm->Client();
    // These texts are replaced by translated ones each time ApplyDialogTexts runs.
    Helpinfo = new QLabel(QStringLiteral("Help file does not exist. Do you want to download it?"), c);
    Helpinfo->setWordWrap(true);
    Helpinfo->setGeometry(8, 6, 250, 34);
    Label1 = new QLabel(QStringLiteral("File size is 1.3Mb. You need PDF viewer to read it."), c);
    Label1->setWordWrap(true);
    Label1->setGeometry(8, 42, 250, 34);
    ProgressBar1 = new QProgressBar(c);
    // Percent: Received maps the byte count onto 0 to 100.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setGeometry(8, 80, 250, 16);
    Button1 = new QPushButton(QStringLiteral("ok"), c);
    Button1->setGeometry(48, 104, 75, 25);
    Button2 = new QPushButton(SlotText(209, "cancel"), c);
    Button2->setGeometry(144, 104, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TDownloadHelp::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDownloadHelp::Button2Click);
    resize(266, 142 + CaptionHeight);
}

void TDownloadHelp::Button1Click()
{
    // A second press while a reply exists is ignored; Button1 is also disabled until done enables
    // it again.
    if (FReply)
        return;
    // The previous attempt's flags and bytes are cleared before the new request.
    Cancelled = false;
    Succeeded = false;
    Button1->setEnabled(false);
    FBytes.clear();
    FTooLarge = false;
    // FReply is a QPointer, so it becomes null by itself if the reply object is deleted.
    FReply = FNetwork->get(QNetworkRequest(QUrl(AnsiToQt(FStation->HelpFileURL))));
    connect(FReply, &QNetworkReply::readyRead, this, [this] {
        FBytes += FReply->readAll();
        // Every packet counts (the reply's own progress signal is throttled).
        Received(FBytes.size(), FReply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        // Past the limit the transfer is aborted; FTooLarge lets Finished name the size as the
        // reason instead of the reply's own cancel error.
        if (FBytes.size() > MaxBytes) {
            FTooLarge = true;
            FReply->abort();
        }
    });
    connect(FReply, &QNetworkReply::finished, this, &TDownloadHelp::Finished);
}

void TDownloadHelp::Received(qint64 received, qint64 total)
{
    // Without a total size the bar stays where it is.
    if (total > 0)
        ProgressBar1->setValue(int(qBound<qint64>(0, received * 100 / total, qint64(100))));
    // Whole kilobytes by integer division: 512000 bytes shows as "loading  512Kb".
    FStation->SetStatusPanel(6, "loading  " + AnsiString::number(received / 1000) + "Kb");
}

void TDownloadHelp::Finished()
{
    // FReply is cleared before done is called below, so done does not take the finished transfer
    // for one under way and mark it cancelled; a second call returns at once.
    QNetworkReply* reply = FReply;
    FReply = nullptr;
    if (!reply)
        return;
    // Bytes still buffered after the last readyRead.
    FBytes += reply->readAll();
    // The status is 0 when the reply has no HTTP status, for example on a connection error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a whole PDF becomes the help file: an error page, a cut transfer or a cancel leave none.
    Succeeded = reply->error() == QNetworkReply::NoError && status < 400 && FBytes.size() <= MaxBytes &&
                FBytes.startsWith("%PDF");
    // The first matching case names the reason: the size limit, a transport error without an HTTP
    // error status, the HTTP status (a 404 page gives "HTTP 404"), or content that does not start
    // with "%PDF".
    QString reason;
    if (FTooLarge || FBytes.size() > MaxBytes)
        reason = FStation->Text(1061, "larger than %1 MB").arg(MaxBytes / (1024 * 1024));
    else if (reply->error() != QNetworkReply::NoError && status < 400)
        reason = reply->errorString();
    else if (status >= 400)
        reason = QStringLiteral("HTTP %1").arg(status);
    else if (!Succeeded)
        reason = FStation->Text(1009, "not a PDF file");
    // The address is read before deleteLater, which deletes the reply only once control returns to
    // the event loop.
    const QString address = reply->url().toString();
    reply->deleteLater();
    // The status panel and the bar are reset whatever the outcome.
    FStation->SetStatusPanel(6, "");
    ProgressBar1->setValue(0);
    const QString target = FStation->HelpFilePath();
    bool opened = false;
    // The file is written and opened only when the check passed and the user did not cancel; a
    // failed write makes the target path the reason.
    if (Succeeded && !Cancelled) {
        if (WriteFileWhole(target, FBytes)) {
            FStation->OpenLocalFile(target);
            opened = true;
        } else {
            reason = target;
        }
    }
    FBytes.clear();
    // Closes through done, which finds FReply already null and so leaves Cancelled as it is.
    if (isVisible())
        done(Accepted);
    if (opened || Cancelled)
        return;
    // The user pressed "ok" and waited: a help file that does not come says so.
    const QString failed = FStation->Text(953, "The help file could not be downloaded:");
    // The log line carries the reason; the message box shows only the address.
    FStation->AddSysLog(QtToAnsi(failed + QLatin1Char(' ') + address + QStringLiteral(" (") + reason + QLatin1Char(')')));
    FStation->MessageBox(failed + QLatin1Char('\n') + address, FStation->Text(90, "Error"), QMessageBox::Critical,
                         QMessageBox::Ok);
}

void TDownloadHelp::Button2Click()
{
    // Cancelled is set before abort, so Finished, which the abort can run, neither saves nor
    // reports.
    Cancelled = true;
    if (FReply)
        FReply->abort();
    // Any existing help file is removed as well, then reject closes through done.
    QFile::remove(FStation->HelpFilePath());
    reject();
}

void TDownloadHelp::done(int result)
{
    // However the window closes (cancel, Escape, the skin's close button), a transfer under way ends.
    if (FReply) {
        Cancelled = true;
        FReply->abort();
    }
    // Re-enabled on every close, so the next opening can start a download again.
    Button1->setEnabled(true);
    QDialog::done(result);
}

// ==================================================================================================
// Sign-up and proposals
// ==================================================================================================

TDemoRegForm::TDemoRegForm(QWidget* parent) : TSkinnedDialog("DemoRegForm", parent)
{
    // Unlike the other dialogs, this browser window is borderless and resizable.
    SlimForm->SetBorder(false);
    SlimForm->SetSizable(true);
    CppWebBrowser1 = new TWebView(SlimForm->Client());
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    auto* layout = new QVBoxLayout(SlimForm->Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CppWebBrowser1);
    resize(452, 482 + CaptionHeight);
}

void TDemoRegForm::ShowPage(const QString& address, int width, int height, const QString& caption)
{
    // Navigation starts before the window is sized; open shows it window-modal and returns at
    // once.
    CppWebBrowser1->Navigate2(address);
    resize(width, height);
    SlimForm->SetCaption(caption);
    setWindowTitle(caption);
    open();
}

// ==================================================================================================
// The main window's commands
// ==================================================================================================

namespace {

const char* const WebSite = "https://broker.example.com/";

} // namespace

QString TQuoteStation::HelpFilePath() const
{
    // The same path is checked by Contents2Click, removed by ReloadHelpClick and Button2Click, and
    // written by Finished.
    return HomeFile(QStringLiteral("/BVHelp.pdf"));
}

namespace {

// An address from the server or the settings never starts a local program.
bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// True when a browser took the address. The desktop's services fail where no browser can be started
// (none installed, no desktop): they say so only on stderr.
bool StartBrowser(const TQuoteStation* station, const QUrl& url)
{
    // A station with an OpenExternal handler takes the address instead of QDesktopServices.
    if (station && station->OpenExternal)
        return station->OpenExternal(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

bool TQuoteStation::OpenWebAddress(const QString& address)
{
    const QUrl url(address);
    // The result says only whether the address was accepted: true comes back even when no browser
    // started.
    if (!IsWebAddress(url))
        return false;
    StartBrowser(QuoteStation, url);
    return true;
}

void TQuoteStation::OpenLocalFile(const QString& path)
{
    // OpenFileOrTell gets two callbacks: one that starts the browser through StartBrowser and one
    // that opens a warning box.
    OpenFileOrTell(this, path, [this](const QUrl& url) { return StartBrowser(this, url); },
                   [this](const QString& text, const QString& caption) { return OpenBox(text, caption, QMessageBox::Warning); });
}

void TQuoteStation::AboutExecute()
{
    // CreateHelpDialogs makes the windows on first use; open does not block.
    CreateHelpDialogs();
    if (AboutBox)
        AboutBox->open();
}

void TQuoteStation::Contents1Click()
{
    // The HelpURL setting wins, DefaultHelpURL when it is empty; a non-web address does nothing,
    // and only a failed browser start shows the box.
    const QUrl url(AnsiToQt(HelpURL.isEmpty() ? DefaultHelpURL() : HelpURL));
    if (IsWebAddress(url) && !StartBrowser(this, url))
        ShowNoBrowserBox(url.toString());
}

QWidget* TQuoteStation::ShowNoBrowserBox(const QString& address)
{
    QMessageBox* box = OpenBox(Text(1067, "No web browser could be started. The online help is at:\n%1").arg(address),
                               Text(91, "Message"), QMessageBox::Warning);
    // OpenBox may return null; the object name is set only on a real box, and the box goes back to
    // the caller.
    if (box)
        box->setObjectName(QStringLiteral("NoBrowserBox"));
    return box;
}

void TQuoteStation::Contents2Click()
{
    // An existing help file opens at once; otherwise the download dialog asks first.
    if (QFile::exists(HelpFilePath())) {
        OpenLocalFile(HelpFilePath());
        return;
    }
    CreateHelpDialogs();
    if (DownloadHelp)
        DownloadHelp->open();
}

void TQuoteStation::ReloadHelpClick()
{
    // The file is removed first, so the dialog's download always replaces it.
    QFile::remove(HelpFilePath());
    CreateHelpDialogs();
    if (DownloadHelp)
        DownloadHelp->open();
}

void TQuoteStation::Proposals1Click()
{
    CreateHelpDialogs();
    if (DemoRegForm)
        DemoRegForm->ShowPage(QString::fromLatin1(WebSite) + QStringLiteral("bv_prop1.html"), 600, 600,
                              Text(63, "Proposals for Brinvaldex"));
}

void TQuoteStation::DemoRegClick()
{
    CreateHelpDialogs();
    if (DemoRegForm)
        DemoRegForm->ShowPage(QStringLiteral("http://%1/forms/demo_form1.php").arg(QLatin1String(TPasswordDlg::DefaultServerHost1)),
                              400, 400, Text(65, "Demo Account Registration"));
}

// ==================================================================================================
// The start-up dialogs and their texts
// ==================================================================================================

void TQuoteStation::CreateHelpDialogs()
{
    // The flag is set before ApplyDialogTexts, which does nothing until it is set.
    FHelpDialogsMade = true;
    ApplyDialogTexts();
}

void TQuoteStation::ApplyDialogTexts()
{
    // The dialogs are built the first time one of them is asked for, not while the terminal starts.
    if (!FHelpDialogsMade)
        return;
    // Each call creates any window still missing or destroyed, then applies the translated texts
    // again, so a later call refreshes the texts of windows that already exist.
    if (!DemoRegForm) {
        DemoRegForm = new TDemoRegForm(this);
        // The destroyed connection nulls the global, so the next call builds the window anew.
        connect(DemoRegForm, &QObject::destroyed, [] { DemoRegForm = nullptr; });
    }
    DemoRegForm->SlimForm->SetCaption(Text(65, "Demo Account Registration"));
    if (!DownloadHelp) {
        // The station is both the data source and the parent.
        DownloadHelp = new TDownloadHelp(this, this);
        connect(DownloadHelp, &QObject::destroyed, [] { DownloadHelp = nullptr; });
    }
    DownloadHelp->SlimForm->SetCaption(Text(66, "Download Help File"));
    DownloadHelp->Helpinfo->setText(Text(67, "Help file does not exist. Do you want to download it?"));
    DownloadHelp->Label1->setText(Text(68, "File size is 1.3Mb. You need PDF viewer to read it."));
    if (!AboutBox) {
        AboutBox = new TAboutBox(this);
        connect(AboutBox, &QObject::destroyed, [] { AboutBox = nullptr; });
    }
    AboutBox->setWindowTitle(Text(149, "About KL Brinvaldex"));
    AboutBox->SlimForm->SetCaption(Text(149, "About KL Brinvaldex"));
    AboutBox->Label1->setText(Text(150, "Version") + QLatin1Char(' ') + AnsiToQt(VersionText));
    AboutBox->Label2->setText(QStringLiteral("Build ") + QString::number(BuildNumber));
    if (!HelpBoxForm) {
        HelpBoxForm = new THelpBoxForm(this);
        connect(HelpBoxForm, &QObject::destroyed, [] { HelpBoxForm = nullptr; });
    }
    if (!SettingsForm) {
        SettingsForm = new TSettingsForm(this, this);
        connect(SettingsForm, &QObject::destroyed, [] { SettingsForm = nullptr; });
    }
    // The settings window is made here too, its texts applied through its own ApplyTexts.
    SettingsForm->ApplyTexts();
}
