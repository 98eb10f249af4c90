/*
 * Keeps a chart's drawing objects (studies anchored at two dated points, and horizontal level
 * lines) as records that are written to and read from a field block, drawn onto the chart model
 * under their keys, and read back once the user has moved them. TStudyDB owns every object, draws
 * random keys that neither the store nor the chart already uses, and tells its listeners about an
 * object before it is erased, so they can drop their pointers. Loading first clears the store,
 * then keeps each record read before the first one that is cut or unreadable. The defaults for new
 * lines and studies live in the settings file.
 */
#include "charts/StudyDB.h"

#include "charts/ChartControl.h"
#include "platform/Clock.h"
#include "platform/Helpers.h"
#include "platform/IniFile.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <algorithm>
#include <cmath>

namespace {

// A record that stops before its last field.
struct TCutRecord
{
};

// Called before every field in the LoadFrom methods, so a record that ends early is reported as
// cut rather than as unreadable (EIPStringError).
void Need(const TIPString& block)
{
    if (block.IsEmpty())
        throw TCutRecord();
}

// Scales by CurrencyScale and rounds to the nearest unit, so FromCurr gives back the rounded
// price, not the exact double.
Currency ToCurr(double value)
{
    return static_cast<Currency>(std::llround(value * static_cast<double>(CurrencyScale)));
}

double FromCurr(Currency value)
{
    return static_cast<double>(value) / static_cast<double>(CurrencyScale);
}

// A line weight read from a file, held to what the weight boxes offer: a damaged value would give a pen
// no chart can draw.
int LineWeight(qint64 value)
{
    // Out-of-range values are pulled to the nearest end: -3 becomes 0 and 50 becomes 20.
    return static_cast<int>(std::clamp<qint64>(value, 0, 20));
}

} // namespace

// Fifteen significant digits, enough for a date and time held as a double to survive the text
// round trip.
AnsiString StudyDateText(double date)
{
    return AnsiString::number(date, 'g', 15);
}

// Text that is not a number gives date 0 rather than failing the whole record.
double StudyDateFromText(const AnsiString& text)
{
    try {
        return static_cast<double>(TextToFloat(text));
    } catch (const EConvertError&) {
        return 0;
    }
}

// ---- objects

void TStudy::RemoveFromChart()
{
    Chart->RemoveObject(otLineStudy, Key);
}

bool TStudy::TakeOffForRedraw()
{
    // Read before the object is removed, so that Reselect can select it again after it is redrawn.
    const bool selected = Chart->SelectedType == otLineStudy && Chart->SelectedKey == Key;
    RemoveFromChart();
    return selected;
}

void TStudy::Reselect(bool selected)
{
    // Selection comes back only if the redraw put the object on the chart again; a study whose
    // anchors no longer fall on bars stays unselected.
    if (!selected || !Chart->FindObject(otLineStudy, Key))
        return;
    Chart->SelectedKey = Key;
    Chart->SelectedType = otLineStudy;
}

TStockStudy::TStockStudy(TChartModel* chart, int type, const AnsiString& key, const AnsiString& series)
    : TStudy(chart), Type(type)
{
    Key = key;
    Series = series;
}

void TStockStudy::ReadFromChart()
{
    // The anchors and dates are taken only when both values are above zero; otherwise the stored
    // ones are kept. The look is read in either case.
    const double start = Chart->GetObjectStartValue(otLineStudy, Key);
    const double end = Chart->GetObjectEndValue(otLineStudy, Key);
    if (start > 0 && end > 0) {
        StartValue = start;
        EndValue = end;
        StartDate = Chart->DateOfRecord(Chart->GetObjectStartRecord(otLineStudy, Key));
        EndDate = Chart->DateOfRecord(Chart->GetObjectEndRecord(otLineStudy, Key));
    }
    Color = Chart->ObjectColor(otLineStudy, Key);
    Style = Chart->ObjectStyle(otLineStudy, Key);
    Weight = Chart->ObjectWeight(otLineStudy, Key);
}

