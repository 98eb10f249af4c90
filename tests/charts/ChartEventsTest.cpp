// The chart window under the mouse on the real control: the menu of the kind of item right-clicked, the
// dialog of the item double-clicked, the cross hair, symbol objects and texts placed, typed and deleted,
// and the objects of a two-symbol chart filed under the symbol of the panel they were drawn on.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/ChartDialogs.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphObjectProp.h"
#include "charts/HorLineForms.h"
#include "charts/drawings/DrawingTools.h"
#include "charts/StudyDB.h"
#include "charts/indicators/EditIndicatorForm.h"
#include "charts/indicators/IndicatorForm.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <set>

namespace {

struct TEventWindow
{
    TChartFixture Fx;
    TChartDialogs Dialogs {nullptr};
    std::unique_ptr<TGraphForm> Form;

    TEventWindow()
    {
        Fx.Host.ChartDlgs = &Dialogs;
        Form = Fx.OpenShown();
    }
    ~TEventWindow()
    {
        if (Dialogs.Settings)
            Dialogs.Settings->hide();
        Form.reset();
    }
    TStockChartX& W() { return *Form->ChartWidget(); }
    TChartModel& C() { return Form->Chart(); }
    // A point on a panel: at a record's column, a share of the way down the panel.
    QPoint At(int panel, int record, double share)
    {
        const TChartLayout l = W().CurrentLayout();
        const int y1 = W().PanelY1(panel), y2 = W().PanelY2(panel);
        return QPoint(static_cast<int>(l.XOf(record)), y1 + static_cast<int>((y2 - y1) * share));
    }
    // The pixel of a price on a panel.
    QPoint AtPrice(int panel, int record, double price)
    {
        const TChartLayout l = W().CurrentLayout();
        double max = 0, min = 0;
        TChartRenderer::PanelRange(W(), panel, l, max, min);
        return QPoint(static_cast<int>(l.XOf(record)), TChartRenderer::YOf(W(), panel, price, max, min));
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, const QPoint& at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(W().mapToGlobal(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&W(), &e);
    }
    void Click(Qt::MouseButton button, const QPoint& at)
    {
        Mouse(QEvent::MouseButtonPress, button, at, button);
        Mouse(QEvent::MouseButtonRelease, button, at, Qt::NoButton);
    }
    void Drag(const QPoint& from, const QPoint& to)
    {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to, Qt::NoButton);
    }
    // Pixels of the foreground colour along a row of the plot.
    int ForeAlongRow(int y)
    {
        const QImage image = W().grab().toImage();
        const TChartLayout l = W().CurrentLayout();
        int n = 0;
        for (int x = l.Plot.left() + 1; x < l.Plot.right(); ++x)
            n += image.pixelColor(x, y) == QColor(Qt::black);
        return n;
    }
    int Marks()
    {
        int n = 0;
        for (const TChartObject& o : C().Objects())
            n += o.Type == otSymbolObject;
        return n;
    }
    const TChartObject* Only(int type)
    {
        const TChartObject* found = nullptr;
        for (const TChartObject& o : C().Objects())
            if (o.Type == type) {
                EXPECT_EQ(found, nullptr) << "more than one";
                found = &o;
            }
        return found;
    }
};

} // namespace

TEST(ChartEvents, RightClicksOpenTheMenuOfTheItemsKind)
{
    TEventWindow w;
    THostDouble& host = w.Fx.Host;
    const double mid = (w.C().Value("EURUSD.high", 20) + w.C().Value("EURUSD.low", 20)) / 2;

    // A candle: the chart's menu. A volume column: the volume menu.
    w.Click(Qt::RightButton, w.AtPrice(0, 20, mid));
    EXPECT_EQ(host.ChartPopups, 1);
    // A column is hit at its top.
    w.Click(Qt::RightButton, w.AtPrice(1, 20, w.C().Value("EURUSD.volume", 20)));
    EXPECT_EQ(host.VolumePopups, 1);
    EXPECT_EQ(w.Form->ClickedType, stVolume);
    EXPECT_EQ(w.Form->ClickedKey, "EURUSD.volume");

    // A trend line: the object menu with Copy and Paste, the line selected.
    w.Form->AddLineStudy(stTrendLine);
    w.Drag(w.At(0, 10, 0.9), w.At(0, 30, 0.1));
    ASSERT_EQ(w.Form->StudyDB->Count(), 1);
    const AnsiString line = w.Form->StudyDB->Items().front()->Key;
    w.C().SelectedKey.clear();
    w.C().SelectedType = 0;
    w.Click(Qt::RightButton, w.At(0, 20, 0.5));
    EXPECT_EQ(host.ObjectPopups, 1);
    EXPECT_TRUE(host.CopyPaste);
    EXPECT_EQ(w.Form->ClickedType, otLineStudy);
    EXPECT_EQ(w.Form->ClickedKey, line);
    EXPECT_EQ(w.C().SelectedKey, line);

    // A buy mark: the object menu without Copy and Paste.
    w.Form->AddSymbolObject(1);
    w.Click(Qt::LeftButton, w.At(0, 5, 0.5));
    w.Click(Qt::RightButton, w.At(0, 5, 0.5) + QPoint(0, 8));
    EXPECT_EQ(host.ObjectPopups, 2);
    EXPECT_FALSE(host.CopyPaste);
    EXPECT_EQ(w.Form->ClickedType, otSymbolObject);

    // The series menu belongs to indicators: a symbol's own hidden line has none.
    w.Form->StockChartX1ItemRightClick("EURUSD.line", okLineSeries, QPoint());
    EXPECT_EQ(host.SeriesPopups, 0);
}

