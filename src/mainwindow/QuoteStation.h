#pragma once
// TQuoteStation: the main MDI window. It owns the manager objects and the settings and is reached by every
// window through the global `QuoteStation`. Its members are grouped by the file that implements them;
// add a member to the group of its file.
#include "platform/CandleTime.h"
#include "connection/IPString.h"
#include "connection/ServiceFlags.h"
#include "connection/SessionTimer.h"
#include "mainwindow/SysLog.h"
#include "newschat/BrowserLinks.h"
#include "platform/IniFile.h"
#include "platform/Types.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QUrl;
class QMessageBox;
struct TCommandRow;
class QMdiArea;
class QMenu;
class QTabBar;
class TChildForm;
class TDataRouter;
class TSymbTableList;
class TFormRegistry;
class TUserDesktop;
class TPasswordDlg;
class TSession;
class TStationSessionHost;
class TStationTradingEnv;
class THotKeyDispatch;
class TStationChartHost;
class TStationTraderChat;

// The application title: the main window's caption.
inline constexpr const char* ApplicationTitle = "Brinvaldex 8";

// One row of the rule table of TQuoteStation::UpdateControls: the state an action, menu or item named
// Name takes; -1 leaves that side alone.
struct TControlState
{
    const char* Name;
    int Visible;
    int Enabled;
};
std::vector<TControlState> SessionControlStates(const TServiceBits& services, bool online);

class TQuoteStation : public QMainWindow
{
    Q_OBJECT

public:
    // ================================================================================================
    // Life of the window (QuoteStation.cpp)
    // ================================================================================================
    // Construction runs FormCreate in the given home folder; raises EFolderError when a program folder
    // cannot be made.
    explicit TQuoteStation(const QString& homePath, QWidget* parent = nullptr);
    // FormDestroy: the manager objects go in reverse creation order, the rectangle goes to the settings.
    ~TQuoteStation() override;
    TQuoteStation(const TQuoteStation&) = delete;
    TQuoteStation& operator=(const TQuoteStation&) = delete;

    // The first show: creates the manager objects, loads the settings and shows the window. Runs once.
    void FormShow();
    // May the window close? Asks while online and offers to save a changed configuration.
    bool FormCloseQuery();
    // Closing was allowed: goes offline without reconnecting and clears the workspace.
    void FormClose();
    // File > Exit: closes exactly as the close button does.
    void Exit1Click();

    // Window messages of the outside charting platform's export, handled on the next turn of the loop.
    static constexpr int WM_OmegaExport = 1026;  // an export request
    static constexpr int WM_OmegaOffline = 1027; // refused: the local feed has clients
    static constexpr int WM_OmegaRunning = 1028; // refused: the platform is running
    void PostMessage(int message, qintptr wParam = 0, qintptr lParam = 0);
    void Dispatch(int message, qintptr wParam = 0, qintptr lParam = 0);

    QMdiArea* MdiArea() const { return FMdiArea; }
    bool ManagersCreated() const { return FManagersCreated; }

    // ================================================================================================
    // Home folder and settings file (QuoteStation.cpp)
    // ================================================================================================
    // The program folder, without a trailing slash.
    const QString& HomePath() const { return FHomePath; }
    // HomePath() followed by name, which begins with "/" ("/hotkey.dat").
    QString HomeFile(const QString& name) const { return FHomePath + name; }
    // The settings file "/KL_setup.ini".
    QString SettingsPath() const;
    // A new ini-file object for one access: Settings().ReadInteger("Settings", "HourOffset", 0).
    TIniFile Settings() const { return TIniFile(SettingsPath()); }

