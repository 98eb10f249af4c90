// The history manager and subscriber windows: the grid of pairs, Load with nothing to load and while a
// download runs, the subscriber's moves, drops and its limit without the History service.
#include "HistoryTestSupport.h"

#include "charts/HistoryManagerForm.h"
#include "charts/HistorySubscriberForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct FormsFixture : THistoryFixture
{
    THistorySubscriberForm Subscriber {Manager.get(), &Quotes};
    THistoryManagerForm Form {Manager.get(), &Quotes, &Subscriber};

    QStringList Column(int column) const
    {
        QStringList out;
        for (int r = 0; r < Form.SGSymb->rowCount(); ++r)
            out << (Form.SGSymb->item(r, column) ? Form.SGSymb->item(r, column)->text() : QString());
        return out;
    }
    static QStringList Entries(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST(HistoryManagerForm, GridShowsTheSwitchedOnPeriodsOfEverySymbol)
{
    FormsFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(2, "IBM");
    f.Manager->UseM5 = false;
    f.Form.RefreshGrid();
    EXPECT_EQ(f.Column(1), (QStringList {"EURUSD", "IBM", "EURUSD", "IBM"}));
    EXPECT_EQ(f.Column(4), (QStringList {"1 Min", "1 Min", "1 Day", "1 Day"}));
    EXPECT_EQ(f.Column(0), (QStringList {"FX", "CFD", "FX", "CFD"}));
    EXPECT_EQ(f.Column(3).front(), QStringLiteral("Euro / US dollar"));
    EXPECT_TRUE(f.Form.ChBM1->isChecked());
    EXPECT_FALSE(f.Form.ChBM5->isChecked());

    // A switch clicked by the user is saved and the grid follows.
    f.Form.ChBM1->click();
    EXPECT_FALSE(f.Manager->UseM1);
    EXPECT_EQ(f.Column(4), (QStringList {"1 Day", "1 Day"}));
    f.Make();
    EXPECT_FALSE(f.Manager->UseM1);
    f.Form.HistoryManager = f.Manager.get();
    f.Manager->UseD1 = false;
    f.Form.RefreshGrid();
    EXPECT_EQ(f.Form.SGSymb->rowCount(), 1);
}

TEST(HistoryManagerForm, LoadWithNothingToLoadLogsOnlyTheFinishLine)
{
    FormsFixture f;
    f.Form.show();
    ASSERT_TRUE(f.Form.BtnLoad->isEnabled());
    f.Form.BtnLoad->click();
    EXPECT_TRUE(f.Lines.empty());
    const QString log = f.Form.LogWin->toPlainText();
    EXPECT_TRUE(log.endsWith(QStringLiteral(": Update is finised\n"))) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1);
}

TEST(HistoryManagerForm, LoadAndRefreshWaitForTheRunningDownload)
{
    FormsFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(1, "USDJPY");
    f.Form.show();
    f.Form.CBCandleCount->setCurrentText(QStringLiteral("3000"));
    f.Form.BtnLoad->click();
    ASSERT_TRUE(f.Manager->IsRunning());
    f.Form.UpdateButtons();
    EXPECT_FALSE(f.Form.BtnLoad->isEnabled());
    EXPECT_FALSE(f.Form.BtnReload->isEnabled());
    // A second start while the chain runs sends nothing.
    f.Form.BtnLoadClick(true);
    ASSERT_EQ(f.Queued().size(), 1u);
    EXPECT_EQ(f.Queued().front().Count, 3000);
    EXPECT_FALSE(f.Manager->Reload);
    // The reply goes through the window: the grid shows the fresh pair.
    const auto head = f.Queued().front();
    f.Receiver.ClearQueue();
    TBrokerHistory::TRequest r;
    r.Code = 28;
    r.Market = head.Market;
    r.Symbol = head.Symbol;
    r.Period = head.Period;
    TTestBroker* none = nullptr;
    TBrokerHistory broker(none);
    broker.Bars = 5;
    broker.End = EncodeDateTime(2026, 12, 10, 9, 55, 0);
    TIPString reply = broker.Reply(r);
    reply.ReadByte();
    reply.ReadInt();
    f.Form.OnHistoryData(reply);
    EXPECT_EQ(f.Form.SGSymb->item(0, 5)->text(), QStringLiteral("Ready"));
    EXPECT_EQ(f.Queued().front().Symbol, "USDJPY");
    // The count is kept when the window closes and read again when it comes back.
    f.Form.BtnOK->click();
    EXPECT_FALSE(f.Form.isVisible());
    f.Form.CBCandleCount->setCurrentText(QStringLiteral("500"));
    f.Form.FormActivate();
    EXPECT_EQ(f.Form.CBCandleCount->currentText(), QStringLiteral("3000"));
}

TEST(HistorySubscriberForm, ListsMovesAndTheLimitWithoutTheHistoryService)
{
    FormsFixture f;
    f.Manager->Add(1, "EURUSD");
    f.Manager->Add(2, "IBM");
    f.Subscriber.open();
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.LBSymb), (QStringList {"FX_EURUSD", "CFD_IBM"}));
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.MarketList(1)), (QStringList {"GDUSD", "USDJPY"}));

    // "<" puts the bare name back into its market's list.
    f.Subscriber.LBSymb->setCurrentRow(0);
    f.Subscriber.BtnDelSymb->click();
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.LBSymb), (QStringList {"CFD_IBM"}));
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.MarketList(1)), (QStringList {"EURUSD", "GDUSD", "USDJPY"}));

    // ">>" on the FOREX page, then OK: five symbols are refused without the History service.
    f.HistoryService = false;
    f.Subscriber.PageControl3->setCurrentIndex(1);
    f.Subscriber.BtnAddAllSymb->click();
    f.Subscriber.PageControl3->setCurrentIndex(0);
    f.Subscriber.MarketList(0)->setCurrentRow(0);
    f.Subscriber.BtnAddSymb->click();
    ASSERT_EQ(f.Subscriber.LBSymb->count(), 5);
    f.Subscriber.BtnOK->click();
    auto* box = f.Subscriber.findChild<QMessageBox*>(QStringLiteral("SubscriptionLimitBox"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Your subscription is limit to 4 symbols")));
    EXPECT_TRUE(f.Subscriber.isVisible());
    EXPECT_EQ(f.Manager->LastIndex, 1);
    box->close();

    // Four are taken, each with its market (IBM goes back to the CFD list).
    f.Subscriber.LBSymb->clearSelection();
    f.Subscriber.LBSymb->setCurrentRow(0);
    f.Subscriber.BtnDelSymb->click();
    ASSERT_EQ(f.Subscriber.LBSymb->count(), 4);
    f.Subscriber.BtnOK->click();
    EXPECT_FALSE(f.Subscriber.isVisible());
    ASSERT_EQ(f.Manager->LastIndex, 3);
    EXPECT_EQ(f.Manager->Symbs[0].Market, 1);
    EXPECT_EQ(f.Manager->Symbs[0].Symbol, "EURUSD");
    EXPECT_EQ(f.Manager->Symbs[3].Market, 0);
    EXPECT_EQ(f.Manager->Symbs[3].Symbol, "EURUSDCMP");
    f.Make();
    EXPECT_EQ(f.Manager->LastIndex, 3);
}

TEST(HistorySubscriberForm, EntriesDroppedTogetherLandAtTheDropInReverseOrder)
{
    FormsFixture f;
    f.Manager->Add(0, "EURUSDCMP");
    f.Manager->Add(2, "IBM");
    f.Subscriber.open();
    f.Subscriber.PageControl3->setCurrentIndex(1);
    THistoryListBox* fx = f.Subscriber.MarketList(1);
    ASSERT_EQ(FormsFixture::Entries(fx), (QStringList {"EURUSD", "GDUSD", "USDJPY"}));
    fx->item(0)->setSelected(true);
    fx->item(1)->setSelected(true);
    // The upper half of the second entry of the selected list.
    const QRect second = f.Subscriber.LBSymb->visualItemRect(f.Subscriber.LBSymb->item(1));
    f.Subscriber.DragDrop(f.Subscriber.LBSymb, fx, second.center() - QPoint(0, second.height() / 4));
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.LBSymb),
              (QStringList {"CMP_EURUSDCMP", "FX_GDUSD", "FX_EURUSD", "CFD_IBM"}));
    EXPECT_EQ(FormsFixture::Entries(fx), (QStringList {"USDJPY"}));
    // Dropped back on a market list, entries of the selected list go home to their own markets.
    f.Subscriber.LBSymb->clearSelection();
    f.Subscriber.LBSymb->item(0)->setSelected(true);
    f.Subscriber.LBSymb->item(1)->setSelected(true);
    f.Subscriber.LBSymb->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    f.Subscriber.DragDrop(fx, f.Subscriber.LBSymb, QPoint(2, 2));
    EXPECT_EQ(FormsFixture::Entries(fx), (QStringList {"GDUSD", "USDJPY"}));
    EXPECT_EQ(FormsFixture::Entries(f.Subscriber.MarketList(0)), (QStringList {"EURUSDCMP", "GDUSDCMP"}));
}

} // namespace