TEST(ChartEvents, DoubleClicksOnPricesAndVolumeOpenTheChartSettings)
{
    TEventWindow w;
    const double mid = (w.C().Value("EURUSD.high", 20) + w.C().Value("EURUSD.low", 20)) / 2;
    const struct
    {
        int Panel;
        double Price;
    } items[] = {{0, mid}, {1, w.C().Value("EURUSD.volume", 20)}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.Panel);
        w.Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, w.AtPrice(item.Panel, 20, item.Price), Qt::LeftButton);
        // Opened once the control's event has returned.
        EXPECT_FALSE(w.Dialogs.Settings->isVisible());
        ASSERT_TRUE(WaitFor([&w] { return w.Dialogs.Settings->isVisible(); }, 2000));
        EXPECT_EQ(w.Dialogs.Settings->GraphForm, w.Form.get());
        w.Dialogs.Settings->BtnOK->click();
        EXPECT_FALSE(w.Form->Busy);
    }
}

// Every kind of item the user can pick on a chart: a double click opens that item's own editor, and a click
// then Delete takes that item away. An indicator's line that crosses a candle lies on top of it and wins
// the click; a selected indicator line once kept the kind of its raw series, which Delete took for a text.
TEST(ChartEvents, EveryItemOpensItsOwnEditorAndDeleteRemovesIt)
{
    // The item made, the point on it, and what its editor and its deletion look like.
    struct TItem
    {
        QPoint At;
        AnsiString Key;
        const char* Editor;
    };
    // An SMA of 5 bars added through the indicator list and its editor, as the user adds it; the record
    // chosen is the first whose line value lies inside (over) or clear of (away) its candle's range.
    const auto sma = [](TEventWindow& w, TIndicatorDialogs& dialogs, bool overBars) {
        dialogs.Run = [](QDialog& d) {
            d.show();
            if (auto* list = dynamic_cast<TIndicatorForm*>(&d)) {
                const auto found = list->LBAvailableIndicators->findItems(QStringLiteral("Simple Moving Average"), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                list->LBAvailableIndicators->setCurrentItem(found.front());
                list->BtnNew->click();
            } else if (auto* editor = dynamic_cast<TEditIndicatorForm*>(&d)) {
                for (auto& row : editor->Rows)
                    if (row.Edit)
                        row.Edit->setText(QStringLiteral("5"));
                editor->BtnOK->click();
            }
            if (d.isVisible())
                d.hide();
        };
        w.Form->ShowIndicators();
        dialogs.Run = nullptr;
        TItem item {{}, {}, "indicator"};
        EXPECT_EQ(w.Form->IndicatorManager->Last, 0);
        if (w.Form->IndicatorManager->Last != 0)
            return item;
        item.Key = w.Form->IndicatorManager->Items[0].Key;
        const TChartSeries* line = nullptr;
        for (const TChartSeries& s : w.C().Series())
            if (s.Indicator >= 0 && s.Visible && !s.Name.endsWith(".line"))
                line = &s;
        EXPECT_NE(line, nullptr);
        if (!line)
            return item;
        const TChartLayout l = w.W().CurrentLayout();
        for (int r = l.First + 5; r < l.End - 1; ++r) {
            const double v = w.C().Value(line->Name, r), high = w.C().Value("EURUSD.high", r),
                         low = w.C().Value("EURUSD.low", r);
            const QPoint at = w.AtPrice(0, r, v);
            const bool inside = at.y() > w.AtPrice(0, r, high).y() + 3 && at.y() < w.AtPrice(0, r, low).y() - 3;
            const bool clear = at.y() < w.AtPrice(0, r, high).y() - 8 || at.y() > w.AtPrice(0, r, low).y() + 8;
            if (v != ChartEmptyValue && (overBars ? inside : clear)) {
                item.At = at;
                return item;
            }
        }
        ADD_FAILURE() << "no record with the line " << (overBars ? "over" : "clear of") << " its bar";
        return item;
    };
    const struct
    {
        const char* Name;
        std::function<TItem(TEventWindow&, TIndicatorDialogs&)> Make;
    } cases[] = {
        {"IndicatorLineOverABar", [&sma](TEventWindow& w, TIndicatorDialogs& d) { return sma(w, d, true); }},
        {"IndicatorLineClearOfTheBars", [&sma](TEventWindow& w, TIndicatorDialogs& d) { return sma(w, d, false); }},
        {"TrendLine",
         [](TEventWindow& w, TIndicatorDialogs&) {
             w.Form->AddLineStudy(stTrendLine);
             w.Drag(w.At(0, 10, 0.9), w.At(0, 30, 0.1));
             return TItem {w.At(0, 20, 0.5), w.Form->StudyDB->Count() == 1 ? w.Form->StudyDB->Items().front()->Key : "", "object"};
         }},
        {"HorizontalLine",
         [](TEventWindow& w, TIndicatorDialogs&) {
             w.Form->BeginAddHorLine();
             w.Drag(w.At(0, 20, 0.15), w.At(0, 20, 0.15));
             return TItem {w.At(0, 26, 0.15), w.Form->StudyDB->Count() == 1 ? w.Form->StudyDB->Items().front()->Key : "",
                           "horizontal line"};
         }},
        {"TextObject",
         [](TEventWindow& w, TIndicatorDialogs&) {
             w.Form->AddTextObject();
             const QPoint at = w.At(0, 32, 0.85);
             w.Click(Qt::LeftButton, at);
             if (w.W().TextEditor()) {
                 QTest::keyClicks(w.W().TextEditor(), "Breakout");
                 QTest::keyClick(w.W().TextEditor(), Qt::Key_Return);
             }
             const TChartObject* o = w.Only(otTextObject);
             return TItem {at + QPoint(4, 4), o ? o->Key : "", "object"};
         }},
        {"SymbolObject",
         [](TEventWindow& w, TIndicatorDialogs&) {
             w.Form->AddSymbolObject(1);
             const QPoint at = w.At(0, 5, 0.85);
             w.Click(Qt::LeftButton, at);
             const TChartObject* o = w.Only(otSymbolObject);
             return TItem {at + QPoint(0, 8), o ? o->Key : "", "object"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The window goes before the indicator dialogs it used, as the main window's do.
        QWidget main;
        TIndicatorDialogs dialogs {&main};
        TEventWindow w;
        w.Fx.Host.Dialogs = &dialogs;
        const TItem item = c.Make(w, dialogs);
        ASSERT_FALSE(item.Key.isEmpty());
        const auto present = [&w, &item] {
            return w.Form->IndicatorManager->IndexOf(item.Key) >= 0 || w.Form->StudyDB->Find(item.Key) ||
                   w.C().FindObject(otTextObject, item.Key) || w.C().FindObject(otSymbolObject, item.Key) ||
                   w.C().FindObject(otLineStudy, item.Key);
        };
        ASSERT_TRUE(present());

        // A double click as the mouse makes it; the editor opens once the control's event has returned.
        AnsiString edited;
        dialogs.Run = [&edited](QDialog& d) {
            if (auto* editor = dynamic_cast<TEditIndicatorForm*>(&d))
                edited = "indicator " + editor->IndicatorKey;
        };
        w.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, item.At, Qt::LeftButton);
        w.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, item.At, Qt::NoButton);
        w.Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, item.At, Qt::LeftButton);
        w.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, item.At, Qt::NoButton);
        // The window's dialogs by their class (not every one has its own meta-object).
        const auto dialog = [&w](auto* none) -> decltype(none) {
            for (QDialog* d : w.Form->findChildren<QDialog*>())
                if (auto* found = dynamic_cast<decltype(none)>(d))
                    return found;
            return nullptr;
        };
        const auto objectProp = [&dialog] { return dialog(static_cast<TGraphObjectProp*>(nullptr)); };
        const auto horLine = [&dialog] { return dialog(static_cast<THorLineParamForm*>(nullptr)); };
        ASSERT_TRUE(WaitFor([&] {
            if (auto* d = objectProp(); d && d->isVisible())
                edited = "object " + d->Key;
            if (auto* d = horLine(); d && d->isVisible() && d->Line)
                edited = "horizontal line " + d->Line->Key;
            return !edited.isEmpty() || (w.Dialogs.Settings && w.Dialogs.Settings->isVisible());
        }, 2000));
        EXPECT_EQ(edited.toStdString(), item.Editor + (" " + item.Key.toStdString()));
        EXPECT_FALSE(w.Dialogs.Settings && w.Dialogs.Settings->isVisible()) << "the chart settings opened";
        for (QDialog* d : std::initializer_list<QDialog*> {objectProp(), horLine()})
            if (d)
                d->hide();
        if (w.Dialogs.Settings)
            w.Dialogs.Settings->hide();

        // A click selects it; Delete takes it away, and nothing else.
        const size_t objects = w.C().Objects().size();
        const size_t series = w.C().Series().size();
        w.Click(Qt::LeftButton, item.At);
        QTest::keyClick(&w.W(), Qt::Key_Delete);
        EXPECT_FALSE(present());
        EXPECT_EQ(w.Form->ChartData.GetSymbols().size(), 1u) << "the symbol went instead";
        EXPECT_TRUE(w.C().FindSeries("EURUSD.close"));
        if (item.Editor == std::string("indicator"))
            EXPECT_LT(w.C().Series().size(), series);
        else
            EXPECT_EQ(w.C().Objects().size(), objects - 1);
    }
}

