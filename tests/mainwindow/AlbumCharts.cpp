// The album's rows of the chart window: every price style, two symbols with volume, Darvas boxes, the
// account's orders and position drawn as trade items, and a daily chart labelled with its trading days.
#include "mainwindow/Album.h"

#include "charts/ChartControl.h"
#include "charts/ChartControlWidget.h"
#include "charts/GraphForm.h"
#include "charts/drawings/DrawingTools.h"
#include "connection/MsgCodes.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "platform/Codepage.h"
#include "testbroker/BrokerMarket.h"
#include "testbroker/BrokerTrading.h"
#include "testbroker/TestBroker.h"
#include "testbroker/TradingWire.h"
#include "trading/OrdManager.h"
#include "support/ChartScaleRows.h"
#include "support/TestEnv.h"

#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// The texts of drawing objects (Fibonacci percentages, the fan's angles) where the chart puts them, against
// the text of the panel's first title ("EURUSD" at its top left).
QStringList ObjectTextOverTitleFaults(TStockChartX& chart)
{
    // Returns one message for each label box that intersects the title box, and none when the
    // chart shows no titles.
    QStringList faults;
    if (!chart.DisplayTitles)
        return faults;
    const TChartLayout l = chart.CurrentLayout();
    const QFontMetrics metrics(TextAreaFont(chart, chart.font()));
    for (const TChartObject& o : chart.Objects()) {
        // Only line studies that have a drawing tool are measured. Every other object is skipped.
        const TDrawingTool* tool = o.Type == otLineStudy ? StudyTool(o.StudyType) : nullptr;
        if (!tool)
            continue;
        double max = 0, min = 0;
        // PanelRange fills max and min for the object's panel. The frame built from them is the
        // one the tool builds its shape against.
        TChartRenderer::PanelRange(chart, o.Panel, l, max, min);
        const TDrawingFrame frame {chart, l, o.Panel, max, min};
        TDrawingShape shape;
        // Build fills shape.Labels, whose boxes are then compared with the title's box.
        tool->Build(o, frame, shape);
        const AnsiString series = chart.PanelPriceSeries(o.Panel);
        // The title is the panel's price series up to its last dot. For example, a series
        // "EURUSD.Close" gives "EURUSD".
        const QString title = QString::fromLatin1(series.left(series.lastIndexOf('.')));
        // The title's text: four pixels in, its baseline where the layout puts it below the panel's top.
        const int baseline = chart.PanelY1(o.Panel) + l.TitleBaseline;
        // The box starts at the baseline minus the ascent, is as wide as the title's advance, and
        // as tall as the ascent plus the descent.
        const QRectF titleBox(l.Plot.left() + 4, baseline - metrics.ascent(), metrics.horizontalAdvance(title),
                              metrics.ascent() + metrics.descent());
        for (const TDrawingLabel& label : shape.Labels) {
            const QRectF box = LabelBox(label, frame, metrics);
            // An empty title or a null label box is never reported.
            if (!title.isEmpty() && !box.isNull() && box.intersects(titleBox))
                faults << QStringLiteral("%1: the text \"%2\" of %3 crosses the title \"%4\"")
                              .arg(AlbumWidgetName(&chart), label.Text, AnsiToQt(o.Key), title);
        }
    }
    return faults;
}

} // namespace