    // ================================================================================================
    // Messages to the user (QuoteStation.cpp)
    // ================================================================================================
    // A modal message box; icon and buttons are QMessageBox values, the result the button pressed. Asked for
    // while a message of the server is handled, it waits for nothing: it comes once the handling is over
    // (OpenBox), and the answer is OK.
    int MessageBox(const QString& text, const QString& caption, int icon, int buttons);
    // A box that only informs, without an event loop of its own (the link is read on while it is up); the
    // hook answers it where set (then nullptr).
    QMessageBox* OpenBox(const QString& text, const QString& caption, int icon);
    // Answers message boxes instead of the user when set (tests, the headless screenshot run).
    std::function<int(const QString& text, const QString& caption, int icon, int buttons)> MessageBoxHook;
    // The interface text of a slot; english is the slot's English text.
    QString Text(int slot, const char* english) const;

    // ================================================================================================
    // Version and start values (QuoteStation.cpp)
    // ================================================================================================
    int VersionNumber = 0;  // major × 100 + minor × 10 + release
    AnsiString VersionText; // major "." minor release, e.g. "8.63"
    int BuildNumber = 0;
    int ConfigVersion = 0;  // build + 10000 × VersionNumber: configuration files, login message
    int ChartCounter = 1;   // each new chart window takes its id from it and increments it
    std::array<AnsiString, 19> MonthNames; // "Jan".."Dec", then "Su".."Sa"
    int ChatSplitPercent = 30;
    int TraderChatSplitPercent = 30;
    AnsiString ConfigName;  // the open configuration file; empty when none

    // ================================================================================================
    // Start-up settings, [Settings] of the settings file (QuoteStation.cpp)
    // ================================================================================================
    // Reads the start-up settings and brings the window up; once, from FormShow.
    void LoadSettings();
    AnsiString DefDesktop;
    bool LoadDefDesktop = false;
    bool SaveDefDesktop = false;
    bool FixedDesktopArea = true;
    bool StickingDesktopBorder = true;
    unsigned char DefOrdType = 2;
    bool AdminChatYell = true;
    // The text of the last administrator chat line shown: a repeat is shown once. Emptied when the
    // connection ends.
    AnsiString LastAdminText;
    bool PrivateChatYell = true;
    bool RoomChatYell = true;
    bool YellOrdExe = false;
    bool HideBottomChartPanel = false;
    int ChartWinCountInc = 20;
    int HourOffset = 0;
    unsigned char NewsBodyType = 0;
    unsigned char ChatSortBy = 0;
    unsigned char ChatFontSize = 3;
    bool FDesktop = false;
    AnsiString HelpURL;
    unsigned char ChatMode = 0;
    bool ShowStatusBarBalance = true;

    // The built-in documentation page, the HelpURL default.
    static AnsiString DefaultHelpURL();
    // The broker's welcome page, opened at the first show of a build with no stored login.
    static AnsiString WelcomePageURL();

    // ================================================================================================
    // Session (QuoteStationSession.cpp): the connection, login, services, timers and reconnection live in
    // TSession; the window keeps the login dialogs, the controls and the status bar panels.
    // ================================================================================================
    // The session, made at the first use with every subsystem's message rows registered.
    TSession& Session();
    // The one way out to the server.
    void SendToServer(TIPString message);
    // The login dialog's attempt: its proxy and server to the session.
    void ConnectServer(const TPasswordDlg& dialog);
    void AddSysLog(const AnsiString& text);
    // A home file read only in part: named once a run in the system log, with what was kept. Files read
    // before the interface texts exist are named when they do. copy: where its bytes were kept aside.
    void DamagedFileRead(const QString& path, int kept, const QString& copy);
    void ReadProxySettings();
    void UpdateControls();
    // The automatic attempt with the remembered login at the session's next server choice.
    void FastConnect1Click();
    // The secret store and the connection items, once while the window is created.
    void CreateSessionBasics();
    // The login dialog and the reconnect box (and the basics), built when first needed.
    void CreateSessionDialogs();
    // The Connect action: the login dialog, unless a connection is under way. The Disconnect action:
    // offline, without reconnection. Both actions are made here when the menus have not made them.
    void ConnectExecute();
    void DisconnectExecute();
    // Panels 0..8 of the status bar.
    void SetStatusPanel(int panel, const AnsiString& text);
    AnsiString StatusPanel(int panel) const;