TEST(ChartEvents, TheCrossHairShowsWhileTheLeftButtonIsHeldAndTheMiddleButtonSwitchesItsMode)
{
    TEventWindow w;
    const QPoint at = w.At(0, 25, 0.05);
    const int quiet = w.ForeAlongRow(at.y());

    w.Click(Qt::MiddleButton, at);
    EXPECT_TRUE(w.Form->CrossHair);
    w.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton);
    EXPECT_TRUE(w.C().CrossHairs);
    // It follows the mouse while the button is held: a dotted line across the plot at the mouse's row.
    const QPoint moved = at + QPoint(-40, 30);
    w.Mouse(QEvent::MouseMove, Qt::NoButton, moved, Qt::LeftButton);
    EXPECT_TRUE(w.C().CrossHairs);
    EXPECT_EQ(w.W().MousePos(), moved);
    const int plot = w.W().CurrentLayout().Plot.width();
    EXPECT_GT(w.ForeAlongRow(moved.y()), quiet + plot / 4);
    w.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, moved, Qt::NoButton);
    // Moving with the button up takes it away; the mode stays until the middle button again.
    w.Mouse(QEvent::MouseMove, Qt::NoButton, moved + QPoint(5, 0), Qt::NoButton);
    EXPECT_FALSE(w.C().CrossHairs);
    EXPECT_LT(w.ForeAlongRow(moved.y()), quiet + plot / 4);
    EXPECT_TRUE(w.Form->CrossHair);
    w.Click(Qt::MiddleButton, at);
    EXPECT_FALSE(w.Form->CrossHair);
    w.Mouse(QEvent::MouseButtonPress, Qt::LeftButton, at, Qt::LeftButton);
    EXPECT_FALSE(w.C().CrossHairs);
    w.Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, at, Qt::NoButton);
}

