#include "mainwindow/QuoteStation.h"

#include "forms/DialogPlacement.h"
#include "forms/NoticeBox.h"
#include "forms/StationIcons.h"

#include "market/SymbTable.h"
#include "mainwindow/StationChartHost.h"

#include "charts/TemplateMenuMan.h"
#include "connection/FrameCoder.h"
#include "connection/IPString.h"
#include "connection/MsgReceiver.h"
#include "connection/Session.h"
#include "connection/Synchronizer.h"
#include "mainwindow/StationSessionHost.h"
#include "market/DBCSignal.h"
#include "market/QuoteManager.h"
#include "market/HolydaysForm.h"
#include "mainwindow/StationOptions.h"
#include "mainwindow/StationMarketHost.h"
#include "mainwindow/StationStyle.h"
#include "mainwindow/StationTradingEnv.h"
#include "mainwindow/HotKeyDispatch.h"
#include "mainwindow/HotKeyForm.h"
#include "mainwindow/StationHistory.h"
#include "charts/OmegaExport.h"
#include "mainwindow/DesktopManager.h"
#include "newschat/NewsManager.h"
#include "newschat/ChatPages.h"
#include "newschat/TraderChatManager.h"
#include "mainwindow/StationTraderChat.h"
#include "platform/Codepage.h"
#include "platform/DateTime.h"
#include "platform/FileUtil.h"
#include "platform/FontConfiguration.h"
#include "platform/ProgramVersion.h"
#include "platform/HomeFolder.h"
#include "platform/ScreenFit.h"
#include "platform/Sound.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"
#include "texts/LanManager.h"
#include "trading/AccountOpManager.h"
#include "trading/AlarmManager.h"
#include "trading/OrdManager.h"
#include "trading/PosManager.h"
#include "trading/SetAlarmForm.h"
#include "trading/TradeManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QResource>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <utility>

TQuoteStation* QuoteStation = nullptr;

namespace {

// The designed rectangle of the main window, where a placement saved without some of its keys starts from.
constexpr int DesignLeft = 304, DesignTop = 240, DesignWidth = 722, DesignHeight = 618;

// The window `window` is kept over (its transient parent), or null.
QWidget* KeptOver(const QWidget* window)
{
    const QWindow* over = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
    if (over)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != window && top->windowHandle() == over)
                return top;
    return nullptr;
}

// The dialog last shown by the application, until the main window has the keyboard again.
class TDialogShowWatch : public QObject
{
public:
    explicit TDialogShowWatch(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
    ~TDialogShowWatch() override { qApp->removeEventFilter(this); }
    QPointer<QWidget> Shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->windowType() == Qt::Dialog)
                Shown = w;
        }
        return false;
    }
};

template <class T>
void DeleteManager(T*& global)
{
    delete global;
    global = nullptr;
}

// The background picture, kept in the resources as colour indexes: "PAL8", then width, height and colour
// count (16 bits each, low byte first) and two zero bytes, the colours (32-bit ARGB, low byte first), then the
// rows of indexes, each padded to four bytes. It is drawn from there as it stands: nothing is unpacked.
QImage BackgroundPicture()
{
    const QResource file(QStringLiteral(":/background.pal8"));
    QByteArray unpacked;
    const auto* data = file.data();
    qint64 size = file.size();
    if (file.compressionAlgorithm() != QResource::NoCompression) {
        unpacked = file.uncompressedData();
        data = reinterpret_cast<const uchar*>(unpacked.constData());
        size = unpacked.size();
    }
    constexpr qint64 HeadSize = 12;
    if (!data || size < HeadSize || std::memcmp(data, "PAL8", 4) != 0)
        return QImage();
    const auto word = [data](int at) { return int(data[at]) | int(data[at + 1]) << 8; };
    const int width = word(4), height = word(6), colours = word(8);
    const qint64 stride = (width + 3) / 4 * 4;
    if (colours < 1 || colours > 256 || size < HeadSize + 4 * colours + stride * height)
        return QImage();
    QList<QRgb> table(colours);
    for (int i = 0; i < colours; ++i)
        table[i] = QRgb(word(HeadSize + 4 * i)) | QRgb(word(HeadSize + 4 * i + 2)) << 16;
    QImage picture(data + HeadSize + 4 * colours, width, height, stride, QImage::Format_Indexed8);
    picture.setColorTable(table);
    // A compressed resource is unpacked into a buffer that goes with this function.
    return unpacked.isEmpty() ? picture : picture.copy();
}

} // namespace

