#include "mainwindow/UserDesktop.h"

#include "forms/SlimForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <numeric>

void TUserDesktop::Clear()
{
    Pages.clear();
    Current = -1;
}

void TUserDesktop::AddPage(const AnsiString& name, TColor color)
{
    TUserPage page;
    page.Name = name;
    page.Color = color;
    Pages.push_back(std::move(page));
}

void TUserDesktop::DeletePage(int index)
{
    if (!ValidPage(index))
        return;
    Pages.erase(Pages.begin() + index);
    if (index < Current)
        --Current;
}

void TUserDesktop::MovePageUp(int index)
{
    if (index <= 0 || index >= PageCount())
        return;
    std::swap(Pages[index], Pages[index - 1]);
    if (Current == index)
        Current = index - 1;
    else if (Current == index - 1)
        Current = index;
}

void TUserDesktop::MovePageDown(int index)
{
    if (index < 0 || index >= PageCount() - 1)
        return;
    std::swap(Pages[index], Pages[index + 1]);
    if (Current == index)
        Current = index + 1;
    else if (Current == index + 1)
        Current = index;
}

AnsiString TUserDesktop::PageName(int index) const
{
    return ValidPage(index) ? Pages[index].Name : AnsiString();
}

void TUserDesktop::RenamePage(int index, const AnsiString& name)
{
    if (ValidPage(index))
        Pages[index].Name = name;
}

TColor TUserDesktop::PageColor(int index) const
{
    return ValidPage(index) ? Pages[index].Color : DefaultPageColor;
}

void TUserDesktop::SetPageColor(int index, TColor color)
{
    if (ValidPage(index))
        Pages[index].Color = color;
}

std::vector<AnsiString> TUserDesktop::PageNames() const
{
    std::vector<AnsiString> names;
    for (const TUserPage& p : Pages)
        names.push_back(p.Name);
    return names;
}

bool TUserDesktop::HasCurrentPage() const
{
    return !Pages.empty() && Current != -1;
}

void TUserDesktop::AddForm(unsigned char kind, TChildForm* form, unsigned char state)
{
    if (!ValidPage(Current))
        return;
    Pages[Current].Forms.push_back(TUserForm{kind, form, state});
}

int TUserDesktop::FindPageOfKind(int kind) const
{
    for (int i = 0; i < PageCount(); ++i)
        for (const TUserForm& f : Pages[i].Forms)
            if (f.Kind == kind)
                return i;
    return -1;
}

bool TUserDesktop::IsKindOnCurrentPage(int kind) const
{
    // Without a current page no window is on it (a kind on no page is not "on" page -1).
    return ValidPage(Current) && FindPageOfKind(kind) == Current;
}

int TUserDesktop::FindPageOfForm(const TChildForm* form) const
{
    for (int i = 0; i < PageCount(); ++i)
        for (const TUserForm& f : Pages[i].Forms)
            if (f.Form == form)
                return i;
    return -1;
}

void TUserDesktop::RemoveForm(const TChildForm* form)
{
    for (TUserPage& page : Pages)
        for (auto it = page.Forms.begin(); it != page.Forms.end(); ++it)
            if (it->Form == form) {
                page.Forms.erase(it);
                return;
            }
}

void TUserDesktop::RemoveDeadForms()
{
    for (TUserPage& page : Pages)
        std::erase_if(page.Forms, [](const TUserForm& f) { return f.Form.isNull(); });
}

bool TUserDesktop::AllCurrentShown() const
{
    if (!ValidPage(Current))
        return false;
    for (const TUserForm& f : Pages[Current].Forms) {
        // A window held back for lack of service rights stays hidden and must not freeze the order.
        if (f.Form && !f.Form->IsShown() && f.Form->HasServiceRights())
            return false;
    }
    return true;
}

void TUserDesktop::FormActivated(TChildForm* form)
{
    if (Switching || !AllCurrentShown())
        return;
    auto& forms = Pages[Current].Forms;
    for (auto it = forms.begin(); it != forms.end(); ++it)
        if (it->Form == form) {
            TUserForm entry = *it;
            forms.erase(it);
            forms.push_back(entry);
            return;
        }
}

