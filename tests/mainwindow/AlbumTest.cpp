// The screenshot album: the terminal logs in to the local test broker on the offscreen platform, once in
// English and once in Russian, opens every window of the album's rows and saves one PNG per window and
// language into the build folder's album/ (or ALBUM_DIR; a temporary folder when neither can be written).
#include "BrokerLoginSupport.h"
#include "connection/Session.h"
#include "mainwindow/Album.h"

#include "forms/ChildForm.h"
#include "forms/WindowProps.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/QuoteStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "connection/Synchronizer.h"
#include "testbroker/BrokerLogin.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/TestBroker.h"

#include "forms/GridForm.h"
#include "forms/PropForm.h"
#include "forms/WindowKind.h"
#include "platform/Codepage.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "forms/SlimForm.h"
#include "texts/LanManager.h"
#include "support/TestEnv.h"
#include "support/OwnEnglish.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

std::vector<TAlbumRow>& AlbumRows()
{
    static std::vector<TAlbumRow> rows;
    return rows;
}

QWidget* AlbumOpenForm(TAlbumContext& context, int kind)
{
    TFormRegistry& forms = context.Station->Forms();
    if (!forms.HasFormOfKind(kind) && !forms.OpenForm(kind, true))
        return nullptr;
    TChildForm* form = forms.FirstForm(kind);
    if (!form)
        return nullptr;
    form->ShowFrame();
    return form->Frame();
}

// ---- The album's checks --------------------------------------------------------------------------

namespace {

QString WidgetText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    return {};
}

// A text as it is drawn: without the mnemonic marks.
QString Shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Inside something that moves its contents on purpose: the viewport of a list or scroll area, a toolbar
// (its overflow goes behind its arrow), a tab bar (it scrolls its tabs).
bool InsideMovingArea(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window->parentWidget(); p = p->parentWidget()) {
        if (qobject_cast<const QToolBar*>(p) || qobject_cast<const QTabBar*>(p))
            return true;
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
        if (p == window)
            break;
    }
    return false;
}

bool IsControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w);
}

// A control whose rectangle is not whole inside each of its parents up to the window.
void CutFaults(QWidget* window, QStringList& faults)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0 || !IsControl(w) || InsideMovingArea(w, window))
            continue;
        QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect parentRect(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
            if (!parentRect.contains(rect)) {
                faults << QStringLiteral("%1 is cut by %2 (%3,%4 %5x%6 in %7x%8)")
                              .arg(AlbumWidgetName(w), AlbumWidgetName(p))
                              .arg(rect.x() - parentRect.x())
                              .arg(rect.y() - parentRect.y())
                              .arg(rect.width())
                              .arg(rect.height())
                              .arg(parentRect.width())
                              .arg(parentRect.height());
                break;
            }
            if (p == window)
                break;
        }
        // Inside a group: clear of the group's frame, or the frame's line runs through the control.
        if (auto* group = qobject_cast<QGroupBox*>(w->parentWidget()); group && group->isFlat() == false) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect frame = group->style()
                                    ->subControlRect(QStyle::CC_GroupBox, &option,
                                                     QStyle::SC_GroupBoxFrame, group)
                                    .adjusted(1, 1, -1, -1);
            if (frame.isValid() && !frame.contains(w->geometry()))
                faults << QStringLiteral("%1 crosses the frame of its group %2").arg(AlbumWidgetName(w), AlbumWidgetName(group));
        }
    }
}

// The visible cells and header sections of a list whose texts do not fit their column.
void ListTextFaults(QAbstractItemView* view, QStringList& faults)
{
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect viewport = view->viewport()->rect();
    // The string grids draw their text 2 pixels in and 1 before the edge; the standard lists keep the focus
    // frame's margin on both sides.
    const int margin = qobject_cast<TStringGrid*>(view)
                           ? 3
                           : 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QModelIndex root = view->rootIndex();
    int reported = 0;
    for (int row = 0; row < model->rowCount(root) && reported < 3; ++row) {
        for (int col = 0; col < model->columnCount(root); ++col) {
            const QModelIndex index = model->index(row, col, root);
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty() || cell.top() >= viewport.bottom() || cell.bottom() < 0)
                continue;
            // A column scrolled partly out of sight is not cut short.
            if (cell.left() < 0 || cell.right() > viewport.right())
                continue;
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || text.contains(QLatin1Char('\n')))
                continue;
            QFont font = view->font();
            if (const QVariant f = index.data(Qt::FontRole); f.canConvert<QFont>())
                font = f.value<QFont>();
            int needed = QFontMetrics(font).horizontalAdvance(text) + margin;
            if (!index.data(Qt::DecorationRole).isNull())
                needed += view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
            if (index.data(Qt::CheckStateRole).isValid())
                needed += view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
            if (cell.width() < needed) {
                faults << QStringLiteral("%1: cell %2,%3 \"%4\" needs %5 pixels, has %6")
                              .arg(AlbumWidgetName(view))
                              .arg(row)
                              .arg(col)
                              .arg(text)
                              .arg(needed)
                              .arg(cell.width());
                ++reported;
            }
        }
        if (view->visualRect(model->index(row, 0, root)).top() > viewport.bottom())
            break;
    }
    QHeaderView* header = nullptr;
    if (auto* table = qobject_cast<QTableView*>(view))
        header = table->horizontalHeader();
    else if (auto* tree = qobject_cast<QTreeView*>(view))
        header = tree->header();
    if (!header || !header->isVisibleTo(view))
        return;
    const int headerMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int col = 0; col < header->count(); ++col) {
        if (header->isSectionHidden(col) || header->sectionSize(col) == 0)
            continue;
        const int left = header->sectionViewportPosition(col);
        if (left < 0 || left + header->sectionSize(col) > header->width())
            continue;
        const QString text = model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const int needed = header->fontMetrics().horizontalAdvance(text) + headerMargin;
        if (header->sectionSize(col) < needed)
            faults << QStringLiteral("%1: header \"%2\" needs %3 pixels, has %4")
                          .arg(AlbumWidgetName(view), text)
                          .arg(needed)
                          .arg(header->sectionSize(col));
    }
}

