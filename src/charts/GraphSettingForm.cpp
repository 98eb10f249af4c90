/*
 * The settings dialog of one chart window: the constructor builds four pages chosen from the tree
 * (panel, chart, other, templates) and connects each control to write straight into the bound
 * TChartModel or TGraphForm and redraw. Bind must come before showing, because every handler does
 * nothing while Bound() is false. On show, FormShow fills the controls while FLoading is set,
 * copies the current look into FState and lists the templates; Cancel or Escape restores FState,
 * while OK keeps what is live. Colour and font choices come back through callbacks, which first
 * check that the same form is still bound.
 */
#include "charts/GraphSettingForm.h"

#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "connection/IPString.h"
#include "forms/SlimForm.h"
#include "platform/Codepage.h"
#include "texts/LanManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace ChartDialogKit;

namespace {

// The style codes of the radio items, in item order.
const unsigned char ItemCodes[10] = {psBar,    psCandle,     psLine,        psPointFigure,      psRenko,
                                     psKagi,   psThreeLineBreak, psEquiVolume, psEquiVolumeShadow, psCandleVolume};
// The text slot and English fallback of each radio item, in the same order as ItemCodes; an item's
// index is both its button id and its index here.
const std::pair<int, const char*> ItemTexts[10] = {
    {222, "Bar"}, {223, "Candle"}, {224, "Line"}, {225, "Point and Figure"}, {226, "Renko"}, {227, "Kagi"},
    {229, "Three Line Break"}, {230, "Equi Volume"}, {232, "Equi Volume Shadow"}, {233, "Candle Volume"}};

} // namespace

