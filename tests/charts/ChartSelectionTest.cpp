// A chart follows its quotes whatever the user did with an item on it: clicked it, deleted it in any way,
// let go of it, left the window, or changed what the chart shows. Only a drag or an item's editor holds the
// quotes back, and the chart takes them as soon as it ends. Every item is made, selected and let go of with
// the mouse and the keys on the real control, and the quotes come as the main window hands them over.
#include "ChartWindowFixture.h"
#include "charts/ChartControlRender.h"
#include "charts/ChartControlWidget.h"
#include "charts/GraphObjectProp.h"
#include "charts/HorLineForms.h"
#include "charts/StudyDB.h"
#include "charts/indicators/IndicatorForm.h"
#include "platform/Color.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <climits>

namespace {

enum class TItem
{
    HorLine,
    TrendLine,
    Rectangle,
    Ellipse,
    Fibonacci,
    Mark,
    Sma,
    Rsi,
};

enum class TEnd
{
    StillSelected,
    DeleteKey,
    PopupDelete,
    DeleteAll,
    Editor,
    Escape,
    ClickElsewhere,
    Deactivated,
    FocusOut,
    Template,
    Period,
    Symbol,
};

const char* ItemName(TItem i)
{
    static const char* names[] = {"horizontal line", "trend line", "rectangle", "ellipse",
                                  "fibonacci",       "mark",       "SMA",       "RSI"};
    return names[static_cast<int>(i)];
}

const char* EndName(TEnd e)
{
    static const char* names[] = {"still selected", "Delete key",  "popup Delete", "delete all",
                                  "editor closed",  "Escape",      "click elsewhere", "window left",
                                  "focus out",      "template",    "period",       "symbol"};
    return names[static_cast<int>(e)];
}

bool IsIndicator(TItem i)
{
    return i == TItem::Sma || i == TItem::Rsi;
}

struct ChartSelection : ::testing::Test
{
    TChartFixture Fx;
    QWidget MainWindow;
    TIndicatorDialogs Dialogs {&MainWindow};
    std::unique_ptr<TGraphForm> Form;
    AnsiString Symbol = "EURUSD";
    Currency Price = 10852;
    const char* ListName = nullptr;
    const char* Period = nullptr;

