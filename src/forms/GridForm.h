#pragma once
// The grid windows' common machinery: the display properties of each window kind, a string grid with a
// fixed header row whose cells the window colours itself, and TGridForm, the skinned child window (its
// caption navy while active) that lays a grid out from its kind's properties (first layout, proportional
// column widths on resize, the column widths in its layout record, the mouse-row rule) with a status bar
// below it. The open positions,
// active orders, trades, order statistic, alarm list and account operations windows build on it.
#include "forms/ChildForm.h"
#include "forms/WindowProps.h"
#include "platform/Color.h"

#include <QFont>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QStatusBar;
class QToolBar;
class TSlimForm;

// The colours of one cell as the window decides them.
struct TCellColors
{
    QColor Brush;
    QColor Font;
};

// A string grid: row 0 of the windows' numbering is the header; rows 1.. are the table's rows 0...
class TStringGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Rows and columns in the windows' numbering, header included.
    void SetRowCount(int rows);
    int RowCount() const { return rowCount() + 1; }
    void SetColCount(int cols);
    int ColCount() const { return columnCount(); }
    // Row 0 sets a header text.
    void SetCell(int col, int row, const QString& text);
    QString Cell(int col, int row) const;
    // The selected row in the windows' numbering (1 for the first data row). A grid nobody has touched
    // marks its first row; one whose selected record the server took away marks none (0) until the user
    // chooses again.
    int Row() const;
    void SetRow(int row);
    void ClearRow();
    // Row under a point of the viewport in the windows' numbering less one: the list index, or -1.
    int IndexAt(int y) const;
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    void SetGridLineWidth(int width);

    // Colours of a data cell (row in the windows' numbering); unset leaves the defaults.
    std::function<TCellColors(int col, int row)> CellColors;
    // The last mouse press: its button and its list index (-1 on the header row).
    std::function<void(Qt::MouseButton button, int index, QPoint globalPos)> OnMouseDown;
    std::function<void()> OnMouseUp;
    std::function<void()> OnDblClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool FNoRow = false;
};

class TGridForm : public TChildForm
{
    Q_OBJECT

public:
    TGridForm(unsigned char kind, int lastCol, int statusPanels, QWidget* parent = nullptr);

    // The kind's display properties (a spare record for a kind outside the table).
    TWindowProps& Props() const;
    unsigned char Kind;
    int LastCol;
    unsigned char StatusRows = 1;
    bool Ready = false;
    // List index of the row under the last mouse press; -1 for the header.
    int ClickedIndex = 0;

    // The skin: caption bar (navy while the window is active) and borders around the client area.
    TSlimForm* SlimForm;
    TStringGrid* Grid() const { return FGrid; }
    QString StatusText(int panel) const;
    void SetStatusText(int panel, const QString& text);
    // The panel shows its text shortened: it does not fit the panel's width.
    bool StatusTextCut(int panel) const;
    QStatusBar* StatusBar() const { return FStatusBar; }

    // First layout from the kind's properties.
    void InitLayout();
    // Proportional column widths for the window's client width; nothing until Ready.
    virtual void FormResize();
    // The base record, then every column's width.
    void StreamLayout(unsigned char mode, TIPString& msg, int version) override;
    int WholeToolBarWidth() const override;
    // Every measured column whole and the rows it opened with in sight.
    QSize ReadableSize() const override;
    // The properties changed: font, row height, grid lines again, then a full refill.
    virtual void ApplyProperties();
    // The callback of the kind's Properties dialog: every change shown at once, and the window as it stood
    // when the dialog opened, with its size and columns, once the look is back to the one it had (Cancel).
    std::function<void()> PropertiesChanged();
    virtual void FillGrid(int mode) = 0;

protected:
    // The measured sample widths of the columns the store measures, and the row height of its font.
    virtual void MeasureColumns(const QFont& font, int* widths) = 0;
    virtual int MeasureRowHeight(const QFont& font) = 0;
    // Rows of data (the store's last index + 1).
    virtual int DataCount() const = 0;
    // Status panel widths for a client width; the default gives equal shares.
    virtual std::vector<int> StatusWidths(int clientWidth) const;
    void ApplyStatusWidths();
    // The client size into the kind's properties, for its next window: the normal state's only.
    void KeepClientSize();
    // The pixels the integer division of FormResize left go to the columns in turn, from where the last
    // resize of the kind stopped.
    void SpreadRemainder(int* widths, int left);
    // The grid between an optional tool bar and the status bar.
    void SetToolBar(QWidget* toolBar);
    void SetGridWidget(QWidget* center);
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The area inside the skin, which the properties' client size stands for.
    int ClientWidth() const;
    int ClientHeight() const;
    // Extra height the first layout gives beyond the grid's rows (a second pane's tool bar).
    int ExtraHeight = 0;
    // The tool bars' height and ExtraHeight: the client height the properties hold leaves them out.
    int BarsHeight() const;
    // The client width the widest tool bar needs to show all its buttons.
    int ToolBarsWidth() const;
    // The window is kept at least as wide as its tool bars.
    void HoldToolBars();
    // The header and one whole row are the least the window shows, however it is sized, tiled or scaled.
    void HoldARow();
    // A shown window in the normal state smaller than that grows to it (a larger font).
    void GrowToHoldARow();
    // The client height that shows the header and `rows` data rows whole, with the status bar, in the
    // fonts they are drawn in.
    int RowsHeight(int rows) const;
    // A grid's header and one whole row of the kind's font, with room for the scroll bar of a grid narrower
    // than its columns.
    int OneRowHeight(const TStringGrid* grid) const;
    // Narrower than the measured columns: they keep those widths and the grid scrolls sideways.
    bool NarrowerThanTexts(int available) const;
    QSize LeastScaledSize() const override;
    // The narrowest the columns get: fitted into less, they would cut their texts.
    const std::array<int, 30>& MeasuredWidths() const { return FMeasuredWidths; }

private:
    TStringGrid* FGrid;
    QStatusBar* FStatusBar;
    std::vector<QLabel*> FPanels;
    std::vector<QString> FStatusTexts; // as set; a panel may show a shortened one
    void ShowStatusText(int panel);
    class QVBoxLayout* FLayout;
    QWidget* FCenter;
    QWidget* FToolBars = nullptr;
    // The main tool bar and the rows its buttons wrap onto.
    std::vector<QToolBar*> FToolRows;
    void WrapToolBar(int width);
    QSize FClientWanted;
    bool FLaidOut = false;
    // The column widths the first layout measured from the texts: the narrowest the columns get.
    std::array<int, 30> FMeasuredWidths {};
};
