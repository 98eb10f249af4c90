/*
 * Shows one news body at a time in a window that switches between a web view for HTML bodies and a
 * read-only text view for plain ones. The store's OnShowBody hook is set when the form is first
 * set up, and the destructor clears it only while the store's Alive token has not expired. Free
 * functions work out the page address, the bounded plain text, the print job and the RTF file
 * name, so the form's handlers stay thin. Save and Print are reached through the context menu that
 * ApplyTexts builds.
 */
#include "newschat/NewsBodyForm.h"

#include "forms/LongWordRows.h"
#include "forms/WebView.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "newschat/NewsHost.h"
#include "newschat/NewsManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Helpers.h"
#include "platform/RtfWriter.h"
#include "texts/LanManager.h"

#include <QDir>
#include <QEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QMenu>
#include <QTextEdit>
#include <QVBoxLayout>

QString NewsBodyAddress(const QString& newsFolder, int id, const AnsiString& body, bool bodyLoaded, bool write)
{
    static const AnsiString linkStart = "<a href";
    if (bodyLoaded && body.startsWith(linkStart)) {
        // The address runs from the tenth character to the quote that closes the tag. The server names
        // web pages only: any other address (a local file, a device) shows the empty page instead.
        const int end = body.indexOf("\">", 9);
        const QString address = AnsiToQt(body.mid(9, end < 0 ? -1 : end - 9));
        return TWebView::IsWebAddress(TWebView::ToUrl(address)) ? address : newsFolder + QStringLiteral("blank.html");
    }
    const QString file = newsFolder + QString::number(id) + QStringLiteral(".html");
    // The folder is made first so that the write can succeed on a first run; with write unset only
    // the file name is answered.
    if (write) {
        QDir().mkpath(newsFolder);
        WriteFileWhole(file, body);
    }
    return file;
}

QString NewsPlainText(const AnsiString& body)
{
    bool cut = false;
    // BoundPage limits the body's size and reports through cut whether it dropped anything.
    QString text = AnsiToQt(TWebView::BoundPage(body, &cut));
    if (cut)
        text += QStringLiteral("\n\n") + TWebView::CutNote();
    return text;
}

void PrintNewsBody(QTextEdit* body, const QString& title, QPrinter* printer, QWidget* parent)
{
    // The body is printed with the headline's title as the job's name.
    std::unique_ptr<QPrinter> own;
    // Without a caller's printer a local one is made and kept alive by own until printing ends;
    // cancelling the dialog prints nothing.
    if (!printer) {
        own = std::make_unique<QPrinter>();
        QPrintDialog dialog(own.get(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        printer = own.get();
    }
    printer->setDocName(title);
    body->document()->print(printer);
}

QString RtfFileName(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".rtf");
}

// FNewsAlive is taken from the store so that the destructor can tell whether the store still
// exists before touching it.
TNewsBodyForm::TNewsBodyForm(TNewsHost* host, TNewsManager* news, int kind, QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FHost(host), FNews(news), FNewsAlive(news ? news->Alive() : std::weak_ptr<void>())
{
    setWindowTitle(SlotText(982, "Loading..."));
    resize(500, 400);
    KeepSizeInProps();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FWebView = new TWebView(this);
    FWebView->SetServerPages();
    FBodyWin = new TServerTextView(this);
    FBodyWin->setReadOnly(true);
    layout->addWidget(FWebView);
    layout->addWidget(FBodyWin);
    // The text view is the one shown until an HTML body arrives.
    FWebView->setVisible(false);
    FPopup = new QMenu(this);
    ApplyTexts();
    ApplyProps();
    FBodyWin->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBodyWin, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { FPopup->popup(FBodyWin->mapToGlobal(at)); });
    FormActivate();
}

TNewsBodyForm::~TNewsBodyForm()
{
    // Clearing OnShowBody keeps the store from calling into this destroyed form; a store that is
    // already gone is not touched.
    if (!FNewsAlive.expired()) {
        FNews->BodyFormAttached = false;
        FNews->OnShowBody = nullptr;
    }
}

void TNewsBodyForm::ApplyTexts()
{
    // Cleared first, so that applying the texts again does not add a second set of actions.
    FPopup->clear();
    FPopup->addAction(SlotText(93, "Copy"), FBodyWin, &QTextEdit::copy);
    FPopup->addAction(SlotText(96, "Select All"), FBodyWin, &QTextEdit::selectAll);
    FPopup->addSeparator();
    FPopup->addAction(SlotText(97, "Save"), this, &TNewsBodyForm::Save1Click);
    // A lambda, so that Print1Click runs with no printer and asks through the dialog.
    FPopup->addAction(SlotText(88, "Print"), this, [this] { Print1Click(); });
    FPopup->addSeparator();
    FPopup->addAction(SlotText(83, "Properties"), this, &TNewsBodyForm::Properties1Click)
        ->setObjectName(QStringLiteral("Properties1"));
}

void TNewsBodyForm::ApplyProps()
{
    const TWindowProps& props = WindowProps()[wkNewsBody];
    QPalette palette = FBodyWin->palette();
    palette.setColor(QPalette::Base, ColorToQt(props.Colors[0]));
    palette.setColor(QPalette::Text, ColorToQt(props.Colors[1]));
    FBodyWin->setPalette(palette);
    FBodyWin->setFont(props.Font);
}

void TNewsBodyForm::Properties1Click()
{
    if (FHost)
        FHost->ShowProperties(wkNewsBody, [this] { ApplyProps(); });
}

bool TNewsBodyForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TChildForm::event(event);
}