std::vector<TUserForm> TUserDesktop::PageForms(int index) const
{
    return ValidPage(index) ? Pages[index].Forms : std::vector<TUserForm>();
}

void BringToFront(TChildForm* form)
{
    if (!form)
        return;
    QMdiSubWindow* sub = form->SubWindow();
    if (!sub) {
        form->raise();
        form->activateWindow();
        return;
    }
    sub->raise();
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    // The main window hands the focus back to the widget that last had it when it is activated again (a
    // menu closing, a dialog going), and the MDI area activates the window holding it: left in the window
    // behind, the focus would take that one back to the front.
    const QWidget* focus = sub->window()->focusWidget();
    if (!focus || (focus != sub && !sub->isAncestorOf(focus)))
        sub->setFocus(Qt::OtherFocusReason);
}

void TUserDesktop::ShowNextWindow()
{
    if (!ValidPage(Current))
        return;
    // A window held back for lack of service rights stays hidden and is passed over, else the cycle
    // would stop at it.
    for (const TUserForm& entry : Pages[Current].Forms)
        if (TChildForm* form = entry.Form; form && form->IsShown()) {
            BringToFront(form);
            return;
        }
}

void TUserDesktop::SelectFormByCaption(const QString& text)
{
    if (!ValidPage(Current))
        return;
    // Copy first: activation reorders the page while we walk it.
    const std::vector<TUserForm> forms = Pages[Current].Forms;
    for (const TUserForm& entry : forms) {
        TChildForm* form = entry.Form;
        if (!form || form->windowTitle() != text)
            continue;
        for (TUserForm& live : Pages[Current].Forms)
            if (live.Form == form)
                live.WindowState = 0;
        BringToFront(form);
        if (AllCurrentShown()) {
            auto& live = Pages[Current].Forms;
            for (auto it = live.begin(); it != live.end(); ++it)
                if (it->Form == form) {
                    TUserForm moved = *it;
                    live.erase(it);
                    live.push_back(moved);
                    break;
                }
        }
    }
}

std::vector<int> ArrangeColumns(int mode, int n)
{
    std::vector<int> counts;
    if (n <= 0 || (mode != 0 && mode != 1))
        return counts;
    const int s = static_cast<int>(std::sqrt(static_cast<double>(n)));
    const int columns = mode == 0 ? s : n / s;
    int remaining = n;
    for (int i = 1; i <= columns; ++i) {
        const int count = remaining / (columns - i + 1);
        counts.push_back(count);
        remaining -= count;
    }
    return counts;
}

std::vector<int> ShareSpan(int total, const std::vector<int>& minimums)
{
    std::vector<int> spans(minimums.size());
    if (minimums.empty())
        return spans;
    const int even = total / static_cast<int>(minimums.size());
    if (std::accumulate(minimums.begin(), minimums.end(), qint64(0)) > total) {
        // Past the edge anyway: no slot shrinks below the even share to no purpose.
        for (size_t i = 0; i < minimums.size(); ++i)
            spans[i] = std::max(even, minimums[i]);
        return spans;
    }
    // A slot that needs more than an even share of what is left keeps its minimum and leaves the rest to
    // the others; repeated until every slot left over takes the even share.
    std::vector<bool> fixed(minimums.size(), false);
    int share = 0;
    for (bool settled = false; !settled;) {
        settled = true;
        int left = total, open = 0;
        for (size_t i = 0; i < minimums.size(); ++i) {
            if (fixed[i])
                left -= minimums[i];
            else
                ++open;
        }
        if (open == 0)
            break;
        share = left / open;
        for (size_t i = 0; i < minimums.size(); ++i)
            if (!fixed[i] && minimums[i] > share)
                fixed[i] = true, settled = false;
    }
    for (size_t i = 0; i < minimums.size(); ++i)
        spans[i] = fixed[i] ? minimums[i] : share;
    return spans;
}