    // ================================================================================================
    // Commands and menus (MainMenus.cpp)
    // ================================================================================================
    // The commands, the menu bar and the toolbars from their tables; once, at creation.
    void CreateMenus();
    // The action or menu item of a command, and a submenu, by name.
    QAction* Command(const char* name) const;
    QMenu* Submenu(const char* name) const;
    void RunCommand(const TCommandRow& row);
    // A command whose window is not built here runs a handler that its own part registers (the tag is
    // the command's Tag: the market of an order or alarm command, a drawing tool's code).
    void SetCommandHandler(const char* name, std::function<void(int tag)> handler);
    bool CommandAvailable(const TCommandRow& row);
    // Whether the named command has something to run: a control outside the command table always has.
    bool CommandRuns(const QString& name);
    // Disables every command that has nothing to run yet; after the session rules.
    void ApplyCommandAvailability();
    void BuildGraphicMenus();
    void BuildGraphicSubmenu(unsigned char market, QMenu* submenu);
    void BuildByFutureMenu();
    void ClearDynamicItems(QMenu* menu);
    // A period item of a chart submenu, by its Tag: market × 10000 + symbol id × 10 + period.
    void GraphRequestClick(int tag);
    void OpenChart(unsigned char market, const AnsiString& symbol, unsigned char period, const TIPString& tmpl);
    // Made by the chart part: a chart window of the symbol and period, shown; null when none can be made.
    std::function<TChildForm*(unsigned char market, const AnsiString& symbol, unsigned char period,
                              const TIPString& tmpl)>
        CreateChart;
    void ByFutureItemClick(int tag);
    // The quote tables by index with the markets of their rows (bit n: market n), from the configuration.
    struct TTableMenuEntry
    {
        AnsiString Name;
        unsigned Markets = 0;
    };
    std::function<std::vector<TTableMenuEntry>()> QuoteTableList;
    // The quote tables 0..14 with the display properties of their kinds; made with the managers.
    TSymbTableList* SymbTables = nullptr;
    // The holiday calendar, one window for the program's life; made with the managers.
    class THolydaysForm* HolydaysForm = nullptr;
    // The table editor on the table of a quote table kind (modal).
    std::function<void(int kind)> EditQuoteTable;
    // Shows a modal dialog of the quote tables instead of exec() when set (tests answer it).
    std::function<void(class QDialog*)> ShowDialogHook;
    void RebuildTableMenus();
    void FillTableMenu(QMenu* menu);
    // markets 0: every table; else the tables holding a row of one of the markets (bit n: market n).
    void AddTableItems(QMenu* menu, unsigned markets);
    void ClearAfterMarker(QMenu* menu);
    void RebuildMarketTableMenus();
    void CreateCloserSymbTable();
    // Message 113.
    void SetAltMarketCaptions(TIPString& message);
    bool AltMarketCaptions = false;
    void Thevertically1Click();
    void Thehorizontally1Click();

    // ================================================================================================
    // Toolbars and "toolbar.dat" (Toolbars.cpp)
    // ================================================================================================
    void CreateToolbars();
    // The six command toolbars in their fixed order (Tags 0..5).
    std::vector<QToolBar*> GetToolbars() const;
    void LoadToolbarSettings();
    void SaveToolbarSettings();
    void LoadToolbarPositions();
    void SaveToolbarPositions();
    void ToolbarVisibleChanged(QToolBar* toolbar, bool visible);
    // Makes a toolbar's buttons (and the analysis toolbar's right-margin box) when it is first shown: a
    // toolbar that stays hidden never has them.
    void FillToolbar(QToolBar* toolbar);
    // The chart analysis toolbar's right-margin box and its label; null until that toolbar is first shown.
    QLineEdit* MarginBox() const;
    QLabel* MarginLabel() const;
    QString MarginLabelText() const;
    void UpdateShifts();
    // The status bar of nine panels and the MDI area's picture (StatusBar.cpp); once, at creation.
    void CreateStatusBar();
    void PaintBackground(QWidget& viewport, const QRect& area);
    // The panel widths follow the outer width.
    void FormResize();
    std::vector<unsigned char> VisibleToolbars; // Tags of the visible command toolbars, ascending
    int HorizontalShift = 0;                    // widths of the left and right docks
    int VerticalShift = 0;                      // heights of the top and bottom docks, page tabs and status bar

