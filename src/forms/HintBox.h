#pragma once
// THintBox: a hint panel in the tooltip colour with a drop shadow, word-wrapping its lines to its width.
// With HTMLFormatting on, lines may carry a small markup: <B> <I> <U> <STRIKE> runs (and their closing
// tags), <CENTER> and <RIGHT> blocks and <BR> breaks. Any other tag is drawn as it stands.
#include "platform/Color.h"

#include <QFont>
#include <QSize>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QPainter;

// Style bits a run of text is drawn in.
enum THintStyle : int { hsBold = 1, hsItalic = 2, hsUnderline = 4, hsStrikeOut = 8 };

// One piece of text as the last paint drew it (kept so that callers and tests can see the layout).
struct THintRun
{
    int X = 0, Y = 0;
    QString Text;
    int Style = 0;
    bool operator==(const THintRun&) const = default;
};

class THintBox : public QWidget
{
    Q_OBJECT
public:
    explicit THintBox(QWidget* parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor value);
    const QStringList& Lines() const { return FLines; }
    void SetLines(const QStringList& value);
    int ShadowSize() const { return FShadowSize; }
    void SetShadowSize(int value);
    bool HTMLFormatting() const { return FHTMLFormatting; }
    void SetHTMLFormatting(bool value);
    bool DrawHintBox() const { return FDrawHintBox; }
    void SetDrawHintBox(bool value);

    // Display lines and their alignments (0 left, 1 centre, 2 right), rebuilt from Lines by Parse.
    const QStringList& Segments() const { return FSegments; }
    const QVector<int>& Alignments() const { return FAlignments; }

    void Parse();
    void ParseLine(QString line);
    // Reparses (with markup on) and repaints.
    void UpdateBox();

    // 1-based position of what in text at or after from; 0 when none or from lies beyond the text.
    static int FindNext(const QString& text, const QString& what, int from);
    // True when the text holds nothing but tags and at least one of them is a style tag.
    static bool OnlyContainsTags(const QString& text);

    // Width and height of a piece drawn with its style tags, starting from style; style is left unchanged.
    QSize TextExtentEx(const QString& text, int style) const;

    // Paints the box onto any painter the size of the control.
    void PaintBox(QPainter& painter);
    const QVector<THintRun>& DrawnRuns() const { return FRuns; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont StyledFont(int style) const;
    QSize PlainExtent(const QString& text, int style) const;
    // Draws a piece with its style tags at (x, y); the style tags stay in force afterwards.
    void TextOutEx(QPainter* painter, int x, int y, const QString& text);
    void DrawLines(QPainter& painter, bool markup);

    TColor FColor = clInfoBk;
    TColor FShadowColor = 0x808080;
    QStringList FLines;
    int FShadowSize = 4;
    bool FHTMLFormatting = true;
    bool FDrawHintBox = true;
    QStringList FSegments;
    QVector<int> FAlignments;

    int FStyle = 0;       // the canvas style while painting
    int FRowHeight = 0;   // height of the latest measurement
    QVector<THintRun> FRuns;
};