void TUserDesktop::Arrange(int mode, int width, int height)
{
    if (!HasCurrentPage() || !ValidPage(Current))
        return;
    // Only the windows that can be seen: a chart held back for service rights would leave a hole.
    std::vector<TChildForm*> forms;
    for (const TUserForm& f : Pages[Current].Forms)
        if (f.Form && f.Form->IsShown())
            forms.push_back(f.Form);
    const std::vector<int> counts = ArrangeColumns(mode, static_cast<int>(forms.size()));
    if (counts.empty())
        return;
    // No window is squeezed below the size its skin lets the user give it (its controls would overlap): the
    // columns and the slots of a column share the desktop by what their windows need, and only where the
    // needs together are more than the desktop do the windows run past its edge, for the desktop to scroll
    // to. No window covers another.
    const auto minimum = [](const TChildForm* form) {
        const TSlimForm* skin = form->findChild<TSlimForm*>();
        return skin ? QSize(skin->Constraints().MinWidth, skin->Constraints().MinHeight) : QSize(0, 0);
    };
    std::vector<std::vector<TChildForm*>> columns;
    std::vector<int> columnNeeds;
    size_t next = 0;
    for (const int count : counts) {
        // The first window of a column takes its lowest slot: slot 0 at the top holds the column's last one.
        std::vector<TChildForm*> column(forms.begin() + static_cast<std::ptrdiff_t>(next),
                                        forms.begin() + static_cast<std::ptrdiff_t>(next) + count);
        std::reverse(column.begin(), column.end());
        next += static_cast<size_t>(count);
        int need = 0;
        for (const TChildForm* form : column)
            need = std::max(need, minimum(form).width());
        columns.push_back(std::move(column));
        columnNeeds.push_back(need);
    }
    const std::vector<int> widths = ShareSpan(width - 10, columnNeeds);
    int left = 3;
    for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<int> slotNeeds;
        for (const TChildForm* form : columns[c])
            slotNeeds.push_back(minimum(form).height());
        const std::vector<int> heights = ShareSpan(height, slotNeeds);
        int top = 0;
        for (size_t k = 0; k < columns[c].size(); ++k) {
            TChildForm* form = columns[c][k];
            if (form->Frame()->isMinimized() || form->Frame()->isMaximized())
                form->Frame()->showNormal();
            form->SetNormalRect(QRect(left, top, widths[c], heights[k]));
            top += heights[k];
        }
        left += widths[c];
    }
}

void TUserDesktop::HideCurrentPage()
{
    if (!ValidPage(Current))
        return;
    for (TUserForm& entry : Pages[Current].Forms) {
        TChildForm* form = entry.Form;
        if (!form || !form->IsShown())
            continue;
        entry.WindowState = static_cast<unsigned char>(form->WindowStateByte());
        form->ApplyWindowCommand(4);
    }
}

void TUserDesktop::ShowPage(int index)
{
    // Windows whose content the services do not allow stay hidden but keep their place on the page, so
    // that a session with fewer services (offline) never loses them from the workspace; the rest is
    // shown with its recorded state by ShowCurrentPage.
    (void)index;
}

void TUserDesktop::ShowCurrentPage(TDesktopHost* host)
{
    if (!ValidPage(Current))
        return;
    Switching = true;
    const std::vector<TUserForm> forms = Pages[Current].Forms;
    for (const TUserForm& entry : forms) {
        TChildForm* form = entry.Form;
        if (!form || !form->HasServiceRights())
            continue;
        // The page's layout comes back as it was left, also where it runs past the visible desktop.
        form->ShowFrame(false);
        switch (entry.WindowState) {
        case 0: form->ApplyWindowCommand(3); break;
        case 1: form->ApplyWindowCommand(0); break;
        case 2: form->ApplyWindowCommand(1); break;
        default: break;
        }
        if (host)
            host->RefreshFormOfKind(entry.Kind, form);
    }
    QList<QWidget*> frames;
    QMdiArea* area = nullptr;
    for (const TUserForm& entry : Pages[Current].Forms)
        if (entry.Form && entry.Form->SubWindow()) {
            frames.append(entry.Form->Frame());
            area = entry.Form->SubWindow()->mdiArea();
        }
    if (area)
        BringInStrays(frames, area->viewport()->rect());
    Switching = false;
}