void TStockStudy::SaveTo(TIPString& block) const
{
    // Field order is the one LoadFrom reads: type, series, two prices, two dates as text, style,
    // weight, colour.
    block.AddInt(Type);
    block.AddString(Series);
    block.AddCurr(ToCurr(StartValue));
    block.AddCurr(ToCurr(EndValue));
    block.AddString(StudyDateText(StartDate));
    block.AddString(StudyDateText(EndDate));
    block.AddInt(Style);
    block.AddInt(Weight);
    block.AddInt(Color);
}

void TStockStudy::LoadFrom(TIPString& block)
{
    // Weight is clamped, since a damaged file could otherwise give a pen that cannot be drawn; the
    // other fields are taken as read.
    Need(block);
    Type = static_cast<int>(block.ReadInt());
    Need(block);
    Series = block.ReadString();
    Need(block);
    StartValue = FromCurr(block.ReadCurr());
    Need(block);
    EndValue = FromCurr(block.ReadCurr());
    Need(block);
    StartDate = StudyDateFromText(block.ReadString());
    Need(block);
    EndDate = StudyDateFromText(block.ReadString());
    Need(block);
    Style = static_cast<int>(block.ReadInt());
    Need(block);
    Weight = LineWeight(block.ReadInt());
    Need(block);
    Color = static_cast<TColor>(block.ReadInt());
}

void TStockStudy::Draw()
{
    // A series on no panel leaves the study undrawn and its old chart object untouched.
    const int panel = Chart->GetPanelBySeriesName(Series);
    if (panel < 0)
        return;
    const bool selected = TakeOffForRedraw();
    const int start = Chart->RecordOfDate(StartDate);
    const int end = Chart->RecordOfDate(EndDate);
    // Anchors on one bar, or between bars, leave the study off the chart; it stays stored.
    if (start != -1 && end != -1 && start != end) {
        // The look is set after drawing because it applies to the object just created under this
        // key.
        Chart->DrawStudy(Type, panel, StartValue, start, EndValue, end, Key);
        Chart->SetObjectColor(otLineStudy, Key, Color);
        Chart->SetObjectStyle(otLineStudy, Key, Style);
        Chart->SetObjectWeight(otLineStudy, Key, Weight);
    }
    Reselect(selected);
    Chart->Update();
}

THorline::THorline(TChartModel* chart, const AnsiString& key, const AnsiString& series, double price, int digits)
    : TStudy(chart), Price(price), Digits(digits)
{
    Key = key;
    Series = series;
}

void THorline::ReadFromChart()
{
    // A line whose price is not above zero keeps that price instead of taking the chart's value.
    if (Price > 0)
        Price = Chart->GetObjectStartValue(otLineStudy, Key);
    Color = Chart->ObjectColor(otLineStudy, Key);
    Style = Chart->ObjectStyle(otLineStudy, Key);
    Weight = Chart->ObjectWeight(otLineStudy, Key);
}

void THorline::SaveTo(TIPString& block) const
{
    // Same field order as LoadFrom; the price mark flag goes as one byte.
    block.AddString(Series);
    block.AddCurr(ToCurr(Price));
    block.AddInt(Style);
    block.AddInt(Weight);
    block.AddInt(Color);
    block.AddByte(ShowPrice ? 1 : 0);
}

void THorline::LoadFrom(TIPString& block)
{
    Need(block);
    Series = block.ReadString();
    Need(block);
    Price = FromCurr(block.ReadCurr());
    Need(block);
    Style = static_cast<int>(block.ReadInt());
    Need(block);
    Weight = LineWeight(block.ReadInt());
    Need(block);
    Color = static_cast<TColor>(block.ReadInt());
    Need(block);
    ShowPrice = block.ReadByte() != 0;
}

