// The set-ups of the order ticket: what the quote tables, the option table, the open positions window,
// the active orders window and the main window's actions fill in before the user completes the ticket.
#include "trading/SetOrdForm.h"

#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/CurrencyText.h"
#include "texts/LanManager.h"
#include "trading/TradingHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

#include <algorithm>

void TSetOrdForm::RebuildTabs(unsigned char market)
{
    // The market tabs; the options tab only for an option ticket.
    const QString prefix = FHost && FHost->AltMarketCaptions() ? QStringLiteral("CFD_") : QString();
    const QSignalBlocker block(TabControl1);
    while (TabControl1->count() > 0)
        TabControl1->removeTab(0);
    TabControl1->addTab(prefix + Txt(1));
    TabControl1->addTab(prefix + Txt(0));
    TabControl1->addTab(Txt(2));
    if (market == 5)
        TabControl1->addTab(prefix + Txt(3));
    TabControl1->setCurrentIndex(0);
}

void TSetOrdForm::ApplyPreamble(unsigned char market, const AnsiString& symbol)
{
    EditMode = 2;
    CurSymbol = symbol;
    SymbShow->setText(AnsiToQt(symbol));
    {
        const QSignalBlocker block(CBSymb);
        CBSymb->setCurrentText(AnsiToQt(symbol));
    }
    RebuildTabs(market);
    EditOrderId = 0;
    SetCaptions(Txt(417));
    SelectTabOfMarket(market);
    TabControl1Change();
    {
        const QSignalBlocker block(CBSymb);
        CBSymb->setCurrentText(AnsiToQt(symbol));
    }
    ClearEntry();
    if (RBStandard->isEnabled()) {
        const bool sized = market == 1 || market == 2;
        RBStandard->setEnabled(sized);
        RBMini->setEnabled(sized);
    }
    ForgetLinks();
    FillOrderIdCombo();
    FillPositionCombo();
}

void TSetOrdForm::ForgetLinks()
{
    // A refill keeps the entry it finds selected: a new ticket would carry the parent order or the
    // position of the one before it, and close a position of another symbol.
    const QSignalBlocker blockOrders(CBOrdID);
    const QSignalBlocker blockPositions(CBOpenPosID);
    FParentUnlisted = false;
    FPositionUnlisted = false;
    CBOrdID->clear();
    CBOpenPosID->clear();
}

void TSetOrdForm::ApplyPositionMode(const AnsiString& /*symbol*/, int lots, bool standard, int positionId)
{
    SelectEntry(CBOpenPosID, QString::number(positionId));
    RBStandard->setChecked(standard);
    RBMini->setChecked(!standard);
    Lots->setText(QString::number(lots));
    SetDLots(lots);
}

void TSetOrdForm::SetDLots(int lots)
{
    // The lots a set-up brings (a position's, a listed leg's) are within the box's range, however large.
    const QSignalBlocker block(UpDown2);
    UpDown2->setMaximum(std::max(LotsBoxMax, lots));
    DLots->setText(QString::number(lots));
}

void TSetOrdForm::EmptySymbolListToCurrent()
{
    const QSignalBlocker block(CBSymb);
    CBSymb->clear();
    CBSymb->addItem(AnsiToQt(CurSymbol));
    CBSymb->setCurrentIndex(0);
}

void TSetOrdForm::SetupOrder(unsigned char mode, unsigned char market, const AnsiString& symbol, unsigned char side,
                             int lots, bool standard, int positionId, Currency price)
{
    ApplyPreamble(market, symbol);
    if (mode == 3)
        ApplyPositionMode(symbol, lots, standard, positionId);
    if (mode == 2 || mode == 3) {
        if (market == 1 || market == 2)
            RBMarket->setChecked(true);
        (side == 1 ? RBSell : RBBuy)->setChecked(true);
    }
    if (mode >= 1 && mode <= 3) {
        CBSymb->setCurrentText(AnsiToQt(symbol));
        if (market >= 1 && market <= 3) {
            if (RBMarket->isEnabled())
                RBMarket->setChecked(true);
            if (price != 0)
                Price->setText(AnsiToQt(CurrToGeneral(price)));
            else if (FQuotes) {
                const Currency quote = side == 1 ? FQuotes->GetBid(market, symbol) : FQuotes->GetAsk(market, symbol);
                Price->setText(AnsiToQt(CurrToFixed(quote, FQuotes->GetDigits(market, symbol))));
            }
        } else if (market == 5) {
            if (FQuotes)
                Price->setText(AnsiToQt(CurrToGeneral(FQuotes->GetBid(market, symbol))));
            if (mode == 1)
                Price->setText(AnsiToQt(CurrToGeneral(OptPrice)));
        }
        EmptySymbolListToCurrent();
    }
    UpdateTypeControls();
}