TGraphSettingForm::TGraphSettingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphSettingForm"));
    TSlimForm* slim = Skin(this, SlotText(566, "Chart Settings"));
    QWidget* c = slim->Client();

    TreeView1 = Named(new QTreeWidget(c), "TreeView1");
    TreeView1->setGeometry(8, 8, 120, 330);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    // The tree's item order must equal the order pages are added to Pages, because ShowPage uses
    // one index for both.
    const std::pair<int, const char*> nodes[] = {{567, "Panel"}, {584, "Chart"}, {601, "Other"}, {541, "Template"}};
    for (const auto& [slot, english] : nodes)
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList(SlotText(slot, english))));
    Pages = Named(new QStackedWidget(c), "Pages");
    Pages->setGeometry(136, 8, 420, 330);

    // ---- Panel
    auto* panel = new QWidget;
    GroupBox1 = new QGroupBox(SlotText(568, "Panel Settings"), panel);
    GroupBox1->setGeometry(0, 0, 420, 140);
    BtnScaleColor = ColorButton(GroupBox1, "BtnScaleColor", 569, "Scale Color", 10, 22);
    BtnBackColor = ColorButton(GroupBox1, "BtnBackColor", 570, "Back Color", 10, 52);
    ChBDisplayTitles = Check(GroupBox1, "ChBDisplayTitles", 571, "Display Titles", 10, 84, 190);
    ChBPanelBorders = Check(GroupBox1, "ChBPanelBorders", 580, "Panel Borders", 10, 108, 190);
    ChBPanelSeparator = Check(GroupBox1, "ChBPanelSeparator", 581, "Panel Separator", 204, 24, 212);
    ChBLineColorByDirection = Check(GroupBox1, "ChBLineColorByDirection", 582, "Lines color by direction", 204, 52, 212);
    ChBVolumeColorByClose = Check(GroupBox1, "ChBVolumeColorByClose", 583, "Volume color by Close", 204, 80, 212);
    GroupBox3 = new QGroupBox(SlotText(572, "Gradient Settings"), panel);
    GroupBox3->setGeometry(0, 148, 206, 116);
    BtnGradientTop = ColorButton(GroupBox3, "BtnGradientTop", 573, "Top Color", 10, 22, 186);
    BtnGradientBottom = ColorButton(GroupBox3, "BtnGradientBottom", 574, "Bottom Color", 10, 52, 186);
    ChBGradientEnable = Check(GroupBox3, "ChBGradientEnable", 575, "Enable", 10, 84, 186);
    GroupBox2 = new QGroupBox(SlotText(576, "Grid"), panel);
    GroupBox2->setGeometry(214, 148, 206, 116);
    BtnGridColor = ColorButton(GroupBox2, "BtnGridColor", 577, "Color", 10, 22, 186);
    ChBShowXGrid = Check(GroupBox2, "ChBShowXGrid", 578, "Show X Grid", 10, 56, 186);
    ChBShowYGrid = Check(GroupBox2, "ChBShowYGrid", 579, "Show Y Grid", 10, 82, 186);
    Pages->addWidget(panel);

    // ---- Chart
    auto* chart = new QWidget;
    Label1 = new QLabel(SlotText(598, "Amount of candles"), chart);
    Label1->setGeometry(0, 4, 150, 20);
    // Bind later replaces this range with the one of the form's own UpDown1.
    UDWinCount = UpDown(chart, "UDWinCount", 156, 2, 5, 100000, 20);
    BtnVolumeColor = ColorButton(chart, "BtnVolumeColor", 600, "Volume Color", 236, 0, 184);
    ChBThreeDStyle = Check(chart, "ChBThreeDStyle", 599, "3D Style", 0, 30, 200);
    RGPriceStyle = Named(new QGroupBox(SlotText(585, "Chart Style"), chart), "RGPriceStyle");
    RGPriceStyle->setGeometry(0, 56, 420, 130);
    PriceStyleItems = new QButtonGroup(this);
    // Items fill two columns of five: i / 5 picks the column and i % 5 the row, so item 7 sits at
    // x 215, y 62.
    for (int i = 0; i < 10; ++i) {
        auto* item = new QRadioButton(SlotText(ItemTexts[i].first, ItemTexts[i].second), RGPriceStyle);
        item->setObjectName(QStringLiteral("RGPriceStyleItem%1").arg(i));
        item->setGeometry(10 + (i / 5) * 205, 20 + (i % 5) * 21, 200, 20);
        PriceStyleItems->addButton(item, i);
    }
    // The style pages follow the price style only: the user does not switch them.
    PageControl1 = Named(new QStackedWidget(chart), "PageControl1");
    PageControl1->setGeometry(0, 192, 420, 136);
    TabSheet4 = Named(new QGroupBox(SlotText(586, "Bar")), "TabSheet4");
    BtnBarUpColor = ColorButton(TabSheet4, "BtnBarUpColor", 591, "Up", 10, 22);
    BtnBarDownColor = ColorButton(TabSheet4, "BtnBarDownColor", 592, "Down", 10, 52);
    Label3 = new QLabel(SlotText(590, "Bar Width"), TabSheet4);
    Label3->setGeometry(160, 24, 150, 20);
    UDBarWidth = UpDown(TabSheet4, "UDBarWidth", 316, 22, 1, 10, 1);
    TabSheet5 = Named(new QGroupBox(SlotText(587, "Candle")), "TabSheet5");
    BtnUpColor = ColorButton(TabSheet5, "BtnUpColor", 591, "Up", 10, 22);
    BtnDownColor = ColorButton(TabSheet5, "BtnDownColor", 592, "Down", 10, 52);
    BtnOutlineUpColor = ColorButton(TabSheet5, "BtnOutlineUpColor", 593, "Outline Up", 146, 22);
    BtnOutlineDownColor = ColorButton(TabSheet5, "BtnOutlineDownColor", 594, "Outline Down", 146, 52);
    BtnBorderColor = ColorButton(TabSheet5, "BtnBorderColor", 596, "Border Color", 282, 22);
    ChBInvisibleOutline = Check(TabSheet5, "ChBInvisibleOutline", 595, "Invisible Outline", 10, 86, 300);
    TabSheet6 = Named(new QGroupBox(SlotText(588, "Line")), "TabSheet6");
    BtnLineColor = ColorButton(TabSheet6, "BtnLineColor", 199, "Color", 10, 22);
    Label2 = new QLabel(SlotText(589, "Line Width"), TabSheet6);
    Label2->setGeometry(160, 24, 150, 20);
    UDLineWidth = UpDown(TabSheet6, "UDLineWidth", 316, 22, 1, 10, 1);
    // The style pages are added in Bar, Candle, Line order; ShowStylePage selects among them by
    // index.
    PageControl1->addWidget(TabSheet4);
    PageControl1->addWidget(TabSheet5);
    PageControl1->addWidget(TabSheet6);
    Pages->addWidget(chart);

    // ---- Other
    auto* other = new QWidget;
    // Made like a colour button but connected to the font handler; it is not in the colour list
    // and gets no swatch.
    BtnTextFont = ColorButton(other, "BtnTextFont", 605, "Text Font", 0, 0, 160);
    ChBBottomControlInvisible = Check(other, "ChBBottomControlInvisible", 612, "Hide control panel", 176, 2, 244);
    GroupBox4 = new QGroupBox(SlotText(611, "Trade Items"), other);
    GroupBox4->setGeometry(0, 34, 420, 120);
    BtnLimitColor = ColorButton(GroupBox4, "BtnLimitColor", 606, "Limit Color", 10, 22, 196);
    BtnStopColor = ColorButton(GroupBox4, "BtnStopColor", 607, "Stop Color", 10, 52, 196);
    BtnShortOpenPosColor = ColorButton(GroupBox4, "BtnShortOpenPosColor", 608, "Short OP Color", 214, 22, 196);
    BtnLongOpenPosColor = ColorButton(GroupBox4, "BtnLongOpenPosColor", 609, "Long OP Color", 214, 52, 196);
    ChBShowTradeItems = Check(GroupBox4, "ChBShowTradeItems", 610, "Reflect on chart", 10, 88, 300);
    GroupBox5 = new QGroupBox(SlotText(602, "Online Price"), other);
    GroupBox5->setGeometry(0, 162, 420, 64);
    ChBOnlinePriceEnable = Check(GroupBox5, "ChBOnlinePriceEnable", 604, "Show Online Price", 10, 26, 240);
    BtnOnlinePriceColor = ColorButton(GroupBox5, "BtnOnlinePriceColor", 603, "Color", 260, 24, 150);
    Pages->addWidget(other);

    // ---- Templates
    auto* templates = new QWidget;
    CBTemplate = Named(new QListWidget(templates), "CBTemplate");
    CBTemplate->setGeometry(0, 0, 200, 280);
    Label5 = Named(new QLabel(templates), "Label5");
    Label5->setGeometry(210, 0, 210, 200);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    BtnLoadTemplate = Named(Button(SlotText(545, "Load Template"), templates, 210, 224, 210, 24), "BtnLoadTemplate");
    BtnSaveTemplate = Named(Button(SlotText(544, "Save Template"), templates, 210, 256, 210, 24), "BtnSaveTemplate");
    Pages->addWidget(templates);

    BtnOK = Named(Button(QStringLiteral("OK"), c, 386, 346, 82, 24), "BtnOK");
    BtnCancel = Named(Button(SlotText(209, "cancel"), c, 474, 346, 82, 24), "BtnCancel");
    BtnOK->setDefault(true);

    // ---- handlers
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowPage(TreeView1->indexOfTopLevelItem(item));
    });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Each colour button is dispatched by its objectName, so these names must match the strings
    // ColorButtonClick compares.
    for (QPushButton* b : {BtnScaleColor, BtnBackColor, BtnGridColor, BtnGradientTop, BtnGradientBottom, BtnVolumeColor,
                           BtnBarUpColor, BtnBarDownColor, BtnUpColor, BtnDownColor, BtnOutlineUpColor,
                           BtnOutlineDownColor, BtnBorderColor, BtnLineColor, BtnOnlinePriceColor, BtnLimitColor,
                           BtnStopColor, BtnShortOpenPosColor, BtnLongOpenPosColor})
        connect(b, &QPushButton::clicked, this, [this, b] { ColorButtonClick(b->objectName()); });
    connect(BtnTextFont, &QPushButton::clicked, this, [this] { BtnTextFontClick(); });
    // This guard checks only Bound, not FLoading, so the setChecked calls in LoadControls also run
    // these actions with the values just read.
    auto onCheck = [this](QCheckBox* box, auto apply) {
        connect(box, &QCheckBox::toggled, this, [this, apply](bool on) {
            if (Bound())
                apply(on);
        });
    };
    onCheck(ChBDisplayTitles, [this](bool on) { ChartControl->DisplayTitles = on; Repaint(); });
    onCheck(ChBPanelBorders, [this](bool on) { ChartControl->DisplayTitleBorder = on; Repaint(); });
    onCheck(ChBLineColorByDirection, [this](bool on) { ChartControl->UseLineSeriesUpDownColors = on; Repaint(); });
    onCheck(ChBVolumeColorByClose, [this](bool on) { ChartControl->UseVolumeUpDownColors = on; Repaint(); });
    onCheck(ChBThreeDStyle, [this](bool on) { ChartControl->ThreeDStyle = on; Repaint(); });
    onCheck(ChBShowXGrid, [this](bool on) { ChartControl->XGrid = on; Repaint(); });
    onCheck(ChBShowYGrid, [this](bool on) { ChartControl->YGrid = on; Repaint(); });
    // Turning on the separator also sets its colour each time.
    onCheck(ChBPanelSeparator, [this](bool on) {
        ChartControl->HorizontalSeparatorColor = 0x646464;
        ChartControl->HorizontalSeparators = on;
        Repaint();
    });
    // Outline visibility is drawn through the form's own colour pass, with no repaint of the
    // control.
    onCheck(ChBInvisibleOutline, [this](bool on) {
        GraphForm->InvisibleOutline = on;
        GraphForm->ApplyColors();
    });
    onCheck(ChBOnlinePriceEnable, [this](bool on) {
        GraphForm->OnlinePrice = on;
        GraphForm->UpdateOnlinePrice();
        Repaint();
    });
    onCheck(ChBShowTradeItems, [this](bool on) {
        GraphForm->TradeItems = on;
        GraphForm->DrawTradeItems();
    });
    // Hiding the bottom panel changes the window layout, so the form resizes its parts.
    onCheck(ChBBottomControlInvisible, [this](bool on) {
        if (GraphForm->Panel2)
            GraphForm->Panel2->setVisible(!on);
        GraphForm->FormResize();
    });
    // The gradient box has its own handler, which checks FLoading itself.
    connect(ChBGradientEnable, &QCheckBox::toggled, this, [this] { ChBGradientEnableClick(); });
    // The width boxes check FWidthsLoading, which LoadControls sets only around their own
    // setValue.
    connect(UDBarWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (FWidthsLoading || !Bound())
            return;
        GraphForm->BarWidth = v;
        GraphForm->ApplyColors();
    });
    connect(UDLineWidth, &QSpinBox::valueChanged, this, [this](int v) {
        if (FWidthsLoading || !Bound())
            return;
        GraphForm->LineWidth = v;
        GraphForm->ApplyColors();
    });
    connect(UDWinCount, &QSpinBox::valueChanged, this, [this](int v) {
        if (!FLoading && Bound())
            GraphForm->SetVisibleCount(v);
    });
    // idClicked comes only from user clicks, not from setChecked, which is why LoadControls calls
    // RGPriceStyleClick itself.
    connect(PriceStyleItems, &QButtonGroup::idClicked, this, [this](int item) { RGPriceStyleClick(item); });
    // Selecting a template shows its comment; a double-click loads it.
    connect(CBTemplate, &QListWidget::itemSelectionChanged, this, [this] { CBTemplateChange(); });
    connect(CBTemplate, &QListWidget::itemDoubleClicked, this, [this] { BtnLoadTemplateClick(); });
    connect(BtnLoadTemplate, &QPushButton::clicked, this, [this] { BtnLoadTemplateClick(); });
    connect(BtnSaveTemplate, &QPushButton::clicked, this, [this] { BtnSaveTemplateClick(); });

    setWindowModality(Qt::ApplicationModal);
    resize(564, 404);
    // Selecting the first item emits currentItemChanged, so the dialog opens on the Panel page.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void TGraphSettingForm::Bind(TGraphForm* form)
{
    GraphForm = form;
    // A null form clears both pointers, which turns every handler into a no-op.
    ChartControl = form ? &form->Chart() : nullptr;
    if (!form)
        return;
    // The data count is kept for LoadControls, which seeds the candle-count box with it.
    VisibleCount = static_cast<short>(form->ChartData.GetCount());
    if (form->UpDown1) {
        // setRange can clamp the value and emit valueChanged, which would call SetVisibleCount;
        // the blocker keeps that silent.
        const QSignalBlocker quiet(UDWinCount);
        // The upper bound is raised to at least the lower one: a minimum of 10 with a maximum of 0
        // gives the range 10..10.
        UDWinCount->setRange(form->UpDown1->minimum(), std::max(form->UpDown1->minimum(), form->UpDown1->maximum()));
    }
}

void TGraphSettingForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TGraphSettingForm::FormShow()
{
    if (TSlimForm* slim = TSlimForm::Of(this))
        slim->SetCaption(windowTitle());
    // Load comes before SaveState because SaveState reads the separator from its checkbox, which
    // LoadControls has just set.
    LoadControls();
    SaveState();
    FillTemplates();
}

void TGraphSettingForm::done(int result)
{
    QDialog::done(result);
    // The callback is moved out and cleared before it runs, so it fires once even if it closes or
    // reopens the dialog.
    if (OnClosed) {
        auto closed = std::move(OnClosed);
        OnClosed = nullptr;
        closed();
    }
}

AnsiString TGraphSettingForm::VolumeSeries() const
{
    // Without a bound control the name is empty.
    return ChartControl ? ChartControl->Symbol + ".volume" : AnsiString();
}

void TGraphSettingForm::Repaint()
{
    if (!ChartControl)
        return;
    ChartControl->MarkAll();
    ChartControl->Update();
}

void TGraphSettingForm::LoadControls()
{
    if (!Bound())
        return;
    TChartModel& c = *ChartControl;
    TGraphForm& g = *GraphForm;
    FLoading = true;
    ChBDisplayTitles->setChecked(c.DisplayTitles);
    // Zero in both gradient colours means the gradient is off, which is what
    // ChBGradientEnableClick writes when it is turned off.
    ChBGradientEnable->setChecked(c.BackGradientTop != 0 || c.BackGradientBottom != 0);
    ChBShowXGrid->setChecked(c.XGrid);
    ChBShowYGrid->setChecked(c.YGrid);
    ChBPanelBorders->setChecked(c.DisplayTitleBorder);
    ChBPanelSeparator->setChecked(c.HorizontalSeparators);
    ChBLineColorByDirection->setChecked(c.UseLineSeriesUpDownColors);
    ChBVolumeColorByClose->setChecked(c.UseVolumeUpDownColors);
    // The gradient colours are kept here as well, so they survive while the gradient is turned
    // off.
    GradientTop = c.BackGradientTop;
    GradientBottom = c.BackGradientBottom;
    // The two style ranges map to items by fixed offsets; a style outside both leaves no item
    // checked and the style page unchanged.
    int item = -1;
    if (g.PriceStyle >= psPointFigure && g.PriceStyle <= psCandleVolume)
        item = g.PriceStyle + 2;
    else if (g.PriceStyle >= psBar && g.PriceStyle <= psLine)
        item = g.PriceStyle - psBar;
    if (item >= 0) {
        PriceStyleItems->button(item)->setChecked(true);
        // Calling the click handler also writes PriceStyle back, applies it and shows the matching
        // style page.
        RGPriceStyleClick(item);
    }
    FWidthsLoading = true;
    UDBarWidth->setValue(g.BarWidth);
    UDLineWidth->setValue(g.LineWidth);
    FWidthsLoading = false;
    // FLoading is still set, so this value does not reach SetVisibleCount.
    UDWinCount->setValue(VisibleCount);
    ChBThreeDStyle->setChecked(c.ThreeDStyle);
    ChBInvisibleOutline->setChecked(g.InvisibleOutline);
    ChBOnlinePriceEnable->setChecked(g.OnlinePrice);
    ChBShowTradeItems->setChecked(g.TradeItems);
    ChBBottomControlInvisible->setChecked(g.Panel2 && g.Panel2->isHidden());
    FLoading = false;
    // The swatches are drawn last, after all the values they show have been loaded.
    ShowSwatches();
}

