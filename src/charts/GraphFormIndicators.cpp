// The chart window's indicators: placing and removing them for its manager, the indicators block of its
// template, and the commands that open the indicator list, the parameter editor and the colour dialog.
#include "charts/ChartIndicators.h"
#include "charts/GraphForm.h"
#include "charts/ChartControl.h"
#include "charts/indicators/IndicatorForm.h"

#include <QTimer>

#include <cctype>

void TGraphForm::MakeIndicatorManager()
{
    FIndicatorChart = std::make_unique<TChartIndicators>(*StockChartX1);
    IndicatorManager = std::make_unique<TIndicatorManager>(FIndicatorChart.get(), &ChartData.Symbols);
    IndicatorManager->OnPlace = [this](int id, const AnsiString& name, const AnsiString& source) {
        return PlaceIndicator(id, name, source);
    };
    IndicatorManager->OnPlaced = [this] { IndicatorPlaced(); };
    IndicatorManager->OnRemove = [this](const AnsiString& key) { RemoveIndicator(key); };
}

void TGraphForm::ReleaseIndicatorDialogs()
{
    TIndicatorDialogs* d = Host->MadeIndicatorDialogs();
    if (!d)
        return;
    // The program's dialogs outlive the window: none may keep reaching its manager or its control.
    if (d->List && d->List->BoundManager() == IndicatorManager.get()) {
        d->List->Unbind();
        d->List->hide();
    }
    if (d->Editor && d->Editor->Manager == IndicatorManager.get())
        d->Editor->Manager = nullptr;
    if (d->Color && d->Color->Chart == FIndicatorChart.get())
        d->Color->Chart = nullptr;
}

TIndicatorForm* TGraphForm::BoundList() const
{
    TIndicatorDialogs* d = Host->MadeIndicatorDialogs();
    return d && d->List && d->List->BoundManager() == IndicatorManager.get() ? d->List.data() : nullptr;
}

TPlacement TGraphForm::PlaceIndicator(int id, const AnsiString& name, const AnsiString& source)
{
    const TPlacement place = IndicatorManager->PlaceIndicator(id, name, source);
    PlaceId = id;
    PlaceName = name;
    PlaceKey = place.Key;
    NewIndicatorPanel = TIndicatorManager::IsPanelIndicator(id);
    return place;
}

void TGraphForm::IndicatorPlaced()
{
    if (TIndicatorForm* list = BoundList(); list && list->isVisible())
        list->RefreshSelected();
    // The new panel itself takes its share (counting indicators would size another panel).
    if (NewIndicatorPanel)
        StockChartX1->CorrectPanelHeight(StockChartX1->GetPanelBySeriesName(PlaceKey), 0.18);
}

void TGraphForm::RemoveIndicator(const AnsiString& key)
{
    TChartModel& c = *StockChartX1;
    const int at = IndicatorManager->IndexOf(key);
    const bool ownPanel = at >= 0 && TIndicatorManager::IsPanelIndicator(IndicatorManager->Items[static_cast<std::size_t>(at)].Id);
    const int panel = c.GetPanelBySeriesName(key);
    IndicatorManager->RemoveIndicator(key);
    // A panel of the indicator's own goes with its last line.
    if (ownPanel && panel > 0) {
        bool empty = true;
        auto previous = c.OnEnumSeries;
        c.OnEnumSeries = [&empty, panel](const AnsiString&, int p, int) { empty = empty && p != panel; };
        c.EnumSeries();
        c.OnEnumSeries = previous;
        if (empty)
            c.RemovePanel(panel);
    }
    if (ShowVolume)
        ApplyVolumePanel();
    c.Update();
    if (TIndicatorForm* list = BoundList(); list && list->isVisible())
        list->RefreshSelected();
}

void TGraphForm::SaveIndicators(TIPString& block)
{
    // A block still waiting for the bars is what the chart is to show.
    if (!IndicatorBlock.IsEmpty()) {
        block += IndicatorBlock;
        return;
    }
    IndicatorManager->SaveTo(block);
}

void TGraphForm::SetIndicatorBlock(const TIPString& block)
{
    IndicatorBlock = block;
    ApplyIndicatorBlock();
}

