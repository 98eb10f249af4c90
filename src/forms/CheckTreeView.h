#pragma once
// TCheckTreeView: a read-only tree with a check box on every node. Ticking a node by hand ticks or clears
// its whole subtree; the parent/child text helpers set single nodes only.
#include <QTreeWidget>

class TCheckTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TCheckTreeView(QWidget* parent = nullptr);

    // Adds a node (unchecked) under parent, or at the top level when parent is null.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text);

    static bool GetNodeChecked(const QTreeWidgetItem* node);
    void SetNodeChecked(QTreeWidgetItem* node, bool checked);
    // The node, then its children recursively, in child order.
    void SetChildChecked(QTreeWidgetItem* node, bool checked);

    // The first child with that text under the first node with the parent text that has one.
    bool isChecked(const QString& parentText, const QString& childText) const;
    // Every matching pair: the child, then its parent node, not recursive.
    void setChecked(const QString& parentText, const QString& childText, bool checked);

private:
    QList<QTreeWidgetItem*> AllNodes() const;
    void NodeChanged(QTreeWidgetItem* node, int column);

    bool FSetting = false; // our own changes do not spread to the subtree
};
