#pragma once
// TTraderChatForm: the traders' chat window (kind 33). Room mode: the room page above the private page,
// the traders logged in to the chat at the right, the recipient controls and the input panel. Support
// mode: the conversation with the broker's desk and the input panel. The pages are built from the store
// (TTraderChatManager), written to "comchat.html" and "privchat.html" and shown in web views.
// A message the user sends locks the input until the server confirms its key or the eighth tick of
// SendTimer passes.
#include "connection/SessionTimer.h"
#include "forms/ChildForm.h"
#include "newschat/ChatPageView.h"
#include "newschat/PrivLogins.h"
#include "platform/Types.h"

#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QUrl;
class TChatSettingsForm;
class TColorCombo;
class TKeptSplitter;
class TLanManager;
class TPaintPacer;
class TTraderChatAddLinkForm;
class TTraderChatManager;
class TTraderChatWindowHost;
class TWebView;

class TTraderChatForm : public TChildForm
{
    Q_OBJECT

public:
    static constexpr int MemoLimit = 1000;

    TTraderChatForm(TTraderChatWindowHost* host, TTraderChatManager* chat, TLanManager* lan, int kind,
                    QWidget* parent = nullptr);
    ~TTraderChatForm() override;

    // The mode from the settings (support mode without the TraderChat service) and the controls it shows.
    void ApplyMode();
    // A new session: the mode its services give, where it differs from the window's.
    void ServicesChanged();
    void RefreshLogins();
    void RenderCommonChat();
    void RenderPrivateChat();
    // The same at the pace of the screen: at once when the page was last shown on an earlier beat, else on
    // the next beat, however many messages asked for it meanwhile. A flood of chat messages must leave the
    // event loop free between two pages.
    void RenderCommonChatLater();
    void RenderPrivateChatLater();
    void ShowLoadingPages();
    // The window's desktop page was shown again.
    void Rebuild();
    void SetMode(unsigned char mode);
    // The mode labels: tag 1 "Chat with administrator", tag 2 "Chat with traders".
    void Label5Click(int tag);
    // "Admin" chosen as the recipient (also after message 110).
    void SetRoomAdminMode();

    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    void RefreshContents() override;
    void RefreshOnShow() override { Rebuild(); }

    // The input.
    void SendMessage(unsigned char priv);
    // A message of the server carried a confirmation: the user's message counts as accepted now, whatever
    // arrives after it before the page is shown next.
    void ConfirmationArrived();
    void UnlockInput();
    void BtnAllClick();
    void BtnPrivateClick();
    void BtnSendClick();
    void SendTimerTimer();
    // The B, I, U toggles (tags 1, 2, 3).
    void Panel2Click(int tag);
    bool StyleDown(int tag) const;
    // Appends the selected smiley's token to the memo.
    void Panel1Click();
    // The add-link dialog; its OK appends the link.
    void Panel7Click();
    void AddLink(const AnsiString& link, const AnsiString& url);
    // The recipients.
    void LoadPrivLogins();
    void SavePrivLogins();
    void FillPrivLoginList();
    void UsePrivLogin(const AnsiString& nick);
    void CbPrivLoginChange();
    // A link clicked in the room or private page; true when it named a trader.
    bool PageLinkClicked(const QUrl& url);
    void LBLoginsDblClick(int row);
    // The traders' list menu, for the trader in that row.
    void Userinfo1Click(int row);
    void Tradereport1Click(int row);
    // Tool buttons: clear private, personal setting, chat settings.
    void Image1Click();
    void Image2Click();
    void Image4Click();
    void Splitter1Moved(int privateHeight, int length);
    // The private view's height for the room area's length: the height the user dragged it to while the
    // area has the length the split was made at, else the split's percentage of the area.
    int KeptPrivateHeight(int length) const;

    unsigned char Mode = 0;
    int PendingId = 0;
    TPrivLoginList Recipients;
    TSessionTimer SendTimer {1000, [this] { SendTimerTimer(); }};

