#pragma once
// TStatusBar2: the main window's status bar of nine owner-drawn panels. Their widths follow the window's
// width in stages; their colours follow the panel, its text and the session state.
#include <QColor>
#include <QFont>
#include <QRegion>
#include <QStaticText>
#include <QStatusBar>
#include <QString>

#include <array>
#include <functional>

class TPaintPacer;

inline constexpr int StatusPanelCount = 9;

// The widths of panels 0..8 for a bar of the width.
std::array<int, StatusPanelCount> StatusPanelWidths(int width);

// How a panel is drawn: its text and colour, and the background filled behind it (when Filled).
struct TStatusPanelLook
{
    QString Text;
    QColor TextColor = Qt::black;
    bool Filled = false;
    QColor Fill;
    bool Bold = false;
    int Indent = 2;
};

// What the panels show: the texts and the three switches that decide their looks.
struct TStatusState
{
    std::array<QString, StatusPanelCount> Texts;
    bool ShowBalance = true;
    bool Unlocked = true;
    bool StatusOnline = false;
};

TStatusPanelLook StatusPanelLook(int panel, const TStatusState& state);

// The font a panel's text is drawn in: the bar's own when the text fits the width, else narrower and then
// smaller faces of it (down to 9 pixels), so that a long label (the Russian ones) still shows its figure.
// `advance`, when given, takes the text's width in that font.
QFont StatusPanelFont(const QFont& base, const QString& text, int width, int* advance = nullptr);

class TStatusBar2 : public QStatusBar
{
    Q_OBJECT

public:
    explicit TStatusBar2(QWidget* parent = nullptr);
    // Asked at every paint.
    std::function<TStatusState()> State;
    // Sets the panel widths from the bar's width.
    void FitWidth(int barWidth);
    const std::array<int, StatusPanelCount>& Widths() const { return FWidths; }
    // Repaints only that panel: its text changed.
    void UpdatePanel(int panel);
    QRect PanelRect(int panel) const;
    // Panels drawn and texts laid out (fitted to their panel and shaped) since the counters were reset.
    int PanelsDrawn = 0;
    int TextsShaped = 0;
    TPaintPacer* RepaintPacer() const { return FPacer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int, StatusPanelCount> FWidths {100, 140, 140, 160, 140, 140, 100, 100, 50};
    // Panels whose texts changed, repainted at the screen's pace.
    TPaintPacer* FPacer = nullptr;
    QRegion FChanged;
    // Each panel's text as last laid out: it is fitted and shaped again only when it or its room changes.
    struct TShaped
    {
        QString Text;
        bool Bold = false;
        int Room = -1;
        QFont Base;
        QFont Font;
        QStaticText Laid;
        int Height = 0;
        int Width = 0;
    };
    std::array<TShaped, StatusPanelCount> FShaped;
};