void TextFaultsOf(QWidget* w, QStringList& faults)
{
    const int tolerance = 1;
    auto fault = [&](int needed, int has) {
        faults << QStringLiteral("%1 is cut short: needs %2 pixels, has %3").arg(AlbumWidgetName(w)).arg(needed).arg(has);
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty() || (label->pixmap().isNull() == false))
            return;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + tolerance)
                faults << QStringLiteral("%1 is cut at the bottom: needs %2 pixels, has %3")
                              .arg(AlbumWidgetName(w))
                              .arg(needed)
                              .arg(label->height());
        } else if (label->sizeHint().width() > label->width() + tolerance) {
            fault(label->sizeHint().width(), label->width());
        } else if (label->text().contains(QChar(0x2026)) && !label->toolTip().isEmpty()) {
            // Shortened, with the whole text as its tip: only where the whole text has no room.
            const QMargins m = label->contentsMargins();
            const int whole = label->fontMetrics().size(0, label->toolTip()).width() + m.left() + m.right() + 2 * label->margin();
            if (whole <= label->width())
                faults << QStringLiteral("%1 is shortened with room for its whole text \"%2\" (%3 of %4 pixels)")
                              .arg(AlbumWidgetName(w), label->toolTip())
                              .arg(whole)
                              .arg(label->width());
        }
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString text = Shown(button->text());
        if (text.isEmpty())
            return;
        if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return;
            if (tool->sizeHint().width() > tool->width() + 4)
                fault(tool->sizeHint().width(), tool->width());
            return;
        }
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            if (button->sizeHint().width() > button->width() + tolerance)
                fault(button->sizeHint().width(), button->width());
            return;
        }
        int needed = button->fontMetrics().horizontalAdvance(text) + 6;
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        if (needed > button->width())
            fault(needed, button->width());
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return;
        int needed = group->fontMetrics().horizontalAdvance(Shown(group->title())) + 12;
        if (group->isCheckable())
            needed += group->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        if (needed > group->width())
            fault(needed, group->width());
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const QString text = combo->currentText();
        if (text.isEmpty())
            return;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        int needed = combo->fontMetrics().horizontalAdvance(text);
        if (!combo->itemIcon(combo->currentIndex()).isNull())
            needed += combo->iconSize().width() + 4;
        if (needed > field.width() + tolerance)
            faults << QStringLiteral("%1 is cut short: its text needs %2 pixels, the field has %3")
                          .arg(AlbumWidgetName(w))
                          .arg(needed)
                          .arg(field.width());
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs) / 2;
        const bool upright = tabs->shape() == QTabBar::RoundedWest || tabs->shape() == QTabBar::RoundedEast ||
                             tabs->shape() == QTabBar::TriangularWest || tabs->shape() == QTabBar::TriangularEast;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && (upright ? tabs->tabRect(i).height() : tabs->tabRect(i).width()) + tolerance <
                                             tabs->fontMetrics().horizontalAdvance(Shown(tabs->tabText(i))) + space)
                faults << QStringLiteral("%1: tab \"%2\" is cut short").arg(AlbumWidgetName(w), tabs->tabText(i));
        // A tab that the bar scrolls to is one the user does not see: its arrows are in its place.
        const bool arrows = std::any_of(tabs->children().begin(), tabs->children().end(), [](const QObject* child) {
            auto* button = qobject_cast<const QToolButton*>(child);
            return button && button->isVisible();
        });
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && (arrows || !tabs->rect().contains(tabs->tabRect(i))))
                faults << QStringLiteral("%1: tab \"%2\" is out of sight").arg(AlbumWidgetName(w), tabs->tabText(i));
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        ListTextFaults(view, faults);
}

// A log-like view at its newest line (scrolled to its end) shows its top line whole, not cut in half.
void TopLineFaults(QTextEdit* view, QStringList& faults)
{
    const QScrollBar* bar = view->verticalScrollBar();
    if (!view->isReadOnly() || view->document()->isEmpty() || bar->maximum() <= 0 || bar->value() < bar->maximum())
        return;
    // A pixel into the view: at 0 a line that begins exactly there is taken for the one above it.
    const QRect top = view->cursorRect(view->cursorForPosition(QPoint(4, 1)));
    if (top.top() >= -1)
        return;
    // Named with the window it is in: a desktop holds several.
    QString window;
    for (const QWidget* p = view; p && window.isEmpty(); p = p->parentWidget())
        window = p->windowTitle();
    faults << QStringLiteral("%1 in \"%2\" cuts its top line (%3 pixels above the view)")
                  .arg(AlbumWidgetName(view), window)
                  .arg(-top.top());
}