// ==================================================================================================
// Life of the window
// ==================================================================================================

TQuoteStation::TQuoteStation(const QString& homePath, QWidget* parent) : QMainWindow(parent)
{
    InstallStationStyle();
    // Every child window and the menu bar of a maximised one show it: without one the style draws its own.
    setWindowIcon(StationIcon(QStringLiteral("quotestation")));
    // The system's font list takes a third of the start (its configuration is read from the program's first
    // line on, see FontConfiguration.h), and the background picture is taken from the resources: both are
    // read beside the building of the menus and toolbars. The font database is guarded by its own lock, so the
    // first text simply waits for the scan if it is still running.
    FStartupScan = std::thread([this] {
        WaitForFontConfiguration();
        QFontDatabase::families();
        FBackground = BackgroundPicture();
    });
    SetHomeFolder(homePath);
    FHomePath = HomeFolder();
    QuoteStation = this;

    FMdiArea = new QMdiArea(this);
    FMdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(FMdiArea);
    setObjectName(QStringLiteral("QuoteStation"));
    move(DesignLeft, DesignTop);
    resize(DesignWidth, DesignHeight);

    try {
        FormCreate();
    } catch (...) {
        // No half-made main window stays reachable.
        QuoteStation = nullptr;
        FStartupScan.join();
        throw;
    }
}

void TQuoteStation::FormCreate()
{
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    ChartCounter = 1;

    for (const char* folder : {"/ChatStatistics/", "/Templates/", "/ExtraParam"})
        ForceFolder(HomeFile(QString::fromLatin1(folder)));
    SetSoundLog([this](TSoundFault fault) {
        AddSysLog(QtToAnsi(fault == TSoundFault::NoModule
                               ? Text(967, "The sound module cannot be loaded: sounds are not played")
                               : Text(968, "No audio output: sounds are not played")));
    });
    SetDamagedFileLog([this](const QString& path, int kept, const QString& copy) { DamagedFileRead(path, kept, copy); });

    // The locale stays as it is: numbers are formatted by our own helpers, never by the locale.

    static const char* const Names[19] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                          "Nov", "Dec", "Su",  "Mo",  "Tu",  "We",  "Th",  "Fr",  "Sa"};
    for (size_t i = 0; i < MonthNames.size(); ++i)
        MonthNames[i] = Names[i];

    ChatSplitPercent = 30;
    TraderChatSplitPercent = 30;

    VersionNumber = ProgramVersionNumber;
    VersionText = AnsiString::number(ProgramVersionMajor) + '.' + AnsiString::number(ProgramVersionMinor) +
                  AnsiString::number(ProgramVersionRelease);
    BuildNumber = ProgramBuildNumber;
    ConfigVersion = ProgramConfigVersion;

    ConfigName.clear();
    ReadProxySettings();
    CreateMenus();
    CreateStatusBar();
    ReadWindowRect();
    LoadToolbarPositions();
}

void TQuoteStation::InstallShippedFiles()
{
    if (FShippedFilesInstalled)
        return;
    FShippedFilesInstalled = true;
    InstallSoundFiles(FHomePath);
    InstallSmileyFiles(FHomePath);
}