void TGraphSettingForm::SaveState()
{
    if (!Bound())
        return;
    const TChartModel& c = *ChartControl;
    const TGraphForm& g = *GraphForm;
    FState.ChartForeColor = c.ChartForeColor;
    FState.ChartBackColor = c.ChartBackColor;
    FState.DisplayTitles = c.DisplayTitles;
    FState.GradientTop = c.BackGradientTop;
    FState.GradientBottom = c.BackGradientBottom;
    FState.GridColor = c.GridColor;
    FState.XGrid = c.XGrid;
    FState.YGrid = c.YGrid;
    FState.DisplayTitleBorder = c.DisplayTitleBorder;
    FState.ThreeDStyle = c.ThreeDStyle;
    FState.FontName = c.TextAreaFontName;
    FState.FontSize = c.TextAreaFontSize;
    FState.VolumeColor = c.SeriesColor(VolumeSeries());
    // The separator state is read from its checkbox, which LoadControls has just set from
    // HorizontalSeparators.
    FState.Separator = ChBPanelSeparator->isChecked();
    FState.PriceStyle = g.PriceStyle;
    FState.BarUp = g.BarUpColor;
    FState.BarDown = g.BarDownColor;
    FState.CandleUp = g.CandleUpColor;
    FState.CandleDown = g.CandleDownColor;
    FState.OutlineUp = g.OutlineUpColor;
    FState.OutlineDown = g.OutlineDownColor;
    FState.InvisibleOutline = g.InvisibleOutline;
    FState.BarColor = g.BarColor;
    FState.PriceLineColor = g.PriceLineColor;
    FState.BarWidth = g.BarWidth;
    FState.LineWidth = g.LineWidth;
    FState.OnlinePriceColor = g.OnlinePriceColor;
    FState.OnlinePrice = g.OnlinePrice;
    FState.Panel2Hidden = g.Panel2 && g.Panel2->isHidden();
}