// A list with data rows that shows none whole, or hides rows or columns without a scroll bar to reach them.
void RowFaults(QAbstractItemView* view, QStringList& faults)
{
    QAbstractItemModel* model = view->model();
    if (!model || model->rowCount(view->rootIndex()) == 0 || model->columnCount(view->rootIndex()) == 0)
        return;
    const QModelIndex first = model->index(0, 0, view->rootIndex());
    const int rowHeight = view->visualRect(first).height();
    if (rowHeight > 0 && view->viewport()->height() < rowHeight)
        faults << QStringLiteral("%1 has %2 rows but shows no whole row (%3 of %4 pixels)")
                      .arg(AlbumWidgetName(view))
                      .arg(model->rowCount(view->rootIndex()))
                      .arg(view->viewport()->height())
                      .arg(rowHeight);
    if (view->verticalScrollBar()->maximum() > 0 && !view->verticalScrollBar()->isVisibleTo(view))
        faults << QStringLiteral("%1 hides rows below its edge and has no scroll bar to reach them").arg(AlbumWidgetName(view));
    if (view->horizontalScrollBar()->maximum() > 0 && !view->horizontalScrollBar()->isVisibleTo(view))
        faults << QStringLiteral("%1 hides columns past its edge and has no scroll bar to reach them").arg(AlbumWidgetName(view));
}

// The window inside its desktop: an MDI window inside the MDI area, another window inside its screen.
void PlaceFaults(QWidget* window, QStringList& faults)
{
    QList<QMdiSubWindow*> frames = window->findChildren<QMdiSubWindow*>();
    if (auto* self = qobject_cast<QMdiSubWindow*>(window))
        frames.append(self);
    for (QMdiSubWindow* frame : frames) {
        if (!frame->isVisible() || frame->isMinimized() || !frame->mdiArea())
            continue;
        // Past an edge where the desktop scrolls (an arrangement of windows at their smallest) is in reach.
        QRect area = frame->mdiArea()->viewport()->rect();
        if (frame->mdiArea()->horizontalScrollBar()->isVisible())
            area.setRight(std::max(area.right(), frame->geometry().right()));
        if (frame->mdiArea()->verticalScrollBar()->isVisible())
            area.setBottom(std::max(area.bottom(), frame->geometry().bottom()));
        if (!area.contains(frame->geometry()))
            faults << QStringLiteral("%1 lies outside its desktop: %2,%3 %4x%5 in %6x%7")
                          .arg(AlbumWidgetName(frame->widget() ? frame->widget() : frame))
                          .arg(frame->x())
                          .arg(frame->y())
                          .arg(frame->width())
                          .arg(frame->height())
                          .arg(area.width())
                          .arg(area.height());
    }
    if (window->isWindow() && window->screen()) {
        const QRect screen = window->screen()->geometry();
        if (!screen.contains(window->frameGeometry()))
            faults << QStringLiteral("%1 lies outside the screen: %2,%3 %4x%5 on %6x%7")
                          .arg(AlbumWidgetName(window))
                          .arg(window->frameGeometry().x())
                          .arg(window->frameGeometry().y())
                          .arg(window->frameGeometry().width())
                          .arg(window->frameGeometry().height())
                          .arg(screen.width())
                          .arg(screen.height());
    }
}

} // namespace

QString AlbumWidgetName(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    const QString text = Shown(WidgetText(widget));
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

QStringList AlbumCoverFaults(QWidget* area, bool anyOverlap)
{
    QStringList faults;
    auto* mdi = qobject_cast<QMdiArea*>(area);
    if (!mdi)
        return {QStringLiteral("no MDI area to look at")};
    // Front to back: a window covers only those behind it.
    QList<QMdiSubWindow*> frames;
    for (QMdiSubWindow* frame : mdi->subWindowList(QMdiArea::StackingOrder))
        if (frame->isVisible() && !frame->isMinimized())
            frames.prepend(frame);
    const auto name = [](QMdiSubWindow* f) { return AlbumWidgetName(f->widget() ? f->widget() : f); };
    for (int front = 0; front < frames.size(); ++front)
        for (int back = front + 1; back < frames.size(); ++back) {
            const QRect upper = frames[front]->geometry(), lower = frames[back]->geometry();
            // The caption bar of the window behind: the top 16 pixels of it.
            const QRect caption(lower.topLeft(), QSize(lower.width(), 16));
            if (anyOverlap ? upper.intersects(lower) : upper.contains(caption))
                faults << QStringLiteral("%1 (%2,%3 %4x%5) covers %6 (%7,%8 %9x%10)")
                              .arg(name(frames[front]))
                              .arg(upper.x())
                              .arg(upper.y())
                              .arg(upper.width())
                              .arg(upper.height())
                              .arg(name(frames[back]))
                              .arg(lower.x())
                              .arg(lower.y())
                              .arg(lower.width())
                              .arg(lower.height());
        }
    return faults;
}

QStringList AlbumOutsideFaults(QWidget* area)
{
    auto* mdi = qobject_cast<QMdiArea*>(area);
    if (!mdi)
        return {QStringLiteral("no MDI area to look at")};
    QStringList faults;
    const QRect visible = mdi->viewport()->rect();
    for (QMdiSubWindow* frame : mdi->subWindowList())
        if (frame->isVisible() && !frame->isMinimized() && !visible.contains(frame->geometry()))
            faults << QStringLiteral("%1 (%2,%3 %4x%5) runs past the visible desktop of %6x%7")
                          .arg(AlbumWidgetName(frame->widget() ? frame->widget() : frame))
                          .arg(frame->x())
                          .arg(frame->y())
                          .arg(frame->width())
                          .arg(frame->height())
                          .arg(visible.width())
                          .arg(visible.height());
    return faults;
}

QStringList AlbumMenuBarFaults(QWidget* menuBar)
{
    QStringList faults;
    auto* bar = qobject_cast<QMenuBar*>(menuBar);
    if (!bar)
        return {QStringLiteral("no menu bar to look at")};
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().isEmpty())
            continue;
        const QRect place = bar->actionGeometry(action);
        if (place.isEmpty() || !bar->rect().contains(place))
            faults << QStringLiteral("menu \"%1\" is not on the menu bar of %2 pixels").arg(Shown(action->text())).arg(bar->width());
    }
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")); more && more->isVisible())
        faults << QStringLiteral("the menu bar of %1 pixels puts menus behind its \"»\" button").arg(bar->width());
    return faults;
}

