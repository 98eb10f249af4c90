#pragma once
// TFormRegistry: the main window's child windows by kind. The registry of open windows is the MDI area's
// window list (searched by Tag) together with the desktop pages; this class creates windows through the
// factory rows, opens or brings forward a kind, follows activation and closing, streams layout records,
// refreshes windows by kind and switches desktop pages.
#include "forms/ChildForm.h"
#include "mainwindow/UserDesktop.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QMdiArea;
class QTabBar;
struct TProgressClosure;

class TFormRegistry : public QObject, public TDesktopHost
{
    Q_OBJECT

public:
    using TCreator = std::function<TChildForm*(int kind)>;

    TFormRegistry(QMdiArea* area, TUserDesktop* desktop, QObject* parent = nullptr);
    // With a desktop of its own, which lives exactly as long as the registry.
    explicit TFormRegistry(QMdiArea* area, QObject* parent = nullptr);
    ~TFormRegistry() override;

    QMdiArea* Area() const { return FArea; }
    TUserDesktop* Desktop() const { return FDesktop; }
    // The page tabs; optional (the desktop works without them).
    void SetPageTabs(QTabBar* tabs);
    QTabBar* PageTabs() const { return FTabs; }

    // Factory rows: the window class of a kind. A kind without a row is not offered by the menus. The
    // factory dresses what a row makes in the skin; the window class builds only its own controls.
    void SetCreator(int kind, TCreator creator);
    bool CanCreate(int kind) const;

    // The kind being opened or refreshed; wkNone at all other times.
    unsigned char CurrentKind = wkNone;

    // Called when the set of windows that decide the quote subscription may have changed.
    std::function<void()> OnSubscriptionsChanged;
    // Called when the current page's list of windows changed (the Window menu).
    std::function<void()> OnWindowListChanged;
    // Called at the end of a page switch: the active chart is cleared.
    std::function<void()> OnPageSwitched;
    // Called for every new window with its show flag (skin settings of the desktop).
    std::function<void(TChildForm*, bool show)> OnFormCreated;
    // Removes a closing chart's request callbacks from the request queue.
    std::function<void(const TProgressClosure&)> RemoveRequestCallback;

    // Opens a window of the kind, or brings the existing one of a single-instance kind forward (switching
    // to its page). True when a new window was created.
    bool OpenForm(int kind, bool show = true);
    // Opens or shows a window of a single-instance kind for something the user did not ask for (a fired
    // alarm, a chat line): in front of every window but the one the user works in, which keeps the keyboard,
    // the front (also when maximised) and its page, and in the state the user gave it. A window of another page
    // comes forward there with its page when `toItsPage` (an administrator's line) or when the user works in
    // no window; else it stays hidden on its page. Again: the window already shows it; it is only raised where
    // it stands on the current page, and no page, no other window's state and no activation changes.
    void PresentForm(int kind, bool again = false, bool toItsPage = false);
    // A new window the user did not ask for (a table the server sends unasked): added as AddChildForm adds it,
    // in front of every window but the user's, which keeps the keyboard.
    void PresentNewForm(TChildForm* form);
    TChildForm* CreateChildForm(int kind, bool show) override;
    // The factory's last steps for a window made by a creator or elsewhere (an option table of one
    // underlying): the skin, the MDI window, the desktop settings of the skin, shown or hidden.
    void AddChildForm(TChildForm* form, bool show);
    // The user closed the window.
    void ChildClosed(TChildForm* form);
    void ChildActivated(TChildForm* form);
    void StreamFormLayout(unsigned char mode, int kind, TChildForm* form, TIPString& msg, int version) override;
    void RefreshFormOfKind(int kind, TChildForm* form) override;
    // Every window of the kind refills what it shows, before this returns.
    void RefreshForms(int kind);
    // Arranges the current page in columns inside the client area width x height.
    void ArrangeWindows(int mode, int width, int height);
    // Takes the window off its page, drops a chart's request callbacks and destroys the window.
    void CloseChildForm(TChildForm* form);
    // Closes every child window (a configuration is closed or replaced).
    void CloseAllForms();

    // Windows of a kind in the MDI area's order (creation order); every window with kind wkNone.
    std::vector<TChildForm*> Forms(int kind = wkNone) const;
    // Calls f(form) for every window in that order, without making a list.
    template <class F>
    void ForEachForm(F&& f) const
    {
        for (const QPointer<TChildForm>& form : FormList())
            if (form)
                f(form.data());
    }
    TChildForm* FirstForm(int kind) const;
    bool HasFormOfKind(int kind) const;
    // Brings every window of the kind forward, the user asked for it: a minimised or maximised one is made
    // normal.
    void ShowFormsOfKind(int kind);
    // The window is where the user sees it: on the current page, or on none.
    bool IsOnCurrentPage(const TChildForm* form) const;
    // A window the user asks for comes forward on its own page: that page, when another, becomes the current
    // one with its tab selected. True when the page changed.
    bool SelectPageOf(const TChildForm* form);
    // Seams of the windows of one kind, for the fan-out helpers.
    template <class Seam>
    std::vector<Seam*> SeamsOf(int kind) const
    {
        // No list is made for a kind that has no window open.
        std::vector<Seam*> out;
        ForEachForm([&](TChildForm* f) {
            if (kind == wkNone || f->Tag == kind)
                if (Seam* s = dynamic_cast<Seam*>(f))
                    out.push_back(s);
        });
        return out;
    }

    // Page switching: selects the page's tab and runs the page change.
    void SelectPage(int index);
    // The page change of the tabs: hides the current page, shows the selected one.
    void PageChange(int tabIndex);
    // Back to one page "Standard" with no windows listed.
    void ResetDesktop();
    // The tabs rebuilt from the desktop's page names; the last one added is selected.
    void RebuildPageTabs();
    void AddPageTab(const AnsiString& name);
    // The current page's windows, in page order (the Window menu's list).
    std::vector<TChildForm*> WindowList() const;
    // Windows that no page holds (opened while no page was current): no page switch hides them, so they
    // take their data whichever page is shown. A window being closed is not listed.
    std::vector<TChildForm*> FormsOnNoPage() const;

protected:
    // Windows coming into or leaving the MDI area: the list that Forms walks is taken again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated(class QMdiSubWindow* sub);
    void WindowListChanged();
    // The window leaves its page and the request queue.
    void ForgetForm(TChildForm* form);
    // The window the user was in before `leaving`, to take the front and the keyboard back when it goes.
    TChildForm* CameFrom(const TChildForm* leaving) const;
    void GiveFrontBack(TChildForm* leaving);

    QMdiArea* FArea;
    // Every quote batch asks for the windows: they are listed once per change of the area, not per call.
    const std::vector<QPointer<TChildForm>>& FormList() const;
    mutable std::vector<QPointer<TChildForm>> FForms;
    mutable bool FFormsValid = false;
    TUserDesktop* FDesktop;
    QTabBar* FTabs = nullptr;
    std::array<TCreator, WindowKindCount> FCreators;
    std::unique_ptr<TUserDesktop> FOwnDesktop;
    bool FChangingTabs = false;
    // A window comes forward for something the user did not ask for: it is raised, never activated.
    bool FPresenting = false;
    TChildForm* FClosing = nullptr;
};
