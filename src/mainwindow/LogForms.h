#pragma once
// The two log windows: the system log (kind wkSysLog) and the log of the local quote feed (wkDBCLog).
#include "forms/ChildForm.h"

#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QStatusBar;
class QTextEdit;
class TSysLog;
class TDBCSignal;
class TFormRegistry;

// A read-only log view: typing changes nothing and a click moves the focus away from the text.
class TLogView;

class TSysLogForm : public TChildForm
{
    Q_OBJECT

public:
    // log: the main window's lines since start, copied at creation; stamp turns a text into a line.
    TSysLogForm(int kind, const TSysLog* log, std::function<AnsiString(const AnsiString&)> stamp,
                QWidget* parent = nullptr);

    // One new time-stamped line at the bottom; the view follows it.
    void AddLine(const AnsiString& text);
    void ScrollToEnd();
    QString LogText() const;
    QTextEdit* LogView() const;

private:
    TLogView* FView;
    std::function<AnsiString(const AnsiString&)> FStamp;
};

class TDBCLogForm : public TChildForm
{
    Q_OBJECT

public:
    // caption: interface text 49 "DBC Log". size: the kind's remembered width and height (0: keep).
    TDBCLogForm(int kind, const QString& caption, TDBCSignal* feed, int* rememberedWidth = nullptr,
                int* rememberedHeight = nullptr, QWidget* parent = nullptr);

    // The feed's status callback: the whole log, the client count and names.
    void SetStatus(const std::vector<AnsiString>& log, int clients, const AnsiString& names);
    void ScrollToEnd();
    QString LogText() const;
    QString StatusText(int panel) const;

protected:
    void FrameAttached() override;

private:
    void FormActivate();

    TDBCSignal* FFeed;
    TLogView* FView;
    QStatusBar* FStatusBar;
    QLabel* FPanels[2];
};

// One system log line: stored with its time stamp, and appended to every open system log window.
void AppendSysLog(TSysLog& log, TFormRegistry& forms, const AnsiString& text, TDateTime now, int hourOffset);
// The local feed's status callback: every open feed log window shows the log, the count and the names.
void ShowLocalFeedStatus(TFormRegistry& forms, const std::vector<AnsiString>& log, int clients,
                         const AnsiString& names);