// Runs three checks for each chart in the window that is visible to it: scale figures and their
// overlaps panel by panel, object texts over the panel's title, and texts cut off by the layout.
// Returns every message.
QStringList AlbumChartFaults(QWidget* window)
{
    QStringList faults;
    for (TStockChartX* chart : window->findChildren<TStockChartX*>()) {
        if (!chart->isVisibleTo(window))
            continue;
        // Reads the scale rows from a grab of the chart's pixels, given the layout and the chart's
        // back colour.
        const TChartScaleRows rows =
            ChartScaleRows(chart->grab().toImage(), chart->CurrentLayout(), ColorToQt(chart->ChartBackColor).rgb());
        for (int panel = 0; panel < chart->PanelCount(); ++panel) {
            if (!chart->PanelShown(panel))
                continue;
            // One pixel is taken off each end of the panel, so its border lines are not read as
            // scale rows.
            const int top = chart->PanelY1(panel) + 1, bottom = chart->PanelY2(panel) - 1;
            // A panel lower than a line of text has no room for a figure; a price marker shows one (at the
            // largest text it leaves out the few labels a short panel has room for).
            const bool marked = std::find(rows.Marker.begin() + top, rows.Marker.begin() + bottom, true) != rows.Marker.begin() + bottom;
            // For example, with a font 15 pixels high, only a panel more than 17 pixels tall, with
            // no marker and no scale label, is reported.
            if (bottom - top > QFontMetrics(TextAreaFont(*chart, chart->font())).height() + 2 && !marked &&
                ChartScaleLabels(rows, top, bottom).empty())
                faults << QStringLiteral("%1: panel %2 shows no figure on its scale").arg(AlbumWidgetName(chart)).arg(panel);
            // Every overlap that ChartScaleOverlaps finds between the figures in this panel's
            // range becomes a message.
            for (const std::string& overlap : ChartScaleOverlaps(rows, top, bottom, TextAreaFont(*chart, chart->font())))
                faults << QStringLiteral("%1: panel %2 scale: %3").arg(AlbumWidgetName(chart)).arg(panel).arg(QString::fromStdString(overlap));
        }
        faults << ObjectTextOverTitleFaults(*chart);
        // Every figure, time label and title whole where the chart's layout puts it.
        const TChartLayout l = chart->CurrentLayout();
        // ChartTexts lists every text the layout places, and ChartCutTexts reports the ones the
        // chart's size cuts.
        for (const std::string& cut : ChartCutTexts(*chart, l, chart->size(), ChartTexts(*chart, l, chart->font(), chart->size())))
            faults << QStringLiteral("%1: %2").arg(AlbumWidgetName(chart), QString::fromStdString(cut));
    }
    return faults;
}