void TQuoteStation::FormShow()
{
    if (FShown)
        return;
    FShown = true;
    // The first paint of the background copies them at once; a window that is never painted gets them later.
    QTimer::singleShot(2000, this, [this] { InstallShippedFiles(); });
    CreateManagers();
    Charts().Install();
    // A modal window or a dialog of ours closing leaves no window active where nothing hands the activation
    // back (X11 without a window manager): the menu shortcuts (Ctrl+O) did nothing until a click. The window
    // it was opened over takes it back, as the window system does elsewhere: a manager that stays on top keeps
    // the keyboard, the main window for the rest. The window is still shown as it loses the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        QWidget* left = old ? old->window() : nullptr;
        if (now || !left || left == this || (!left->isModal() && left->windowType() != Qt::Dialog))
            return;
        QWidget* back = KeptOver(left);
        if (!back || !back->isVisible())
            back = this;
        QMetaObject::invokeMethod(this, [this, gone = QPointer<QWidget>(left), back = QPointer<QWidget>(back)] {
            // A dialog that closes right after its own box (the settings after "Please restart") has gone too:
            // the window it was kept over takes the keyboard then, in the end the main window.
            QWidget* to = back;
            while (to && !to->isVisible())
                to = KeptOver(to);
            if (!to)
                to = this;
            // A manager that runs modally takes it back from a dialog it opened, too.
            const QWidget* modal = QApplication::activeModalWidget();
            if ((!gone || !gone->isVisible()) && !QApplication::activeWindow() && (!modal || modal == to) &&
                isVisible() && !QCoreApplication::closingDown())
                to->activateWindow();
        }, Qt::QueuedConnection);
    });
    // Where nothing hands the keyboard on, a dialog closed before its own activation came (the login answered at
    // once on a loaded machine) takes it from the main window along to no window at all: the user typed into
    // nothing. The main window takes it back.
    auto* dialogs = new TDialogShowWatch(this);
    // A window hidden before the activation asked for it arrived (the window manager handed it on late) holds
    // the keyboard for nothing as well.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, dialogs](QWindow* now) {
        if (now && now == windowHandle())
            dialogs->Shown = nullptr;
        const bool hidden = now && !now->isVisible();
        if (!hidden && (now || !dialogs->Shown || dialogs->Shown->isVisible()))
            return;
        dialogs->Shown = nullptr;
        QMetaObject::invokeMethod(this, &TQuoteStation::TakeKeyboard, Qt::QueuedConnection);
    });
    LoadSettings();
    Session().UserName = Settings().ReadString("User", "Login", "");
    if (BuildNumber >= 500 && Session().UserName.isEmpty())
        ShowWebPage(WelcomePageURL(), AnsiString());
}

void TQuoteStation::TakeKeyboard()
{
    const QWindow* focus = QGuiApplication::focusWindow();
    if ((!focus || !focus->isVisible()) && !QApplication::activeModalWidget() && isVisible() &&
        !QCoreApplication::closingDown())
        activateWindow();
}

void TQuoteStation::CreateManagers()
{
    // In this order: each global is set at once, as later managers are given the earlier ones.
    FrameCoder = new TFrameCoder();
    LanManager = new TLanManager(FHomePath);
    for (const auto& [path, kept, copy] : std::exchange(FDamagedWaiting, {}))
        DamagedFileRead(path, kept, copy);
    MsgReceiver = new TMsgReceiver();
    DBCSignal = new TDBCSignal(LanManager);
    QuoteManager = new TQuoteManager(DBCSignal, FHomePath);
    SymbTables = new TSymbTableList(QuoteManager);
    // The stores see this window through their host; the feed's client changes go to DBCStatusChanged.
    ConnectMarketData(*this);
    // The trading stores reach the window's settings, clock and log through it.
    FTradingEnv = std::make_unique<TStationTradingEnv>(this);
    OrdManager = new TOrdManager(QuoteManager, LanManager);
    PosManager = new TPosManager(QuoteManager);
    TradeManager = new TTradeManager(QuoteManager, LanManager);
    NewsManager = new TNewsManager(FHomePath);
    NewsManager->OnNewsArrived = [this] { MarkNewsArrived(); };
    NewsManager->NewsBodyType = [this] { return int(NewsBodyType); };
    NewsManager->Log = [this](const AnsiString& line) { AddSysLog(line); };
    AlarmManager = new TAlarmManager();
    AccountOpManager = new TAccountOpManager();
    Synchronizer = new TSynchronizer();
    TraderChatManager = new TTraderChatManager(&TraderChat());
    TraderChatManager->Log = [this](const AnsiString& line) { AddSysLog(line); };
    CreateHistory(*this);
    HotKeyInfer = new THotKeyInfer(LanManager, FHomePath, [this](unsigned char action, int key) {
        // The menu items of actions 17-20 show and obey the bound key; the actions keep their own.
        static const char* const items[] = {"Open1", "Save1", "Connect", "Disconnect"};
        auto* item = findChild<QAction*>(QString::fromLatin1(items[action - 17]));
        if (!item)
            return;
        // The menu's own keys (MainMenus); a key of the user's comes first. Connect and Disconnect are one
        // action with the menu item here: it keeps its own key as well.
        static const Qt::Key own[] = {Qt::Key_O, Qt::Key_S, Qt::Key_L, Qt::Key_D};
        const QKeySequence ownKey(Qt::CTRL | own[action - 17]);
        QList<QKeySequence> keys {key != 0 ? HotKeyToShortcut(key) : ownKey};
        if (action >= 19 && ownKey != keys.front())
            keys << ownKey;
        item->setShortcuts(keys);
    });
    FHotKeys = new THotKeyDispatch(this, this);
    FHotKeys->FastConnect = [this] { FastConnect1Click(); };
    RegisterConfigCommands();
    RegisterHolidayCalendar(*this);
    InstallDesktopMenu(*this);
    SetCommandHandler("HotKeys1", [this](int) {
        THotKeyForm form(HotKeyInfer, this);
        form.exec();
    });
    TemplateMenuMan = new TTemplateMenuMan(SettingsPath());
    HookStores();
    Session().ConnectWire();
    FManagersCreated = true;
}

