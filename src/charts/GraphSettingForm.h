#pragma once
// TGraphSettingForm: the look of one chart window on four pages chosen from a tree (Panel, Chart, Other,
// Templates): the control's colours, grid, gradient, titles and font, the price style with its colours
// and widths, the number of visible bars, the online price line, the trade items, the bottom panel and
// the templates. Every change shows on the chart at once; Cancel puts back what the snapshot taken at
// opening holds. One lives for the whole run and is bound to a chart window each time it is shown.
#include "charts/ChartDialogs.h"
#include "platform/Types.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TChartModel;
class TGraphForm;

class TGraphSettingForm : public QDialog
{
public:
    // Pages of the tree and of the price style.
    enum TPage { pgPanel = 0, pgChart = 1, pgOther = 2, pgTemplates = 3 };
    enum TStylePage { spBar = 0, spCandle = 1, spLine = 2 };
    static constexpr int TemplateVersionWithComment = 8430126; // versions above it carry a comment

    explicit TGraphSettingForm(QWidget* parent = nullptr);

    // Binds the dialog to the chart window: its control, its settings and its operations.
    void Bind(TGraphForm* form);
    QPointer<TGraphForm> GraphForm;
    TChartModel* ChartControl = nullptr;
    short VisibleCount = 0;
    // The templates of the chart window; unset, their buttons stay disabled.
    std::function<void(const AnsiString& name)> ApplyTemplateFile;
    std::function<void()> ShowTemplateSaver;
    // The program folder; templates live under Templates/.
    QString Home;
    // Runs once the dialog has closed (the chart window's redraw).
    std::function<void()> OnClosed;
    // Colour and font dialogs; unset, the real ones.
    std::function<void(TColor start, ChartDialogKit::TColorAnswer done)> ChooseColor;
    std::function<void(const QFont& start, ChartDialogKit::TFontAnswer done)> ChooseFont;

    void FormShow();
    void LoadControls();
    void SaveState();
    void RestoreState();
    void FillTemplates();
    void ShowPage(int page);
    void ShowStylePage(int page);
    void BtnOKClick();
    void BtnCancelClick();
    void RGPriceStyleClick(int item);
    void ChBGradientEnableClick();
    void CBTemplateChange();
    void BtnLoadTemplateClick();
    // The highlighted template entry; null when none is.
    QListWidgetItem* SelectedTemplate() const;
    void BtnSaveTemplateClick();
    void BtnTextFontClick();
    // The colour button of that object name: the colour dialog, then the button's action.
    void ColorButtonClick(const QString& name);

    int CurrentPage() const;
    int CurrentStylePage() const;
    // The colours kept while the gradient is off.
    TColor GradientTop = 0;
    TColor GradientBottom = 0;

    QTreeWidget* TreeView1;
    QStackedWidget* Pages;
    // Panel
    QGroupBox* GroupBox1;
    QPushButton* BtnScaleColor;
    QPushButton* BtnBackColor;
    QCheckBox* ChBDisplayTitles;
    QCheckBox* ChBPanelBorders;
    QCheckBox* ChBPanelSeparator;
    QCheckBox* ChBLineColorByDirection;
    QCheckBox* ChBVolumeColorByClose;
    QGroupBox* GroupBox3;
    QPushButton* BtnGradientTop;
    QPushButton* BtnGradientBottom;
    QCheckBox* ChBGradientEnable;
    QGroupBox* GroupBox2;
    QPushButton* BtnGridColor;
    QCheckBox* ChBShowXGrid;
    QCheckBox* ChBShowYGrid;
    // Chart
    QLabel* Label1;
    QSpinBox* UDWinCount;
    QPushButton* BtnVolumeColor;
    QCheckBox* ChBThreeDStyle;
    QGroupBox* RGPriceStyle;
    QButtonGroup* PriceStyleItems;
    QStackedWidget* PageControl1;
    QGroupBox* TabSheet4;
    QGroupBox* TabSheet5;
    QGroupBox* TabSheet6;
    QPushButton* BtnBarUpColor;
    QPushButton* BtnBarDownColor;
    QLabel* Label3;
    QSpinBox* UDBarWidth;
    QPushButton* BtnUpColor;
    QPushButton* BtnDownColor;
    QPushButton* BtnOutlineUpColor;
    QPushButton* BtnOutlineDownColor;
    QPushButton* BtnBorderColor;
    QCheckBox* ChBInvisibleOutline;
    QPushButton* BtnLineColor;
    QLabel* Label2;
    QSpinBox* UDLineWidth;
    // Other
    QPushButton* BtnTextFont;
    QCheckBox* ChBBottomControlInvisible;
    QGroupBox* GroupBox4;
    QPushButton* BtnLimitColor;
    QPushButton* BtnStopColor;
    QPushButton* BtnShortOpenPosColor;
    QPushButton* BtnLongOpenPosColor;
    QCheckBox* ChBShowTradeItems;
    QGroupBox* GroupBox5;
    QCheckBox* ChBOnlinePriceEnable;
    QPushButton* BtnOnlinePriceColor;
    // Templates
    QListWidget* CBTemplate;
    QLabel* Label5;
    QPushButton* BtnLoadTemplate;
    QPushButton* BtnSaveTemplate;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Cancel, Esc and the caption's close button all put the snapshot back.
    void reject() override;

private:
    struct TState
    {
        TColor ChartForeColor = 0, ChartBackColor = 0, GradientTop = 0, GradientBottom = 0, GridColor = 0;
        bool DisplayTitles = false, XGrid = false, YGrid = false, DisplayTitleBorder = false, ThreeDStyle = false;
        AnsiString FontName;
        int FontSize = 0;
        TColor VolumeColor = 0;
        bool Separator = false;
        unsigned char PriceStyle = 0;
        TColor BarUp = 0, BarDown = 0, CandleUp = 0, CandleDown = 0, OutlineUp = 0, OutlineDown = 0;
        bool InvisibleOutline = false;
        TColor BarColor = 0, PriceLineColor = 0;
        int BarWidth = 1, LineWidth = 1;
        TColor OnlinePriceColor = 0;
        bool OnlinePrice = false;
        bool Panel2Hidden = false;
    };
    bool Bound() const { return GraphForm && ChartControl; }
    AnsiString VolumeSeries() const;
    void AskColor(TColor start, ChartDialogKit::TColorAnswer done);
    void Repaint();
    void Swatch(QPushButton* button, TColor color);
    void ShowSwatches();
    TState FState;
    bool FLoading = false;
    bool FWidthsLoading = false;
    bool FStyleSwitch = false;
};
