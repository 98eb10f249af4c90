// The chart window's commands that open the program's chart dialogs (settings, symbol adder, price-style
// parameters) and the chart-data report. Each dialog is bound to this window before it shows and runs
// without a loop of its own: the window is busy until the dialog closes, then redraws.
#include "charts/ChartControl.h"
#include "charts/ChartDialogs.h"
#include "charts/ExtraParamForm.h"
#include "charts/GraphForm.h"
#include "charts/GraphReport.h"
#include "charts/GraphSettingForm.h"
#include "charts/GraphSymbolAdderForm.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"

#include <QPointer>

namespace {

// Busy while the dialog shows; the redraw once it closes.
std::function<void()> Release(TGraphForm* form)
{
    // The QPointer lets the closing callback, which the shared dialog keeps, do nothing once this
    // window has been destroyed; Busy is cleared before the redraw and the flush of candle updates
    // held back while the dialog was open.
    QPointer<TGraphForm> self(form);
    return [self] {
        if (!self)
            return;
        self->Busy = false;
        self->Redraw(false);
        self->FlushCandleUpdates();
    };
}

} // namespace

// The dialogs belong to the host and are shared, so every caller checks for null: there may be no
// host, or the host may have no dialogs.
TChartDialogs* TGraphForm::Dialogs() const
{
    return Host ? Host->ChartDialogs() : nullptr;
}

bool TGraphForm::CanShowSettings() const
{
    const TChartDialogs* d = Dialogs();
    return d && d->Settings;
}

// The settings dialog may have last served another window, so its binding, home path and callbacks
// are set again on every showing.
void TGraphForm::ShowSettings()
{
    TChartDialogs* d = Dialogs();
    if (!d || !d->Settings)
        return;
    TGraphSettingForm& f = *d->Settings;
    f.Bind(this);
    f.Home = Host->HomePath();
    // Each callback holds a QPointer rather than this, so a click in a dialog that outlives the
    // window reaches nothing.
    QPointer<TGraphForm> self(this);
    f.ApplyTemplateFile = [self](const AnsiString& name) {
        if (self)
            self->ApplyTemplateFile(name);
    };
    // Cleared first so a saver left from an earlier showing stays off when the host cannot show
    // one now.
    f.ShowTemplateSaver = nullptr;
    if (Host->CanShowTemplateSaver())
        f.ShowTemplateSaver = [self, settings = QPointer<TGraphSettingForm>(&f)] {
            // The dialog's list shows the new template while the dialog is still open.
            if (self)
                self->Host->ShowTemplateSaver(*self, [settings] {
                    // The settings form is checked too, because it may be gone by the time the
                    // saver finishes.
                    if (settings)
                        settings->FillTemplates();
                });
        };
    // QDialog::open returns at once, so the window stays busy until OnClosed runs Release.
    Busy = true;
    f.OnClosed = Release(this);
    f.open();
}

bool TGraphForm::CanUseSymbolAdder() const
{
    const TChartDialogs* d = Dialogs();
    return d && d->SymbolAdder;
}

bool TGraphForm::CanAddChart() const
{
    // The limit is four symbols; AddChart repeats the check before it opens the adder.
    return CanUseSymbolAdder() && ChartData.GetSymbolCount() < 4;
}