void TGraphSettingForm::RestoreState()
{
    if (!Bound())
        return;
    TChartModel& c = *ChartControl;
    TGraphForm& g = *GraphForm;
    c.ChartForeColor = FState.ChartForeColor;
    c.ChartBackColor = FState.ChartBackColor;
    c.DisplayTitles = FState.DisplayTitles;
    c.BackGradientTop = FState.GradientTop;
    c.BackGradientBottom = FState.GradientBottom;
    c.GridColor = FState.GridColor;
    c.XGrid = FState.XGrid;
    c.YGrid = FState.YGrid;
    c.DisplayTitleBorder = FState.DisplayTitleBorder;
    // Checking the box runs its onCheck action, which also sets the separator colour and repaints.
    ChBPanelSeparator->setChecked(FState.Separator);
    c.HorizontalSeparators = FState.Separator;
    g.PriceStyle = FState.PriceStyle;
    g.BarUpColor = FState.BarUp;
    g.BarDownColor = FState.BarDown;
    g.CandleUpColor = FState.CandleUp;
    g.CandleDownColor = FState.CandleDown;
    g.OutlineUpColor = FState.OutlineUp;
    g.OutlineDownColor = FState.OutlineDown;
    g.InvisibleOutline = FState.InvisibleOutline;
    g.BarColor = FState.BarColor;
    g.PriceLineColor = FState.PriceLineColor;
    g.BarWidth = FState.BarWidth;
    g.LineWidth = FState.LineWidth;
    // The price style is applied after its colours and widths are restored, so it is drawn with
    // them.
    g.ApplyPriceStyle(FState.PriceStyle);
    c.ThreeDStyle = FState.ThreeDStyle;
    c.TextAreaFontName = FState.FontName;
    c.TextAreaFontSize = FState.FontSize;
    c.SetSeriesColor(VolumeSeries(), FState.VolumeColor);
    g.OnlinePriceColor = FState.OnlinePriceColor;
    g.OnlinePrice = FState.OnlinePrice;
    // The bottom panel is toggled and the form resized only when its visibility actually differs.
    if (g.Panel2 && g.Panel2->isHidden() != FState.Panel2Hidden) {
        g.Panel2->setVisible(!FState.Panel2Hidden);
        g.FormResize();
    }
    // One colour pass and one repaint at the end cover all the values restored above.
    g.ApplyColors();
    Repaint();
}