    ChartSelection()
    {
        Fx.Host.Dialogs = &Dialogs;
        Dialogs.Run = [this](QDialog& d) {
            d.show();
            QApplication::processEvents();
            if (auto* list = dynamic_cast<TIndicatorForm*>(&d)) {
                const auto found = list->LBAvailableIndicators->findItems(ListName, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << ListName;
                list->LBAvailableIndicators->setCurrentItem(found.front());
                list->BtnNew->click();
            } else if (auto* editor = dynamic_cast<TEditIndicatorForm*>(&d)) {
                for (auto& row : editor->Rows)
                    if (row.Edit && Period) {
                        row.Edit->setText(Period);
                        Period = nullptr;
                    }
                editor->BtnOK->click();
            }
            if (d.isVisible())
                d.hide();
        };
        Form = Fx.OpenShown();
        Form->activateWindow();
    }

    TStockChartX& W() { return *Form->ChartWidget(); }
    TChartModel& C() { return Form->Chart(); }
    TChartLayout Layout() { return W().CurrentLayout(); }
    QPoint InPanel(int panel, double xShare, double yShare)
    {
        const TChartLayout l = Layout();
        const int y1 = C().PanelY1(panel), y2 = C().PanelY2(panel);
        return QPoint(l.Plot.left() + static_cast<int>(l.Plot.width() * xShare),
                      y1 + static_cast<int>((y2 - y1) * yShare));
    }

    // A pixel where a click selects the item: found on the control's own hit test, the click is real.
    QPoint Over(const AnsiString& key, bool series)
    {
        const TChartLayout l = Layout();
        const TChartObject* object = nullptr;
        for (const TChartObject& o : C().Objects())
            if (o.Key == key)
                object = &o;
        const int panel = series ? C().GetPanelBySeriesName(key) : object ? object->Panel : 0;
        for (int y = C().PanelY1(panel) + 1; y < C().PanelY2(panel); y += 2)
            for (int x = l.Plot.left() + 10; x < l.Plot.right() - 10; x += 3) {
                const QPoint at(x, y);
                const TChartObject* o = TChartRenderer::HitObject(C(), l, at);
                if (series ? (!o && TChartRenderer::HitSeries(C(), l, at) == key) : (o && o->Key == key))
                    return at;
            }
        ADD_FAILURE() << "no pixel of " << key.constData();
        return {};
    }
    QPoint Empty()
    {
        const TChartLayout l = Layout();
        for (int y = C().PanelY1(0) + 6; y < C().PanelY2(0); y += 3)
            for (int x = l.Plot.left() + 5; x < l.Plot.right() - 5; x += 7) {
                const QPoint at(x, y);
                if (!TChartRenderer::HitObject(C(), l, at) && TChartRenderer::HitSeries(C(), l, at).isEmpty())
                    return at;
            }
        ADD_FAILURE() << "no empty spot";
        return {};
    }
    // The user's click, with the mouse coming to the spot first as it does.
    void Click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseMove(&W(), at);
        QTest::mouseClick(&W(), button, {}, at);
        QTest::mouseMove(&W(), at + QPoint(1, 1));
    }
    void Drag(const QPoint& from, const QPoint& to)
    {
        QTest::mouseMove(&W(), from);
        QTest::mousePress(&W(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&W(), (from + to) / 2);
        QTest::mouseMove(&W(), to);
        QTest::mouseRelease(&W(), Qt::LeftButton, {}, to);
    }

    // Makes the item with the mouse as the user does; its key (a series name for an indicator's line).
    AnsiString Make(TItem item)
    {
        const std::vector<AnsiString> before = Keys();
        const QPoint a = InPanel(0, 0.3, 0.35), b = InPanel(0, 0.7, 0.65);
        switch (item) {
        case TItem::HorLine:
            Form->BeginAddHorLine();
            Click(InPanel(0, 0.5, 0.5));
            break;
        case TItem::TrendLine:
        case TItem::Rectangle:
        case TItem::Ellipse:
        case TItem::Fibonacci: {
            const int type = item == TItem::TrendLine ? stTrendLine
                             : item == TItem::Rectangle ? stRectangle
                             : item == TItem::Ellipse   ? stEllipse
                                                        : stFibonacciRetracements;
            Form->AddLineStudy(type);
            Drag(a, b);
            break;
        }
        case TItem::Mark:
            Form->AddSymbolObject(1);
            Click(InPanel(0, 0.5, 0.5));
            break;
        case TItem::Sma:
        case TItem::Rsi:
            ListName = item == TItem::Sma ? "Simple Moving Average" : "RSI";
            Period = "3";
            Form->ShowIndicators();
            return Form->IndicatorManager->Items[0].Key;
        }
        for (const AnsiString& k : Keys())
            if (std::find(before.begin(), before.end(), k) == before.end())
                return k;
        ADD_FAILURE() << "no " << ItemName(item) << " made";
        return {};
    }
    std::vector<AnsiString> Keys()
    {
        std::vector<AnsiString> keys;
        for (const TChartObject& o : C().Objects())
            if (o.Selectable)
                keys.push_back(o.Key);
        return keys;
    }

    // A quote handed over as the main window hands a batch to its charts; true once the last bar and the
    // online price line show its price.
    void SendQuote()
    {
        Price += Symbol == "EURUSD" ? 3 : 300;
        TQuote q;
        q.Market = 1;
        q.Symbol = Symbol;
        q.Bid = q.Last = Price;
        q.TickHigh = Price + 1;
        q.TickLow = Price - 1;
        const TDateTime time = EncodeDateTime(2026, 12, 10, 9, 57, 0);
        q.Time = time;
        const TQuote* batch[] = {&q};
        Form->OnQuoteBatch(TCandleTime(time), batch, 1);
    }
    bool Shown()
    {
        Form->SettleView();
        const double price = static_cast<double>(Price) / 10000.0;
        const TChartObject* line = C().FindObject(otLineStudy, "Online Price 0");
        return C().Value(Symbol + ".close", C().RecordCount() - 1) == price && line && line->Value1 == price;
    }
    bool Selected(const AnsiString& key) { return C().SelectedKey == key; }
};

// Every kind of item, clicked and then let go of in every way the user has: the next quote reaches the
// chart's last bar and its price line; an item gone leaves no selection behind.
TEST_F(ChartSelection, EveryItemLetGoOfInEveryWayLetsTheNextQuoteThrough)
{
    const std::vector<TItem> items {TItem::HorLine, TItem::TrendLine, TItem::Rectangle, TItem::Ellipse,
                                    TItem::Fibonacci, TItem::Mark, TItem::Sma, TItem::Rsi};
    for (TItem item : items)
        for (int e = 0; e <= static_cast<int>(TEnd::Symbol); ++e) {
            const TEnd end = static_cast<TEnd>(e);
            const bool series = IsIndicator(item);
            // Objects only: the editors and the delete-all command are theirs.
            if (series && (end == TEnd::DeleteAll || end == TEnd::Editor))
                continue;
            SCOPED_TRACE(std::string(ItemName(item)) + ", " + EndName(end));
            Form.reset();
            Symbol = "EURUSD";
            Price = 10852;
            Form = Fx.OpenShown();
            TIPString bare;
            Form->StoreTemplate(bare, AnsiString(), true);
            const AnsiString key = Make(item);
            ASSERT_FALSE(key.isEmpty());
            SendQuote();
            ASSERT_TRUE(Shown()) << "the quote before any click";

            const QPoint over = Over(key, series);
            Click(over);
            ASSERT_TRUE(Selected(key));
            bool gone = true;
            switch (end) {
            case TEnd::StillSelected:
                gone = false;
                break;
            case TEnd::DeleteKey:
                W().setFocus();
                QTest::keyClick(&W(), Qt::Key_Delete);
                break;
            case TEnd::PopupDelete:
                Click(over, Qt::RightButton);
                ASSERT_EQ(Fx.Host.ObjectPopups + Fx.Host.SeriesPopups, 1);
                // What the menu's Delete Object and Delete Series run.
                if (series)
                    Form->DeleteSelectedSeries();
                else
                    Form->DeleteObject();
                break;
            case TEnd::DeleteAll:
                Form->DeleteAllLineObjects();
                // Indicators' level lines are no drawing of the user's; marks are no lines.
                gone = item != TItem::Mark;
                break;
            case TEnd::Editor: {
                QTest::mouseDClick(&W(), Qt::LeftButton, {}, over);
                QDialog* editor = nullptr;
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    for (QDialog* d : Form->findChildren<QDialog*>())
                        if (d->isVisible() && (dynamic_cast<TGraphObjectProp*>(d) || dynamic_cast<THorLineParamForm*>(d)))
                            editor = d;
                    return editor != nullptr;
                }));
                // While the item is edited the chart waits.
                SendQuote();
                EXPECT_FALSE(Shown()) << "the chart moved under the item's editor";
                editor->reject();
                gone = false;
                break;
            }
            case TEnd::Escape:
                W().setFocus();
                QTest::keyClick(&W(), Qt::Key_Escape);
                break;
            case TEnd::ClickElsewhere:
                Click(Empty());
                break;
            case TEnd::Deactivated: {
                QWidget other;
                other.resize(200, 100);
                other.show();
                other.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                gone = false;
                SendQuote();
                EXPECT_TRUE(Shown()) << "while another window is active";
                break;
            }
            case TEnd::FocusOut:
                Form->Edit1->setFocus();
                gone = false;
                break;
            case TEnd::Template:
                Form->ApplyTemplate(bare);
                break;
            case TEnd::Period:
                Form->SetPeriod(itM15);
                TChartFixture::Answer(*Form, Fx.Host.Requests.back(), 40);
                break;
            case TEnd::Symbol:
                Form->ReplaceSymbol(1, "USDJPY");
                TChartFixture::Answer(*Form, Fx.Host.Requests.back(), 40);
                Symbol = "USDJPY";
                Price = 1512300;
                break;
            }
            if (gone) {
                EXPECT_TRUE(C().SelectedKey.isEmpty()) << "a gone item is still selected: " << C().SelectedKey.constData();
            }
            SendQuote();
            EXPECT_TRUE(Shown()) << "the chart stands still";
            Fx.Host.ObjectPopups = Fx.Host.SeriesPopups = 0;
        }
}