    // Controls, for the main window and tests.
    TWebView* RoomView() const { return CppWebBrowser1; }
    TWebView* PrivateView() const { return CppWebBrowser2; }
    TWebView* SupportView() const { return CppWebBrowser3; }
    TKeptSplitter* Splitter() const { return Splitter1; }
    QListWidget* LoginList() const { return LBLogins; }
    QPlainTextEdit* Memo() const { return WinMsg; }
    // The memo's edit menu as it last opened.
    QMenu* MemoMenu() const { return FMemoMenu; }
    QComboBox* RecipientBox() const { return CbPrivLogin; }
    QComboBox* SmileyBox() const { return CBSmiley; }
    TColorCombo* ColorBox() const { return CBColor; }
    QPushButton* AllButton() const { return BtnAll; }
    QPushButton* PrivateButton() const { return BtnPrivate; }
    QPushButton* SendButton() const { return BtnSend; }
    QRadioButton* PrivateRadio() const { return RBPrivate; }
    QLabel* CountLabel() const { return Label2; }
    QString StatusText(int panel) const;
    bool Locked() const { return FLocked; }
    TPaintPacer* RenderPacer() const { return FRenderPacer; }
    // A page file follows its view at most once in this many ms of the application clock while messages
    // come on the screen's beat: nothing reads the file between (the views are built from the rows), and a
    // flood would otherwise rebuild and rewrite the whole page on every beat. A page shown for any other
    // reason is written at once.
    static constexpr qint64 PageFilePaceMs = 1000;
    // The page files' timer lands here: the files whose time has come are written, the rest wait on.
    void WriteDuePageFiles();
    bool PageFileWaiting() const;
    TTraderChatAddLinkForm* LinkDialog() const;
    TChatSettingsForm* SettingsDialog() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void FrameAttached() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RenderDue();
    // The kind's window properties: the client size and the place of the window, kept when it closes and
    // when a desktop places it, taken by the next window of the kind.
    void StorePlacement();
    void BuildControls();
    void ApplyTexts();
    void SendState(unsigned char state);
    void ShowPage(TChatPageView& page, const QString& file, std::vector<TChatPageView::TPageRow> rows, bool room);
    struct TPageFile
    {
        QString File;
        std::vector<TChatPageView::TPageRow> Rows; // of the page last shown, when its file waits
        bool Due = false;
        bool Written = false;
        qint64 LastMs = 0;
    };
    void WritePage(TPageFile& page, const QString& file, const std::vector<TChatPageView::TPageRow>& rows, bool room);
    void ArmPageFileTimer();
    void SetStatus(const QString& panel0, const QString& panel1);
    void FocusMemo();
    // The window is the MDI area's active one (or, outside it, the active window).
    bool IsActiveChild() const;
    // Once the message sent is confirmed, the memo is emptied and takes input again.
    void TakeConfirmation();
    void SelectRecipient(const AnsiString& nick);
    int NextKey();
    QString Txt(int slot) const;
    QString HomeFile(const char* name) const;

    TTraderChatWindowHost* FHost;
    TTraderChatManager* FChat;
    std::weak_ptr<void> FChatAlive;
    TLanManager* FLan;
    bool FLocked = false;
    int FNextKey = 1;
    bool FRoomDue = false;
    bool FPrivateDue = false;
    TPaintPacer* FRenderPacer = nullptr;
    bool FPacedRender = false;
    TPageFile FRoomFile;
    TPageFile FPrivateFile;
    QTimer* FPageFileTimer = nullptr;
    bool FCreated = false;
    bool FPlacePending = false;

    QWidget* Panel5 = nullptr;  // room area
    QWidget* Panel10 = nullptr; // support area
    QWidget* Panel1 = nullptr;  // room tools and recipients
    QWidget* Panel8 = nullptr;  // input panel
    TKeptSplitter* Splitter1 = nullptr;
    TWebView* CppWebBrowser1 = nullptr;
    TWebView* CppWebBrowser2 = nullptr;
    TWebView* CppWebBrowser3 = nullptr;
    std::unique_ptr<TChatPageView> FRoomPage;
    std::unique_ptr<TChatPageView> FPrivatePage;
    std::unique_ptr<TChatPageView> FSupportPage;
    QListWidget* LBLogins = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QToolButton* Image1 = nullptr;
    QToolButton* Image2 = nullptr;
    QToolButton* Image4 = nullptr;
    QToolButton* Label6 = nullptr;
    QComboBox* CbPrivLogin = nullptr;
    QRadioButton* RBAll = nullptr;
    QRadioButton* RBPrivate = nullptr;
    TColorCombo* CBColor = nullptr;
    QToolButton* Panel2 = nullptr;
    QToolButton* Panel3 = nullptr;
    QToolButton* Panel4 = nullptr;
    QToolButton* Panel7 = nullptr;
    QComboBox* CBSmiley = nullptr;
    QToolButton* Panel6 = nullptr;
    QPlainTextEdit* WinMsg = nullptr;
    QMenu* FMemoMenu = nullptr;
    QPushButton* BtnAll = nullptr;
    QPushButton* BtnPrivate = nullptr;
    QPushButton* BtnSend = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* FStatus0 = nullptr;
    QLabel* FStatus1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // The trader the traders' menu opened on; a list refreshed meanwhile may have moved his row.
    AnsiString FMenuNick;
    bool FMenuOnTrader = false;
    int MenuRow() const;
    QPointer<TTraderChatAddLinkForm> FLinkDialog;
    QPointer<TChatSettingsForm> FSettingsDialog;
};