void TGraphSettingForm::ShowPage(int page)
{
    // An index outside the pages is ignored.
    if (page < 0 || page >= Pages->count())
        return;
    Pages->setCurrentIndex(page);
    // The tree is updated only when its current item differs, since this method is also reached
    // from the tree's own signal.
    if (TreeView1->currentItem() != TreeView1->topLevelItem(page))
        TreeView1->setCurrentItem(TreeView1->topLevelItem(page));
}

int TGraphSettingForm::CurrentPage() const
{
    return Pages->currentIndex();
}

void TGraphSettingForm::ShowStylePage(int page)
{
    // FStyleSwitch is true only while the page changes here.
    FStyleSwitch = true;
    PageControl1->setCurrentIndex(page);
    FStyleSwitch = false;
}

int TGraphSettingForm::CurrentStylePage() const
{
    return PageControl1->currentIndex();
}

void TGraphSettingForm::RGPriceStyleClick(int item)
{
    // Only the ten radio items are accepted.
    if (item < 0 || item > 9)
        return;
    if (Bound()) {
        GraphForm->PriceStyle = ItemCodes[item];
        GraphForm->ApplyPriceStyle(ItemCodes[item]);
    }
    // Only Candle and Line have their own pages; every other item, Kagi (5) for example, shows the
    // Bar page.
    ShowStylePage(item == 1 ? spCandle : item == 2 ? spLine : spBar);
}

void TGraphSettingForm::ChBGradientEnableClick()
{
    if (FLoading || !Bound())
        return;
    const bool on = ChBGradientEnable->isChecked();
    // Turning it off writes zeros to the control; turning it on writes the locally kept colours
    // back.
    ChartControl->BackGradientTop = on ? GradientTop : 0;
    ChartControl->BackGradientBottom = on ? GradientBottom : 0;
    Repaint();
}

void TGraphSettingForm::AskColor(TColor start, TColorAnswer done)
{
    // The ChooseColor hook takes the place of the kit's dialog; either one answers through done
    // with ok and the colour.
    if (ChooseColor)
        ChooseColor(start, std::move(done));
    else
        ChartDialogKit::AskColor(this, start, std::move(done));
}

