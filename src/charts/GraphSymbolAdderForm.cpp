/*
 * Lets the user pick a market and a symbol, plus a period when copying a chart. Each showing
 * refills the market list with the markets the host allows, clears the symbols and offers the
 * periods M1 to W1. For a copy it then preselects the source chart's market, symbol and period.
 * Choosing a market fills the symbols from the quote manager's names for that market. OK checks
 * the fields, hides the dialog, then hands the choice to the add or replace handler, or opens a
 * copy through the host with the stored template.
 */
#include "charts/GraphSymbolAdderForm.h"

#include "charts/ChartDialogs.h"
#include "charts/ChartHost.h"
#include "charts/GraphReport.h"
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/Helpers.h"
#include "texts/LanManager.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <iterator>

using namespace ChartDialogKit;

namespace {

// Index i is the code of market i: FormShow looks up the source market's code here by its number,
// and FillLists adds the allowed ones in this order.
const char* const MarketCodes[] = {"CMP", "FX", "CFD", "FUT", "INF"};
// Fallback captions by period number, used for periods 0 to itW1 of the interval list.
const char* const PeriodNames[] = {"Minute", "5-minute", "15-minute", "30-minute", "Hour", "4-hour", "Day", "Week"};

} // namespace

TGraphSymbolAdderForm::TGraphSymbolAdderForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GraphSymbolAdderForm"));
    Slim = Skin(this, SlotText(616, "Add Chart"));
    QWidget* c = Slim->Client();
    const TFieldColumns columns{10, 90, 104, 150};
    CBQuoteType = LabelledField<QComboBox>(c, columns, 8, Label1, SlotText(71, "Type"), "CBQuoteType");
    CBSymb = LabelledField<QComboBox>(c, columns, 38, Label2, SlotText(69, "Symbol"), "CBSymb");
    CBInterv = LabelledField<QComboBox>(c, columns, 68, Label3, SlotText(70, "Interval"), "CBInterv");
    BtnOk = Named(Button(SlotText(216, "Add"), c, 58, 102, 95), "BtnOk");
    BtnCancel = Named(Button(SlotText(209, "cancel"), c, 159, 102, 95), "BtnCancel");
    connect(CBQuoteType, &QComboBox::currentIndexChanged, this, [this] { CBQuoteTypeChange(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    setWindowModality(Qt::ApplicationModal);
    resize(266, 160);
}

void TGraphSymbolAdderForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TGraphSymbolAdderForm::FormShow()
{
    FillLists();
    // Setting the market index is not signal-blocked here, so it runs CBQuoteTypeChange and the
    // symbol list is filled before the symbol is looked up. A market number outside 0 to 4, or one
    // the host does not allow, gives -1 and leaves both market and symbol unchosen.
    if (Mode == mdCopy && !Source.Symbol.isEmpty()) {
        const int type = Source.Market >= 0 && Source.Market < int(std::size(MarketCodes))
                             ? CBQuoteType->findText(QString::fromLatin1(MarketCodes[Source.Market]))
                             : -1;
        // Choosing the market fills its symbols.
        CBQuoteType->setCurrentIndex(type);
        if (type >= 0)
            CBSymb->setCurrentIndex(CBSymb->findText(AnsiToQt(Source.Symbol)));
        // A period the list lacks leaves none chosen, so Validate refuses OK until the user picks
        // one.
        CBInterv->setCurrentIndex(SourcePeriod >= 0 && SourcePeriod < CBInterv->count() ? SourcePeriod : -1);
    }
    Label3->setEnabled(Mode == mdCopy);
    CBInterv->setEnabled(Mode == mdCopy);
    QString caption;
    switch (Mode) {
    case mdAdd:
        caption = SlotText(616, "Add Chart");
        BtnOk->setText(SlotText(216, "Add"));
        break;
    case mdReplace:
        caption = SlotText(617, "Change Symbol");
        BtnOk->setText(QStringLiteral("OK"));
        break;
    default:
        caption = SlotText(618, "Copy Chart");
        BtnOk->setText(QStringLiteral("OK"));
        break;
    }
    setWindowTitle(caption);
    Slim->SetCaption(caption);
}

void TGraphSymbolAdderForm::FillLists()
{
    // Without the blocker, clearing and refilling the list would fire CBQuoteTypeChange for every
    // passing index.
    const QSignalBlocker quiet(CBQuoteType);
    CBQuoteType->clear();
    // Without a host, all five markets are offered.
    for (unsigned char m = 0; m < 5; ++m)
        if (!Host || Host->IsChartMarketAllowed(m))
            CBQuoteType->addItem(QString::fromLatin1(MarketCodes[m]));
    CBQuoteType->setCurrentIndex(-1);
    // The symbols of the market chosen last time would otherwise stay, and one picked without choosing a
    // market again would be taken as a symbol of the first market.
    CBSymb->clear();
    CBSymb->setCurrentIndex(-1);
    CBInterv->clear();
    // The month is not offered: a copy opens M1 to W1.
    for (int p = 0; p <= itW1; ++p)
        CBInterv->addItem(SlotText(PeriodCaptionSlot + p, PeriodNames[p]));
    CBInterv->setCurrentIndex(-1);
}

void TGraphSymbolAdderForm::CBQuoteTypeChange()
{
    const QString text = CBQuoteType->currentText();
    // An index of -1 gives empty text; the symbol list is then left as it is.
    if (text.isEmpty())
        return;
    CBSymb->clear();
    if (QuoteManager) {
        std::vector<AnsiString> names;
        QuoteManager->GetNames(static_cast<unsigned char>(MarketIndex(text.toLatin1())), names);
        for (const AnsiString& n : names)
            CBSymb->addItem(AnsiToQt(n));
    }
    CBSymb->setCurrentIndex(-1);
}

void TGraphSymbolAdderForm::SymbolTablesReplaced()
{
    // Closed, it is filled from the tables of its next showing.
    if (!isVisible() || CBQuoteType->currentText().isEmpty())
        return;
    // findText gives -1 when the new tables lack the symbol, so nothing stays chosen rather than a
    // wrong neighbour.
    const QString chosen = CBSymb->currentText();
    CBQuoteTypeChange();
    CBSymb->setCurrentIndex(CBSymb->findText(chosen));
}

bool TGraphSymbolAdderForm::Validate() const
{
    if (CBQuoteType->currentText().isEmpty() || CBSymb->currentText().isEmpty())
        return false;
    // The period counts only for a copy; add and replace ignore it.
    return Mode != mdCopy || !CBInterv->currentText().isEmpty();
}

void TGraphSymbolAdderForm::BtnOkClick()
{
    if (!Validate()) {
        Tell(SlotText(182, "All fields must be filled!"), SlotText(90, "Error"), QMessageBox::Critical);
        return;
    }
    hide();
    const int market = MarketIndex(CBQuoteType->currentText().toLatin1());
    const AnsiString symbol = QtToAnsi(CBSymb->currentText());
    switch (Mode) {
    case mdAdd: AddSymbol(market, symbol); break;
    case mdReplace: ReplaceSymbol(market, symbol); break;
    // The period list was filled in order from 0, so its index is the period number, e.g. index 4
    // is the hour.
    default: CopyChart(market, symbol, CBInterv->currentIndex()); break;
    }
    accept();
}

void TGraphSymbolAdderForm::BtnCancelClick()
{
    reject();
}

void TGraphSymbolAdderForm::AddSymbol(int market, const AnsiString& symbol)
{
    // A market and symbol already in the window shows a message and calls no handler; the dialog
    // is already hidden and is still accepted. The loop stops at 20 whatever LastIndex says, which
    // matches the size of ChartIds.
    for (int i = 0; i <= LastIndex && i < 20; ++i)
        if (ChartIds[i].Market == market && ChartIds[i].Symbol == symbol) {
            Tell(SlotText(125, "Impossible to add in one window to the same charts!"), SlotText(90, "Error"),
                 QMessageBox::NoIcon);
            return;
        }
    if (OnAddSymbol)
        OnAddSymbol(market, symbol);
}

void TGraphSymbolAdderForm::ReplaceSymbol(int market, const AnsiString& symbol)
{
    if (OnReplaceSymbol)
        OnReplaceSymbol(market, symbol);
}

void TGraphSymbolAdderForm::CopyChart(int market, const AnsiString& symbol, int period)
{
    // Without a host, or with a period outside M1 to W1, nothing opens and nothing is reported.
    if (Host && period >= 0 && period <= itW1)
        Host->OpenChartWithTemplate(static_cast<unsigned char>(market), symbol, static_cast<TIntervType>(period),
                                    TIPString(Template.Body()));
}

// A set Message handler replaces the message box entirely.
void TGraphSymbolAdderForm::Tell(const QString& text, const QString& caption, int icon)
{
    if (Message)
        Message(text, caption, icon);
    else
        ShowMessage(parentWidget(), text, caption, icon);
}