void TQuoteStation::DeleteManagers()
{
    DeleteManager(TemplateMenuMan);
    delete FHotKeys;
    FHotKeys = nullptr;
    DeleteManager(HotKeyInfer);
    DeleteHistory(*this);
    DeleteManager(TraderChatManager);
    DeleteManager(Synchronizer);
    DeleteManager(AccountOpManager);
    DeleteManager(AlarmManager);
    DeleteManager(NewsManager);
    DeleteManager(TradeManager);
    DeleteManager(PosManager);
    DeleteManager(OrdManager);
    // The calendar may have a download queued: it goes while the queue lives.
    delete HolydaysForm;
    HolydaysForm = nullptr;
    delete SymbTables;
    SymbTables = nullptr;
    DeleteManager(QuoteManager);
    DeleteManager(DBCSignal);
    DeleteManager(MsgReceiver);
    DeleteManager(LanManager);
    DeleteManager(FrameCoder);
    FTradingEnv.reset();
    FManagersCreated = false;
}

TQuoteStation::~TQuoteStation()
{
    // Child windows unhook from their managers when destroyed, so they go before the managers.
    // Windows closed a moment ago wait for their deferred delete; they go now too, while the managers live.
    if (FMdiArea)
        qDeleteAll(FMdiArea->findChildren<QMdiSubWindow*>());
    // So does the alarm editor, which may be waiting on the alarm store.
    delete findChild<TSetAlarmForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (FManagersCreated)
        DeleteManagers();
    // The session goes after the managers and before the host it reaches the window through.
    delete FSession;
    FSession = nullptr;
    WriteWindowRect();
    SetSoundLog(nullptr);
    SetDamagedFileLog(nullptr);
    if (QuoteStation == this)
        QuoteStation = nullptr;
    if (FStartupScan.joinable())
        FStartupScan.join();
}

bool TQuoteStation::FormCloseQuery()
{
    if (Session().IsSocketActive()) {
        const int answer = MessageBox(Text(110, "You are online! Exit anyway?"), Text(84, "Verify"), QMessageBox::NoIcon,
                                      QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
    }
    return AskSaveConfig();
}

void TQuoteStation::FormClose()
{
    // Offline first: the socket's close event then starts no reconnection.
    Session().ConnectionState = csOffline;
    Session().CloseClientSocket();
    if (DBCSignal)
        DBCSignal->Close();
    CloseAllWindows();
    SaveToolbarPositions();
}

void TQuoteStation::Exit1Click()
{
    close();
}

void TQuoteStation::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TQuoteStation::PostMessage(int message, qintptr wParam, qintptr lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Dispatch(message, wParam, lParam); }, Qt::QueuedConnection);
}

