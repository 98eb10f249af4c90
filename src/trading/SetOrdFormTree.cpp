// The order ticket's symbol tree: FX, CFD and futures (plain, by exchange or by sector) to pick from.
#include "trading/SetOrdForm.h"
#include "trading/SymbolTreeFill.h"

#include "connection/ServiceFlags.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "trading/TradingHost.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <vector>

void TSetOrdForm::LoadTreeSortOrder()
{
    // The setting defaults to 1, and so does the sort order when there is no host.
    const int value = FHost ? TIniFile(FHost->SettingsPath()).ReadInteger("settings", "SymbolTreeSortOrd", 1) : 1;
    TreeSortOrder = static_cast<unsigned char>(value);
    // The value is stored as it is, but only 0 to 2 check a button of the tree group; any other
    // value leaves no button checked.
    if (QAbstractButton* b = value >= 0 && value <= 2 ? FTreeGroup->button(value) : nullptr)
        b->setChecked(true);
}

void TSetOrdForm::SaveTreeSortOrder()
{
    // The setting is written on every call, even when the order did not change.
    if (FHost) {
        TIniFile ini(FHost->SettingsPath());
        ini.WriteInteger("settings", "SymbolTreeSortOrd", TreeSortOrder);
    }
}

void TSetOrdForm::BuildSymbolTree()
{
    // The tree is built once; ToolButtonClick clears the flag to force a rebuild in the new order.
    if (TreeBuilt)
        return;
    TreeBuilt = true;
    // Without the futures service, -1 leaves the futures node out; otherwise the sort order picks
    // by name (0), by exchange (1) or by category (2).
    const bool futures = FHost && FHost->HasService(sfFUTExt);
    FillSymbolTree(TreeView1, FQuotes, {{1, "FX"}, {2, "CFD"}}, futures ? TreeSortOrder : -1);
}

void TSetOrdForm::ToolButtonClick(int tag)
{
    // Clicking the order already in use only saves it again.
    if (tag != TreeSortOrder) {
        TreeSortOrder = static_cast<unsigned char>(tag);
        TreeBuilt = false;
        BuildSymbolTree();
    }
    SaveTreeSortOrder();
}

void TSetOrdForm::TreeView1Change(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Picking a node starts a fresh ticket with no price, no parent order and no position. The
    // symbol text is set with signals blocked, so CBSymbChange does not run.
    Price->clear();
    SelectEntry(CBOrdID, QStringLiteral("-"));
    SelectEntry(CBOpenPosID, QStringLiteral("-"));
    {
        const QSignalBlocker block(CBSymb);
        CBSymb->setCurrentText(QString());
    }
    SymbShow->clear();
    // Only a leaf is a symbol; a market or group node leaves the symbol empty.
    if (node->childCount() == 0) {
        const QSignalBlocker block(CBSymb);
        CBSymb->setCurrentText(node->text(0));
        SymbShow->setText(node->text(0));
    }
    // Under DefOrdType 2, re-enables the market and size radios that an earlier futures pick
    // disabled.
    if (FHost && FHost->DefOrdType() == 2) {
        RBMarket->setEnabled(true);
        RBStandard->setEnabled(true);
        RBMini->setEnabled(true);
    }
    RBTrailingStop->setEnabled(FHost && FHost->HasService(sfTrailingStop));
    // The market is the caption of the top node, as FillSymbolTree names it: FX, CFD or FUT.
    QTreeWidgetItem* top = node;
    while (top->parent())
        top = top->parent();
    const QString market = top->text(0);
    // Blocking the tab bar keeps setCurrentIndex from running TabControl1Change.
    const QSignalBlocker block(TabControl1);
    // FillSymbols replaces the symbol list, so the chosen text is saved before the fill and
    // restored after it.
    auto keepSymbol = [this](unsigned char m) {
        const QString symbol = CBSymb->currentText();
        FillSymbols(m);
        const QSignalBlocker b(CBSymb);
        CBSymb->setCurrentText(symbol);
    };
    if (market == QLatin1String("FX")) {
        BtnSend->setEnabled(FHost && FHost->HasService(sfFXTrading));
        keepSymbol(1);
        TabControl1->setCurrentIndex(0);
    } else if (market == QLatin1String("CFD")) {
        BtnSend->setEnabled(FHost && FHost->HasService(sfCFDTrading));
        keepSymbol(2);
        TabControl1->setCurrentIndex(2);
    } else if (market == QLatin1String("FUT")) {
        BtnSend->setEnabled(FHost && FHost->HasService(sfFUTTrading));
        keepSymbol(3);
        TabControl1->setCurrentIndex(1);
        // A group node under FUT leaves the list's text empty; the last set-up's symbol is checked
        // instead.
        const AnsiString symbol = CBSymb->currentText().isEmpty() ? CurSymbol : QtToAnsi(CBSymb->currentText());
        const bool canTrade = FQuotes && FQuotes->CanTrade(symbol);
        RBMarket->setEnabled(canTrade);
        // An exclusive group will not uncheck its checked button, so exclusivity is switched off
        // to clear it.
        if (!canTrade && RBMarket->isChecked()) {
            FTypeGroup->setExclusive(false);
            RBMarket->setChecked(false);
            FTypeGroup->setExclusive(true);
        }
        // Futures have no size class.
        RBStandard->setEnabled(false);
        RBMini->setEnabled(false);
    }
}