void TGraphForm::ApplyIndicatorBlock()
{
    // Indicators need the drawn series; the block waits for the bars. Placed once, it is done with: the
    // indicators then live on the chart, and a later reload must not bring back removed ones or drop
    // those added since.
    if (!Complete() || IndicatorBlock.IsEmpty())
        return;
    const TIPString block = IndicatorBlock;
    IndicatorBlock.Clear();
    IndicatorManager->LoadFrom(block);
    Redraw(false);
}

void TGraphForm::ShowIndicators()
{
    TIndicatorDialogs* d = Host->IndicatorDialogs();
    if (!d || !d->List || !d->Editor)
        return;
    d->Editor->Manager = IndicatorManager.get();
    d->List->Bind(IndicatorManager.get(), [this](const AnsiString& key) { RemoveIndicator(key); });
    if (d->List->isVisible()) {
        d->List->raise();
        d->List->activateWindow();
        return;
    }
    d->Exec(*d->List);
}

void TGraphForm::ShowIndicatorProperties()
{
    TIndicatorDialogs* d = Host->IndicatorDialogs();
    if (!d || !d->Editor)
        return;
    for (int i = 0; i <= IndicatorManager->Last; ++i) {
        const TIndicator rec = IndicatorManager->Items[static_cast<std::size_t>(i)];
        if (rec.Key != ClickedKey)
            continue;
        d->Editor->Manager = IndicatorManager.get();
        d->Editor->OpenEdit(rec.Id, rec.Name, rec.Key);
        d->Exec(*d->Editor);
    }
}

void TGraphForm::SetColor1Click()
{
    TIndicatorDialogs* d = Host->IndicatorDialogs();
    if (!d || !d->Color)
        return;
    d->Color->Open(FIndicatorChart.get(), ClickedKey);
    d->Exec(*d->Color);
}

void TGraphForm::DeleteSelectedSeries()
{
    // Objects: the user's symbols and texts, and lines (those of the store leave it too).
    if (ClickedType == otTextObject || ClickedType == otSymbolObject || ClickedType == 601 || ClickedType == otLineStudy) {
        if (ClickedType == otLineStudy && StudyDB->Find(ClickedKey))
            StudyDB->Remove(ClickedKey);
        else
            StockChartX1->RemoveObject(ClickedType, ClickedKey);
        StockChartX1->Update();
        return;
    }
    const AnsiString key = IndicatorKeyOf(ClickedKey, true);
    if (IndicatorManager->IndexOf(key) >= 0) {
        RemoveIndicator(key);
    } else if (ClickedKey.endsWith(".volume")) {
        ShowVolume = false;
        ApplyVolumePanel();
        // The hidden volume is no item to act on.
        if (StockChartX1->SelectedKey == ClickedKey)
            StockChartX1->ClearSelection();
    } else if (ClickedType == stCandle || ClickedType == stStockBar) {
        RemoveSymbol();
    }
    StockChartX1->Update();
}

AnsiString TGraphForm::IndicatorKeyOf(const AnsiString& series, bool secondDigit) const
{
    // The manager knows every line of its indicators: the key is exact, whatever digits it holds.
    for (int i = 0; i <= IndicatorManager->Last; ++i) {
        const TIndicator& rec = IndicatorManager->Items[static_cast<std::size_t>(i)];
        if (series == rec.Key)
            return rec.Key;
        if (const TIndicatorInfo* info = FindIndicatorInfo(rec.Id))
            for (const AnsiString& suffix : info->LineSuffixes())
                if (!suffix.isEmpty() && series == rec.Key + suffix)
                    return rec.Key;
    }
    return ReduceKey(series, secondDigit);
}

AnsiString TGraphForm::ReduceKey(const AnsiString& name, bool secondDigit)
{
    const int n = static_cast<int>(name.size());
    for (int i = 0; i < n; ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])))
            return name.left(secondDigit && i + 1 < n && std::isdigit(static_cast<unsigned char>(name[i + 1])) ? i + 2 : i + 1);
        if (i + 1 < n && name[i] == ' ' && name[i + 1] == ' ')
            return name.left(i + 2);
    }
    return name;
}
