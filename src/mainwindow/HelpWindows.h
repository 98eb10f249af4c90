#pragma once
// The small windows of the Help menu: the about box, the help box of the order window, the help-file
// download and the sign-up / proposals browser. Each is made once at start-up and only shown and hidden.
#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QPointer>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TQuoteStation;
class TSlimForm;
class TWebView;

// The skin every one of these windows wears: its own caption bar, caption colour by activation.
class TSkinnedDialog : public QDialog
{
    Q_OBJECT

public:
    TSkinnedDialog(const char* name, QWidget* parent);
    TSlimForm* SlimForm;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

class TAboutBox : public TSkinnedDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent);
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* OKBtn;
};

class THelpBoxForm : public TSkinnedDialog
{
    Q_OBJECT

public:
    explicit THelpBoxForm(QWidget* parent);
    QTextEdit* HelpText;
    // The caption and the lines, the box as tall as they need up to its designed height (then it scrolls).
    void SetLines(const QString& caption, const QStringList& lines);

protected:
    void changeEvent(QEvent* event) override;
};

class TDownloadHelp : public TSkinnedDialog
{
    Q_OBJECT

public:
    TDownloadHelp(TQuoteStation* station, QWidget* parent);
    QLabel* Helpinfo;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;
    QPushButton* Button2;
    bool Cancelled = false;
    bool Succeeded = false;
    // A download larger than this is given up: the help file is about a megabyte.
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;

    void Button1Click();
    void Button2Click();
    bool Downloading() const { return FReply; }

protected:
    void done(int result) override;

private:
    void Received(qint64 received, qint64 total);
    void Finished();

    TQuoteStation* FStation;
    QNetworkAccessManager* FNetwork;
    QPointer<QNetworkReply> FReply;
    QByteArray FBytes;
    // Stopped by the terminal at MaxBytes: the reply's own error then is only "Operation canceled".
    bool FTooLarge = false;
};

class TDemoRegForm : public TSkinnedDialog
{
    Q_OBJECT

public:
    explicit TDemoRegForm(QWidget* parent);
    TWebView* CppWebBrowser1;
    // Shows the page at the size with the skin caption, modally.
    void ShowPage(const QString& address, int width, int height, const QString& caption);
};

extern TAboutBox* AboutBox;
extern THelpBoxForm* HelpBoxForm;
extern TDownloadHelp* DownloadHelp;
extern TDemoRegForm* DemoRegForm;