namespace {

// Opens the symbol at the period and waits up to 10000 ms for complete data, returning nullptr on
// failure. The frame is set to 660x440, and events are processed before the redraw so that the new
// size is the one drawn.
TGraphForm* OpenChart(TAlbumContext& c, const AnsiString& symbol, TIntervType period)
{
    TGraphForm* chart = c.Station->Charts().OpenChart(1, symbol, period);
    if (!chart || !WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
        return nullptr;
    chart->Frame()->resize(660, 440);
    QApplication::processEvents();
    chart->Redraw(true);
    return chart;
}

// Each style row takes a fresh EURUSD M5 chart and redraws it after setting the style.
QWidget* StyleRow(TAlbumContext& c, unsigned char style)
{
    TGraphForm* chart = OpenChart(c, "EURUSD", itM5);
    if (!chart)
        return nullptr;
    chart->SetPriceStyle(style);
    chart->Redraw(true);
    return chart->Frame();
}

// One row for each price style, numbered 01 to 10 in its name.
TAlbumRegistration BarRow({"Chart_01_Bar", [](TAlbumContext& c) { return StyleRow(c, psBar); }});
TAlbumRegistration CandleRow({"Chart_02_Candle", [](TAlbumContext& c) { return StyleRow(c, psCandle); }});
TAlbumRegistration LineRow({"Chart_03_Line", [](TAlbumContext& c) { return StyleRow(c, psLine); }});
TAlbumRegistration PointFigureRow({"Chart_04_PointFigure", [](TAlbumContext& c) { return StyleRow(c, psPointFigure); }});
TAlbumRegistration RenkoRow({"Chart_05_Renko", [](TAlbumContext& c) { return StyleRow(c, psRenko); }});
TAlbumRegistration KagiRow({"Chart_06_Kagi", [](TAlbumContext& c) { return StyleRow(c, psKagi); }});
TAlbumRegistration ThreeLineRow({"Chart_07_ThreeLineBreak", [](TAlbumContext& c) { return StyleRow(c, psThreeLineBreak); }});
TAlbumRegistration EquiVolumeRow({"Chart_08_EquiVolume", [](TAlbumContext& c) { return StyleRow(c, psEquiVolume); }});
TAlbumRegistration EquiShadowRow({"Chart_09_EquiVolumeShadow",
                                  [](TAlbumContext& c) { return StyleRow(c, psEquiVolumeShadow); }});
TAlbumRegistration CandleVolumeRow({"Chart_10_CandleVolume", [](TAlbumContext& c) { return StyleRow(c, psCandleVolume); }});

TAlbumRegistration DarvasRow({"Chart_11_Darvas", [](TAlbumContext& c) -> QWidget* {
                                  TGraphForm* chart = OpenChart(c, "EURUSD", itM5);
                                  if (!chart)
                                      return nullptr;
                                  // Called once on a fresh chart, so the boxes go from the chart's
                                  // default state to toggled.
                                  chart->ToggleDarvasBoxes();
                                  chart->Redraw(true);
                                  return chart->Frame();
                              }});

TAlbumRegistration TwoSymbolsRow({"Chart_12_TwoSymbols", [](TAlbumContext& c) -> QWidget* {
                                      TGraphForm* chart = OpenChart(c, "EURUSD", itM5);
                                      if (!chart)
                                          return nullptr;
                                      // Adding the second symbol loads more data, so completeness
                                      // is awaited again before the frame grows to 660x520.
                                      chart->AddSymbol(1, "USDJPY");
                                      if (!WaitFor([chart] { return chart->ChartData.IsComplete(); }, 10000))
                                          return nullptr;
                                      chart->Frame()->resize(660, 520);
                                      chart->Redraw(true);
                                      return chart->Frame();
                                  }});

// The broker lists a limit and a stop order and a buy position of EURUSD: the chart draws them.
TAlbumRegistration TradeItemsRow({"Chart_13_TradeItems", [](TAlbumContext& c) -> QWidget* {
                                      TGraphForm* chart = OpenChart(c, "EURUSD", itM5);
                                      if (!chart)
                                          return nullptr;
                                      // The orders are put into the broker's Book and also sent to
                                      // the terminal, so the broker's state matches the message.
                                      TBrokerTrading* trading = TBrokerTrading::Of(*c.Broker);
                                      TIPString orders;
                                      // The message is one code byte followed by a record for each
                                      // order.
                                      orders.AddByte(MsgSyncOrders);
                                      int id = 2001;
                                      // Creates two orders, ids 2001 and 2002: a limit at 10868 on
                                      // side 1 and a stop at 10845 on side 0. They lie on either
                                      // side of the position's open price of 10850.
                                      for (auto [type, price] : {std::pair{otLimit, Currency(10868)}, {otStop, Currency(10845)}}) {
                                          TOrder o;
                                          o.Id = id++;
                                          o.Type = type;
                                          o.Market = 1;
                                          o.Digits = 4;
                                          o.Symbol = "EURUSD";
                                          o.Lots = 1;
                                          o.Side = type == otLimit ? 1 : 0;
                                          o.Price = price;
                                          o.Status = osActive;
                                          o.Standard = true;
                                          trading->Book.append(o);
                                          AddOrderRecord(orders, o);
                                      }
                                      c.Broker->Send(orders);
                                      // The position, id 601, is opened now at 10850 with the
                                      // broker's margin per lot. PositionsMessage then sends the
                                      // whole Positions list, including it.
                                      TWirePosition p;
                                      p.Id = 601;
                                      p.OpenPrice = 10850;
                                      p.OpenTime = BrokerTimeNow();
                                      p.MarginPerLot = trading->MarginPerLot;
                                      trading->Positions.append(p);
                                      c.Broker->Send(trading->PositionsMessage());
                                      // Waits for exactly three objects whose key starts with
                                      // "TradeItem ": two orders and one position. Any other count
                                      // at the timeout gives nullptr.
                                      if (!WaitFor([chart] {
                                              int items = 0;
                                              for (const TChartObject& o : chart->Chart().Objects())
                                                  items += o.Key.startsWith("TradeItem ") ? 1 : 0;
                                              return items == 3;
                                          }, 10000))
                                          return nullptr;
                                      chart->Redraw(true);
                                      return chart->Frame();
                                  }});

// The chart's text at the larger sizes its font dialog offers: the scales widen and heighten to hold every
// figure of the prices and of the online price's marker, the time labels and the title.
QWidget* LargeFontRow(TAlbumContext& c, int points)
{
    TGraphForm* chart = OpenChart(c, "EURUSD", itM5);
    if (!chart)
        return nullptr;
    chart->Frame()->resize(760, 560);
    chart->Chart().TextAreaFontSize = points * 10;
    chart->Chart().MarkAll();
    chart->Redraw(true);
    return chart->Frame();
}

// The two sizes checked are 20 and 72 points.
TAlbumRegistration Font20Row({"Chart_15_Font20", [](TAlbumContext& c) { return LargeFontRow(c, 20); }});
TAlbumRegistration Font72Row({"Chart_16_Font72", [](TAlbumContext& c) { return LargeFontRow(c, 72); }});

// Daily bars stand on the trading days: every date under the chart is a Monday to Friday.
TAlbumRegistration DailyRow({"Chart_14_Daily", [](TAlbumContext& c) -> QWidget* {
                                 // A D1 chart is returned as opened, with no redraw of its own.
                                 TGraphForm* chart = OpenChart(c, "EURUSD", itD1);
                                 return chart ? chart->Frame() : nullptr;
                             }});

} // namespace