TEST(ChartEvents, SymbolObjectsAndTextsArePlacedWhereClickedTypedAndDeleted)
{
    TEventWindow w;
    TGraphForm& f = *w.Form;
    int placed = 0;
    for (int type : {1, 2, 3, 5, 6, 7}) {
        SCOPED_TRACE(type);
        f.AddSymbolObject(type);
        EXPECT_TRUE(f.Busy);
        EXPECT_EQ(f.MouseMode, 100 + type);
        const QPoint at = w.At(0, 4 + 5 * placed, 0.4);
        w.Click(Qt::LeftButton, at);
        ++placed;
        EXPECT_EQ(f.MouseMode, 1000);
        EXPECT_FALSE(f.Busy);
        ASSERT_EQ(w.Marks(), placed);
        const TChartObject& o = w.C().Objects().back();
        EXPECT_EQ(o.Type, otSymbolObject);
        EXPECT_EQ(o.Symbol, type);
        EXPECT_EQ(o.Panel, 0);
        EXPECT_EQ(o.Record1, 4 + 5 * (placed - 1));
        EXPECT_NEAR(o.Value1, w.W().ValueAtPixel(0, at.y()), 1e-9);
        EXPECT_EQ(o.Text, "Text remark\r\nto symbol");
        EXPECT_TRUE(o.Key.startsWith("Symbol Object "));
    }
    // Keys stay apart even when drawn from a small range.
    std::set<AnsiString> keys;
    for (const TChartObject& o : w.C().Objects())
        if (o.Type == otSymbolObject)
            keys.insert(o.Key);
    EXPECT_EQ(keys.size(), 6u);

    // A text: placed by the click, typed, kept with Enter.
    f.AddTextObject();
    EXPECT_EQ(f.MouseMode, 201);
    const QPoint at = w.At(0, 32, 0.7);
    w.Click(Qt::LeftButton, at);
    ASSERT_NE(w.W().TextEditor(), nullptr);
    QTest::keyClicks(w.W().TextEditor(), "Breakout");
    QTest::keyClick(w.W().TextEditor(), Qt::Key_Return);
    EXPECT_EQ(w.W().TextEditor(), nullptr);
    const TChartObject* text = w.Only(otTextObject);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "Breakout");
    EXPECT_EQ(text->Record1, 32);
    const AnsiString textKey = text->Key;

    // Selected with a click and deleted with the Delete key.
    w.Click(Qt::LeftButton, at + QPoint(4, 4));
    EXPECT_EQ(w.C().SelectedType, otTextObject);
    QTest::keyClick(&w.W(), Qt::Key_Delete);
    EXPECT_EQ(w.C().FindObject(otTextObject, textKey), nullptr);

    // A text left empty takes itself away again.
    f.AddTextObject();
    w.Click(Qt::LeftButton, w.At(0, 20, 0.2));
    ASSERT_NE(w.W().TextEditor(), nullptr);
    QTest::keyClick(w.W().TextEditor(), Qt::Key_Return);
    EXPECT_EQ(w.Only(otTextObject), nullptr);

    // A placing ended by a click beside every panel places nothing.
    f.AddSymbolObject(7);
    w.Click(Qt::LeftButton, QPoint(w.W().width() - 5, 5));
    EXPECT_EQ(f.MouseMode, 1000);
    EXPECT_EQ(w.C().PlacingType(), 0);
    EXPECT_EQ(w.Marks(), 6);
}