// While a line is dragged the quotes wait, so that the line does not move under the mouse; the release
// shows the newest at once, without another quote.
TEST_F(ChartSelection, ADragHoldsTheQuotesUntilTheButtonIsReleased)
{
    for (TItem item : {TItem::HorLine, TItem::TrendLine}) {
        SCOPED_TRACE(ItemName(item));
        const AnsiString key = Make(item);
        const QPoint from = Over(key, false);
        const QPoint to = from + QPoint(-20, 30);
        QTest::mouseMove(&W(), from);
        QTest::mousePress(&W(), Qt::LeftButton, {}, from);
        QTest::mouseMove(&W(), from + QPoint(-10, 15));
        QTest::mouseMove(&W(), to);
        ASSERT_TRUE(W().Dragging());
        SendQuote();
        EXPECT_FALSE(Shown()) << "the chart moved under the drag";
        QTest::mouseRelease(&W(), Qt::LeftButton, {}, to);
        EXPECT_TRUE(Shown()) << "the release did not bring the quote";
        EXPECT_TRUE(Selected(key));
        // Still selected, the line lets the quotes through.
        QTest::mouseMove(&W(), to + QPoint(2, 2));
        SendQuote();
        EXPECT_TRUE(Shown());

        // A drag the window loses (another window comes up under the button) ends there too.
        const QPoint again = Over(key, false);
        QTest::mouseMove(&W(), again);
        QTest::mousePress(&W(), Qt::LeftButton, {}, again);
        QTest::mouseMove(&W(), again + QPoint(0, 20));
        SendQuote();
        EXPECT_FALSE(Shown());
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        EXPECT_FALSE(W().Dragging());
        EXPECT_TRUE(Shown()) << "a drag cut short kept the chart still";
        other.hide();
        Form->activateWindow();
        QTest::mouseRelease(&W(), Qt::LeftButton, {}, again + QPoint(0, 20));
    }
}

} // namespace