void TNewsBodyForm::FormActivate()
{
    // FSetUp makes the hooks get set only once; without a store nothing is hooked, and later
    // activations try again.
    if (FSetUp || !FNews)
        return;
    FNews->OnShowBody = [this](int id, const AnsiString& title, bool isHtml, const AnsiString& body, TDateTime time,
                               bool loaded) { ShowNewsBody(id, title, isHtml, body, time, loaded); };
    FNews->BodyFormAttached = true;
    FSetUp = true;
}

void TNewsBodyForm::ShowNewsBody(int id, const AnsiString& title, bool isHtml, const AnsiString& body,
                                 TDateTime time, bool bodyLoaded)
{
    FTitle = title;
    const int offset = FHost ? FHost->HourOffset() : 0;
    // An unloaded body leaves the title empty for HTML and unchanged for plain text.
    const QString caption = bodyLoaded ? SlotText(349, "News ") + AnsiToQt(TimeToText(2, time, offset)) : QString();
    if (isHtml) {
        // The body file is written on every show, so the page follows the stored body.
        FWebView->Navigate2(NewsBodyAddress(FNews->NewsFolder(), id, body, bodyLoaded, true));
        FWebView->setVisible(true);
        FBodyWin->setVisible(false);
        setWindowTitle(caption);
        return;
    }
    FBodyWin->clear();
    if (bodyLoaded) {
        TLongWordRows::SetPlainText(FBodyWin, NewsPlainText(body));
        setWindowTitle(caption);
    }
    // Moving to the start makes a new body open at its top rather than where the last one was
    // scrolled.
    FBodyWin->moveCursor(QTextCursor::Start);
    FWebView->setVisible(false);
    FBodyWin->setVisible(true);
}

void TNewsBodyForm::Save1Click()
{
    if (!FHost)
        return;
    const QString chosen = FHost->AskSaveFileName(QStringLiteral("Rich Text Format (*.rtf)"));
    if (chosen.isEmpty())
        return;
    // Saves the text of whichever view is shown, as plain text wrapped in RTF.
    const QString text = !FBodyWin->isHidden() ? FBodyWin->toPlainText() : FWebView->toPlainText();
    WriteFileWhole(RtfFileName(chosen), TextToRtf(text));
}

void TNewsBodyForm::Print1Click(QPrinter* printer)
{
    PrintNewsBody(FBodyWin, AnsiToQt(FTitle), printer, this);
}