TEST(ChartEvents, ObjectsAreFiledUnderTheSymbolOfThePanelTheyWereDrawnOn)
{
    TEventWindow w;
    TGraphForm& f = *w.Form;
    f.AddSymbol(1, "USDJPY");
    TChartFixture::Answer(f, w.Fx.Host.Requests.back(), 40);
    QApplication::processEvents();
    f.Redraw(true);
    const int second = w.C().GetPanelBySeriesName("USDJPY.close");
    const int volume = w.C().GetPanelBySeriesName("EURUSD.volume");
    ASSERT_EQ(volume, 1);
    ASSERT_EQ(second, 2);

    // A study and a horizontal line on the second symbol's panel belong to that symbol.
    f.AddLineStudy(stTrendLine);
    w.Drag(w.At(second, 10, 0.8), w.At(second, 30, 0.2));
    ASSERT_EQ(f.StudyDB->Count(), 1);
    EXPECT_EQ(f.StudyDB->Items().back()->Series, "USDJPY.close");
    f.BeginAddHorLine();
    w.Click(Qt::LeftButton, w.At(second, 20, 0.5));
    ASSERT_EQ(f.StudyDB->Count(), 2);
    EXPECT_EQ(f.StudyDB->Items().back()->Series, "USDJPY.close");

    // On the volume panel: drawn, but filed under no symbol.
    f.AddLineStudy(stTrendLine);
    w.Drag(w.At(volume, 10, 0.8), w.At(volume, 30, 0.2));
    f.BeginAddHorLine();
    w.Click(Qt::LeftButton, w.At(volume, 20, 0.5));
    EXPECT_EQ(f.StudyDB->Count(), 2);
    // The first symbol's panel is its own.
    f.BeginAddHorLine();
    w.Click(Qt::LeftButton, w.At(0, 20, 0.5));
    ASSERT_EQ(f.StudyDB->Count(), 3);
    EXPECT_EQ(f.StudyDB->Items().back()->Series, "EURUSD.close");
}

TEST(ChartEvents, PictureNamesGetTheBmpEndingUnlessTheyHoldIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/eurusd", "/tmp/eurusd.bmp"},
        {"/tmp/eurusd.bmp", "/tmp/eurusd.bmp"},
        {"/tmp/eurusd.bmp.old", "/tmp/eurusd.bmp.old"},
        {"/tmp/a.bmpx", "/tmp/a.bmpx"},
        {"/tmp/eurusd.png", "/tmp/eurusd.png.bmp"},
        {"/tmp/EURUSD.BMP", "/tmp/EURUSD.BMP.bmp"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(TGraphForm::BitmapFileName(QString::fromLatin1(chosen)), QString::fromLatin1(written)) << chosen;
}
