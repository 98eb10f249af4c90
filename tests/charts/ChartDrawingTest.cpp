// Drawing on a chart window with the real control: every tool drawn with the mouse and stored with its
// bar dates, a horizontal line placed with a click, the objects back on their bars after a reload, a
// period change and a replaced symbol, and the Delete, Ctrl+C and Ctrl+P keys.
#include "ChartWindowFixture.h"
#include "charts/ChartControlWidget.h"
#include "charts/drawings/DrawingTools.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace {

struct TDrawingWindow
{
    TChartFixture Fx;
    std::unique_ptr<TGraphForm> Form;

    TDrawingWindow()
    {
        Form = Fx.OpenShown();
    }
    TStockChartX& W() { return *Form->ChartWidget(); }
    QPoint At(int record, double share)
    {
        const TChartLayout l = W().CurrentLayout();
        const int y1 = W().PanelY1(0), y2 = W().PanelY2(0);
        return QPoint(static_cast<int>(l.XOf(record)), y1 + static_cast<int>((y2 - y1) * share));
    }
    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
    {
        QMouseEvent e(type, QPointF(at), QPointF(W().mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&W(), &e);
    }
    void Drag(const QPoint& from, const QPoint& to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    int OnChart() const
    {
        int n = 0;
        for (const auto& s : Form->StudyDB->Items())
            n += Form->Chart().FindObject(otLineStudy, s->Key) != nullptr;
        return n;
    }
};

} // namespace

TEST(ChartDrawing, EveryToolDrawnWithTheMouseIsStoredAndComesBackAfterRebuilds)
{
    TDrawingWindow w;
    TGraphForm& f = *w.Form;
    ASSERT_EQ(f.Chart().RecordCount(), 40);
    for (int type = 0; type < StudyTypeCount; ++type) {
        f.AddLineStudy(type);
        EXPECT_TRUE(f.Busy);
        EXPECT_EQ(f.DrawingCode, type);
        w.Drag(w.At(10, 0.7), w.At(30, 0.3));
        ASSERT_EQ(f.StudyDB->Count(), type + 1) << type;
        auto* s = dynamic_cast<TStockStudy*>(f.StudyDB->Items().back().get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Type, type);
        EXPECT_EQ(s->Series, "EURUSD.close");
        EXPECT_DOUBLE_EQ(s->StartDate, f.Chart().GetJDate(10)) << type;
        EXPECT_DOUBLE_EQ(s->EndDate, f.Chart().GetJDate(30)) << type;
        EXPECT_LT(s->StartValue, s->EndValue);
        EXPECT_EQ(s->Color, 255u); // the default look of new studies
        EXPECT_FALSE(f.Busy);
        EXPECT_EQ(f.DrawingCode, -1);
    }
    f.BeginAddHorLine();
    EXPECT_EQ(f.DrawingCode, 200);
    w.Drag(w.At(20, 0.5), w.At(20, 0.5));
    ASSERT_EQ(f.StudyDB->Count(), StudyTypeCount + 1);
    auto* line = dynamic_cast<THorline*>(f.StudyDB->Items().back().get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Color, 0xFFFFu);
    EXPECT_NEAR(line->Price, w.W().ValueAtPixel(0, w.At(20, 0.5).y()), 1e-9);
    EXPECT_FALSE(f.HorLineArmed);
    EXPECT_EQ(w.OnChart(), StudyTypeCount + 1);

    // A reload: the records are replaced, the objects come back on their dates.
    f.Reload();
    TChartFixture::Answer(f, w.Fx.Host.Requests.back(), 40);
    EXPECT_EQ(w.OnChart(), StudyTypeCount + 1);
    const TStudy* first = f.StudyDB->Items().front().get();
    EXPECT_EQ(f.Chart().FindObject(otLineStudy, first->Key)->Record1, 10);

    // Another period and back.
    f.SetPeriod(itM15);
    TChartFixture::Answer(f, w.Fx.Host.Requests.back(), 40);
    f.SetPeriod(itM5);
    if (!f.ChartData.IsComplete())
        TChartFixture::Answer(f, w.Fx.Host.Requests.back(), 40);
    EXPECT_EQ(w.OnChart(), StudyTypeCount + 1);
    EXPECT_EQ(f.Chart().FindObject(otLineStudy, first->Key)->Record1, 10);

    // The symbol replaced: the objects go over to the new one (read back from the chart's own template).
    f.ReplaceSymbol(1, "USDJPY");
    TChartFixture::Answer(f, w.Fx.Host.Requests.back(), 40);
    ASSERT_EQ(f.StudyDB->Count(), StudyTypeCount + 1);
    for (const auto& s : f.StudyDB->Items())
        EXPECT_EQ(s->Series, "USDJPY.close");
    EXPECT_EQ(w.OnChart(), StudyTypeCount + 1);
}

TEST(ChartDrawing, DeleteCopyAndPasteWorkOnTheSelectedLine)
{
    TDrawingWindow w;
    TGraphForm& f = *w.Form;
    f.AddLineStudy(stTrendLine);
    w.Drag(w.At(10, 0.6), w.At(30, 0.4));
    ASSERT_EQ(f.StudyDB->Count(), 1);
    const AnsiString key = f.StudyDB->Items().front()->Key;

    // A click on its middle selects it; Ctrl+C, then Ctrl+P twice: two copies on the chart and stored.
    w.Drag(w.At(20, 0.5), w.At(20, 0.5));
    ASSERT_EQ(w.W().SelectedKey, key);
    QTest::keyClick(&w.W(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&w.W(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&w.W(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(f.StudyDB->Count(), 3);
    const int shift = (f.Chart().LastVisibleRecord() - f.Chart().FirstVisibleRecord()) / 15 + 10;
    for (int i = 1; i <= 2; ++i) {
        const TStudy* copy = f.StudyDB->Items()[static_cast<std::size_t>(i)].get();
        EXPECT_TRUE(copy->Key.startsWith("Trendline "));
        const TChartObject* o = f.Chart().FindObject(otLineStudy, copy->Key);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Record1, 10 + shift);
    }
    EXPECT_NE(f.StudyDB->Items()[1]->Key, f.StudyDB->Items()[2]->Key);

    // Only the left Control key counts: with the right one held, C and P copy and paste nothing.
    const struct
    {
        const char* Side;
        quint32 Symbol; // the X11 key symbol of the Control key held
        int Count;      // lines stored after Ctrl+C and Ctrl+P
    } sides[] = {{"right", 0xffe4, 3}, {"left", 0xffe3, 4}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Side);
        w.Drag(w.At(20, 0.5), w.At(20, 0.5));
        ASSERT_EQ(w.W().SelectedKey, key);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 0, side.Symbol, 0);
        QApplication::sendEvent(&w.W(), &down);
        QTest::keyClick(&w.W(), Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(&w.W(), Qt::Key_P, Qt::ControlModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 0, side.Symbol, 0);
        QApplication::sendEvent(&w.W(), &up);
        EXPECT_EQ(f.StudyDB->Count(), side.Count);
    }
    // The copies made above go, so that the store holds the original and its two first copies again.
    f.StudyDB->Remove(f.StudyDB->Items().back()->Key);
    ASSERT_EQ(f.StudyDB->Count(), 3);

    // Delete takes the selected line off the chart and out of the store; with nothing selected, nothing.
    w.Drag(w.At(20, 0.5), w.At(20, 0.5));
    QTest::keyClick(&w.W(), Qt::Key_Delete);
    EXPECT_EQ(f.StudyDB->Count(), 2);
    EXPECT_EQ(f.StudyDB->Find(key), nullptr);
    EXPECT_EQ(f.Chart().FindObject(otLineStudy, key), nullptr);
    QTest::keyClick(&w.W(), Qt::Key_Delete);
    EXPECT_EQ(f.StudyDB->Count(), 2);

    // A line moved by its first anchor is stored where it now lies.
    auto* s = static_cast<TStockStudy*>(f.StudyDB->Items()[0].get());
    const TChartObject* o = f.Chart().FindObject(otLineStudy, s->Key);
    ASSERT_NE(o, nullptr);
    const double before = s->StartDate;
    w.W().SelectedKey = s->Key;
    w.W().SelectedType = otLineStudy;
    const TChartLayout l = w.W().CurrentLayout();
    double max = 0, min = 0;
    TChartRenderer::PanelRange(w.W(), 0, l, max, min);
    const TDrawingFrame frame {w.W(), l, 0, max, min};
    const QPoint grip(static_cast<int>(std::lround(frame.X(o->Record1))), static_cast<int>(std::lround(frame.Y(o->Value1))));
    w.Drag(grip, grip - QPoint(static_cast<int>(std::lround(2 * l.BarWidth)), 0));
    EXPECT_NEAR(s->StartDate, before - 2 * TGraphForm::PeriodStep(itM5), 1e-6);
}