void TGraphSettingForm::ColorButtonClick(const QString& name)
{
    if (!Bound())
        return;
    TChartModel& c = *ChartControl;
    TGraphForm& g = *GraphForm;
    // Each row: the value the colour dialog starts with, where the chosen colour goes and what runs after.
    // always: the action runs also when the dialog is cancelled.
    struct TRow
    {
        TColor* Value;
        std::function<void()> After;
        bool Always;
    };
    // The answer may come after the form has gone, so the callbacks hold a QPointer rather than
    // the raw form.
    QPointer<TGraphForm> form = GraphForm;
    auto colors = [form] {
        if (form)
            form->ApplyColors();
    };
    // The volume colour lives on a series, not in a field, so its row has no Value and is written
    // through isVolume.
    TColor volume = c.SeriesColor(VolumeSeries());
    TRow row{nullptr, nullptr, false};
    if (name == QLatin1String("BtnScaleColor")) row = {&c.ChartForeColor, [this] { Repaint(); }, false};
    else if (name == QLatin1String("BtnBackColor")) row = {&c.ChartBackColor, [this] { Repaint(); }, false};
    else if (name == QLatin1String("BtnGridColor")) row = {&c.GridColor, [this] { Repaint(); }, false};
    else if (name == QLatin1String("BtnGradientTop")) row = {&GradientTop, nullptr, true};
    else if (name == QLatin1String("BtnGradientBottom")) row = {&GradientBottom, nullptr, true};
    else if (name == QLatin1String("BtnVolumeColor")) row = {nullptr, nullptr, true};
    else if (name == QLatin1String("BtnBarUpColor")) row = {&g.BarUpColor, colors, false};
    else if (name == QLatin1String("BtnBarDownColor")) row = {&g.BarDownColor, colors, false};
    else if (name == QLatin1String("BtnUpColor")) row = {&g.CandleUpColor, colors, false};
    else if (name == QLatin1String("BtnDownColor")) row = {&g.CandleDownColor, colors, false};
    else if (name == QLatin1String("BtnOutlineUpColor")) row = {&g.OutlineUpColor, colors, false};
    else if (name == QLatin1String("BtnOutlineDownColor")) row = {&g.OutlineDownColor, colors, false};
    else if (name == QLatin1String("BtnBorderColor")) row = {&g.BarColor, colors, false};
    else if (name == QLatin1String("BtnLineColor")) row = {&g.PriceLineColor, colors, false};
    else if (name == QLatin1String("BtnOnlinePriceColor"))
        row = {&g.OnlinePriceColor, [this, form] { if (form) { form->UpdateOnlinePrice(); Repaint(); } }, true};
    else if (name == QLatin1String("BtnLimitColor")) row = {&g.LimitColor, [form] { if (form) form->DrawTradeItems(); }, true};
    else if (name == QLatin1String("BtnStopColor")) row = {&g.StopColor, [form] { if (form) form->DrawTradeItems(); }, true};
    else if (name == QLatin1String("BtnShortOpenPosColor")) row = {&g.ShortPosColor, [form] { if (form) form->DrawTradeItems(); }, true};
    else if (name == QLatin1String("BtnLongOpenPosColor")) row = {&g.LongPosColor, [form] { if (form) form->DrawTradeItems(); }, true};
    else
        return;
    const bool gradient = name.startsWith(QLatin1String("BtnGradient"));
    const bool isVolume = name == QLatin1String("BtnVolumeColor");
    const bool top = name == QLatin1String("BtnGradientTop");
    TColor* value = row.Value;
    AskColor(value ? *value : volume, [this, form, value, row, gradient, isVolume, top](bool ok, TColor chosen) {
        // An answer is dropped if the form was destroyed or the dialog was bound to another form
        // in the meantime.
        if (!form || form != GraphForm)
            return;
        if (ok) {
            if (value)
                *value = chosen;
            // A gradient colour goes to the control only while the gradient is enabled; otherwise
            // it waits in GradientTop/GradientBottom.
            if (gradient && ChBGradientEnable->isChecked())
                (top ? ChartControl->BackGradientTop : ChartControl->BackGradientBottom) = chosen;
            if (isVolume)
                ChartControl->SetSeriesColor(VolumeSeries(), chosen);
        }
        if (gradient || isVolume)
            Repaint();
        // After runs on OK, and also on cancel when Always is set: a cancelled limit colour still
        // redraws the trade items.
        if (row.After && (ok || row.Always))
            row.After();
        ShowSwatches();
    });
}

void TGraphSettingForm::BtnTextFontClick()
{
    if (!Bound())
        return;
    // The font starts from the dialog's own, with the control's family when one is set and its
    // size converted from tenths, at least 1 pt.
    QFont start = font();
    if (!ChartControl->TextAreaFontName.isEmpty())
        start.setFamily(AnsiToQt(ChartControl->TextAreaFontName));
    start.setPointSize(std::max(1, ChartControl->TextAreaFontSize / 10));
    QPointer<TGraphForm> form = GraphForm;
    auto done = [this, form](bool ok, const QFont& chosen) {
        if (!ok || !form || form != GraphForm)
            return;
        ChartControl->TextAreaFontName = QtToAnsi(chosen.family());
        // The chosen size goes back in tenths: 9 pt is stored as 90.
        ChartControl->TextAreaFontSize = std::max(1, chosen.pointSize()) * 10;
        Repaint();
    };
    if (ChooseFont)
        ChooseFont(start, done);
    else
        AskFont(this, start, done);
}