    // ================================================================================================
    // Interface texts of the main window and its start-up dialogs (InterfaceTexts.cpp)
    // ================================================================================================
    void ApplyInterfaceTexts();
    // The start-up dialogs' share: they are made here and take their texts (HelpWindows.cpp).
    void ApplyDialogTexts();
    // The about, help, demo registration and settings dialogs, built with their texts on first use.
    void CreateHelpDialogs();

    // ================================================================================================
    // Settings and help commands (SettingsDlg.cpp, HelpWindows.cpp)
    // ================================================================================================
    void Settings1Click();
    void AboutExecute();
    void Contents1Click();
    void Contents2Click();
    void ReloadHelpClick();
    void Proposals1Click();
    void DemoRegClick();
    // The local help file "BVHelp.pdf" of the program folder.
    QString HelpFilePath() const;
    // Opens an address from the server or the settings in the user's browser; only http and https. False
    // when the address was refused.
    static bool OpenWebAddress(const QString& address);
    // Opens a file of the terminal (the help file, a report page) with the desktop's program for it; a box
    // says where it is when no program could be started.
    void OpenLocalFile(const QString& path);
    // Opens an address outside the terminal; the desktop's services when empty (tests record instead).
    // True when a program took the address.
    std::function<bool(const QUrl&)> OpenExternal;
    // The box of Online Help when no browser could be started: it gives the address to open by hand.
    QWidget* ShowNoBrowserBox(const QString& address);
    // Where "BVHelp.pdf" is downloaded from; a setting so that tests and other brokers point elsewhere.
    AnsiString HelpFileURL;

    // ================================================================================================
    // Configuration files and desktop pages (placeholders in QuoteStationPending.cpp)
    // ================================================================================================
    // Configuration files (ConfigFiles.cpp). False when the user cancels.
    bool AskSaveConfig();
    void CloseAllWindows();
    void ResetDesktop();
    void RebuildRecentMenu();
    // Where the main window stands, as a configuration body holds it.
    struct TMainPlacement
    {
        int ClientWidth = 0, ClientHeight = 0;
        QRect Normal;
        int State = 0;
    };
    TMainPlacement MainPlacement() const;
    TIPString BuildConfig();
    TIPString BuildConfig(const TMainPlacement& placement);
    // False when the file could not be written (the user is told; name and saved image stay).
    bool SaveConfig(const AnsiString& fileName);
    // A file cut short or damaged so that it cannot be read to its end is refused with a message; the
    // windows, pages and tables open before it come back as they were.
    bool LoadConfig(const AnsiString& fileName);
    // A desktop file (configuration or page) being read, and a chart of it whose template image did not
    // read whole. EndDesktopRead tells the user once, with the file, when it was read (read) and a chart
    // refused its template; kept: the windows it holds.
    void BeginDesktopRead(const QString& path);
    void RecordTemplateRefused();
    void EndDesktopRead(bool read, int kept);
    // The configuration after its version: the tables, the main window, the window kinds and the pages.
    // Throws EIPStringError when the body is cut inside a text.
    bool ApplyConfig(TIPString& body, int version);
    void AddRecentConfig(const AnsiString& fileName);
    void RecentConfigClick(int index);
    std::vector<AnsiString> RecentConfigs() const;
    void NewConfigClick();
    void OpenConfigClick();
    void CloseConfigClick();
    void SaveConfigClick();
    void SaveAsConfigClick();
    // The default configuration at the first completed login of the run, when so set.
    void LoadDefaultConfig();
    void RegisterConfigCommands();
    // The configuration as last loaded or saved; empty when there is none.
    TIPString SavedImage;
    // The main window's part of SavedImage: the question to save is about the windows inside it, not about
    // the main window settling its size after a configuration was read.
    TMainPlacement SavedPlacement;
    // Answers the open (false) and save (true) dialogs instead of the user when set.
    std::function<QString(bool save)> FileDialogHook;