void THorline::Draw()
{
    const int panel = Chart->GetPanelBySeriesName(Series);
    if (panel < 0)
        return;
    const bool selected = TakeOffForRedraw();
    // A trend line from record -10000 to record 10000 at a single price; the extend bits set below
    // carry it past both ends.
    Chart->DrawTrendLine(panel, Price, -10000, Price, 10000, Key);
    Chart->SetObjectColor(otLineStudy, Key, Color);
    // A level line runs across the whole chart, whatever its stored bits.
    Chart->SetObjectStyle(otLineStudy, Key, Style | StyleExtendForward | StyleExtendBackward);
    Chart->SetObjectWeight(otLineStudy, Key, Weight);
    Reselect(selected);
    Chart->Update();
}

void THorline::ShowPriceTick()
{
    // The mark is drawn only when the line's series is on a panel.
    if (ShowPrice && Chart->GetPanelBySeriesName(Series) >= 0)
        Chart->ShowPriceMark(Series, Price, Color);
}

// ---- the store

TStudyDB::TStudyDB(TChartModel* chart, const QString& settingsFile)
    : Chart(chart), SettingsFile(settingsFile), Captured(chart), HorLineDefaults(chart), StudyDefaults(chart)
{
    // Seeded before any key is drawn; both sets of defaults come from the settings file as the
    // store is built.
    Seed();
    LoadHorLineDefaults();
    LoadStudyDefaults();
}

TStudyDB::~TStudyDB()
{
    // Iterates a copy because a listener may call RemoveListener from StoreGone, which would
    // otherwise invalidate the loop.
    const std::vector<TStudyListener*> listeners = FListeners;
    for (TStudyListener* l : listeners)
        l->StoreGone();
}

void TStudyDB::Seed()
{
    // The clock in seconds, as the keys always were, mixed with the store's address so that two charts
    // made in one second draw different numbers; uniqueness itself is checked in NewKey.
    const auto seconds = static_cast<unsigned>(std::llround(AppClock().Now() * 86400.0));
    FRandom.seed(seconds ^ static_cast<unsigned>(reinterpret_cast<quintptr>(this) >> 4));
}

AnsiString TStudyDB::NewKey(const char* word, int bound)
{
    // Numbers run from 0 to bound - 1; for example word "Horline " and draw 42 give "Horline 42".
    // The loop keeps drawing until the key is free in both the store and the chart.
    std::uniform_int_distribution<int> draw(0, bound - 1);
    for (;;) {
        const AnsiString key = AnsiString(word) + AnsiString::number(draw(FRandom));
        if (!Find(key) && !Chart->FindObject(otLineStudy, key))
            return key;
    }
}

void TStudyDB::AddListener(TStudyListener* listener)
{
    // Adding a listener twice leaves a single entry, so each event reaches it once.
    if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
        FListeners.push_back(listener);
}