QStringList AlbumTextFaults(QWidget* widget)
{
    QStringList faults;
    QList<QWidget*> widgets = widget->findChildren<QWidget*>();
    widgets.prepend(widget);
    for (QWidget* w : widgets)
        if (w->isVisibleTo(widget) || w == widget)
            TextFaultsOf(w, faults);
    return faults;
}

QStringList AlbumToolbarFaults(QWidget* window)
{
    QStringList faults;
    QList<QToolBar*> bars = window->findChildren<QToolBar*>();
    if (auto* self = qobject_cast<QToolBar*>(window))
        bars.prepend(self);
    for (QToolBar* bar : bars) {
        // The main window's own tool bars follow its width, not a window's first size.
        if (!bar->isVisible() || qobject_cast<QMainWindow*>(bar->parentWidget()))
            continue;
        auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        if (!more || !more->isVisible())
            continue;
        QStringList hidden;
        for (QAction* action : bar->actions()) {
            QWidget* button = bar->widgetForAction(action);
            if (action->isVisible() && !action->isSeparator() && (!button || !button->isVisible()))
                hidden << Shown(action->text());
        }
        const QWidget* owner = bar->parentWidget();
        while (owner && !qobject_cast<const TChildForm*>(owner) && !owner->isWindow())
            owner = owner->parentWidget();
        faults << QStringLiteral("%1 of %2 puts \"%3\" behind its \"»\" button at %4 pixels")
                      .arg(AlbumWidgetName(bar), owner ? AlbumWidgetName(owner) : QStringLiteral("?"),
                           hidden.join(QStringLiteral("\", \"")))
                      .arg(bar->width());
    }
    return faults;
}

QStringList AlbumFaults(QWidget* window, bool ownSizes)
{
    QStringList faults;
    PlaceFaults(window, faults);
    // A dialog of its own is named in the window manager's task bar and window list by its title.
    if (window->isWindow() && qobject_cast<QDialog*>(window) && window->windowTitle().trimmed().isEmpty())
        faults << QStringLiteral("%1 has no window title").arg(AlbumWidgetName(window));
    if (ownSizes)
        faults << AlbumToolbarFaults(window);
    CutFaults(window, faults);
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        TextFaultsOf(w, faults);
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            RowFaults(view, faults);
        if (auto* text = qobject_cast<QTextEdit*>(w))
            TopLineFaults(text, faults);
    }
    faults << AlbumChartFaults(window);
    return faults;
}