void TQuoteStation::Dispatch(int message, qintptr wParam, qintptr lParam)
{
    switch (message) {
    case WM_OmegaExport:
        // The outside program's requests come over the export socket; this is the same request.
        Q_UNUSED(lParam);
        if (OmegaExport)
            OmegaExport->Export(wParam != 0);
        break;
    case WM_OmegaOffline:
    case WM_OmegaRunning:
        // The platform asked while we are minimised or behind it: come to the front before the box.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        TDialogPlacement::RaiseWithDialogs(this);
        activateWindow();
        if (message == WM_OmegaOffline)
            MessageBox(Text(129, "To import data into ZeviriRezodi set Offline mode, please"), Text(91, "Message"),
                       QMessageBox::Critical, QMessageBox::Ok);
        else
            MessageBox(Text(130, "To import data into ZeviriRezodi shut down Omega Research"), Text(91, "Message"),
                       QMessageBox::Critical, QMessageBox::Ok);
        break;
    default:
        break;
    }
}

// ==================================================================================================
// Window rectangle, [Desktop] of the settings file
// ==================================================================================================

void TQuoteStation::ReadWindowRect()
{
    // The first start has no placement of its own: the window takes the screen's free area. Without a window
    // manager nobody maximises it, and the user could not make the designed rectangle any larger. A size no
    // one could use the window at (a damaged file) counts as none.
    const TIniFile ini = Settings();
    constexpr int LeastSide = 100;
    const bool usable = ini.ReadInteger("Desktop", "Width", width()) >= LeastSide &&
                        ini.ReadInteger("Desktop", "Height", height()) >= LeastSide;
    if (const QScreen* screen = QGuiApplication::primaryScreen();
        screen && (!usable || (!ini.ValueExists("Desktop", "Top") && !ini.ValueExists("Desktop", "Left") &&
                               !ini.ValueExists("Desktop", "Width") && !ini.ValueExists("Desktop", "Height")))) {
        const QRect area = screen->availableGeometry();
        move(area.topLeft());
        resize(area.size());
        FNormalRect = QRect(pos(), size());
        return;
    }
    // Each key defaults to the current value and is applied at once, in this order. A value no window can
    // have (a damaged file) is held to the largest one, so that the rectangle's edges stay in range.
    const auto edge = [](int v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    const auto extent = [](int v) { return std::clamp(v, 0, QWIDGETSIZE_MAX); };
    move(x(), edge(Settings().ReadInteger("Desktop", "Top", y())));
    move(edge(Settings().ReadInteger("Desktop", "Left", x())), y());
    resize(extent(Settings().ReadInteger("Desktop", "Width", width())), height());
    resize(width(), extent(Settings().ReadInteger("Desktop", "Height", height())));
    // A rectangle saved on a monitor that is no longer attached would put the window out of reach.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // Whole on its screen: under a desktop without a window manager the window is not maximised for it, and
    // the design place would put its page tabs and status bar below a screen of 800 pixels.
    const QRect fitted = FitWholeOnScreens(QRect(pos(), size()), screens);
    if (fitted != QRect(pos(), size())) {
        move(fitted.topLeft());
        resize(fitted.size());
    }
    FNormalRect = QRect(pos(), size());
}

void TQuoteStation::WriteWindowRect()
{
    // A maximised window keeps its normal rectangle for the next start.
    if (IsNormalState())
        FNormalRect = QRect(pos(), size());
    Settings().WriteInteger("Desktop", "Top", FNormalRect.top());
    Settings().WriteInteger("Desktop", "Left", FNormalRect.left());
    Settings().WriteInteger("Desktop", "Width", FNormalRect.width());
    Settings().WriteInteger("Desktop", "Height", FNormalRect.height());
}

bool TQuoteStation::IsNormalState() const
{
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The normal rectangle is followed as it changes: normalGeometry() measures without the frame while
// move() places the frame, so writing it would shift the window at every start.
void TQuoteStation::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (IsNormalState())
        FNormalRect.moveTopLeft(pos());
    if (FKeepFrameOnScreen) {
        KeepFrameOnScreen();
        // The window manager's answer may end with a move: the layout follows it and waits no longer, or the
        // user's first resize would be taken for the answer and rescale every window.
        if (!FKeepFrameOnScreen)
            FollowLayoutToDesktop();
    }
}

void TQuoteStation::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (IsNormalState())
        FNormalRect.setSize(size());
    FormResize();
    if (FKeepFrameOnScreen)
        KeepFrameOnScreen();
    FollowLayoutToDesktop();
}

