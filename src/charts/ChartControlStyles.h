#pragma once
// The chart control's price styles that do not follow time: Renko bricks, Point and Figure columns, Kagi
// lines and three-line breaks, built from the closes of a series; and Darvas boxes from highs and lows.
// Empty values (ChartEmptyValue) are skipped.
#include <cstddef>
#include <vector>

struct TStyleBrick
{
    double Low = 0;
    double High = 0;
    bool Up = true;
    int Record = 0; // the record whose close made it
};

// The most bricks or boxes a style builds: a box size typed or read far too small for the prices would
// otherwise build bricks without end (or none at all once a brick is below the prices' precision).
constexpr std::size_t MaxStyleBoxes = 100000;

// Renko: a brick of box size each time the close moves a full box past the last brick; a reversal needs
// a full box beyond the far side of the last brick. It stops at MaxStyleBoxes bricks.
std::vector<TStyleBrick> RenkoBricks(const std::vector<double>& closes, double box);

// Three line break: a new line when the close passes the last line, a reversal line only when the close
// passes the extreme of the last `lines` lines.
std::vector<TStyleBrick> LineBreaks(const std::vector<double>& closes, int lines);

// Point and Figure: columns of X (up) and O (down) in whole boxes; a new column after `reversal` boxes
// against the current one. None when the prices span more than MaxStyleBoxes boxes.
struct TPnFColumn
{
    bool Up = true;
    int LowBox = 0;  // price = box index * box size
    int HighBox = 0;
    int Record = 0;  // the record that opened the column
};
std::vector<TPnFColumn> PointFigureColumns(const std::vector<double>& closes, double box, int reversal);

// Kagi: the turning points of the line. The line turns when the close goes back by the reversal amount
// (price units when byPoints, else a fraction of the last extreme); Thick marks a yang stretch.
struct TKagiPoint
{
    double Price = 0;
    int Record = 0;
    bool Thick = false; // the stretch from the previous point to this one
};
std::vector<TKagiPoint> KagiPoints(const std::vector<double>& closes, double reversal, bool byPoints);

// Darvas boxes: a top is a high not passed in the next three records, the bottom the lowest low of the
// records after it that holds for three records; the box lasts until a close leaves it.
struct TDarvasBox
{
    int FirstRecord = 0;
    int LastRecord = 0;
    double Top = 0;
    double Bottom = 0;
};
std::vector<TDarvasBox> DarvasBoxList(const std::vector<double>& highs, const std::vector<double>& lows,
                                      const std::vector<double>& closes);
