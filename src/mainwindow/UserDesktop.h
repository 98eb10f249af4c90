#pragma once
// TUserDesktop: the desktop pages. Each page has a name, a tab colour and its windows, least recently
// activated first; exactly one page is current and only its windows are visible. The desktop streams
// itself into configuration files and, one page at a time, into desktop files.
#include "connection/IPString.h"
#include "forms/ChildForm.h"
#include "platform/Color.h"

#include <QPointer>
#include <QStringList>
#include <vector>

// Combined version from which page records carry their colour.
constexpr int PageColorVersion = 8430116;
constexpr TColor DefaultPageColor = 0xC8D0D4;
constexpr int MaxDesktopPages = 10;

// What the desktop needs of the main window: the window factory, the layout records and the refresh of
// a window whose page is being shown.
class TDesktopHost
{
public:
    virtual ~TDesktopHost() = default;
    virtual TChildForm* CreateChildForm(int kind, bool show) = 0;
    virtual void StreamFormLayout(unsigned char mode, int kind, TChildForm* form, TIPString& msg, int version) = 0;
    virtual void RefreshFormOfKind(int kind, TChildForm* form) = 0;
};

// Raises the window and makes it the active one, the keyboard focus with it.
void BringToFront(TChildForm* form);

struct TUserForm
{
    unsigned char Kind = 0;
    QPointer<TChildForm> Form;
    unsigned char WindowState = 0; // 0 normal, 1 minimised, 2 maximised
};

struct TUserPage
{
    std::vector<TUserForm> Forms;
    AnsiString Name;
    TColor Color = DefaultPageColor;
};

class TUserDesktop
{
public:
    void Clear();
    void AddPage(const AnsiString& name, TColor color = DefaultPageColor);
    void DeletePage(int index);
    void MovePageUp(int index);
    void MovePageDown(int index);
    int PageCount() const { return static_cast<int>(Pages.size()); }
    AnsiString PageName(int index) const;
    void RenamePage(int index, const AnsiString& name);
    TColor PageColor(int index) const;
    void SetPageColor(int index, TColor color);
    std::vector<AnsiString> PageNames() const;
    int GetCurrent() const { return Current; }
    void SetCurrent(int index) { Current = index; }
    bool HasCurrentPage() const;
    bool IsSwitching() const { return Switching; }

    void AddForm(unsigned char kind, TChildForm* form, unsigned char state);
    int FindPageOfKind(int kind) const;
    bool IsKindOnCurrentPage(int kind) const;
    // The page that holds the form, -1 when none.
    int FindPageOfForm(const TChildForm* form) const;
    void RemoveForm(const TChildForm* form);
    // Drops the entries of windows that no longer exist.
    void RemoveDeadForms();
    void FormActivated(TChildForm* form);
    std::vector<TUserForm> PageForms(int index) const;
    void ShowNextWindow();
    void SelectFormByCaption(const QString& text);
    // Arranges the current page's windows in columns inside width x height; mode 0 "The vertically",
    // mode 1 "The horizontally".
    void Arrange(int mode, int width, int height);

    // Page switching: hide the current page, then show the page selected.
    void HideCurrentPage();
    void ShowPage(int index);
    void ShowCurrentPage(TDesktopHost* host);

    void Save(TIPString& msg, TDesktopHost* host) const;
    // False when the body ends before the pages or windows it counts.
    bool Load(TIPString& msg, int version, TDesktopHost* host);
    // One page with its chart windows only (desktop files).
    void SavePage(TIPString& msg, int index, TDesktopHost* host) const;
    // False when the body ends before the windows it counts.
    bool LoadPage(TIPString& msg, int version, TDesktopHost* host);

private:
    bool ValidPage(int index) const { return index >= 0 && index < PageCount(); }
    bool AllCurrentShown() const;
    void SavePageRecord(TIPString& msg, const TUserPage& page, bool chartsOnly, TDesktopHost* host) const;

    std::vector<TUserPage> Pages;
    int Current = -1;
    bool Switching = false;
};

// Column layout of ArrangeWindows: windows per column for n windows, earlier columns the smaller shares;
// empty for n = 0 or a mode other than 0 and 1.
std::vector<int> ArrangeColumns(int mode, int n);
// Shares `total` pixels among slots of the given minimums: evenly (truncated) where the minimums allow, a slot
// needing more than its share gets its minimum and the others split the rest. When the minimums together
// exceed the total, every slot gets the even share or its minimum, whichever is larger.
std::vector<int> ShareSpan(int total, const std::vector<int>& minimums);
