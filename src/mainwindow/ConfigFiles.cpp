// Configuration files (".bv"): the quote tables, the main window's state, the window properties of every
// kind and the desktop pages in one body; the File menu's commands and its list of recent files; the
// question to save a changed configuration.
#include "mainwindow/QuoteStation.h"

#include "forms/ChildForm.h"
#include "forms/WindowKind.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/UserDesktop.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "platform/TradeFormat.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

namespace {

constexpr int RecentCapacity = 5;
constexpr int RecentTagBase = 2; // the separator before the recent items has tag 1

// Two names of one file: "a/./b.bv" and "a/b.bv", or a link and its target.
bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

} // namespace

TQuoteStation::TMainPlacement TQuoteStation::MainPlacement() const
{
    TMainPlacement placement;
    placement.ClientWidth = ClientAreaWidth();
    placement.ClientHeight = ClientAreaHeight();
    placement.Normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    placement.State = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    return placement;
}

namespace {

// A table set in Properties took its colours into its kind's record (change colours red and green), so a
// record with the kind's blank colours was never set: earlier versions wrote it so for every table.
bool IsUntouchedKindLook(const TWindowProps& kind, int kindIndex)
{
    return kind.Colors == DefaultWindowProps(kindIndex).Colors;
}

} // namespace

TIPString TQuoteStation::BuildConfig()
{
    return BuildConfig(MainPlacement());
}

TIPString TQuoteStation::BuildConfig(const TMainPlacement& placement)
{
    TIPString body;
    body.AddInt(ConfigVersion);
    if (SymbTables)
        SymbTables->SaveTo(&body);
    else
        body.AddInt(-1);
    body.AddInt(placement.ClientWidth);
    body.AddInt(placement.ClientHeight);
    body.AddInt(placement.Normal.left());
    body.AddInt(placement.Normal.top());
    body.AddInt(placement.Normal.width());
    body.AddInt(placement.Normal.height());
    body.AddInt(placement.State);
    for (int kind = 0; kind < WindowPropsCount; ++kind) {
        // A quote table draws with its table's copy of its kind's look, which may have moved with the table.
        const int table = kind - wkQuoteTable;
        if (SymbTables && kind <= wkQuoteTableLast && table >= 0 && table <= SymbTables->LastIndex()) {
            TWindowProps props = WindowProps()[kind];
            QuoteTableLookToKind(SymbTables->Props(table), props);
            WriteWindowProps(body, props);
        } else {
            WriteWindowProps(body, WindowProps()[kind]);
        }
    }
    Desktop().Save(body, &Forms());
    return body;
}