QRect TQuoteStation::NormalRectOnScreen() const
{
    // The frame's margins as the window has them now; the normal rectangle holds the frame's place and the
    // client's size.
    const QRect frame = frameGeometry(), client = geometry();
    const QSize margins = frame.size() - client.size();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect fitted = FitWholeOnScreens(QRect(FNormalRect.topLeft(), FNormalRect.size() + margins), screens);
    return QRect(fitted.topLeft(), fitted.size() - margins);
}

void TQuoteStation::LeaveMaximisedOnScreen()
{
    const bool wasMaximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // Back in the normal state the window manager gives the window its normal size again, as a client size:
    // a normal rectangle as large as the screen's free area (a fresh home) would put the title bar's height
    // of the status bar below the screen. The manager's answer comes as a later move and resize, which are
    // checked until the frame is seen whole on the screen.
    if (wasMaximised && IsNormalState()) {
        FKeepFrameOnScreen = true;
        KeepFrameOnScreen();
    }
}

void TQuoteStation::KeepFrameOnScreen()
{
    if (!IsNormalState() || !FNormalRect.isValid())
        return;
    const QRect fitted = NormalRectOnScreen();
    if (fitted == FNormalRect && QRect(pos(), size()) == FNormalRect) {
        FKeepFrameOnScreen = false;
        return;
    }
    if (fitted == FNormalRect)
        return; // the window manager has not placed the window yet
    FNormalRect = fitted;
    move(fitted.topLeft());
    resize(fitted.size());
}

// ==================================================================================================
// Home folder, messages, texts
// ==================================================================================================

QString TQuoteStation::SettingsPath() const
{
    return HomeFile(QStringLiteral("/KL_setup.ini"));
}

int TQuoteStation::MessageBox(const QString& text, const QString& caption, int icon, int buttons)
{
    if (FSession && FSession->Client().Reading()) {
        // A box's event loop inside the link's read pass would hold the link for as long as the box is up:
        // nothing read (no ping echo, no quote, a close unseen) and the rest of the handling (the session's
        // start: the heartbeat, the loader) waiting. Only information is told there: the box comes once the
        // handling is over. Should a question ever be asked there, it is answered as closed unread.
        QTimer::singleShot(0, this, [this, text, caption, icon] { OpenBox(text, caption, icon); });
        if (buttons & QMessageBox::Ok)
            return QMessageBox::Ok;
        return buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::No;
    }
    if (MessageBoxHook)
        return MessageBoxHook(text, caption, icon, buttons);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), this);
    return box.exec();
}

QMessageBox* TQuoteStation::OpenBox(const QString& text, const QString& caption, int icon)
{
    if (MessageBoxHook) {
        MessageBoxHook(text, caption, icon, QMessageBox::Ok);
        return nullptr;
    }
    return OpenNoticeBox(this, icon, caption, text);
}

QString TQuoteStation::Text(int slot, const char* english) const
{
    return SlotText(slot, english);
}

// ==================================================================================================
// Start-up settings
// ==================================================================================================

AnsiString TQuoteStation::DefaultHelpURL()
{
    return "https://broker.example.com/bv_doc/bv_doc.html";
}

AnsiString TQuoteStation::WelcomePageURL()
{
    return "https://broker.example.com/bv_vestral.html?shell=n";
}

