// The check tree (subtree ticking by hand, the parent/child helpers) and the colour combo (selection by
// colour, swatches) on real widgets.
#include "forms/CheckTreeView.h"
#include "forms/ColorCombo.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture tree for the check-tree tests: a "Markets" root with two children both texted "MOEX",
// the first holding SBER (with its own child Q1) and GAZP, the second holding another SBER. The
// repeated texts let the text-pair calls be checked against both occurrences at once.
struct MarketTree
{
    TCheckTreeView Tree;
    QTreeWidgetItem *Markets, *Moex, *Sber, *SberQ, *Gazp, *Lse, *Sber2;
    MarketTree()
    {
        Markets = Tree.AddNode(nullptr, "Markets");
        Moex = Tree.AddNode(Markets, "MOEX");
        Sber = Tree.AddNode(Moex, "SBER");
        SberQ = Tree.AddNode(Sber, "Q1");
        Gazp = Tree.AddNode(Moex, "GAZP");
        Lse = Tree.AddNode(Markets, "MOEX"); // the same text twice
        Sber2 = Tree.AddNode(Lse, "SBER");
        // Resized, expanded and shown so that visualItemRect gives real on-screen rectangles that
        // a mouse click can hit.
        Tree.resize(300, 300);
        Tree.expandAll();
        Tree.show();
    }
};

TEST(CheckTreeView, ClickingACheckBoxTicksTheWholeSubtreeOnly)
{
    MarketTree t;
    // Click the market's check box the way a user does.
    const QRect r = t.Tree.visualItemRect(t.Moex);
    // The option is built as the view's delegate would build it, so the style's subElementRect
    // returns the check box where it is actually drawn; a click elsewhere in the row would only
    // select the item.
    QStyleOptionViewItem option;
    option.initFrom(&t.Tree);
    option.rect = r;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = t.Tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &t.Tree);
    QTest::mouseClick(t.Tree.viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_TRUE(TCheckTreeView::GetNodeChecked(t.Moex));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Sber));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.SberQ));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Gazp));
    // Ticking goes down the subtree only: the parent and the second "MOEX" branch stay unticked.
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.Markets));
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.Sber2));

    // A second click at the same point unticks the whole subtree again.
    QTest::mouseClick(t.Tree.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.Moex));
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.SberQ));
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.Gazp));
}

TEST(CheckTreeView, TextPairsSetChildAndParentOnly)
{
    MarketTree t;
    // GAZP is ticked by hand first, so that the later clearing of the pair can show that a parent
    // is unticked while its other children are left alone.
    t.Tree.SetNodeChecked(t.Gazp, true);
    t.Tree.setChecked("MOEX", "SBER", true);
    // Both occurrences of the pair are set, with their parents; the symbol's own children stay.
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Sber));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Moex));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Sber2));
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Lse));
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.SberQ));

    t.Tree.setChecked("MOEX", "SBER", false);
    EXPECT_FALSE(TCheckTreeView::GetNodeChecked(t.Moex)); // whatever GAZP shows
    EXPECT_TRUE(TCheckTreeView::GetNodeChecked(t.Gazp));

    // The first parent occurrence with a matching child answers.
    t.Tree.SetNodeChecked(t.Sber2, true);
    EXPECT_FALSE(t.Tree.isChecked("MOEX", "SBER"));
    EXPECT_TRUE(t.Tree.isChecked("MOEX", "GAZP"));
    // A child text found under no parent answers false.
    EXPECT_FALSE(t.Tree.isChecked("MOEX", "LKOH"));
    // Texts are matched case-sensitively: "moex" finds no parent.
    EXPECT_FALSE(t.Tree.isChecked("moex", "GAZP"));
}

// The chat window's list.
const QStringList ChatColors = {"Black", "Maroon", "Green",   "Olive", "Navy", "Purple",
                                "Teal",  "Gray",   "Silver",  "Red",   "Lime", "Yellow",
                                "Blue",  "Fuchsia", "Aqua",   "Silver", "Gray"};

TEST(ColorCombo, SelectionByColour)
{
    TColorCombo combo;
    combo.addItems(ChatColors);
    combo.addItem("Nonsense");
    // With no current item, Selection gives 0.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(combo.Selection(), 0u);

    combo.SetSelection(0xC0C0C0);
    EXPECT_EQ(combo.currentIndex(), 15); // the later "Silver"
    EXPECT_EQ(combo.Selection(), 0xC0C0C0u);
    // Colours are read as BBGGRR, so 0x0000FF has the red byte lowest and selects "Red".
    combo.SetSelection(0x0000FF);
    EXPECT_EQ(combo.currentText(), "Red");
    // A colour that no item names clears the selection to -1 instead of keeping the previous item.
    combo.SetSelection(0x123456);
    EXPECT_EQ(combo.currentIndex(), -1);
    // Index 17 is "Nonsense", added after the 17 chat colours; it names no colour, so Selection
    // gives 0.
    combo.setCurrentIndex(17);
    EXPECT_EQ(combo.Selection(), 0u);

    // SetColorList replaces the items with its own list, which the test expects to end in "None"
    // and "Default".
    combo.SetColorList();
    ASSERT_EQ(combo.count(), 20);
    EXPECT_EQ(combo.itemText(15), "Silver");
    EXPECT_EQ(combo.itemText(18), "None");
    EXPECT_EQ(combo.itemText(19), "Default");
}

TEST(ColorCombo, SwatchInTheItemColourOrBackgroundWithABlackFrame)
{
    TColorCombo combo;
    combo.addItems({"Red", "Nonsense"});
    const QColor base = combo.palette().color(QPalette::Base);
    for (int i = 0; i < 2; ++i) {
        // The image starts transparent, so the base colour read at (17, 8) shows that the draw
        // filled the item's background itself.
        QImage image(100, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        combo.DrawItem(painter, i, QRect(0, 0, 100, 16), false);
        painter.end();
        // The frame corners at (3, 3) and (16, 12) put the swatch in a 14 x 10 outline that starts
        // 3 px in from the item's corner.
        EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::black));   // frame corner
        EXPECT_EQ(image.pixelColor(16, 12), QColor(Qt::black)); // opposite corner
        EXPECT_EQ(image.pixelColor(17, 8), base);               // just outside the swatch
        // "Red" fills the swatch with pure red; "Nonsense" has no colour, so its swatch shows the
        // background.
        EXPECT_EQ(image.pixelColor(8, 8), i == 0 ? QColor(255, 0, 0) : base);
    }
    // The combo is shown and grabbed so that its current item is painted through the widget's real
    // paint path as well.
    combo.show();
    combo.setCurrentIndex(0);
    EXPECT_FALSE(combo.grab().isNull());
}

} // namespace