void TGraphSettingForm::FillTemplates()
{
    // Without the blocker, clearing and refilling would run CBTemplateChange.
    const QSignalBlocker quiet(CBTemplate);
    CBTemplate->clear();
    const QDir dir(Home + QStringLiteral("/Templates"));
    // The templates are the .bvt files of the Templates folder sorted by name, shown without their
    // four-character extension.
    for (const QString& file : dir.entryList({QStringLiteral("*.bvt")}, QDir::Files, QDir::Name))
        CBTemplate->addItem(file.left(file.size() - 4));
    CBTemplate->setCurrentRow(-1);
    // Load and Save are enabled only when their hooks are set.
    BtnLoadTemplate->setEnabled(static_cast<bool>(ApplyTemplateFile));
    BtnSaveTemplate->setEnabled(static_cast<bool>(ShowTemplateSaver));
}

QListWidgetItem* TGraphSettingForm::SelectedTemplate() const
{
    // The highlighted entry, never one the list makes current without showing it when it takes the focus.
    const QList<QListWidgetItem*> chosen = CBTemplate->selectedItems();
    return chosen.isEmpty() ? nullptr : chosen.front();
}

void TGraphSettingForm::CBTemplateChange()
{
    QListWidgetItem* item = SelectedTemplate();
    if (!item)
        return;
    // The file is found again from the shown name plus the folder and extension that FillTemplates
    // stripped.
    QFile file(Home + QStringLiteral("/Templates/") + item->text() + QStringLiteral(".bvt"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    TIPString body(file.readAll());
    if (body.IsEmpty())
        return;
    // The comment is cleared only once a readable, non-empty file is found, so a file that fails
    // to open leaves the previous comment shown.
    Label5->clear();
    try {
        // The first integer is the template version; a comment string follows only in versions
        // above TemplateVersionWithComment.
        if (body.ReadInt() > TemplateVersionWithComment)
            Label5->setText(AnsiToQt(body.ReadString()));
    } catch (const std::exception&) {
        // A damaged template shows no comment.
    }
}

void TGraphSettingForm::BtnLoadTemplateClick()
{
    QListWidgetItem* item = SelectedTemplate();
    if (item && ApplyTemplateFile)
        ApplyTemplateFile(QtToAnsi(item->text()));
}

void TGraphSettingForm::BtnSaveTemplateClick()
{
    if (!ShowTemplateSaver)
        return;
    ShowTemplateSaver();
    // The list is reread so that a newly saved template appears.
    FillTemplates();
}

void TGraphSettingForm::BtnOKClick()
{
    // OK keeps every live change; there is nothing left to apply.
    accept();
}

void TGraphSettingForm::BtnCancelClick()
{
    reject();
}

void TGraphSettingForm::reject()
{
    // State is restored only while visible, so rejecting a hidden dialog does not write an old
    // FState over the chart.
    if (isVisible())
        RestoreState();
    QDialog::reject();
}

void TGraphSettingForm::Swatch(QPushButton* button, TColor color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(ToQColor(color));
    QPainter p(&pixmap);
    p.setPen(Qt::darkGray);
    // The 11 by 11 rectangle with a one-pixel pen borders the whole 12 by 12 pixmap.
    p.drawRect(0, 0, 11, 11);
    button->setIcon(QIcon(pixmap));
}

void TGraphSettingForm::ShowSwatches()
{
    if (!Bound())
        return;
    const TChartModel& c = *ChartControl;
    const TGraphForm& g = *GraphForm;
    // These rows cover the same buttons as the colour loop in the constructor, each shown with its
    // current value.
    const std::pair<QPushButton*, TColor> rows[] = {
        {BtnScaleColor, c.ChartForeColor}, {BtnBackColor, c.ChartBackColor}, {BtnGridColor, c.GridColor},
        {BtnGradientTop, GradientTop}, {BtnGradientBottom, GradientBottom},
        {BtnVolumeColor, c.SeriesColor(VolumeSeries())}, {BtnBarUpColor, g.BarUpColor},
        {BtnBarDownColor, g.BarDownColor}, {BtnUpColor, g.CandleUpColor}, {BtnDownColor, g.CandleDownColor},
        {BtnOutlineUpColor, g.OutlineUpColor}, {BtnOutlineDownColor, g.OutlineDownColor},
        {BtnBorderColor, g.BarColor}, {BtnLineColor, g.PriceLineColor}, {BtnOnlinePriceColor, g.OnlinePriceColor},
        {BtnLimitColor, g.LimitColor}, {BtnStopColor, g.StopColor}, {BtnShortOpenPosColor, g.ShortPosColor},
        {BtnLongOpenPosColor, g.LongPosColor}};
    for (const auto& [button, color] : rows)
        Swatch(button, color);
}