void TQuoteStation::LoadSettings()
{
    Session().ConnectionState = csOffline;

    // Every read opens the file anew: nothing of it is kept between accesses.
    const TIniFile ini = Settings();
    const AnsiString offlineServices = ini.ReadString("OFFLINE", "Services", "");
    // A value outside what its dialog offers (a file edited by hand) is read as one that does not read: the
    // default, as the dialog would never have written it.
    const auto readBounded = [&ini](const char* key, int def, int lowest, int highest) {
        const int value = ini.ReadInteger("Settings", key, def);
        return value >= lowest && value <= highest ? value : def;
    };
    DefDesktop = ini.ReadString("Settings", "DefDesktop", "");
    LoadDefDesktop = ini.ReadBool("Settings", "LoadDefDesktop", false);
    SaveDefDesktop = ini.ReadBool("Settings", "SaveDefDesktop", false);
    FixedDesktopArea = ini.ReadBool("Settings", "FixedDesktopArea", true);
    StickingDesktopBorder = ini.ReadBool("Settings", "StickingDesktopBorder", true);
    DefOrdType = static_cast<unsigned char>(readBounded("DefOrdType", 2, 0, 2));
    AdminChatYell = ini.ReadBool("Settings", "AdminChatYell", true);
    PrivateChatYell = ini.ReadBool("Settings", "PrivateChatYell", true);
    RoomChatYell = ini.ReadBool("Settings", "RoomChatYell", true);
    YellOrdExe = ini.ReadBool("Settings", "YellOrdExe", false);
    Session().AutoReconnect = ini.ReadBool("Settings", "AutoReconnect", true);
    HideBottomChartPanel = ini.ReadBool("Settings", "HideBottomChartPanel", false);
    // The ranges of the settings dialog and of the chat settings: a damaged step would overflow the chart's
    // count, an offset of 99 hours showed every time a day off without a word.
    ChartWinCountInc = readBounded("ChartWinCountInc", 20, 1, 100);
    HourOffset = readBounded("HourOffset", 0, -12, 12);
    NewsBodyType = static_cast<unsigned char>(readBounded("NewsBodyType", 0, 0, 1));
    ChatSortBy = static_cast<unsigned char>(readBounded("ChatSortBy", 0, 0, 1));
    ChatFontSize = static_cast<unsigned char>(readBounded("ChatFontSize", 3, 0, 4));
    FDesktop = ini.ReadBool("Settings", "FDesktop", false);
    HelpURL = ini.ReadString("Settings", "HelpURL", DefaultHelpURL());
    HelpFileURL = ini.ReadString("Settings", "HelpFileURL", "https://broker.example.com/BVHelp.pdf");
    ChatMode = static_cast<unsigned char>(ini.ReadInteger("Settings", "ChatMode", 0));
    ShowStatusBarBalance = ini.ReadBool("Settings", "ShowStatusBarBalance", true);

    // A bare file name is a file of the program folder; an empty one gives the folder itself.
    if (!DefDesktop.contains('/'))
        DefDesktop = QtToAnsi(HomePath()) + '/' + DefDesktop;

    if (NewsManager)
        NewsManager->LoadFromFile();
    Session().ParseServices(offlineServices);
    if (QuoteManager)
        QuoteManager->LoadFromFile();
    BuildGraphicMenus();
    UpdateControls();
    ApplyInterfaceTexts();
    CloseAllWindows();
    ResetDesktop();
    RebuildRecentMenu();
    LoadHolidays();
    if (ConfigName.isEmpty())
        setWindowState(windowState() | Qt::WindowMaximized);
    // The toolbars the settings hide are hidden before the window shows: they are never laid out, shown
    // or given their buttons.
    LoadToolbarSettings();
    show();
    // Where nothing gives a new window the keyboard (X11 without a window manager) the hot keys did nothing
    // until the first click. The request waits for the window's mapping: a box shown from here on (the
    // automatic login's) asks after it and keeps the keyboard.
    TakeKeyboard();
    if (FDesktop)
        FastConnect1Click();
}

void TQuoteStation::LoadHolidays()
{
    TIPString holidays;
    const QString path = HomeFile(QStringLiteral("/Holydays.dat"));
    if (!holidays.LoadFromFile(path) || holidays.IsEmpty())
        return;
    int kept = 0;
    if (QuoteManager && !QuoteManager->UpdateHolidays(holidays, &kept))
        ReportDamagedFile(path, kept);
    if (HolydaysForm)
        HolydaysForm->ApplyHolydays(holidays);
}
