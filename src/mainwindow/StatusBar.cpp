// The status bar's panels and the MDI area's background picture.
#include "mainwindow/StatusBar.h"

#include "platform/PaintPacer.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The margin panels hold the longer Russian labels and their figures in the bar's own font.
constexpr std::array<int, StatusPanelCount> Preferred = {100, 140, 150, 180, 140, 140, 500, 110, 110};

// From stage 1 on, one panel stretches (taking the rest) and the kept ones have their preferred width.
struct TStage
{
    int Stretch;
    unsigned Kept; // bit n: panel n keeps its preferred width; the others (but Stretch) get 0
};
constexpr TStage Stages[] = {
    {6, 0b110111111}, {7, 0b100111111}, {0, 0b100111110}, {5, 0b100011110},
    {4, 0b100001110}, {3, 0b100000110}, {2, 0b100000010}, {1, 0b100000000},
};

constexpr int KeptWidth(unsigned kept)
{
    int sum = 0;
    for (int i = 0; i < StatusPanelCount; ++i)
        if ((kept >> i) & 1)
            sum += Preferred[i];
    return sum;
}

// A stage applies below the width the stage before it keeps fixed: below that the stretching panel of the
// stage before would have nothing, and the last panel would be cut. The widths decide the thresholds, so a
// panel made wider moves them with it.
constexpr int StageBelow(size_t stage)
{
    return KeptWidth(stage == 0 ? (1u << StatusPanelCount) - 1 : Stages[stage - 1].Kept);
}

const QColor DarkGreen(0, 69, 0);
const QColor DarkBrown(81, 23, 0);
const QColor SkyBlue(166, 202, 240);
const QColor MoneyGreen(192, 220, 192);
const QColor InfoBackground(255, 255, 225);

} // namespace

std::array<int, StatusPanelCount> StatusPanelWidths(int w)
{
    std::array<int, StatusPanelCount> widths = Preferred;
    for (size_t s = 0; s < std::size(Stages); ++s) {
        const TStage& stage = Stages[s];
        // A balance figure shows whole, in the bar's own font, or not at all: a balance panel left narrower
        // than it needs goes with the next stage.
        const int before = s > 0 ? Stages[s - 1].Stretch : -1;
        const bool squeezed = before >= 1 && before <= 5 && widths[before] < Preferred[before];
        if (w >= StageBelow(s) && !squeezed)
            break;
        int fixed = 0;
        for (int i = 0; i < StatusPanelCount; ++i) {
            widths[i] = (stage.Kept >> i) & 1 ? Preferred[i] : 0;
            if (i != stage.Stretch)
                fixed += widths[i];
        }
        widths[stage.Stretch] = qMax(0, w - fixed);
    }
    return widths;
}

TStatusPanelLook StatusPanelLook(int panel, const TStatusState& state)
{
    TStatusPanelLook look;
    const QString& text = panel >= 0 && panel < StatusPanelCount ? state.Texts[panel] : QString();
    switch (panel) {
    case 0:
        look.TextColor = DarkGreen;
        look.Text = text;
        break;
    case 1: case 2: case 3: case 4: case 5:
        look.TextColor = DarkBrown;
        look.Text = state.ShowBalance ? text : QString();
        break;
    case 6:
        look.TextColor = DarkBrown;
        look.Text = text;
        break;
    case 7:
        if (!state.Unlocked) {
            look.Filled = true;
            look.Fill = SkyBlue;
            look.Bold = true;
            look.Indent = 6;
            look.Text = QStringLiteral("Lock mode");
        }
        break;
    case 8: {
        look.Filled = true;
        look.Text = text;
        const int ms = text.indexOf(QLatin1String("ms"));
        if (text == QLatin1String("Offline") || text == QLatin1String("No signal"))
            look.Fill = Qt::red;
        else if (state.StatusOnline)
            look.Fill = MoneyGreen;
        else if (ms >= 0)
            look.Fill = text.left(ms).trimmed().toInt() >= 400 ? InfoBackground : MoneyGreen;
        else
            look.Fill = SkyBlue;
        break;
    }
    default:
        break;
    }
    return look;
}