namespace {

constexpr int WaitMs = 15000;

// The caption's words after its first " - ": a window's own state (a chart's history); what comes before
// names the window's contents (a symbol, a table the user named).
QString CaptionState(const QString& caption)
{
    const int at = int(caption.indexOf(QStringLiteral("  -  ")));
    return at < 0 ? QString() : caption.mid(at + 5);
}

bool IsPageTabs(const QWidget* tabs)
{
    for (const QWidget* p = tabs; p; p = p->parentWidget())
        if (p->objectName() == QLatin1String("PageTabs"))
            return true;
    return false;
}

// Words of the interface left in English in a Russian window: captions (a chart's state after its
// " - "), labels, buttons, group titles, tabs and list headers.
QStringList EnglishInRussianFaults(QWidget* window)
{
    QStringList faults;
    const QSet<QString>& english = EnglishOnlyTexts();
    const auto look = [&](const QWidget* w, const QString& text) {
        const QString shown = Shown(text).trimmed();
        if (english.contains(shown))
            faults << QStringLiteral("%1 shows the English \"%2\"").arg(AlbumWidgetName(w), shown);
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (w != window && !w->isVisibleTo(window))
            continue;
        // A caption that is one of the interface's texts whole names no contents; a quote table's caption
        // is the name its user or the server gave it.
        bool named = false;
        for (const QWidget* p = w; p && !named; p = p->parentWidget())
            named = qobject_cast<const TQuoteForm*>(p) != nullptr;
        if (w->isWindow() || qobject_cast<TChildForm*>(w)) {
            look(w, CaptionState(w->windowTitle()));
            if (!named)
                look(w, w->windowTitle());
        }
        if (auto* skin = qobject_cast<TSlimForm*>(w)) {
            look(w, CaptionState(skin->Caption()));
            if (!named)
                look(w, skin->Caption());
        }
        // The skin's caption bar is a label too: its caption's rule holds for it.
        const TSlimForm* bar = nullptr;
        for (const QWidget* p = w->parentWidget(); p && !bar; p = p->parentWidget())
            bar = qobject_cast<const TSlimForm*>(p);
        if (auto* label = qobject_cast<QLabel*>(w); label && bar && label->text().trimmed() == bar->Caption().trimmed())
            look(w, CaptionState(label->text().trimmed()));
        else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w))
            look(w, WidgetText(w));
        // The desktop pages' tabs show the names the user gave them.
        if (auto* tabs = qobject_cast<QTabBar*>(w); tabs && !IsPageTabs(tabs))
            for (int i = 0; i < tabs->count(); ++i)
                look(w, tabs->tabText(i));
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model())
            for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c)
                look(w, view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    faults.removeDuplicates();
    return faults;
}

