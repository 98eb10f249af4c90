#pragma once
// TSymbolTreeForm: the tool window that lists the symbols of the markets as a tree and opens a chart of a
// symbol in a period, or the option table of an underlying, by a double-click. Futures are listed by name,
// by exchange or by category; the choice is kept in the settings file as "SymbolTreeSort".
#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TQuoteManager;
class TQuoteTableHost;

class TSymbolTreeForm : public QWidget
{
    Q_OBJECT

public:
    // settingsFile: the ini file whose section "settings" keeps the futures listing.
    TSymbolTreeForm(TQuoteManager* manager, TQuoteTableHost* host, const QString& settingsFile,
                    QWidget* parent = nullptr);

    unsigned char SortMode = 1; // futures: 0 by name, 1 by exchange, 2 by category
    bool Built = false;
    QTreeWidget* TreeView1;
    QToolButton* ToolButtons[3];
    // The icon names of the three grouping buttons (by Tag), shared with the trade windows' symbol trees.
    static const char* const GroupingIcons[3];
    // Opens a chart of the symbol in the period (0 M1 .. 8 W4).
    std::function<void(unsigned char market, const QByteArray& symbol, unsigned char period)> OpenChart;

    // Builds the tree from the current tables unless it is built already.
    void Build();
    // The nine periods replace the placeholder of a symbol node the first time it is expanded.
    void TreeView1Expanded(QTreeWidgetItem* node);
    void TreeView1DblClick(QTreeWidgetItem* node);
    // A listing button: a new listing rebuilds the tree; the setting is written in every case.
    void ToolButtonClick(int tag);
    // A completed login: the next show builds from the new tables.
    void Invalidate() { Built = false; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddMarket(unsigned char market, const char* title);
    void AddGroups(unsigned char key);
    static void AddSymbolNode(QTreeWidgetItem* parent, const QByteArray& name);

    TQuoteManager* FManager;
    TQuoteTableHost* FHost;
    QString FSettingsFile;
};