void TSetOrdForm::SetupOcoForPosition(unsigned char /*mode*/, unsigned char market, const AnsiString& symbol,
                                      unsigned char side, int lots, bool standard, int positionId, Currency price)
{
    ApplyPreamble(market, symbol);
    ApplyPositionMode(symbol, lots, standard, positionId);
    if (market == 1 || market == 2)
        RBMarket->setChecked(true);
    auto selectSides = [&] {
        ChBOCO->setChecked(true);
        (side == 1 ? RBSell : RBBuy)->setChecked(true);
        (side == 1 ? RBDSell : RBDBuy)->setChecked(true);
    };
    selectSides();
    CBSymb->setCurrentText(AnsiToQt(symbol));
    if (market == 5 || RBMarket->isEnabled()) {
        RBLimit->setChecked(true);
        RBDStop->setChecked(true);
    }
    const Currency bid = FQuotes ? FQuotes->GetBid(market, symbol) : 0;
    const Currency ask = FQuotes ? FQuotes->GetAsk(market, symbol) : 0;
    const TOcoPrices legs = OcoPricesForPosition(market, side, bid, ask);
    if (market >= 1 && market <= 3) {
        const int digits = FQuotes ? FQuotes->GetDigits(market, symbol) : 4;
        Price->setText(AnsiToQt(price != 0 ? CurrToGeneral(price) : CurrToFixed(legs.Limit, digits)));
        DPrice->setText(AnsiToQt(price != 0 ? CurrToGeneral(price) : CurrToFixed(legs.Stop, digits)));
    } else if (market == 5) {
        selectSides();
        Price->setText(AnsiToQt(CurrToGeneral(legs.Limit)));
        DPrice->setText(AnsiToQt(CurrToGeneral(legs.Stop)));
    }
    EmptySymbolListToCurrent();
    UpdateTypeControls();
}

namespace {

QRadioButton* TypeRadio(unsigned char type, QRadioButton* limit, QRadioButton* stop, QRadioButton* trailing)
{
    switch (type) {
    case 1: return limit;
    case 2: return stop;
    case 4: return trailing;
    default: return nullptr;
    }
}

QString ParentEntry(int id, bool right)
{
    return QString::number(id) + (right ? QStringLiteral(" (Right)") : QString());
}

} // namespace

void TSetOrdForm::BeginSetupFrom(unsigned char mode, const TListedOrder& o)
{
    EditMode = mode;
    CurSymbol = o.Symbol;
    EditOrderId = o.Id;
    SetCaptions(Txt(417));
    // A listed option order needs the options tab, or the ticket would send it as market 1.
    RebuildTabs(o.Market);
    SelectTabOfMarket(o.Market);
    TabControl1Change();
    ClearEntry();
    RBStandard->setChecked(o.Standard);
    RBMini->setChecked(!o.Standard);
    // The DefOrdType setting overrides the listed order's size class unless the user chooses.
    ApplyDefaultLotKind();
    if (RBStandard->isEnabled()) {
        const bool sized = o.Market != 3 && o.Market != 5;
        RBStandard->setEnabled(sized);
        RBMini->setEnabled(sized);
    }
    CBSymb->setCurrentText(AnsiToQt(o.Symbol));
    Lots->setText(QString::number(o.Leg1.Lots));
}

void TSetOrdForm::SetupFromOrder(unsigned char mode, const TListedOrder& o)
{
    BeginSetupFrom(mode, o);
    if (mode == 0) {
        SetCaptions(Txt(418) + QStringLiteral(" ID#") + QString::number(o.Id));
        (o.Leg1.Side == 1 ? RBSell : RBBuy)->setChecked(true);
        Price->setText(AnsiToQt(CurrToFixed(o.Leg1.Price, o.Digits)));
        if (QRadioButton* r = TypeRadio(o.Leg1.Type, RBLimit, RBStop, RBTrailingStop))
            r->setChecked(true);
        if (o.Oco) {
            ChBOCO->setChecked(true);
            SetDLots(o.Leg2.Lots);
            DPrice->setText(AnsiToQt(CurrToFixed(o.Leg2.Price, o.Digits)));
            (o.Leg2.Side == 1 ? RBDSell : RBDBuy)->setChecked(true);
            if (QRadioButton* r = TypeRadio(o.Leg2.Type, RBDLimit, RBDStop, nullptr))
                r->setChecked(true);
        }
    }
    EndSetupFrom(mode, o);
}

// The common end of both set-ups from a listed order: its order and position lists and the shown symbol.
void TSetOrdForm::EndSetupFrom(unsigned char mode, const TListedOrder& o)
{
    ForgetLinks();
    FillOrderIdCombo();
    FillPositionCombo();
    if (mode == 0)
        SelectEntry(CBOrdID, o.IfDone ? ParentEntry(o.ParentId, o.ParentRightLeg) : QStringLiteral("-"));
    else if (mode == 1)
        SelectEntry(CBOrdID, o.Id == 0 ? QStringLiteral("-") : ParentEntry(o.Id, o.SelectedRightLeg));
    // An if-done order hangs on its parent: the parent's position is not its own.
    if (o.PositionId != 0 && CBOrdID->currentText() == QLatin1String("-"))
        SelectEntry(CBOpenPosID, QString::number(o.PositionId));
    UpdateTypeControls();
    SymbShow->setText(CBSymb->currentText());
}

void TSetOrdForm::SetupIfDoneOco(unsigned char mode, const TListedOrder& o)
{
    BeginSetupFrom(mode, o);
    // The take-profit and the stop-loss of the order once it is filled.
    const TOcoPrices legs = IfDoneOcoPrices(o.Leg1.Side, o.Leg1.Price);
    Price->setText(AnsiToQt(CurrToFixed(legs.Limit, o.Digits)));
    DPrice->setText(AnsiToQt(CurrToFixed(legs.Stop, o.Digits)));
    (o.Leg1.Side == 0 ? RBSell : RBBuy)->setChecked(true);
    (o.Leg1.Side == 0 ? RBDSell : RBDBuy)->setChecked(true);
    ChBOCO->setChecked(true);
    SetDLots(o.Leg1.Lots);
    RBDStop->setChecked(true);
    RBLimit->setChecked(true);
    EndSetupFrom(mode, o);
}