// A folder the album can be written to: ALBUM_DIR, else the build folder's album/, else a temporary one.
QString AlbumFolder()
{
    QStringList choices;
    if (qEnvironmentVariableIsSet("ALBUM_DIR"))
        choices << qEnvironmentVariable("ALBUM_DIR");
    choices << QStringLiteral(TL_BUILD_DIR "/album") << QDir::tempPath() + QStringLiteral("/quotestation-album");
    for (const QString& folder : choices) {
        if (!QDir().mkpath(folder))
            continue;
        QFile probe(folder + QStringLiteral("/.probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            return folder;
        }
    }
    return {};
}

class Album : public ::testing::TestWithParam<unsigned char>
{
protected:
    void SetUp() override
    {
        TSessionTimer::RealTime = false;
        Broker = std::make_unique<TTestBroker>();
        ASSERT_TRUE(Broker->Listen(0));
        BrokerLogin(*Broker).Accounts.append(TBrokerLogin::DemoAccount());
        Feed = std::make_unique<TBrokerQuoteFeed>(Broker.get());
    }
    void TearDown() override
    {
        Station.reset();
        Feed.reset();
        Broker.reset();
        TSessionTimer::RealTime = true;
        // The kinds' fonts and sizes chosen here are the process's: the next tests start from the defaults.
        ResetWindowProps();
    }

    // The demo account against the broker, in the language of the run, logged in by hand.
    // A restart reads the desktop last saved, as the terminal does where the user asked it to.
    void LogIn(unsigned char language, bool loadDesktop = false)
    {
        const QByteArray port = QByteArray::number(Broker->Port());
        ASSERT_TRUE(WriteFileWhole(Home.File("KL_setup.ini"),
                                   "[Translator]\r\nInterfaceLanguage=" + QByteArray::number(language) +
                                       "\r\n[User]\r\nLogin=demo\r\nLastConnectDemo=127.0.0.1:" + port +
                                       "\r\n[Settings]\r\nDemoAccount=1\r\nAutoReconnect=0\r\nProxyType=0\r\n" +
                                       (loadDesktop ? "LoadDefDesktop=1\r\n" : "")));
        // Each language is a terminal of its own: the windows' sizes start from their own texts, not from
        // the sizes the other language's windows left in the process.
        ResetWindowProps();
        Station = std::make_unique<TQuoteStation>(Home.Path());
        Station->MessageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
        Station->FormShow();
        // Shown first: a window shown for the first time is fitted into the screen.
        Station->show();
        QApplication::processEvents();
        Station->resize(1024, 700);
        Station->move(0, 0);
        ASSERT_TRUE(LogInAsUser(*Station, WaitMs));
        // The session's timers only tick when told to here: one tick of the authorisation watch, a second
        // after the login as the user sees it, turns the connection panel from "Authorising" to "Online".
        ASSERT_TRUE(WaitFor([this] { return Synchronizer && !Synchronizer->GetStatusText().isEmpty(); }, WaitMs));
        Station->Session().AuthoriseTimerTimer();
        EXPECT_EQ(Station->StatusPanel(8), "Online");
        // A few quote batches, so that the windows show prices that moved.
        for (int step = 0; step < 3; ++step)
            Feed->Step(BrokerTimeNow());
        QTest::qWait(50);
    }

    TTempHome Home;
    std::unique_ptr<TTestBroker> Broker;
    std::unique_ptr<TBrokerQuoteFeed> Feed;
    std::unique_ptr<TQuoteStation> Station;
};

TEST_P(Album, EveryWindowIsPhotographed)
{
    const unsigned char language = GetParam();
    const char* suffix = language == 0 ? "en" : "ru";
    const QString folder = AlbumFolder();
    ASSERT_FALSE(folder.isEmpty()) << "no folder for the album can be written";
    LogIn(language);
    if (HasFatalFailure())
        return;

    std::vector<TAlbumRow> rows = AlbumRows();
    ASSERT_FALSE(rows.empty());
    std::sort(rows.begin(), rows.end(), [](const TAlbumRow& a, const TAlbumRow& b) { return qstrcmp(a.Name, b.Name) < 0; });
    TAlbumContext context {Station.get(), Broker.get(), Feed.get(), language};
    for (const TAlbumRow& row : rows) {
        SCOPED_TRACE(row.Name);
        QWidget* window = row.Open(context);
        EXPECT_TRUE(window) << "the window could not be opened";
        if (!window)
            continue;
        QApplication::processEvents();
        const QImage picture = window->grab().toImage();
        EXPECT_GE(picture.width(), 40);
        EXPECT_GE(picture.height(), 20);
        const QString file = QStringLiteral("%1/%2_%3.png").arg(folder, QString::fromLatin1(row.Name), QLatin1String(suffix));
        EXPECT_TRUE(picture.save(file, "PNG")) << file.toStdString();
        QStringList faults = AlbumFaults(window, !row.Arranged);
        if (language == TLanManager::Russian)
            faults << EnglishInRussianFaults(window);
        if (row.Check)
            row.Check(context, window, faults);
        EXPECT_TRUE(faults.isEmpty()) << suffix << ": " << qPrintable(faults.join(QStringLiteral("\n    ")));
        if (row.Close)
            row.Close(context, window);
        else if (window != Station.get())
            window->close();
        QApplication::processEvents();
    }
    std::printf("album: %s\n", qPrintable(folder));
}

// ---- The windows at the fonts their users choose ---------------------------------------------------

// What a larger font may do to a window beyond texts cut short sideways: rows and header rows lower than
// their font's line, a header left in another font than its rows, and parts of the window drawn over one
// another (a grid's scroll bar over the status bar, the status texts over a row).
QStringList FontFaults(QWidget* window)
{
    QStringList faults;
    QList<QWidget*> parts;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        if (auto* table = qobject_cast<QTableView*>(w)) {
            const int line = QFontMetrics(table->font()).height();
            QHeaderView* header = table->horizontalHeader();
            if (header->isVisibleTo(table)) {
                if (header->font() != table->font())
                    faults << QStringLiteral("%1: header in %2, rows in %3")
                                  .arg(AlbumWidgetName(table), header->font().toString(), table->font().toString());
                if (header->height() < header->fontMetrics().height())
                    faults << QStringLiteral("%1: header %2 pixels high for a %3 pixel line")
                                  .arg(AlbumWidgetName(table))
                                  .arg(header->height())
                                  .arg(header->fontMetrics().height());
            }
            const int first = table->rowAt(0);
            if (first >= 0 && table->rowHeight(first) < line)
                faults << QStringLiteral("%1: rows %2 pixels high for a %3 pixel line")
                              .arg(AlbumWidgetName(table))
                              .arg(table->rowHeight(first))
                              .arg(line);
        }
        // A scroll bar thinner than it draws itself: squeezed by a pane too low for its header, a row and the
        // bar, it showed as a line of 3 pixels, and the columns behind it could not be reached.
        if (auto* bar = qobject_cast<QScrollBar*>(w)) {
            const bool across = bar->orientation() == Qt::Horizontal;
            const int thick = across ? bar->height() : bar->width();
            const int wanted = across ? bar->sizeHint().height() : bar->sizeHint().width();
            if (thick < wanted)
                faults << QStringLiteral("%1 is squeezed: %2 pixels thick for %3")
                              .arg(AlbumWidgetName(bar->parentWidget() ? bar->parentWidget()->parentWidget() : bar))
                              .arg(thick)
                              .arg(wanted);
        }
        // A box the user types into shows a whole line of its font.
        const auto typedLine = [&faults](QWidget* box, int room, int line) {
            if (room < line)
                faults << QStringLiteral("%1 shows %2 pixels of a %3 pixel line").arg(AlbumWidgetName(box)).arg(room).arg(line);
        };
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly())
            typedLine(edit, edit->contentsRect().height(), edit->fontMetrics().height());
        if (auto* edit = qobject_cast<QTextEdit*>(w); edit && !edit->isReadOnly())
            typedLine(edit, edit->viewport()->height() - 2 * static_cast<int>(edit->document()->documentMargin()),
                      edit->fontMetrics().lineSpacing());
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty() && !label->wordWrap() &&
                                                    label->height() < label->fontMetrics().height())
            faults << QStringLiteral("%1 is cut at the bottom: %2 pixels for a %3 pixel line")
                          .arg(AlbumWidgetName(label))
                          .arg(label->height())
                          .arg(label->fontMetrics().height());
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !inner; p = p->parentWidget())
            inner = qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QStatusBar*>(p) || qobject_cast<QToolBar*>(p);
        if (!inner && (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QStatusBar*>(w) || qobject_cast<QToolBar*>(w)))
            parts << w;
    }
    // Every part inside the window: a status bar pushed below its bottom edge is out of sight.
    for (QWidget* part : parts)
        if (!window->rect().contains(QRect(part->mapTo(window, QPoint(0, 0)), part->size())))
            faults << QStringLiteral("%1 runs out of the window").arg(AlbumWidgetName(part));
    for (int a = 0; a < parts.size(); ++a)
        for (int b = a + 1; b < parts.size(); ++b) {
            const QRect one(parts[a]->mapTo(window, QPoint(0, 0)), parts[a]->size());
            const QRect two(parts[b]->mapTo(window, QPoint(0, 0)), parts[b]->size());
            if (one.intersects(two))
                faults << QStringLiteral("%1 and %2 are drawn over each other")
                              .arg(AlbumWidgetName(parts[a]), AlbumWidgetName(parts[b]));
        }
    return faults;
}

