// The chart window's drawing objects: the store, drawing with the mouse, horizontal lines, selection,
// the Delete, Ctrl+C and Ctrl+P keys and the object dialogs.
#include "charts/GraphForm.h"

#include "charts/ChartControl.h"
#include "charts/ChartControlWidget.h"
#include "charts/GraphObjectProp.h"
#include "charts/HorLineForms.h"

#include <QGuiApplication>

void TGraphForm::MakeStudyDB(const TChartEnv& env)
{
    // The study store reads its settings from KL_setup.ini in the program's home folder.
    StudyDB = std::make_unique<TStudyDB>(StockChartX1, env.Home + QStringLiteral("/KL_setup.ini"));
    StudyDB->Log = env.Log;
    // Maps a close series such as "EURUSD.close" to that symbol's digits; a series no symbol owns
    // gets 4.
    StudyDB->DigitsOf = [this](const AnsiString& series) {
        for (const TChartInf& s : ChartData.GetSymbols())
            if (s.Symbol + ".close" == series)
                return static_cast<int>(s.Digits);
        return 4;
    };
}

void TGraphForm::ReloadStudyDefaults()
{
    StudyDB->LoadStudyDefaults();
}

// Returns the close series of the first symbol drawn on the panel; an empty string tells callers
// the panel holds no symbol.
AnsiString TGraphForm::SymbolSeriesOfPanel(int panel) const
{
    for (const TChartInf& s : ChartData.GetSymbols())
        if (StockChartX1->GetPanelBySeriesName(s.Symbol + ".close") == panel)
            return s.Symbol + ".close";
    return AnsiString();
}