void TStudyDB::RemoveListener(TStudyListener* listener)
{
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TStudyDB::Forget(TStudy* study)
{
    // A copy for the same reason as in the destructor: a listener may unregister while it is being
    // told.
    const std::vector<TStudyListener*> listeners = FListeners;
    for (TStudyListener* l : listeners)
        l->StudyRemoved(study);
}

TStockStudy* TStudyDB::AddStudy(int type, const AnsiString& key, const AnsiString& series)
{
    // The caller's key is taken as given, with no check against keys already stored.
    Studies.push_back(std::make_unique<TStockStudy>(Chart, type, key, series));
    return static_cast<TStockStudy*>(Studies.back().get());
}

THorline* TStudyDB::AddHorLine(const AnsiString& series, int digits, double price)
{
    // New lines take keys below 100000 and copy their look and price-mark flag from the
    // horizontal-line defaults.
    auto line = std::make_unique<THorline>(Chart, NewKey("Horline ", 100000), series, price, digits);
    line->Style = HorLineDefaults.Style;
    line->Weight = HorLineDefaults.Weight;
    line->Color = HorLineDefaults.Color;
    line->ShowPrice = HorLineDefaults.ShowPrice;
    Studies.push_back(std::move(line));
    return static_cast<THorline*>(Studies.back().get());
}

TStudy* TStudyDB::Find(const AnsiString& key) const
{
    for (const auto& s : Studies)
        if (s->Key == key)
            return s.get();
    return nullptr;
}

void TStudyDB::Remove(const AnsiString& key)
{
    // The chart object goes even when no stored object has the key; listeners hear of a stored one
    // while its pointer is still valid.
    Chart->RemoveObject(otLineStudy, key);
    for (auto it = Studies.begin(); it != Studies.end(); ++it)
        if ((*it)->Key == key) {
            Forget(it->get());
            Studies.erase(it);
            return;
        }
}

void TStudyDB::Clear()
{
    // Each object leaves the chart, then its listeners are told, and only then is it erased.
    while (!Studies.empty()) {
        Studies.front()->RemoveFromChart();
        Forget(Studies.front().get());
        Studies.erase(Studies.begin());
    }
}

void TStudyDB::RemoveBySeries(const AnsiString& series)
{
    // Only the records go; chart objects with these keys are not removed here.
    for (auto it = Studies.begin(); it != Studies.end();)
        if ((*it)->Series == series) {
            Forget(it->get());
            it = Studies.erase(it);
        } else {
            ++it;
        }
}

void TStudyDB::RenameSeries(const AnsiString& from, const AnsiString& to)
{
    for (const auto& s : Studies)
        if (s->Series == from)
            s->Series = to;
}

void TStudyDB::SaveTo(TIPString& block) const
{
    // The last index as an unsigned 32-bit value: an empty store writes 4294967295.
    block.AddInt(static_cast<qint64>(static_cast<quint32>(Count() - 1)));
    for (const auto& s : Studies) {
        // The kind byte LoadFrom expects: 1 for a horizontal line, 0 for any other object.
        const bool line = dynamic_cast<const THorline*>(s.get()) != nullptr;
        block.AddByte(line ? 1 : 0);
        s->SaveTo(block);
    }
}

void TStudyDB::LoadFrom(TIPString& block)
{
    // Cleared first, so an empty block gives an empty store.
    Clear();
    if (block.IsEmpty())
        return;
    // Read as 32 bits, 4294967295 becomes -1 and the loop does not run; a value of 2 means three
    // objects.
    const auto last = static_cast<qint32>(static_cast<quint32>(block.ReadInt() & 0xFFFFFFFF));
    // Reseeded so the fresh keys drawn below do not repeat the same numbers across charts.
    Seed();
    for (qint64 i = 0; i <= last; ++i) {
        // A block that ends before the count says keeps the objects read so far.
        if (block.IsEmpty()) {
            if (Log)
                Log(QtToAnsi(SlotText(1050, "Drawing objects: the block ends after %1 of %2 objects").arg(Count()).arg(last + 1)));
            return;
        }
        // The kind byte picks which record layout follows.
        const unsigned char kind = block.ReadByte();
        std::unique_ptr<TStudy> study;
        if (kind == 0)
            study = std::make_unique<TStockStudy>(Chart);
        else if (kind == 1)
            study = std::make_unique<THorline>(Chart);
        else {
            // Nothing tells how long an unknown record is: what follows cannot be read.
            if (Log)
                Log(QtToAnsi(SlotText(1051, "Drawing objects: object %1 of %2 has the unknown kind %3; %4 read, the rest dropped")
                                 .arg(i + 1)
                                 .arg(last + 1)
                                 .arg(kind)
                                 .arg(Count())));
            return;
        }
        // An object that fails part way is dropped; the objects already stored stay.
        try {
            study->LoadFrom(block);
        } catch (const TCutRecord&) {
            if (Log)
                Log(QtToAnsi(SlotText(1052, "Drawing objects: the block ends inside object %1; %2 read").arg(i + 1).arg(Count())));
            return;
        } catch (const EIPStringError&) {
            if (Log)
                Log(QtToAnsi(SlotText(1053, "Drawing objects: object %1 cannot be read; %2 read").arg(i + 1).arg(Count())));
            return;
        }
        // Saved keys are not in the block, so every load draws fresh ones below 1000000.
        study->Key = NewKey(kind == 0 ? "Study " : "Horline ", 1000000);
        // Without DigitsOf, a loaded line keeps the digits it was constructed with.
        if (auto* line = dynamic_cast<THorline*>(study.get()); line && DigitsOf)
            line->Digits = DigitsOf(line->Series);
        Studies.push_back(std::move(study));
    }
}

void TStudyDB::DrawAll()
{
    for (const auto& s : Studies)
        s->Draw();
}

void TStudyDB::RemoveAllFromChart()
{
    for (const auto& s : Studies)
        s->RemoveFromChart();
}

void TStudyDB::ShowPrices()
{
    for (const auto& s : Studies)
        if (auto* line = dynamic_cast<THorline*>(s.get()))
            line->ShowPriceTick();
}

void TStudyDB::Capture(const AnsiString& key)
{
    // Works from the chart object alone, so any key can be captured whether or not the store holds
    // it.
    Captured.Key = key;
    Captured.Series = Chart->GetStudySeries(key);
    Captured.StartValue = Chart->GetObjectStartValue(otLineStudy, key);
    Captured.EndValue = Chart->GetObjectEndValue(otLineStudy, key);
    Captured.StartDate = Chart->DateOfRecord(Chart->GetObjectStartRecord(otLineStudy, key));
    Captured.EndDate = Chart->DateOfRecord(Chart->GetObjectEndRecord(otLineStudy, key));
    Captured.Style = Chart->ObjectStyle(otLineStudy, key);
    Captured.Color = Chart->ObjectColor(otLineStudy, key);
    Captured.Weight = Chart->ObjectWeight(otLineStudy, key);
}

void TStudyDB::PasteTrendLine()
{
    // The part of the series before the first dot is the symbol, used to find its .high and .low
    // series; a name without a dot pastes nothing.
    const int dot = Captured.Series.indexOf('.');
    if (dot < 0)
        return;
    const AnsiString symbol = Captured.Series.left(dot);
    const int panel = Chart->GetPanelBySeriesName(Captured.Series);
    if (panel < 0)
        return;
    const AnsiString key = NewKey("Trendline ", 1000000);
    // Shifts right by a fifteenth of the visible records plus 10; visible records 100 to 250 give
    // 150 / 15 + 10 = 20.
    const int shift = (Chart->LastVisibleRecord() - Chart->FirstVisibleRecord()) / 15 + 10;
    const double max = Chart->GetVisibleMaxValue(symbol + ".high");
    const double min = Chart->GetVisibleMinValue(symbol + ".low");
    // A seventh of the visible range: max 110 and min 40 give 10. The copy moves down if both ends
    // stay above min, otherwise up if both stay below max, otherwise it stays at the captured
    // prices.
    const double offset = (max - min) * (1.0 / 7.0);
    const int record1 = Chart->RecordOfDate(Captured.StartDate);
    const int record2 = Chart->RecordOfDate(Captured.EndDate);
    double start = Captured.StartValue;
    double end = Captured.EndValue;
    if (start - offset > min && end - offset > min) {
        start -= offset;
        end -= offset;
    } else if (start + offset < max && end + offset < max) {
        start += offset;
        end += offset;
    }
    Chart->DrawTrendLine(panel, start, record1 + shift, end, record2 + shift, key);
    Chart->SetObjectStyle(otLineStudy, key, Captured.Style);
    Chart->SetObjectColor(otLineStudy, key, Captured.Color);
    Chart->SetObjectWeight(otLineStudy, key, Captured.Weight);
    Chart->Update();
    // The stored record takes its values back from the drawn object, so it matches what the chart
    // shows.
    AddStudy(stTrendLine, key, Captured.Series)->ReadFromChart();
}

void TStudyDB::DuplicateTrendLine(const AnsiString& key)
{
    Capture(key);
    PasteTrendLine();
}

int TStudyDB::GetStudyType(const AnsiString& key) const
{
    // 0 when no object has the key or when the key belongs to a horizontal line.
    for (const auto& s : Studies)
        if (s->Key == key)
            if (auto* study = dynamic_cast<const TStockStudy*>(s.get()))
                return study->Type;
    return 0;
}

void TStudyDB::LoadHorLineDefaults()
{
    const TIniFile ini(SettingsFile);
    // Without saved settings: style 0, weight 1, colour 0xFFFF and no price mark; the weight is
    // clamped like a file value.
    HorLineDefaults.Style = ini.ReadInteger("HorLineDef", "Style", 0);
    HorLineDefaults.Weight = LineWeight(ini.ReadInteger("HorLineDef", "Weight", 1));
    HorLineDefaults.Color = static_cast<TColor>(ini.ReadInteger("HorLineDef", "Color", 0xFFFF));
    HorLineDefaults.ShowPrice = ini.ReadBool("HorLineDef", "ShowPrice", false);
}

void TStudyDB::SaveHorLineDefaults()
{
    TIniFile ini(SettingsFile);
    ini.WriteInteger("HorLineDef", "Style", HorLineDefaults.Style);
    ini.WriteInteger("HorLineDef", "Weight", HorLineDefaults.Weight);
    ini.WriteInteger("HorLineDef", "Color", static_cast<int>(HorLineDefaults.Color));
    ini.WriteBool("HorLineDef", "ShowPrice", HorLineDefaults.ShowPrice);
}

void TStudyDB::LoadStudyDefaults()
{
    const TIniFile ini(SettingsFile);
    // The default colour, 255 when unset, also becomes the chart's LineColor for new studies.
    StudyDefaults.Style = ini.ReadInteger("StockStudyDef", "Style", 0);
    StudyDefaults.Weight = LineWeight(ini.ReadInteger("StockStudyDef", "Weight", 1));
    StudyDefaults.Color = static_cast<TColor>(ini.ReadInteger("StockStudyDef", "Color", 255));
    Chart->LineColor = StudyDefaults.Color;
}

void TStudyDB::SaveStudyDefaults()
{
    TIniFile ini(SettingsFile);
    ini.WriteInteger("StockStudyDef", "Style", StudyDefaults.Style);
    ini.WriteInteger("StockStudyDef", "Weight", StudyDefaults.Weight);
    ini.WriteInteger("StockStudyDef", "Color", static_cast<int>(StudyDefaults.Color));
}

// Saved to the settings file at once, so the values hold for later charts as well.
void TStudyDB::SetStudyDefaults(TColor color, int style, int weight)
{
    StudyDefaults.Color = color;
    StudyDefaults.Style = style;
    StudyDefaults.Weight = weight;
    Chart->LineColor = color;
    SaveStudyDefaults();
}

void TStudyDB::ApplyStudyDefaults(TStockStudy* study) const
{
    study->Color = StudyDefaults.Color;
    study->Style = StudyDefaults.Style;
    study->Weight = StudyDefaults.Weight;
}

void TStudyDB::SkipOldStudyList(TIPString& record)
{
    // Skips a list in the older layout (an int, two currencies and two strings per entry) without
    // keeping anything, stopping at the end of the record or at a field that cannot be read.
    const auto last = static_cast<qint32>(static_cast<quint32>(record.ReadInt() & 0xFFFFFFFF));
    try {
        for (qint64 i = 0; i <= last && !record.IsEmpty(); ++i) {
            record.ReadInt();
            record.ReadCurr();
            record.ReadCurr();
            record.ReadString();
            record.ReadString();
        }
    } catch (const EIPStringError&) {
        // A cut list leaves nothing after it to read.
    }
}