// The rows of the windows whose kind has a Properties command with a font.
const char* const FontRows[] = {"AlarmList", "ActiveOrders", "OrdStat",     "Trades",      "AccountOps",
                                "OpenPositions", "NewsManager", "NewsBody", "QuoteTable_FX", "OptionTable",
                                "OptionTableAll", "AdminChat"};

// The window's Properties command, with the dialog answered by `answer` where it shows (some kinds show it
// in a loop of its own, others without one).
bool AnswerProperties(TChildForm* form, const std::function<void(TPropForm*)>& answer)
{
    QAction* command = nullptr;
    for (QAction* action : form->findChildren<QAction*>())
        if (!command && action->text() == SlotText(83, "Properties"))
            command = action;
    if (!command)
        return false;
    bool done = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<TPropForm*>(top);
            if (done || !dialog || !dialog->isVisible())
                continue;
            done = true;
            answer(dialog);
        }
    });
    poll.start(5);
    command->trigger();
    return WaitFor([&] { return done; }, WaitMs) && WaitFor([] { return !QApplication::activeModalWidget(); }, WaitMs);
}

bool ChooseFont(TChildForm* form, int points, bool ok)
{
    return AnswerProperties(form, [points, ok](TPropForm* dialog) {
        dialog->AskFont = [points](QFont& font) {
            font.setPointSize(points);
            return true;
        };
        dialog->BtnChangeFontClick();
        if (ok)
            dialog->BtnOKClick();
        else
            dialog->BtnCancelClick();
    });
}

TChildForm* FormIn(QWidget* window)
{
    if (auto* form = qobject_cast<TChildForm*>(window))
        return form;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window))
        return qobject_cast<TChildForm*>(frame->widget());
    return nullptr;
}

// A table that widens for its columns (a quote table) shows them all without scrolling sideways wherever the
// MDI area is wide enough for them.
QStringList ColumnFaults(QWidget* window)
{
    QStringList faults;
    auto* frame = qobject_cast<QMdiSubWindow*>(window);
    const QMdiArea* area = frame && qobject_cast<TQuoteForm*>(FormIn(window)) ? frame->mdiArea() : nullptr;
    for (QTableView* table : window->findChildren<QTableView*>()) {
        if (!area || !table->isVisibleTo(window) || !table->horizontalScrollBar()->isVisibleTo(table))
            continue;
        int columns = 0;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            columns += table->columnWidth(c);
        const int around = window->width() - table->viewport()->width();
        if (columns + around <= area->viewport()->width())
            faults << QStringLiteral("%1 scrolls sideways for %2 pixels of columns where the area holds them")
                          .arg(AlbumWidgetName(table))
                          .arg(columns);
    }
    return faults;
}