// The mode decides which callback is set (add, replace) or whether the adder gets this window's
// template image (copy); the source symbol and period are set in every mode.
void TGraphForm::ShowSymbolAdder(unsigned char mode)
{
    TChartDialogs* d = Dialogs();
    if (!d || !d->SymbolAdder)
        return;
    TGraphSymbolAdderForm& f = *d->SymbolAdder;
    f.QuoteManager = Quotes;
    f.Host = Host;
    f.Mode = mode;
    QPointer<TGraphForm> self(this);
    if (mode == TGraphSymbolAdderForm::mdAdd) {
        const auto& symbols = ChartData.GetSymbols();
        // The index of the last symbol: 3 symbols give 2, and no symbols give -1.
        f.LastIndex = static_cast<int>(symbols.size()) - 1;
        // At most the first 20 symbols are copied, whatever the count.
        for (std::size_t i = 0; i < symbols.size() && i < 20; ++i)
            f.ChartIds[i] = {symbols[i].Market, symbols[i].Symbol};
        f.OnAddSymbol = [self](int market, const AnsiString& symbol) {
            if (self)
                self->AddSymbol(static_cast<char>(market), symbol);
        };
    } else if (mode == TGraphSymbolAdderForm::mdReplace) {
        f.OnReplaceSymbol = [self](int market, const AnsiString& symbol) {
            if (self)
                self->ReplaceSymbol(static_cast<char>(market), symbol);
        };
    } else {
        // Copy mode passes on this window's look, indicators and drawing objects.
        f.Template = TemplateImage();
    }
    const auto& symbols = ChartData.GetSymbols();
    // Reset first, so a window without symbols does not keep the previous window's source.
    f.Source = {};
    if (!symbols.empty())
        f.Source = {symbols[0].Market, symbols[0].Symbol};
    f.SourcePeriod = Period;
    f.open();
}

void TGraphForm::AddChart()
{
    // A fifth symbol is refused without a word.
    if (ChartData.GetSymbolCount() >= 4)
        return;
    ShowSymbolAdder(TGraphSymbolAdderForm::mdAdd);
}

void TGraphForm::ChangeSymbol()
{
    ShowSymbolAdder(TGraphSymbolAdderForm::mdReplace);
}

void TGraphForm::CopyChart()
{
    ShowSymbolAdder(TGraphSymbolAdderForm::mdCopy);
}

TIPString TGraphForm::TemplateImage()
{
    // The copy keeps the drawing objects and has no comment.
    TIPString image;
    // An empty comment, with the drawing objects included.
    StoreTemplate(image, AnsiString(), true);
    return image;
}

bool TGraphForm::CanShowStyleSettings() const
{
    const TChartDialogs* d = Dialogs();
    // The style dialog edits the parameters of a drawn chart, so it needs Complete() as well as
    // the dialog.
    return d && d->ExtraParam && Complete();
}

void TGraphForm::ShowStyleSettings(bool darvas)
{
    TChartDialogs* d = Dialogs();
    if (!d || !d->ExtraParam || !Complete())
        return;
    // Darvas always takes mode 0; otherwise the price style chooses it. For example, a Renko chart
    // gives mode 3, and the dialog edits StyleParams[3].
    int mode = 0;
    if (!darvas)
        switch (PriceStyle) {
        case psPointFigure: mode = 1; break;
        case psRenko: mode = 3; break;
        case psKagi: mode = 4; break;
        case psThreeLineBreak: mode = 2; break;
        default: mode = 0; break;
        }
    TExtraParamForm& f = *d->ExtraParam;
    QPointer<TGraphForm> self(this);
    f.OnSave = [self] {
        if (self)
            self->SaveStyleParams();
    };
    // After the parameters are applied, every series is marked and the control redrawn, so the new
    // style shows at once.
    f.OnApply = [self](int m) {
        if (!self)
            return;
        self->ApplyStyleParams(m);
        self->Chart().MarkAll();
        self->Chart().Update();
    };
    f.Mode = static_cast<unsigned char>(mode);
    f.PeriodIndex = static_cast<unsigned char>(Period);
    const auto& symbols = ChartData.GetSymbols();
    f.SymbolText = symbols.empty() ? QString() : AnsiToQt(symbols.front().Symbol);
    f.Target = StyleParams[mode];
    f.open();
}

bool TGraphForm::ExportHtml()
{
    // The caption is the host text at PeriodCaptionSlot plus the chart's period index; the hour
    // offset is passed to the report.
    TGraphReport report(&ChartData, QtToAnsi(Host->Text(PeriodCaptionSlot + ChartData.GetPeriod())), Host->HourOffset());
    const QString file = Host->HomePath() + QStringLiteral("/ChartData.html");
    // A failed write returns false and opens nothing; the document is opened only after the report
    // is on disk.
    if (SaveTextToFile(file, report.Build()) != 0)
        return false;
    Host->OpenDocument(file);
    return true;
}