QFont StatusPanelFont(const QFont& base, const QString& text, int width, int* advance)
{
    QFont font = base;
    int measured = 0;
    if (!advance)
        advance = &measured;
    *advance = 0;
    auto fits = [&] {
        *advance = QFontMetrics(font).horizontalAdvance(text);
        return *advance <= width;
    };
    if (text.isEmpty() || fits())
        return font;
    for (int stretch : {int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        font.setStretch(stretch);
        if (fits())
            return font;
    }
    for (int pixels = font.pixelSize() > 0 ? font.pixelSize() - 1 : 10; pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        if (fits())
            return font;
    }
    return font;
}

TStatusBar2::TStatusBar2(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar2"));
    // The panels' widths were made for a font 11 pixels high.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    setSizeGripEnabled(false);
    setMinimumHeight(20);
    FPacer = new TPaintPacer(this, [this] {
        update(FChanged);
        FChanged = QRegion();
    });
}

void TStatusBar2::FitWidth(int barWidth)
{
    FWidths = StatusPanelWidths(barWidth);
    update();
}

QRect TStatusBar2::PanelRect(int panel) const
{
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += FWidths[i];
    const int width = FWidths[panel];
    // The last panel takes what is left of the bar.
    return QRect(left, 1, panel == StatusPanelCount - 1 ? qMax(width, this->width() - left) : width - 2, height() - 2);
}

void TStatusBar2::UpdatePanel(int panel)
{
    if (panel >= 0 && panel < StatusPanelCount && FWidths[panel] > 0) {
        // Figures that change with every quote show at the screen's pace, not once per quote.
        FChanged += PanelRect(panel);
        FPacer->Request();
    }
}

void TStatusBar2::paintEvent(QPaintEvent* event)
{
    FPacer->Done();
    QPainter painter(this);
    const TStatusState state = State ? State() : TStatusState();
    const QFont base = font();
    for (int i = 0; i < StatusPanelCount; ++i) {
        if (FWidths[i] <= 0)
            continue;
        const QRect panel = PanelRect(i);
        if (!event->region().intersects(panel))
            continue;
        ++PanelsDrawn;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(panel.adjusted(0, 0, -1, -1));
        const TStatusPanelLook look = StatusPanelLook(i, state);
        const QRect inner = panel.adjusted(1, 1, -1, -1);
        if (look.Filled)
            painter.fillRect(inner, look.Fill);
        const QRect textRect = inner.adjusted(look.Indent, 0, -2, 0);
        TShaped& shaped = FShaped[static_cast<size_t>(i)];
        if (shaped.Text != look.Text || shaped.Bold != look.Bold || shaped.Room != textRect.width() ||
            shaped.Base != base) {
            QFont font = base;
            font.setBold(look.Bold);
            shaped.Text = look.Text;
            shaped.Bold = look.Bold;
            shaped.Room = textRect.width();
            shaped.Base = base;
            shaped.Font = StatusPanelFont(font, look.Text, textRect.width(), &shaped.Width);
            shaped.Laid = QStaticText(look.Text);
            shaped.Laid.setTextFormat(Qt::PlainText);
            shaped.Laid.prepare(QTransform(), shaped.Font);
            const QFontMetrics metrics(shaped.Font);
            shaped.Height = metrics.height();
            ++TextsShaped;
        }
        if (look.Text.isEmpty())
            continue;
        painter.setFont(shaped.Font);
        painter.setPen(look.TextColor);
        // Left in the panel, centred on its height; what does not fit is cut at the panel's edge.
        const bool cut = shaped.Width > textRect.width();
        if (cut)
            painter.setClipRect(textRect);
        painter.drawStaticText(QPointF(textRect.left(), textRect.top() + (textRect.height() - shaped.Height) / 2), shaped.Laid);
        if (cut)
            painter.setClipping(false);
    }
}

// ==================================================================================================
// The main window's side: the bar, its widths and the background picture
// ==================================================================================================

#include "mainwindow/QuoteStation.h"
#include "connection/Session.h"
#include "platform/Codepage.h"
#include "platform/SecretStore.h"

#include <QEvent>
#include <QMdiArea>
#include <QPixmap>
#include <QTimer>

namespace {

// Paints the MDI area's background itself: no picture the size of the area is built at every resize.
class TBackgroundFilter : public QObject
{
public:
    TBackgroundFilter(TQuoteStation* station) : QObject(station), FStation(station) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (SecretStore && SecretStore->Held())
            QMetaObject::invokeMethod(SecretStore, &TSecretStore::Release, Qt::QueuedConnection);
        FStation->PaintBackground(*static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->rect());
        return true;
    }

private:
    TQuoteStation* FStation;
};

} // namespace

