/*
 * Shows the system log and the local quote feed's log as child windows, and passes new log data to
 * every open window of each kind. AppendSysLog fits a text once, stores a stamped copy in the
 * TSysLog and hands the fitted, unstamped line to each TSysLogForm, which stamps it itself through
 * FStamp. ShowLocalFeedStatus replaces the whole text and both status panels of each TDBCLogForm.
 * A feed log window also reads its TDBCSignal again whenever its subwindow is about to activate.
 * Both windows scroll to the bottom only while their frame is shown.
 */
#include "mainwindow/LogForms.h"

#include "forms/LogForm.h"

#include "mainwindow/FormRegistry.h"
#include "mainwindow/SysLog.h"
#include "market/DBCSignal.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>


// ---- System log ------------------------------------------------------------------------------------

TSysLogForm::TSysLogForm(int kind, const TSysLog* log, std::function<AnsiString(const AnsiString&)> stamp,
                         QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FStamp(std::move(stamp))
{
    setWindowTitle(SlotText(981, "System log"));
    resize(434, 282);
    KeepSizeInProps();
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form itself, which takes strong focus just above, is passed as the view's first
    // argument; the feed log passes its status bar there instead.
    FView = new TLogView(this, this);
    // The window keeps no more than the log itself.
    FView->document()->setMaximumBlockCount(static_cast<int>(TSysLog::MaxLines));
    layout->addWidget(FView);
    if (log)
        FView->setPlainText(AnsiToQt(log->Text()));
}

void TSysLogForm::AddLine(const AnsiString& text)
{
    // The line comes from AppendSysLog without a stamp, so the stamp is added here; with no stamp
    // function the bare text is shown.
    AppendTextLine(FView, AnsiToQt(FStamp ? FStamp(text) : text));
    ScrollToEnd();
}

void TSysLogForm::ScrollToEnd()
{
    // A hidden frame is not scrolled; ScrollToEnd is called again after each new line or status.
    if (Frame()->isHidden())
        return;
    FView->ScrollToEnd();
}

QString TSysLogForm::LogText() const
{
    return FView->toPlainText();
}

QTextEdit* TSysLogForm::LogView() const
{
    return FView;
}

// ---- Local feed log --------------------------------------------------------------------------------

TDBCLogForm::TDBCLogForm(int kind, const QString& caption, TDBCSignal* feed, int* rememberedWidth,
                         int* rememberedHeight, QWidget* parent)
    : TChildForm(static_cast<unsigned char>(kind), parent), FFeed(feed)
{
    setWindowTitle(caption);
    resize(437, 170);
    // Both pointers are needed; if either is null the window's size is not remembered.
    if (rememberedWidth && rememberedHeight)
        KeepSizeIn(rememberedWidth, rememberedHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FStatusBar = new QStatusBar(this);
    FStatusBar->setSizeGripEnabled(false);
    FStatusBar->setFocusPolicy(Qt::StrongFocus);
    FView = new TLogView(FStatusBar, this);
    // No wrapping and an always-present horizontal bar keep each feed line on one row, however
    // long.
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setLineWrapMode(QTextEdit::NoWrap);
    for (int i = 0; i < 2; ++i) {
        FPanels[i] = new QLabel(FStatusBar);
        // Panel 0 (the client count) gets stretch 0 and a 60-pixel minimum; panel 1 (the client
        // names) gets stretch 1 and takes the rest of the bar.
        FStatusBar->addWidget(FPanels[i], i == 0 ? 0 : 1);
    }
    FPanels[0]->setMinimumWidth(60);
    layout->addWidget(FView);
    layout->addWidget(FStatusBar);
}

void TDBCLogForm::FrameAttached()
{
    if (QMdiSubWindow* sub = SubWindow())
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TDBCLogForm::FormActivate, Qt::UniqueConnection);
}

void TDBCLogForm::FormActivate()
{
    if (!FFeed)
        return;
    SetStatus(FFeed->Log, FFeed->GetClientCount(), FFeed->GetClientNames());
    // After the refresh the focus goes to the status bar, not to the text.
    FStatusBar->setFocus();
}

void TDBCLogForm::SetStatus(const std::vector<AnsiString>& log, int clients, const AnsiString& names)
{
    AnsiString text;
    for (size_t i = 0; i < log.size(); ++i)
        text += (i ? "\n" : "") + log[i];
    // Each status call replaces the whole text rather than appending to it.
    FView->setPlainText(AnsiToQt(text));
    FPanels[0]->setText("Con: " + QString::number(clients));
    FPanels[1]->setText(AnsiToQt(names));
    ScrollToEnd();
}

void TDBCLogForm::ScrollToEnd()
{
    if (Frame()->isHidden())
        return;
    FView->ScrollToEnd();
}

QString TDBCLogForm::LogText() const
{
    return FView->toPlainText();
}

QString TDBCLogForm::StatusText(int panel) const
{
    // Only panels 0 and 1 exist; any other index gives an empty string.
    return panel >= 0 && panel < 2 ? FPanels[panel]->text() : QString();
}

// ---- Fan-out ---------------------------------------------------------------------------------------

void AppendSysLog(TSysLog& log, TFormRegistry& forms, const AnsiString& text, TDateTime now, int hourOffset)
{
    // The same fitted line is both stored with its stamp and sent on to the open windows.
    const AnsiString line = TSysLog::Fit(text);
    log.Add(TSysLog::Stamp(line, now, hourOffset));
    // qobject_cast skips any form of this kind that is not a TSysLogForm.
    for (TChildForm* form : forms.Forms(wkSysLog))
        if (auto* view = qobject_cast<TSysLogForm*>(form))
            view->AddLine(line);
}

void ShowLocalFeedStatus(TFormRegistry& forms, const std::vector<AnsiString>& log, int clients,
                         const AnsiString& names)
{
    // Every feed log window gets the same full log, count and names; forms of this kind that are
    // not TDBCLogForm are skipped.
    for (TChildForm* form : forms.Forms(wkDBCLog))
        if (auto* view = qobject_cast<TDBCLogForm*>(form))
            view->SetStatus(log, clients, names);
}
