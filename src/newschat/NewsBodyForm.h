#pragma once
// TNewsBodyForm: one news body in a window of its own (kind 29), used instead of the news window's pane when
// the NewsBodyType setting is 1. HTML bodies are shown in the web view, plain ones as text.
#include "forms/ChildForm.h"
#include "platform/Types.h"

#include <memory>

class QMenu;
class QPrinter;
class QTextEdit;
class TNewsHost;
class TNewsManager;
class TWebView;

// The page a news body is shown from: the address of a body that is only a link ("<a href="...">") to an
// http or https page (any other shows "blank.html" of the news folder), else the file "<id>.html" in the
// news folder, written with the body when write is set.
QString NewsBodyAddress(const QString& newsFolder, int id, const AnsiString& body, bool bodyLoaded, bool write);
// A plain body as the windows show it: as text, whatever it holds, cut with a note past the page bound.
QString NewsPlainText(const AnsiString& body);
// Prints a body under the headline's title; without a printer the print dialog asks for one.
void PrintNewsBody(QTextEdit* body, const QString& title, QPrinter* printer, QWidget* parent);
// The RTF file name of a save dialog's answer: ".rtf" is added unless the name already ends with it.
QString RtfFileName(const QString& chosen);

class TNewsBodyForm : public TChildForm
{
    Q_OBJECT

public:
    TNewsBodyForm(TNewsHost* host, TNewsManager* news, int kind, QWidget* parent = nullptr);
    ~TNewsBodyForm() override;

    // The store's OnShowBody.
    void ShowNewsBody(int id, const AnsiString& title, bool isHtml, const AnsiString& body, TDateTime time,
                      bool bodyLoaded);

    QString Caption() const { return windowTitle(); }
    TWebView* WebView() const { return FWebView; }
    QTextEdit* BodyWin() const { return FBodyWin; }
    QMenu* PopupMenu() const { return FPopup; }
    void Save1Click();
    // Prints the body; without a printer the print dialog asks for one.
    void Print1Click(QPrinter* printer = nullptr);
    // The body's font and its two colours from the kind's properties; the Properties command.
    void ApplyProps();
    void Properties1Click();

protected:
    bool event(QEvent* event) override;

private:
    void FormActivate();
    void ApplyTexts();

    TNewsHost* FHost;
    TNewsManager* FNews;
    std::weak_ptr<void> FNewsAlive;
    TWebView* FWebView;
    QTextEdit* FBodyWin;
    QMenu* FPopup;
    AnsiString FTitle;
    bool FSetUp = false;
};
