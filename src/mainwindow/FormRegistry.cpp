#include "mainwindow/FormRegistry.h"

#include "forms/FormSeams.h"
#include "forms/SlimForm.h"

#include "platform/Codepage.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

TFormRegistry::TFormRegistry(QMdiArea* area, TUserDesktop* desktop, QObject* parent)
    : QObject(parent), FArea(area), FDesktop(desktop)
{
    connect(FArea, &QMdiArea::subWindowActivated, this, &TFormRegistry::Activated);
    FArea->viewport()->installEventFilter(this);
}

bool TFormRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        FFormsValid = false;
    return QObject::eventFilter(watched, event);
}

TFormRegistry::TFormRegistry(QMdiArea* area, QObject* parent)
    : TFormRegistry(area, nullptr, parent)
{
    FOwnDesktop = std::make_unique<TUserDesktop>();
    FDesktop = FOwnDesktop.get();
}

TFormRegistry::~TFormRegistry() = default;

void TFormRegistry::SetCreator(int kind, TCreator creator)
{
    if (kind >= 0 && kind < WindowKindCount)
        FCreators[kind] = std::move(creator);
}

void TFormRegistry::SetPageTabs(QTabBar* tabs)
{
    if (FTabs)
        disconnect(FTabs, nullptr, this, nullptr);
    FTabs = tabs;
    if (FTabs)
        connect(FTabs, &QTabBar::currentChanged, this, &TFormRegistry::PageChange);
}

bool TFormRegistry::CanCreate(int kind) const
{
    const TWindowKindInfo* info = WindowKindInfo(kind);
    return info && info->ByFactory && FCreators[kind];
}

const std::vector<QPointer<TChildForm>>& TFormRegistry::FormList() const
{
    if (!FFormsValid) {
        FForms.clear();
        for (QMdiSubWindow* sub : FArea->subWindowList(QMdiArea::CreationOrder))
            if (TChildForm* form = qobject_cast<TChildForm*>(sub->widget()))
                FForms.emplace_back(form);
        FFormsValid = true;
    }
    return FForms;
}

std::vector<TChildForm*> TFormRegistry::Forms(int kind) const
{
    std::vector<TChildForm*> out;
    out.reserve(FormList().size());
    for (const QPointer<TChildForm>& form : FForms)
        if (form && (kind == wkNone || form->Tag == kind))
            out.push_back(form);
    return out;
}

TChildForm* TFormRegistry::FirstForm(int kind) const
{
    const std::vector<TChildForm*> forms = Forms(kind);
    return forms.empty() ? nullptr : forms.front();
}

bool TFormRegistry::HasFormOfKind(int kind) const
{
    return FirstForm(kind) != nullptr;
}

void TFormRegistry::ShowFormsOfKind(int kind)
{
    // Nothing is repainted here: a window brought forward paints what it uncovers, and a support flood
    // brings the chat window forward with every message.
    for (TChildForm* form : Forms(kind)) {
        // A second window of the kind on another page stays there: shown, it would stand over this page
        // under this page's tab.
        if (!IsOnCurrentPage(form))
            continue;
        QWidget* frame = form->Frame();
        if (frame->isMinimized() || frame->isMaximized())
            frame->showNormal();
        BringToFront(form);
    }
}

bool TFormRegistry::IsOnCurrentPage(const TChildForm* form) const
{
    const int page = FDesktop->FindPageOfForm(form);
    return page == -1 || page == FDesktop->GetCurrent();
}

bool TFormRegistry::SelectPageOf(const TChildForm* form)
{
    if (!form || IsOnCurrentPage(form))
        return false;
    SelectPage(FDesktop->FindPageOfForm(form));
    return true;
}

bool TFormRegistry::OpenForm(int kind, bool show)
{
    CurrentKind = static_cast<unsigned char>(kind);
    if (kind != wkChart && HasFormOfKind(kind)) {
        const int page = FDesktop->FindPageOfKind(kind);
        if (page != -1 && page != FDesktop->GetCurrent())
            SelectPage(page);
        ShowFormsOfKind(kind);
        CurrentKind = wkNone;
        return false;
    }
    TChildForm* form = CreateChildForm(kind, show);
    if (!form) {
        CurrentKind = wkNone;
        return false;
    }
    FDesktop->AddForm(static_cast<unsigned char>(kind), form, 0);
    const TWindowKindInfo* info = WindowKindInfo(kind);
    // Also a window that found no current page to join: it shows its quotes all the same.
    if (info && info->Subscribes && OnSubscriptionsChanged)
        OnSubscriptionsChanged();
    CurrentKind = wkNone;
    WindowListChanged();
    return true;
}