    // ================================================================================================
    // Child windows (placeholders in QuoteStationPending.cpp)
    // ================================================================================================
    void ShowWebPage(const AnsiString& address, const AnsiString& postData);

    // ================================================================================================
    // Child windows and desktop pages (QuoteStationForms.cpp)
    // ================================================================================================
    // The registry of child windows by kind over the MDI area, and the desktop pages; made at first use.
    TFormRegistry& Forms();
    // The chart windows' side of the main window: opening charts, the active chart (StationChartHost.cpp).
    TStationChartHost& Charts();
    // The traders' chat's side of the main window: its rows, window, profile page and button (StationTraderChat.cpp).
    TStationTraderChat& TraderChat();
    TUserDesktop& Desktop();
    bool OpenForm(int kind, bool show = true);
    TChildForm* CreateChildForm(int kind, bool show);
    void ChildClosed(TChildForm* form);
    void ChildActivated(TChildForm* form);
    void StreamFormLayout(unsigned char mode, int kind, TChildForm* form, TIPString& msg, int version);
    void RefreshForms(int kind);
    void RefreshFormOfKind(int kind, TChildForm* form);
    void ShowFormsOfKind(int kind);
    bool HasFormOfKind(int kind);
    void CloseChildForm(TChildForm* form);
    // "The vertically" (0) and "The horizontally" (1) of the Window menu.
    void ArrangeWindows(int mode);
    int ClientAreaWidth() const;
    int ClientAreaHeight() const;
    // The client area once the main window is in `state` (0 normal, 2 maximised, else as it is now), which
    // a window manager may apply only later.
    QSize ClientAreaInState(int state) const;
    void RebuildWindowMenu();
    void ApplyStudyDefaultsToCharts();
    void ResetOnDisconnect();
    // The page tabs: a change of the selected tab switches the page.
    void PageControl1Change();
    // The key bindings at work (the chart toolbar's candle-count buttons run its actions 6 and 7).
    THotKeyDispatch* HotKeys() const { return FHotKeys; }
    void RebuildPageTabs();
    void AddPageTab(const AnsiString& name);
    QTabBar* PageControl1 = nullptr;
    // View commands of the menus and toolbars.
    void ViewAlarmsExecute();
    void ChatLogItemExecute();
    void ActiveOrdExecute();
    void OrdStatExecute();
    void OpenPosExecute();
    void TradesStatExecute();
    void BalanceStatExecute();
    void NewsItemExecute();
    void SlimBrowserExecute();
    void TradeReportExecute();
    void DBCLog1Click();
    void ShowSysLog1Click();
    void AutoLogin1Click();

    // ================================================================================================
    // The data router, its rows and subscriptions (QuoteStationData.cpp): reach it through Data()
    // ================================================================================================
    TDataRouter& Data();
    // The router and the status bar follow the stores' change hooks; once the stores are made.
    void HookStores();
    // The session's symbol tables were replaced (a login's or message 18): the windows that offer symbols
    // to choose offer the new ones.
    void SymbolTablesReplaced();
    void MarkNewsArrived();
    // The News command's picture: 17 once news arrived while the news window was closed, 16 again when
    // that window is activated.
    void SetNewsImage(int image);
    int NewsImage() const { return FNewsImage; }
    // The browser window's link table (message 70); it survives disconnections.
    TBrowserLinks Links;

    // ================================================================================================
    // System log and local feed status (QuoteStationLog.cpp)
    // ================================================================================================
    // Every system log line since start (WinSysLog); a log window opened late shows them all.
    TSysLog WinSysLog;
    void DBCStatusChanged(const std::vector<AnsiString>& log, int clients, const AnsiString& names);
    // Panels 1 to 5 of the status bar: the account figures of the positions store.
    void ShowBalance();
    // The same after every change of the positions: at most ten times a second on the application clock;
    // a change that comes sooner is shown when BalanceTimer fires.
    void BalanceChanged();
    TSessionTimer BalanceTimer {BalanceIntervalMs, [this] { ShowBalance(); }, true};
    static constexpr int BalanceIntervalMs = 100;