void TUserDesktop::SavePageRecord(TIPString& msg, const TUserPage& page, bool chartsOnly, TDesktopHost* host) const
{
    // The shown windows of the current page are saved as they are now, not as their page was last left.
    const bool live = ValidPage(Current) && &page == &Pages[Current];
    std::vector<const TUserForm*> entries;
    for (const TUserForm& f : page.Forms) {
        if (!f.Form || f.Kind == wkOptionTable)
            continue;
        if (chartsOnly && f.Kind != wkChart)
            continue;
        entries.push_back(&f);
    }
    msg.AddString(page.Name);
    msg.AddInt(static_cast<qint32>(page.Color));
    msg.AddInt(static_cast<qint64>(entries.size()) - 1);
    for (const TUserForm* f : entries) {
        msg.AddByte(f->Kind);
        const bool shown = live && f->Form->IsShown() && f->Form->HasServiceRights();
        msg.AddByte(shown ? static_cast<unsigned char>(f->Form->WindowStateByte()) : f->WindowState);
        if (host)
            host->StreamFormLayout(0, f->Kind, f->Form, msg, 0);
    }
}

void TUserDesktop::Save(TIPString& msg, TDesktopHost* host) const
{
    // The count is written as an unsigned 32-bit value: no pages gives 4294967295.
    msg.AddInt(static_cast<qint64>(static_cast<quint32>(PageCount() - 1)));
    msg.AddByte(static_cast<unsigned char>(Current & 0xFF));
    for (const TUserPage& page : Pages)
        SavePageRecord(msg, page, false, host);
}

void TUserDesktop::SavePage(TIPString& msg, int index, TDesktopHost* host) const
{
    if (ValidPage(index))
        SavePageRecord(msg, Pages[index], true, host);
}

bool TUserDesktop::Load(TIPString& msg, int version, TDesktopHost* host)
{
    Clear();
    const qint32 last = static_cast<qint32>(msg.ReadInt());
    const unsigned char current = msg.ReadByte();
    bool whole = true;
    for (qint32 i = 0; i <= last && whole; ++i) {
        // A file cut short ends the pages here instead of making empty ones.
        if (msg.IsEmpty())
            whole = false;
        else
            whole = LoadPage(msg, version, host);
    }
    // A current page that names none would leave every window hidden under a tab drawn as selected, and a
    // window opened then would join no page and be lost at the next save: the first page is current.
    const int named = static_cast<signed char>(current);
    Current = ValidPage(named) ? named : (PageCount() > 0 ? 0 : -1);
    return whole;
}

bool TUserDesktop::LoadPage(TIPString& msg, int version, TDesktopHost* host)
{
    TUserPage page;
    page.Name = msg.ReadString();
    page.Color = version >= PageColorVersion ? static_cast<TColor>(msg.ReadInt()) : DefaultPageColor;
    Pages.push_back(page);
    const int index = PageCount() - 1;
    const qint32 last = static_cast<qint32>(msg.ReadInt());
    for (qint32 i = 0; i <= last; ++i) {
        if (msg.IsEmpty())
            return false;
        const unsigned char kind = msg.ReadByte();
        const unsigned char state = msg.ReadByte();
        TChildForm* form = host ? host->CreateChildForm(kind, false) : nullptr;
        if (!form)
            continue;
        Pages[index].Forms.push_back(TUserForm{kind, form, state});
        host->StreamFormLayout(1, kind, form, msg, version);
        // A record cut inside its numbers reads as zeros: no later field tells, least of all after the last.
        if (msg.ReadFailed())
            return false;
    }
    return true;
}