// A larger font once cut the news window's times and rows, kept every list's columns at the small font's
// widths, drew the open positions' scroll bar over its status bar, left the headers small after a reopen,
// squeezed the if-done pane's scroll bar to a line, grew a window at the foot of the area past the area's
// edge, cut the chat's typed line at 72 points and put a quote table's columns behind a scroll bar after a
// restart or a change of its columns. Every window with a font of its own reads whole at every size from 8
// to 72 points, placed at the area's foot: after the Properties' OK, after a Cancel that gives the chosen
// font back, when it is opened again, when a configuration holding the font is read, after a restart, and a
// quote table after its editor adds columns.
TEST_P(Album, EveryWindowReadsAtTheFontItsUserChose)
{
    const unsigned char language = GetParam();
    LogIn(language);
    if (HasFatalFailure())
        return;
    TAlbumContext context {Station.get(), Broker.get(), Feed.get(), language};
    const auto expectWhole = [](QWidget* window, const char* when) {
        QApplication::processEvents();
        // An area lower than the least the window needs at the font (both panes of the active orders at 72
        // points in a 596 pixel area) cannot show it whole: the window then takes the area's height, inside it.
        auto* frame = qobject_cast<QMdiSubWindow*>(window);
        const TSlimForm* skin = TSlimForm::Of(FormIn(window));
        if (frame && frame->mdiArea() && skin &&
            skin->Constraints().MinHeight + frame->height() - FormIn(window)->height() > frame->mdiArea()->viewport()->height()) {
            EXPECT_EQ(window->geometry().intersected(frame->mdiArea()->viewport()->rect()).height(),
                      frame->mdiArea()->viewport()->height())
                << when << ": a window larger than the area fills its height";
            return;
        }
        QStringList faults = AlbumFaults(window) + FontFaults(window) + ColumnFaults(window);
        // Grown for the font, it stays in sight: a window that grew past the area's foot scrolled its status
        // bar out of view.
        if (frame && frame->mdiArea() && !frame->isMinimized() &&
            !frame->mdiArea()->viewport()->rect().contains(frame->geometry()))
            faults << QStringLiteral("the window runs past the area: %1,%2 %3x%4 in %5x%6")
                          .arg(frame->x())
                          .arg(frame->y())
                          .arg(frame->width())
                          .arg(frame->height())
                          .arg(frame->mdiArea()->viewport()->width())
                          .arg(frame->mdiArea()->viewport()->height());
        EXPECT_TRUE(faults.isEmpty()) << when << ": " << qPrintable(faults.join(QStringLiteral("\n    ")));
    };
    for (const char* name : FontRows) {
        SCOPED_TRACE(name);
        const auto row = std::find_if(AlbumRows().begin(), AlbumRows().end(),
                                      [name](const TAlbumRow& r) { return qstrcmp(r.Name, name) == 0; });
        ASSERT_NE(row, AlbumRows().end());
        for (int points : {8, 14, 20, 72}) {
            SCOPED_TRACE(points);
            QWidget* window = row->Open(context);
            TChildForm* form = FormIn(window);
            ASSERT_TRUE(form) << "the window could not be opened";
            const int kind = form->Tag;
            // At the foot of the area, where a window that grows for its font has no room below.
            if (auto* frame = qobject_cast<QMdiSubWindow*>(window); frame && frame->mdiArea()) {
                const QSize area = frame->mdiArea()->viewport()->size();
                frame->move(std::max(0, std::min(frame->x(), area.width() - frame->width())), area.height() - frame->height());
                QApplication::processEvents();
            }
            ASSERT_TRUE(ChooseFont(form, points, true));
            ASSERT_EQ(WindowProps()[kind].Font.pointSize(), points);
            expectWhole(window, "after OK");
            // Another size tried and cancelled: the chosen one back, whole.
            ASSERT_TRUE(ChooseFont(form, points == 20 ? 8 : 20, false));
            ASSERT_EQ(WindowProps()[kind].Font.pointSize(), points);
            expectWhole(window, "after Cancel");
            // Closed and opened again at the size it was left at.
            window->close();
            QApplication::processEvents();
            const TWindowKindInfo* info = WindowKindInfo(kind);
            window = info && info->ByFactory ? AlbumOpenForm(context, kind) : row->Open(context);
            ASSERT_TRUE(FormIn(window)) << "the window could not be opened again";
            expectWhole(window, "opened again");
            ASSERT_TRUE(ChooseFont(FormIn(window), points == 20 ? 8 : 20, false));
            expectWhole(window, "opened again, after Cancel");
            if (info && info->InDesktops && info->ByFactory) {
                const AnsiString file = QtToAnsi(Home.File("DefDesktop.bv"));
                ASSERT_TRUE(Station->SaveConfig(file));
                ASSERT_TRUE(Station->LoadConfig(file));
                QApplication::processEvents();
                TChildForm* read = Station->Forms().FirstForm(kind);
                ASSERT_TRUE(read) << "the window came back with its configuration";
                ASSERT_EQ(WindowProps()[kind].Font.pointSize(), points);
                window = read->Frame();
                expectWhole(window, "after File > Open");
                // A restart: the kinds' records start from their defaults, and the login reads the desktop
                // saved.
                Station.reset();
                LogIn(language, true);
                ASSERT_FALSE(HasFatalFailure());
                context.Station = Station.get();
                read = Station->Forms().FirstForm(kind);
                ASSERT_TRUE(read) << "the window came back after a restart";
                ASSERT_EQ(WindowProps()[kind].Font.pointSize(), points);
                window = read->Frame();
                expectWhole(window, "after a restart");
                QFile::remove(Home.File("DefDesktop.bv"));
            }
            if (IsQuoteTableKind(kind)) {
                // The table's editor adds columns: the window widens for them as far as the area lets it.
                TSymbTable* table = Station->SymbTables->Table(kind - wkQuoteTable);
                ASSERT_TRUE(table);
                TIPString rows, fields, settings;
                rows.AddInt(table->LastRow);
                for (int r = 0; r <= table->LastRow; ++r) {
                    rows.AddByte(table->Rows[r].Market);
                    rows.AddString(table->Rows[r].Symbol);
                }
                fields.AddInt(table->LastColumn + 2);
                for (int c = 0; c <= table->LastColumn; ++c)
                    fields.AddString(table->HeaderText(c));
                fields.AddString("Last");
                fields.AddString("DateTime");
                settings.AddString(table->Name);
                settings.AddByte(table->ChangeGradient ? 1 : 0);
                settings.AddCurr(table->Saturation);
                settings.AddByte(table->DynamicSort ? 1 : 0);
                table->Apply(rows, fields, settings);
                Station->RefreshForms(kind);
                window = Station->Forms().FirstForm(kind)->Frame();
                expectWhole(window, "after columns were added");
            }
            if (row->Close)
                row->Close(context, window);
            else
                window->close();
            QApplication::processEvents();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Album, ::testing::Values<unsigned char>(0, 1),
                         [](const auto& info) { return std::string(info.param == 0 ? "English" : "Russian"); });

} // namespace