namespace {

// The window the user works in and the control that has the keyboard in it, taken before a window the user did
// not ask for comes forward and given back after: that one stands right behind the user's window, which keeps
// the keyboard and the front. The MDI area's current window is the user's one also while a dialog or another
// program has the keyboard, when no window of the area counts as active.
class TUsersWindow
{
public:
    explicit TUsersWindow(QMdiArea* area)
        : FArea(area), FWorking(area->currentSubWindow()), FTyping(area->window()->focusWidget()),
          FActive(QApplication::activeWindow())
    {
        if (FWorking && (FWorking->isHidden() || FWorking->isMinimized()))
            FWorking = nullptr;
    }

    QMdiSubWindow* Working() const { return FWorking; }

    // `presented` came forward: the user's window goes back in front of it (a maximised one too: it stays over
    // its page), active, with the keyboard where it was.
    void GiveBack(QMdiSubWindow* presented) const
    {
        if (presented && FArea->subWindowList().contains(presented) && !presented->isHidden())
            presented->raise();
        // A dialog the user types in keeps the keyboard: the MDI area activates the main window for a window
        // shown beside a maximised one.
        if (FActive && FActive != FArea->window() && FActive->isVisible() && QApplication::activeWindow() != FActive)
            FActive->activateWindow();
        if (FWorking && !FWorking->isHidden()) {
            FWorking->raise();
            if (FArea->currentSubWindow() != FWorking || (FArea->activeSubWindow() && FArea->activeSubWindow() != FWorking))
                FArea->setActiveSubWindow(FWorking);
            if (FTyping && FTyping->isVisible() && FTyping != FArea->window()->focusWidget())
                FTyping->setFocus(Qt::OtherFocusReason);
            return;
        }
        const bool presentedActive = presented && FArea->activeSubWindow() == presented;
        if (FWorking) {
            // The user's window went with its page: the keys typed next reach no input of the page that came.
            if (presentedActive)
                FArea->setActiveSubWindow(nullptr);
            FArea->setFocus(Qt::OtherFocusReason);
        } else if (presentedActive && FTyping && FTyping->isVisible() && !FArea->isAncestorOf(FTyping)) {
            // A control outside the area (a toolbar's box) keeps the keyboard.
            FArea->setActiveSubWindow(nullptr);
            FTyping->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    QMdiArea* FArea;
    QPointer<QMdiSubWindow> FWorking;
    QPointer<QWidget> FTyping;
    QPointer<QWidget> FActive;
};

} // namespace

void TFormRegistry::PresentForm(int kind, bool again, bool toItsPage)
{
    const TUsersWindow user(FArea);
    const QScopedValueRollback<bool> presenting(FPresenting, true);
    QMdiSubWindow* working = user.Working();
    TChildForm* shown = FirstForm(kind);
    if (again && shown) {
        // No active window (the terminal in the background, an empty page) must not mean "open it": that
        // would switch to the window's page at every call.
        QMdiSubWindow* sub = shown->SubWindow();
        if (!sub || sub->isHidden() || sub->isMinimized() || sub == working)
            return;
        user.GiveBack(sub);
        return;
    }
    if (!shown) {
        // A new window opens where new windows open, in front of every window but the user's.
        OpenForm(kind, true);
        shown = FirstForm(kind);
        user.GiveBack(shown ? shown->SubWindow() : nullptr);
        return;
    }
    // On another page it comes forward there with its page when the caller says so (an administrator's line),
    // or when the user works in no window; else it stays on its page.
    const int page = FDesktop->FindPageOfKind(kind);
    if (page != -1 && page != FDesktop->GetCurrent() && (toItsPage || !working))
        SelectPage(page);
    // Shown again at every call, yet never activated: a window on another page stays there. Brought forward as
    // the user left it: a maximised window stays maximised, a minimised one minimised (its strip comes forward,
    // and the user restores it).
    for (TChildForm* form : Forms(kind)) {
        QMdiSubWindow* sub = form->SubWindow();
        if (!IsOnCurrentPage(form) || !sub || !FArea->subWindowList().contains(sub))
            continue;
        if (sub->isHidden())
            form->ShowFrame();
        user.GiveBack(sub);
    }
}

void TFormRegistry::PresentNewForm(TChildForm* form)
{
    const TUsersWindow user(FArea);
    const QScopedValueRollback<bool> presenting(FPresenting, true);
    AddChildForm(form, true);
    user.GiveBack(form->SubWindow());
}

TChildForm* TFormRegistry::CreateChildForm(int kind, bool show)
{
    if (!CanCreate(kind))
        return nullptr;
    TChildForm* form = FCreators[kind](kind);
    if (!form)
        return nullptr;
    form->Tag = static_cast<unsigned char>(kind);
    AddChildForm(form, show);
    return form;
}

void TFormRegistry::AddChildForm(TChildForm* form, bool show)
{
    // Every child window wears the skin, whichever kind it is: its controls go inside the skin here, so
    // a window class needs no code of its own for it.
    TSlimForm::Dress(form);
    QMdiSubWindow* sub = form->SubWindow();
    if (!sub)
        sub = FArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &TChildForm::FormClosed, this, &TFormRegistry::ChildClosed, Qt::UniqueConnection);
    // The Window menu lists the captions: one that changes (an option table once loaded) is listed anew.
    connect(form, &QWidget::windowTitleChanged, this, &TFormRegistry::WindowListChanged, Qt::UniqueConnection);
    connect(form, &QObject::destroyed, this, [this]() {
        // A window that went without closing (deleted with its page) leaves no entry behind.
        FDesktop->RemoveDeadForms();
    });
    if (OnFormCreated)
        OnFormCreated(form, show);
    if (show) {
        sub->show();
        form->show();
        // A new window opens inside the free area of the desktop, in front; a grid too wide for it shrinks
        // its columns or scrolls them.
        FitIntoArea(sub, FArea->viewport()->rect());
        QList<QWidget*> others;
        for (QMdiSubWindow* other : FArea->subWindowList())
            others.append(other);
        CascadeFromTwins(sub, others, FArea->viewport()->rect());
        // Not over the windows the user works in (the quote table) where the desktop has room beside them.
        OpenInFreeRoom(sub, others, FArea->viewport()->rect());
        // The place it opened at is the one a configuration saves, moved or not.
        form->WritePlaceToProps();
        // One the user did not ask for is not activated: beside a maximised window it would take the
        // maximised state from it.
        if (FPresenting)
            sub->raise();
        else
            BringToFront(form);
    } else {
        // Shown in its MDI window for a moment, the form activates that window, which gives one of its
        // controls the focus; hidden again, the window hands the focus on to its next control (the chart's
        // bar-count box) and would give it that one again when it is next activated. A window made hidden
        // takes nothing of the focus: it stays where it was, and the window picks its control when shown.
        const QPointer<QWidget> before = FArea->window()->focusWidget();
        form->show();
        sub->hide();
        if (QWidget* taken = form->focusWidget()) {
            taken->clearFocus();
            if (before && !sub->isAncestorOf(before))
                before->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TFormRegistry::ChildClosed(TChildForm* form)
{
    // Before the window hides: hidden with the keyboard, it would hand it on to the next window in creation
    // order (the first quote table), and the MDI area would activate and raise that one.
    GiveFrontBack(form);
    // Still in the MDI area until its close ends, the window is on no page once forgotten.
    const QScopedValueRollback<TChildForm*> closing(FClosing, form);
    ForgetForm(form);
    // A quote table or the open positions window counts in the quote subscription while it is on its
    // page: once off the page, the subscription goes out again without its pairs. A chart counts while
    // it exists, so its own going renews the subscription (ChartGone).
    const TWindowKindInfo* info = form ? WindowKindInfo(form->Tag) : nullptr;
    if (info && info->Subscribes && form->Tag != wkChart && OnSubscriptionsChanged)
        OnSubscriptionsChanged();
}

TChildForm* TFormRegistry::CameFrom(const TChildForm* leaving) const
{
    // The MDI area's activation history: the window activated last before the leaving one, of the windows
    // the user sees (on the current page, or on none).
    const int current = FDesktop->GetCurrent();
    const QList<QMdiSubWindow*> history = FArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        auto* form = qobject_cast<TChildForm*>((*it)->widget());
        if (!form || form == leaving || form == FClosing || (*it)->isHidden() || (*it)->isMinimized())
            continue;
        const int page = FDesktop->FindPageOfForm(form);
        if (page == -1 || page == current)
            return form;
    }
    return nullptr;
}

void TFormRegistry::GiveFrontBack(TChildForm* leaving)
{
    QMdiSubWindow* sub = leaving ? leaving->SubWindow() : nullptr;
    if (!sub)
        return;
    // Only the window the user is in hands anything on; one closed behind it leaves the front as it is.
    const QWidget* focus = FArea->window()->focusWidget();
    const bool holdsKeyboard = focus && (focus == sub || sub->isAncestorOf(focus));
    if (FArea->activeSubWindow() != sub && !holdsKeyboard)
        return;
    if (TChildForm* back = CameFrom(leaving))
        BringToFront(back);
}

void TFormRegistry::ForgetForm(TChildForm* form)
{
    FDesktop->RemoveForm(form);
    if (form && form->Tag == wkChart && RemoveRequestCallback)
        if (TChartFormSeam* chart = dynamic_cast<TChartFormSeam*>(form))
            RemoveRequestCallback(chart->HistoryCallback());
    WindowListChanged();
}

void TFormRegistry::Activated(QMdiSubWindow* sub)
{
    if (!sub)
        return;
    if (TChildForm* form = qobject_cast<TChildForm*>(sub->widget()))
        ChildActivated(form);
}

void TFormRegistry::ChildActivated(TChildForm* form)
{
    if (FDesktop->HasCurrentPage())
        FDesktop->FormActivated(form);
}

void TFormRegistry::StreamFormLayout(unsigned char mode, int kind, TChildForm* form, TIPString& msg, int version)
{
    const TWindowKindInfo* info = WindowKindInfo(kind);
    if (!form || !info)
        return;
    if (!info->HasLayout) {
        if (mode == 1)
            form->ReadPlaceFromProps();
        return;
    }
    form->StreamLayout(mode, msg, version);
}

void TFormRegistry::RefreshFormOfKind(int /*kind*/, TChildForm* form)
{
    if (form)
        form->RefreshOnShow();
}

void TFormRegistry::RefreshForms(int kind)
{
    CurrentKind = static_cast<unsigned char>(kind);
    for (TChildForm* form : Forms(kind))
        form->RefreshContents();
    CurrentKind = wkNone;
}

void TFormRegistry::ArrangeWindows(int mode, int width, int height)
{
    FDesktop->Arrange(mode, width, height);
}

void TFormRegistry::CloseChildForm(TChildForm* form)
{
    if (!form)
        return;
    // The callers (a page deleted, a desktop read) send the subscription once they are done.
    ForgetForm(form);
    disconnect(form, &TChildForm::FormClosed, this, &TFormRegistry::ChildClosed);
    delete form->Frame();
}

void TFormRegistry::CloseAllForms()
{
    for (TChildForm* form : Forms())
        CloseChildForm(form);
}

void TFormRegistry::SelectPage(int index)
{
    if (FTabs) {
        const QSignalBlocker block(FTabs);
        FTabs->setCurrentIndex(index);
    }
    PageChange(index);
}

void TFormRegistry::PageChange(int tabIndex)
{
    FDesktop->HideCurrentPage();
    FDesktop->ShowPage(tabIndex);
    FDesktop->SetCurrent(tabIndex);
    FDesktop->ShowCurrentPage(this);
    if (OnSubscriptionsChanged)
        OnSubscriptionsChanged();
    if (OnPageSwitched)
        OnPageSwitched();
    WindowListChanged();
}

void TFormRegistry::AddPageTab(const AnsiString& name)
{
    if (!FTabs)
        return;
    const QSignalBlocker block(FTabs);
    const int index = FTabs->addTab(AnsiToQt(name));
    FTabs->setCurrentIndex(index);
}

void TFormRegistry::RebuildPageTabs()
{
    if (!FTabs)
        return;
    {
        const QSignalBlocker block(FTabs);
        while (FTabs->count() > 0)
            FTabs->removeTab(0);
    }
    for (const AnsiString& name : FDesktop->PageNames())
        AddPageTab(name);
}

void TFormRegistry::ResetDesktop()
{
    if (FTabs) {
        const QSignalBlocker block(FTabs);
        while (FTabs->count() > 0)
            FTabs->removeTab(0);
        FTabs->addTab("Standard");
    }
    FDesktop->Clear();
    FDesktop->AddPage("Standard", DefaultPageColor);
    FDesktop->SetCurrent(FTabs ? FTabs->currentIndex() : 0);
}

std::vector<TChildForm*> TFormRegistry::FormsOnNoPage() const
{
    std::vector<TChildForm*> out;
    ForEachForm([&](TChildForm* form) {
        if (form != FClosing && FDesktop->FindPageOfForm(form) == -1)
            out.push_back(form);
    });
    return out;
}

std::vector<TChildForm*> TFormRegistry::WindowList() const
{
    std::vector<TChildForm*> out;
    // A window held back for lack of service rights stays hidden; choosing it could show nothing.
    for (const TUserForm& f : FDesktop->PageForms(FDesktop->GetCurrent()))
        if (f.Form && (f.Form->IsShown() || f.Form->HasServiceRights()))
            out.push_back(f.Form);
    return out;
}

void TFormRegistry::WindowListChanged()
{
    if (OnWindowListChanged)
        OnWindowListChanged();
}