bool TQuoteStation::SaveConfig(const AnsiString& fileName)
{
    TIPString body = BuildConfig();
    TIPString copy = body;
    if (!copy.SaveToFile(AnsiToQt(fileName))) {
        // Nothing changes: the question to save comes again at the exit.
        MessageBox(Text(90, "Error") + QStringLiteral(": ") + AnsiToQt(fileName), Text(90, "Error"),
                   QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    ConfigName = fileName;
    SavedImage = body;
    SavedPlacement = MainPlacement();
    return true;
}

bool TQuoteStation::LoadConfig(const AnsiString& fileName)
{
    // What is open now, to come back when the file cannot be read to its end.
    TIPString before = BuildConfig();
    const AnsiString beforeName = ConfigName;
    const TIPString beforeSaved = SavedImage;
    const std::vector<AnsiString> beforeRecent = RecentConfigs();
    // The kinds' records as they are: a damaged file has changed them up to where it broke.
    const auto beforeProps = WindowProps();
    CloseAllWindows();
    AddRecentConfig(fileName);
    TIPString body;
    if (!body.LoadFromFile(AnsiToQt(fileName)) || body.IsEmpty()) {
        // A file that is there but empty was cut to nothing.
        if (QFileInfo(AnsiToQt(fileName)).isFile() && QFileInfo(AnsiToQt(fileName)).size() == 0)
            ReportDamagedFile(AnsiToQt(fileName), -1);
        ResetDesktop();
        return false;
    }
    ConfigName = fileName;
    SavedImage = body;
    try {
        const int version = LowInt(body.ReadInt());
        if (body.ReadFailed())
            throw EIPStringError("configuration cut short");
        if (version < 801) {
            // Refused as a whole, the workspace is left as Close leaves it: its one standard page, before the
            // box, whose own event loop takes the messages arriving meanwhile (a chat line opens its window).
            SavedImage.Clear();
            ResetDesktop();
            MessageBox(Text(123, "This desktop is not provided by current version of Brinvaldex"), Text(90, "Error"),
                       QMessageBox::Critical, QMessageBox::Ok);
            return false;
        }
        BeginDesktopRead(AnsiToQt(fileName));
        if (!ApplyConfig(body, version)) {
            EndDesktopRead(false, 0);
            return false;
        }
        // What is saved is the configuration as this screen shows it: scaling the file's rectangles to the
        // desktop is no change of the user's to ask about.
        SavedPlacement = MainPlacement();
        SavedImage = BuildConfig(SavedPlacement);
        int windows = 0;
        for (int page = 0; page < Desktop().PageCount(); ++page)
            windows += static_cast<int>(Desktop().PageForms(page).size());
        EndDesktopRead(true, windows);
        return true;
    } catch (const EIPStringError&) {
        EndDesktopRead(false, 0);
        // Cut short or damaged: what the file began to open goes, and the desktop comes back.
        CloseAllWindows();
        const int ownVersion = LowInt(before.ReadInt());
        try {
            ApplyConfig(before, ownVersion);
        } catch (const EIPStringError&) {
            ResetDesktop(); // the terminal's own image always reads; should it not, an empty desktop
        }
        if (Desktop().PageCount() == 0) {
            ResetDesktop();
            RebuildPageTabs();
        }
        WindowProps() = beforeProps;
        ConfigName = beforeName;
        SavedImage = beforeSaved;
        // Save writes the first recent entry: it names the file shown again, not the refused one.
        WriteRecentConfigs(beforeRecent);
        RebuildRecentMenu();
        ReportDamagedFile(AnsiToQt(fileName), -1);
        MessageBox(Text(971, "The file is damaged or cut short and was not opened:") + QLatin1Char(' ') + AnsiToQt(fileName),
                   Text(90, "Error"), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
}

bool TQuoteStation::ApplyConfig(TIPString& body, int version)
{
    if (SymbTables) {
        // Tables cut short or damaged: the rest of the body cannot be found.
        if (!SymbTables->LoadFrom(&body))
            throw EIPStringError("quote tables cut short");
    } else if (LowInt(body.ReadInt()) >= 0) {
        // Without the tables' store the rest of the body cannot be found.
        ResetDesktop();
        return false;
    }
    RebuildTableMenus();
    const int savedWidth = LowInt(body.ReadInt());
    const int savedHeight = LowInt(body.ReadInt());
    int state = -1;
    if (version >= 815) {
        for (int i = 0; i < 4; ++i)
            body.ReadInt(); // the saved rectangle is not applied
        state = LowInt(body.ReadInt());
    }
    // The windows are scaled to the client area of the state the file gives the main window: scaled to the
    // maximised area and then shown in the normal one, they grew at every open of the file.
    const QSize area = ClientAreaInState(state < 0 || state == 1 || state == 2 ? state : 0);
    // A saved client size of 0 or less cannot scale anything: the windows keep their sizes.
    LayoutScale.WidthRatio = savedWidth > 0 ? float(area.width()) / float(savedWidth) : 1.0f;
    LayoutScale.HeightRatio = savedHeight > 0 ? float(area.height()) / float(savedHeight) : 1.0f;
    if (version < 8600630)
        LayoutScale.HeightRatio = LayoutScale.HeightRatio + LayoutScale.HeightRatio * 0.2f;
    LayoutScale.Desktop = area;
    if (version >= 815) {
        if (state == 2)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (state == 1)
            setWindowState(windowState() | Qt::WindowMinimized);
        else
            LeaveMaximisedOnScreen();
    }
    FLayoutAwaitsFrame = FKeepFrameOnScreen ? area : QSize();
    for (TWindowProps& props : WindowProps())
        ReadWindowProps(body, props, version, LayoutScale.WidthRatio, LayoutScale.HeightRatio);
    // A field read past the end or not as written: the rest of the file read as zeros and blanks (a style
    // byte past the end is bold italic). The pages' own ends are told by their counts.
    if (body.ReadFailed())
        throw EIPStringError("window properties cut short");
    if (SymbTables)
        for (int table = 0; table <= SymbTables->LastIndex(); ++table) {
            const TWindowProps& kind = WindowProps()[wkQuoteTable + table];
            // A table never set in Properties keeps its own look.
            if (!IsUntouchedKindLook(kind, wkQuoteTable + table))
                QuoteTableLookFromKind(kind, SymbTables->Props(table));
        }
    if (!Desktop().Load(body, version, &Forms()))
        throw EIPStringError("pages cut short");
    // A workspace saved without pages has nowhere to put a window: it opens on the standard page.
    if (Desktop().PageCount() == 0)
        ResetDesktop();
    RebuildPageTabs();
    Forms().SelectPage(Desktop().GetCurrent());
    return true;
}

void TQuoteStation::FollowLayoutToDesktop()
{
    if (!FLayoutAwaitsFrame.isValid() || !IsNormalState())
        return;
    const QSize area(ClientAreaWidth(), ClientAreaHeight());
    if (area != FLayoutAwaitsFrame && !area.isEmpty() && !FLayoutAwaitsFrame.isEmpty()) {
        // Untouched, the workspace stays untouched: exiting it asks nothing.
        const bool untouched =
            !SavedImage.IsEmpty() && BuildConfig(SavedPlacement).AsString() == TIPString(SavedImage).AsString();
        const float wide = float(area.width()) / float(FLayoutAwaitsFrame.width());
        const float high = float(area.height()) / float(FLayoutAwaitsFrame.height());
        for (TChildForm* form : Forms().Forms()) {
            const TWindowKindInfo* info = WindowKindInfo(form->Tag);
            if (!info || !info->InDesktops)
                continue;
            const QRect r = form->NormalRect();
            form->SetNormalRect(QRect(ScaleCoord(r.left(), wide), ScaleCoord(r.top(), high),
                                      ScaleCoord(r.width(), wide), ScaleCoord(r.height(), high)));
        }
        LayoutScale.Desktop = area;
        FLayoutAwaitsFrame = area;
        if (untouched) {
            SavedPlacement = MainPlacement();
            SavedImage = BuildConfig(SavedPlacement);
        }
    }
    if (!FKeepFrameOnScreen)
        FLayoutAwaitsFrame = QSize();
}

bool TQuoteStation::AskSaveConfig()
{
    if (SavedImage.IsEmpty())
        return true;
    if (BuildConfig(SavedPlacement).AsString() == TIPString(SavedImage).AsString())
        return true;
    TIPString current = BuildConfig();
    const int answer = MessageBox(Text(118, "Save desktop configuration?"), Text(84, "Verify"), QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        TIPString copy = current;
        if (ConfigName.isEmpty() || !copy.SaveToFile(AnsiToQt(ConfigName))) {
            MessageBox(Text(90, "Error") + QStringLiteral(": ") + AnsiToQt(ConfigName), Text(90, "Error"),
                       QMessageBox::Critical, QMessageBox::Ok);
            return false;
        }
        SavedImage = current;
        SavedPlacement = MainPlacement();
    }
    return true;
}

void TQuoteStation::CloseAllWindows()
{
    Forms().CloseAllForms();
    if (SymbTables)
        SymbTables->Clear();
    RebuildTableMenus();
    Desktop().Clear();
    RebuildPageTabs();
    SavedImage.Clear();
}

// ---- Recent list ----------------------------------------------------------------------------------

std::vector<AnsiString> TQuoteStation::RecentConfigs() const
{
    TIniFile ini = Settings();
    const int last = std::min(ini.ReadInteger("ConfList", "ConfCount", -1), RecentCapacity - 1);
    std::vector<AnsiString> list;
    for (int i = 0; i <= last; ++i)
        list.push_back(ini.ReadString("ConfList", AnsiString::number(i), ""));
    return list;
}

void TQuoteStation::WriteRecentConfigs(const std::vector<AnsiString>& list)
{
    TIniFile ini = Settings();
    ini.WriteInteger("ConfList", "ConfCount", static_cast<int>(list.size()) - 1);
    for (size_t i = 0; i < list.size(); ++i)
        ini.WriteString("ConfList", AnsiString::number(static_cast<int>(i)), list[i]);
}

AnsiString RecentShortName(const AnsiString& path)
{
    const int slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    if (slash < 0)
        return path;
    AnsiString folder = path.left(slash);
    const AnsiString name = path.mid(slash + 1);
    if (folder.isEmpty() || (folder.size() == 2 && folder[1] == ':'))
        return path;
    if (folder.size() > 3)
        folder = folder.left(3) + "..";
    return folder + path[slash] + name;
}

void TQuoteStation::AddRecentConfig(const AnsiString& fileName)
{
    std::vector<AnsiString> list = RecentConfigs();
    // An entry already listed moves to the top; the others keep their order.
    std::erase(list, fileName);
    list.insert(list.begin(), fileName);
    if (list.size() > RecentCapacity)
        list.resize(RecentCapacity);
    WriteRecentConfigs(list);
    RebuildRecentMenu();
}

void TQuoteStation::RebuildRecentMenu()
{
    QMenu* file = findChild<QMenu*>(QStringLiteral("File1"));
    if (!file)
        return;
    for (QAction* item : file->actions())
        if (item->property("RecentTag").toInt() >= RecentTagBase)
            file->removeAction(item), item->deleteLater();
    const std::vector<AnsiString> list = RecentConfigs();
    for (size_t i = 0; i < list.size(); ++i) {
        auto* item = new QAction(AnsiToQt(RecentShortName(list[i])), file);
        item->setProperty("RecentTag", static_cast<int>(i) + RecentTagBase);
        connect(item, &QAction::triggered, this, [this, i] { RecentConfigClick(static_cast<int>(i)); });
        file->addAction(item);
    }
}

void TQuoteStation::RecentConfigClick(int index)
{
    if (!AskSaveConfig())
        return;
    std::vector<AnsiString> list = RecentConfigs();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return;
    const AnsiString chosen = list[index];
    list.erase(list.begin() + index);
    list.insert(list.begin(), chosen);
    WriteRecentConfigs(list);
    LoadConfig(chosen);
}

// ---- File menu ----------------------------------------------------------------------------------

AnsiString TQuoteStation::AskConfigFileName(bool save)
{
    const QString filter = QStringLiteral("Config Files (*.BV *.bv)");
    QString name;
    if (FileDialogHook)
        name = FileDialogHook(save);
    else if (save)
        name = QFileDialog::getSaveFileName(this, QString(), HomePath(), filter);
    else
        name = QFileDialog::getOpenFileName(this, QString(), HomePath(), filter);
    AnsiString file = QtToAnsi(name);
    if (save && !file.isEmpty() && !file.contains(".bv"))
        file += ".bv";
    return file;
}

void TQuoteStation::NewConfigClick()
{
    if (!AskSaveConfig())
        return;
    CloseAllWindows();
    ResetDesktop();
    RebuildMarketTableMenus();
    const AnsiString name = AskConfigFileName(true);
    if (name.isEmpty())
        return;
    if (SaveConfig(name))
        AddRecentConfig(name);
}

void TQuoteStation::OpenConfigClick()
{
    if (!AskSaveConfig())
        return;
    const AnsiString name = AskConfigFileName(false);
    if (!name.isEmpty())
        LoadConfig(name);
}

void TQuoteStation::CloseConfigClick()
{
    if (!AskSaveConfig())
        return;
    CloseAllWindows();
    ResetDesktop();
    RebuildMarketTableMenus();
}

void TQuoteStation::SaveConfigClick()
{
    // Save writes the first recent file, which every open puts on top, also one that could not be read:
    // the page shown then is that file's new start, and the file open before it is never written.
    const std::vector<AnsiString> recent = RecentConfigs();
    AnsiString name = recent.empty() || recent.front().isEmpty() ? DefDesktop : recent.front();
    // A default desktop setting left empty names the program folder: the user names the file instead.
    if (name.isEmpty() || name.endsWith('/') || name.endsWith('\\')) {
        SaveAsConfigClick();
        return;
    }
    SaveConfig(name);
}

void TQuoteStation::SaveAsConfigClick()
{
    const AnsiString name = AskConfigFileName(true);
    if (name.isEmpty())
        return;
    if (SaveConfig(name))
        AddRecentConfig(name);
}

void TQuoteStation::LoadDefaultConfig()
{
    // Once a run: an automatic reconnection must not close the user's windows without asking.
    if (!LoadDefDesktop || FDefaultConfigLoaded)
        return;
    FDefaultConfigLoaded = true;
    if (LoadConfig(DefDesktop))
        return;
    // The fallback is another file only: the setting's bare name "DefDesktop.bv" is the same file, and
    // reading a refused file twice told the user twice.
    const AnsiString fallback = QtToAnsi(HomePath()) + "/DefDesktop.bv";
    if (!SameFile(AnsiToQt(DefDesktop), AnsiToQt(fallback)))
        LoadConfig(fallback);
}

void TQuoteStation::RegisterConfigCommands()
{
    SetCommandHandler("New1", [this](int) { NewConfigClick(); });
    SetCommandHandler("Open1", [this](int) { OpenConfigClick(); });
    SetCommandHandler("Close1", [this](int) { CloseConfigClick(); });
    SetCommandHandler("Save1", [this](int) { SaveConfigClick(); });
    SetCommandHandler("SaveAs1", [this](int) { SaveAsConfigClick(); });
}