    // Called after the current page's window list changed (the Window menu is rebuilt from WindowList).
    std::function<void()> WindowMenuHook;
    std::map<QString, std::function<void(int tag)>> FCommandHandlers;
    // The Window menu: its items with data 777 are fixed, the rest list the current page's windows.
    QMenu* Window1 = nullptr;
    // The damaged files named in the system log this run, and those waiting for the interface texts.
    QStringList FDamagedNamed;
    std::vector<std::tuple<QString, int, QString>> FDamagedWaiting;
    QString FReadingDesktop;
    int FRefusedTemplates = 0;
    TFormRegistry* FFormRegistry = nullptr;
    TStationChartHost* FChartHost = nullptr;
    QPointer<QLineEdit> FMarginBox;
    QPointer<QLabel> FMarginLabel;
    // Fills a toolbar at its first show (Toolbars.cpp).
    QObject* FToolbarFiller = nullptr;
    std::shared_ptr<TDataRouter> FDataRouter;

    // The dock popup with the visibility toggles of the six toolbars.
    QMenu* createPopupMenu() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void CreateManagers();
    void DeleteManagers();
    // The main window takes the keyboard where no window of the program holds it and no modal dialog is up.
    void TakeKeyboard();
    void ReadWindowRect();
    void WriteWindowRect();
    bool IsNormalState() const;
    // The normal rectangle with its frame moved and shrunk whole into the screen's free area.
    QRect NormalRectOnScreen() const;
    void KeepFrameOnScreen();
public:
    // The normal state a configuration asks for, its frame whole on the screen.
    void LeaveMaximisedOnScreen();
private:
    void LoadHolidays();

    QString FHomePath;
    QMdiArea* FMdiArea = nullptr;
    // Reads the background picture and the system's font list while the window is being built (see the
    // constructor); the first paint of the background joins it.
    std::thread FStartupScan;
    QImage FBackground;
    bool FShown = false;
    // The shipped sounds and smileys are copied into the home folder once the window is up.
    void InstallShippedFiles();
    bool FShippedFilesQueued = false;
    bool FShippedFilesInstalled = false;
    bool FHelpDialogsMade = false;
    mutable QHash<QByteArray, QPointer<QAction>> FCommands;
    mutable QHash<QByteArray, QPointer<QMenu>> FSubmenus;
    bool FManagersCreated = false;
    QRect FNormalRect; // the last rectangle of the window in its normal state
    // Set when a configuration takes the window out of maximised, until its frame was seen whole on the
    // screen.
    bool FKeepFrameOnScreen = false;
    // The desktop a configuration read while the window left maximised was laid out for: the window manager
    // gives the normal frame only afterwards, and the windows follow the room it leaves.
    QSize FLayoutAwaitsFrame;
    void FollowLayoutToDesktop();
    std::unique_ptr<TStationTradingEnv> FTradingEnv;
    std::unique_ptr<TStationTraderChat> FTraderChat;
    THotKeyDispatch* FHotKeys = nullptr;
    bool FDefaultConfigLoaded = false;
    AnsiString AskConfigFileName(bool save);
    void WriteRecentConfigs(const std::vector<AnsiString>& list);
    // Session (QuoteStationSession.cpp)
    std::array<AnsiString, 9> FStatusPanels;
    qint64 FBalanceShownAt = 0;
    bool FBalanceShown = false;
    bool FConnectWhenLoaded = false;
    TSession* FSession = nullptr;
    std::unique_ptr<TStationSessionHost> FSessionHost;
    int FNewsImage = 16; // miNews
};

extern TQuoteStation* QuoteStation;

// The File menu's name of a recent configuration: a folder longer than three characters is shortened
// ("C:\Work\a.bv" shows as "C:\..\a.bv").
AnsiString RecentShortName(const AnsiString& path);