namespace {

// An indicator's line is hit wherever it is drawn: along the steep segments between two bars too, read back
// pixel by pixel from the rendered chart, with the pen's width; a few pixels beside it nothing is.
TEST_F(ChartSelection, AnIndicatorLineIsHitAlongEverySegmentAsDrawn)
{
    for (TItem item : {TItem::Rsi, TItem::Sma}) {
        for (int weight : {1, 3}) {
            SCOPED_TRACE(std::string(ItemName(item)) + ", pen " + std::to_string(weight));
            Form.reset();
            Form = Fx.OpenShown();
            const AnsiString key = Make(item);
            ASSERT_NE(C().FindSeries(key), nullptr);
            // A colour no other part of the chart has, to tell the line's pixels.
            const TColor colour = 0x9933CC;
            C().SetSeriesColor(key, colour);
            C().SetSeriesWeight(key, weight);
            W().Update();
            const QImage picture = W().Picture();
            const QRgb ink = ColorToQt(colour).rgb();
            const TChartLayout l = Layout();
            const int panel = C().GetPanelBySeriesName(key);
            auto drawn = [&](int x, int y) {
                return picture.rect().contains(x, y) && picture.pixel(x, y) == ink;
            };
            int steep = 0, hits = 0, misses = 0;
            QPoint middle;
            for (int r = l.First; r + 1 < l.End; ++r) {
                const int x1 = static_cast<int>(std::ceil(l.XOf(r))) + 1, x2 = static_cast<int>(l.XOf(r + 1)) - 1;
                // The line's pixels in the columns between the two bars.
                int top = INT_MAX, bottom = INT_MIN;
                for (int x = x1; x <= x2; ++x)
                    for (int y = C().PanelY1(panel); y < C().PanelY2(panel); ++y)
                        if (drawn(x, y)) {
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                if (top == INT_MAX || bottom - top < 1.5 * l.BarWidth)
                    continue;
                ++steep;
                if (middle.isNull()) {
                    const int x = (x1 + x2) / 2;
                    std::vector<int> rows;
                    for (int y = top; y <= bottom; ++y)
                        if (drawn(x, y))
                            rows.push_back(y);
                    if (!rows.empty())
                        middle = QPoint(x, rows[rows.size() / 2]);
                }
                for (int x = x1; x <= x2; ++x)
                    for (int y = top; y <= bottom; ++y) {
                        if (drawn(x, y)) {
                            ++hits;
                            EXPECT_EQ(TChartRenderer::HitSeries(C(), l, QPoint(x, y)), key) << "drawn at " << x << "," << y;
                            continue;
                        }
                        // Clearly beside the line: no pixel of it within 10 pixels across.
                        bool near = false;
                        for (int dx = -10; dx <= 10 && !near; ++dx)
                            for (int dy = -10; dy <= 10 && !near; ++dy)
                                near = drawn(x + dx, y + dy);
                        if (!near) {
                            ++misses;
                            EXPECT_NE(TChartRenderer::HitSeries(C(), l, QPoint(x, y)), key) << "beside it at " << x << "," << y;
                        }
                    }
            }
            EXPECT_GT(steep, 0) << "no steep segment drawn";
            EXPECT_GT(hits, 0);
            EXPECT_GT(misses, 0);
            // The user's right click on a drawn pixel halfway along a steep segment opens the line's menu.
            ASSERT_FALSE(middle.isNull());
            const int popups = Fx.Host.SeriesPopups, chart = Fx.Host.ChartPopups;
            Click(middle, Qt::RightButton);
            EXPECT_EQ(Fx.Host.SeriesPopups, popups + 1) << "at " << middle.x() << "," << middle.y();
            EXPECT_EQ(Fx.Host.ChartPopups, chart);
        }
    }
}

} // namespace