void TQuoteStation::CreateStatusBar()
{
    auto* bar = new TStatusBar2(this);
    bar->State = [this] {
        TStatusState state;
        for (int i = 0; i < StatusPanelCount; ++i)
            state.Texts[i] = AnsiToQt(StatusPanel(i));
        state.ShowBalance = ShowStatusBarBalance;
        state.Unlocked = Session().Unlocked;
        state.StatusOnline = Session().StatusOnline;
        return state;
    };
    setStatusBar(bar);
    if (MdiArea()) {
        MdiArea()->viewport()->installEventFilter(new TBackgroundFilter(this));
        // Windows that an arrangement placed past the edge, each at its smallest size, are scrolled to.
        MdiArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        MdiArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void TQuoteStation::PaintBackground(QWidget& viewport, const QRect& area)
{
    if (FStartupScan.joinable())
        FStartupScan.join();
    // A fresh home folder gets its files right after the first paint, not before it.
    if (!FShippedFilesQueued) {
        FShippedFilesQueued = true;
        QTimer::singleShot(0, this, [this] { InstallShippedFiles(); });
    }
    const QImage& picture = FBackground;
    QPainter painter(&viewport);
    painter.fillRect(area, QColor(0x82, 0x82, 0x82));
    // The picture's place follows the main window's outer size, so docking a toolbar does not move it.
    const QSize outer = frameGeometry().size();
    const QPoint at((outer.width() - picture.width() - 16) / 2, (outer.height() - picture.height() - 122) / 2);
    const QRect place(at, picture.size());
    // In bands of rows, each turned into plain colours first: the painter then copies the band's rows as they
    // are instead of blending the picture pixel by pixel through its colour table, and a larger picture of
    // colour indexes would be spread over helper threads.
    constexpr int Band = 48;
    const QImage::Format plain = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QRect shown = place & area;
    for (int top = shown.top(); top <= shown.bottom(); top += Band) {
        const QRect band(shown.left(), top, shown.width(), qMin(Band, shown.bottom() + 1 - top));
        painter.drawImage(band.topLeft(), picture.copy(band.translated(-at)).convertToFormat(plain));
    }
    // The subtitle under the name is a text of the interface, in the user's language, in the picture's
    // own grey; the picture leaves its band free.
    const QRect subtitle(place.left(), place.top() + 96, place.width(), 22);
    if (!picture.isNull() && subtitle.intersects(area)) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawText(subtitle, Qt::AlignHCenter | Qt::AlignVCenter, Text(952, "QuoteStation trading terminal"));
    }
}

void TQuoteStation::FormResize()
{
    if (auto* bar = qobject_cast<TStatusBar2*>(statusBar()))
        // The bar's own width, not the frame's: a stage that fits the frame would cut the last panel by the
        // window's borders.
        bar->FitWidth(width());
    UpdateShifts();
}
