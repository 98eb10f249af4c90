/*
 * A read-only check tree in which a user's tick on any node is copied down its whole subtree.
 * Every change made by code sets FSetting around the call, so the itemChanged handler, which Qt
 * also fires for those changes, ignores them and only clicks spread.
 */
#include "forms/CheckTreeView.h"

#include <QHeaderView>

TCheckTreeView::TCheckTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemChanged, this, &TCheckTreeView::NodeChanged);
}

QTreeWidgetItem* TCheckTreeView::AddNode(QTreeWidgetItem* parent, const QString& text)
{
    // The old flag is put back, not cleared, so a call nested inside another guarded change keeps
    // the guard on.
    const bool was = FSetting;
    FSetting = true;
    auto* node = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(this, {text});
    // Without auto-tristate Qt never derives a parent's state from its children.
    node->setFlags((node->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable & ~Qt::ItemIsAutoTristate);
    node->setCheckState(0, Qt::Unchecked);
    FSetting = was;
    return node;
}

bool TCheckTreeView::GetNodeChecked(const QTreeWidgetItem* node)
{
    // A partially checked node counts as checked; a null node as unchecked.
    return node && node->checkState(0) != Qt::Unchecked;
}

void TCheckTreeView::SetNodeChecked(QTreeWidgetItem* node, bool checked)
{
    if (!node)
        return;
    const bool was = FSetting;
    FSetting = true;
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    FSetting = was;
}

void TCheckTreeView::SetChildChecked(QTreeWidgetItem* node, bool checked)
{
    if (!node)
        return;
    SetNodeChecked(node, checked);
    for (int i = 0; i < node->childCount(); ++i)
        SetChildChecked(node->child(i), checked);
}

QList<QTreeWidgetItem*> TCheckTreeView::AllNodes() const
{
    QList<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(const_cast<TCheckTreeView*>(this)); *it; ++it)
        nodes.append(*it);
    return nodes;
}

bool TCheckTreeView::isChecked(const QString& parentText, const QString& childText) const
{
    for (QTreeWidgetItem* node : AllNodes()) {
        if (node->text(0) != parentText)
            continue;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == childText)
                return GetNodeChecked(node->child(i));
    }
    return false;
}

void TCheckTreeView::setChecked(const QString& parentText, const QString& childText, bool checked)
{
    for (QTreeWidgetItem* node : AllNodes()) {
        if (node->text(0) != parentText)
            continue;
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == childText) {
                SetNodeChecked(node->child(i), checked);
                // The parent follows the one child alone: clearing one child clears the parent
                // even while its siblings stay ticked.
                SetNodeChecked(node, checked);
            }
        }
    }
}

void TCheckTreeView::NodeChanged(QTreeWidgetItem* node, int column)
{
    // A check box toggled by the user: the whole subtree follows the node.
    if (FSetting || column != 0)
        return;
    // Each state set below raises FSetting, so this handler does not run again for the subtree.
    SetChildChecked(node, GetNodeChecked(node));
}