void TGraphForm::AddLineStudy(int type)
{
    // A type outside the study range is ignored and leaves every mode unchanged.
    if (type < 0 || type >= StudyTypeCount)
        return;
    HorLineArmed = false;
    // Any armed horizontal line or symbol placing is dropped before the control starts drawing the
    // study.
    MouseMode = 1000;
    StockChartX1->EndPlacing();
    // The key is "Study " with a number below 1000000 taken from the store.
    StockChartX1->DrawLineStudy(type, StudyDB->NewKey("Study ", 1000000));
    // Stays busy until StockChartX1UserDrawingComplete clears it.
    Busy = true;
    // Only the trend line uses tool 1.
    DrawingTool = type == stTrendLine ? 1 : 0;
    DrawingCode = type;
    if (FWidget)
        FWidget->setCursor(Qt::CrossCursor);
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::BeginAddHorLine()
{
    StockChartX1->EndLineStudy();
    StockChartX1->EndPlacing();
    // The line is not drawn by the control: the next click on the chart goes to AddHorLineAtMouse
    // through StockChartX1Click.
    MouseMode = 200;
    HorLineArmed = true;
    DrawingCode = 200;
    if (FWidget)
        FWidget->setCursor(Qt::CrossCursor);
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::StockChartX1Click(const QPoint& at)
{
    // Modes 101 to 109 are symbol objects (100 plus the type), 201 is text and 200 is an armed
    // horizontal line.
    if (MouseMode == 200 || MouseMode == 201 || (MouseMode > 100 && MouseMode < 110)) {
        // A symbol or text placed, or a click beside every panel: the placing ends either way.
        if (MouseMode != 200) {
            StockChartX1->EndPlacing();
            DrawingCode = -1;
        }
        MouseMode = 1000;
        Busy = false;
        StockChartX1->MarkAll();
        StockChartX1->Update();
    }
    // The cross cursor stays while a line study is still being drawn.
    if (FWidget && StockChartX1->DrawingStudyType() < 0)
        FWidget->unsetCursor();
    if (CrossHair && !StockChartX1->CrossHairs) {
        StockChartX1->CrossHairs = true;
        StockChartX1->Update();
    }
    if (HorLineArmed)
        AddHorLineAtMouse(at);
    Host->SetActiveChart(this, Period, PriceStyle);
}

void TGraphForm::AddHorLineAtMouse(const QPoint& at)
{
    // The line is disarmed first, so a click outside a symbol panel cancels it instead of waiting
    // for another click.
    HorLineArmed = false;
    DrawingCode = -1;
    const int panel = StockChartX1->GetPanelByPixel(at.y());
    if (panel < 0 || !FWidget)
        return;
    // Only a symbol's own panel takes a line.
    const AnsiString series = SymbolSeriesOfPanel(panel);
    if (series.isEmpty())
        return;
    int digits = 4;
    for (const TChartInf& s : ChartData.GetSymbols())
        if (s.Symbol + ".close" == series)
            digits = s.Digits;
    const double price = FWidget->ValueAtPixel(panel, at.y());
    StudyDB->AddHorLine(series, digits, price)->Draw();
}

void TGraphForm::StockChartX1UserDrawingComplete(int studyType, const AnsiString& key)
{
    // A key on no panel leaves the drawing state as it is, still busy.
    const int panel = StockChartX1->GetStudyPanel(key);
    if (panel < 0)
        return;
    Busy = false;
    DrawingTool = 0;
    DrawingCode = -1;
    MouseMode = 1000;
    if (FWidget)
        FWidget->unsetCursor();
    // A study on an indicator or volume panel stays on the control as drawn but is not kept.
    const AnsiString series = SymbolSeriesOfPanel(panel);
    if (!series.isEmpty()) {
        // The store reads the drawn points back before the defaults are applied and the line is
        // drawn again.
        TStockStudy* study = StudyDB->AddStudy(studyType, key, series);
        study->ReadFromChart();
        StudyDB->ApplyStudyDefaults(study);
        study->Draw();
    }
    Host->SetActiveChart(this, Period, PriceStyle);
    // Candle updates held while drawing are shown now.
    FlushCandleUpdates();
}

void TGraphForm::StockChartX1ItemLeftClick(const AnsiString& key, int)
{
    // The user may have moved the object: the store takes where it lies now.
    if (TStudy* study = StudyDB->Find(key)) {
        study->ReadFromChart();
        // When the open line dialog shows this line, it is refreshed with the new position.
        if (study == (FHorLineDialog ? FHorLineDialog->Line : nullptr))
            FHorLineDialog->ShowLine();
    }
}

void TGraphForm::StockChartX1ObjectDoubleClick(const AnsiString& key, int type)
{
    // Saved for ShowHorLineProperties, which runs later from the queue.
    ClickedKey = key;
    ClickedType = type;
    // After the control's event has returned, as the properties timer does.
    QMetaObject::invokeMethod(this, [this] { ShowHorLineProperties(); }, Qt::QueuedConnection);
}

void TGraphForm::StockChartX1KeyUp(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Delete) {
        ClickedType = StockChartX1->SelectedType;
        ClickedKey = StockChartX1->SelectedKey;
        // A line study goes through the store so that it leaves the store as well as the control;
        // other non-zero types go to DeleteSelectedSeries, and type 0 means nothing is selected.
        if (ClickedType == otLineStudy) {
            StudyDB->Remove(ClickedKey);
            StockChartX1->Update();
            return;
        }
        if (ClickedType != 0)
            DeleteSelectedSeries();
    } else if (key == Qt::Key_C && (modifiers & Qt::ControlModifier)) {
        CopyObject();
    } else if (key == Qt::Key_P && (modifiers & Qt::ControlModifier)) {
        PasteObject();
    }
}

void TGraphForm::CopyObject()
{
    // Only line studies are captured, but ClickedType is updated for any selection.
    ClickedType = StockChartX1->SelectedType;
    if (ClickedType == otLineStudy)
        StudyDB->Capture(StockChartX1->SelectedKey);
}

void TGraphForm::PasteObject()
{
    StudyDB->PasteTrendLine();
}

// Acts on the key and type saved by the last click, not on the current selection.
void TGraphForm::DeleteObject()
{
    if (ClickedType == otLineStudy)
        StudyDB->Remove(ClickedKey);
    else
        StockChartX1->RemoveObject(ClickedType, ClickedKey);
    StockChartX1->Update();
}

bool TGraphForm::ItemInHand() const
{
    // True while an object is dragged or either object dialog is visible.
    return (FWidget && FWidget->Dragging()) || (FObjectProp && FObjectProp->isVisible()) ||
           (FHorLineDialog && FHorLineDialog->isVisible());
}

THorLineParamForm* TGraphForm::HorLineDialog()
{
    if (!FHorLineDialog) {
        // Created once and owned by this window, so the finished handler is connected only once.
        FHorLineDialog = new THorLineParamForm(Host, this);
        // The chart waited while the line was edited.
        connect(FHorLineDialog, &QDialog::finished, this, [this] { FlushCandleUpdates(); });
    }
    // Set again on each call, because HorLineManager and ShowHorLineProperties both reach the
    // dialog through here.
    FHorLineDialog->OnGetSymbols = [this] { return ChartData.GetSymbols(); };
    return FHorLineDialog;
}

THorlineManagerForm* TGraphForm::HorLineManager()
{
    if (!FHorLineManager)
        FHorLineManager = new THorlineManagerForm(Host, HorLineDialog(), this);
    return FHorLineManager;
}

TGraphObjectProp* TGraphForm::ObjectPropDialog()
{
    if (!FObjectProp) {
        FObjectProp = new TGraphObjectProp(Host, this);
        connect(FObjectProp, &QDialog::finished, this, [this] {
            // The store follows the edits of the dialog.
            if (TStudy* study = StudyDB->Find(FObjectProp->Key))
                study->ReadFromChart();
            // The window is freed and held candle updates are shown when the object dialog closes.
            Busy = false;
            FlushCandleUpdates();
        });
    }
    return FObjectProp;
}

void TGraphForm::ShowHorLineManager()
{
    THorlineManagerForm* manager = HorLineManager();
    manager->Store = StudyDB.get();
    manager->OnGetSymbols = [this] { return ChartData.GetSymbols(); };
    manager->open();
}

void TGraphForm::ShowHorLineProperties()
{
    // Keys containing "Horline" always return here: the modeless line dialog opens only when the
    // store holds a THorline under that key, and these keys never reach the object dialog.
    if (ClickedKey.contains("Horline")) {
        if (auto* line = dynamic_cast<THorline*>(StudyDB->Find(ClickedKey))) {
            THorLineParamForm* dialog = HorLineDialog();
            dialog->setWindowModality(Qt::NonModal);
            dialog->Setup(StudyDB.get(), line);
            dialog->show();
            dialog->raise();
        }
        return;
    }
    // Other objects need a key and a non-zero type; the dialog opens window-modal.
    if (ClickedKey.isEmpty() || ClickedType == 0)
        return;
    TGraphObjectProp* dialog = ObjectPropDialog();
    dialog->Chart = StockChartX1;
    dialog->Store = StudyDB.get();
    dialog->Key = ClickedKey;
    dialog->Kind = ClickedType;
    dialog->open();
}
