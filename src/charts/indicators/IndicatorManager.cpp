/*
 * Keeps a chart's indicator records, Items up to Last within Capacity, in step with the series,
 * panels and level lines drawn for them. Placing picks a panel and a key that no record or series
 * holds; removal deletes exactly the key's own lines and level lines, then closes the gap in
 * Items. SaveTo and LoadFrom write and read one block in the catalogue's parameter order, with the
 * chart's symbols written as placeholders. Loading places each record, sets its properties, moves
 * overlay lines to their source's panel and draws levels, in that order. The member catalogue Inf
 * is used through Select, so its Selected entry changes with every call.
 */
#include "charts/indicators/IndicatorManager.h"

#include "connection/IPString.h"

#include <algorithm>
#include <cmath>

namespace {

const int Palette[21] = {0x0000FF, 0xFFC000, 0xC0FF00, 0x00FFC0, 0xC000C0, 0x00C0C0, 0xFF00C0,
                         0xC0C0FF, 0xFFC0C0, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFFC0FF, 0x0000C0,
                         0xC00000, 0xC000FF, 0x00C000, 0x00C0FF, 0xC0FFFF, 0xC0C000, 0xFF00FF};

// Level line k is named from the key: key "RSI  " gives "RSI   line0" and "RSI   line1".
// RemoveIndicator rebuilds the same names to delete them.
AnsiString LevelLineName(const AnsiString& key, int k)
{
    return key + " line" + AnsiString::number(k);
}

// The text up to the first dot, or all of it when there is none: "ABC.close" gives "ABC".
AnsiString BeforeDot(const AnsiString& text)
{
    const int dot = text.indexOf('.');
    return dot < 0 ? text : text.left(dot);
}

// The names of an indicator's own lines: its key with each line suffix.
std::vector<AnsiString> OwnLines(int id, const AnsiString& key)
{
    // The key itself is always the first name. An unknown id, such as the -1 passed by
    // RemoveIndicator, adds no further lines, and empty suffixes are skipped because they would
    // repeat the key.
    std::vector<AnsiString> names{key};
    if (const TIndicatorInfo* info = FindIndicatorInfo(id))
        for (const AnsiString& suffix : info->LineSuffixes())
            if (!suffix.isEmpty())
                names.push_back(key + suffix);
    return names;
}

} // namespace

TIndicatorManager::TIndicatorManager(TIndicatorChart* chart, const std::vector<TChartInf>* symbols)
    : Chart(chart), Symbols(symbols)
{
}

// Hands out colours for one editing session without moving the base: with PaletteBase 0, two calls
// give entries 1 and 2. CommitColors then advances the base by the count so the next session
// continues after them, while DiscardColors drops the count so the same entries are handed out
// again. A negative sum stays negative under %, and then a fixed colour is returned instead of
// indexing the table.
int TIndicatorManager::NextColor()
{
    ++PaletteCount;
    const int i = (PaletteBase + PaletteCount) % 21;
    return i < 0 ? 0xC0C0C0 : Palette[i];
}

void TIndicatorManager::CommitColors()
{
    PaletteBase += PaletteCount;
    PaletteCount = 0;
}

void TIndicatorManager::DiscardColors()
{
    PaletteCount = 0;
}

void TIndicatorManager::DrawLevels(int id, const AnsiString& key, int panel)
{
    // Does nothing for an unknown id or for an indicator without levels.
    if (!Inf.Select(id) || Inf.Selected->LastLevel < 0)
        return;
    const TIndicatorInfo& info = *Inf.Selected;
    // The record placed last carries the level state; the one with this key when it is another.
    TIndicator record;
    // With no record at all, a default TIndicator supplies the level colour and visibility.
    if (const int at = IndexOf(key); at >= 0)
        record = Items[static_cast<std::size_t>(at)];
    else if (Last >= 0)
        record = Items[static_cast<std::size_t>(Last)];

    // The lines reach past the last bar: the zoom is reset while they are drawn, then the view restored.
    const int first = Chart->FirstVisibleRecord();
    Chart->SetTag(1);
    Chart->ResetZoom();
    Chart->Update();
    Chart->SetTag(0);
    // Each level is a horizontal line at its value, from bar 0 to 100 bars past the last record.
    // It takes the record's level colour and a style chosen by ShowLevels, and cannot be selected.
    for (int k = 0; k <= info.LastLevel; ++k) {
        const AnsiString name = LevelLineName(key, k);
        const double level = info.Levels[static_cast<std::size_t>(k)];
        Chart->DrawTrendLine(panel, level, 0, level, Chart->RecordCount() + 100, name);
        Chart->SetObjectColor(LevelLineObjectType, name, record.LevelColor);
        Chart->SetObjectStyle(LevelLineObjectType, name, record.ShowLevels ? 1 : 5);
        Chart->SetObjectSelectable(LevelLineObjectType, name, false);
    }
    // The view goes back to the first visible record saved before the reset.
    Chart->SetTag(1);
    Chart->SetFirstVisibleRecord(first);
    Chart->Update();
    Chart->SetTag(0);
    Chart->Update();
}

// Only overlay indicators move; panel indicators stay on their own panel. Property 1 is the first
// parameter, a symbol or a series name: "ABC.high" becomes "ABC.close", a bare "ABC" is looked up
// as "ABC.close", and the line of each colour row is moved to the panel that holds it.
void TIndicatorManager::MoveLines(int id, const AnsiString& key)
{
    if (IsPanelIndicator(id))
        return;
    AnsiString source = Chart->IndPropStr(key, 1);
    const bool series = source.contains('.');
    if (series)
        source = BeforeDot(source) + ".close";
    if (Inf.Select(id)) {
        const TIndicatorInfo& info = *Inf.Selected;
        const int to = Chart->GetPanelBySeriesName(series ? source : source + ".close");
        for (int i = 0; i <= info.LastParam; ++i) {
            const TParam& p = info.Params[static_cast<std::size_t>(i)];
            if (p.ValueKind != pvLineColor)
                continue;
            const AnsiString line = key + p.Suffix;
            const int from = Chart->GetPanelBySeriesName(line);
            // A line or target panel that cannot be found is left where it is.
            if (from < 0 || to < 0)
                continue;
            Chart->MoveSeries(line, from, to);
            Chart->Update();
        }
    }
    Chart->Update();
}

// Block layout: Last (the count minus one), then for each record its id, its name and one value
// per catalogue parameter in order, with properties read by the 1-based index i + 1. A record with
// an unknown id writes only its id and name.
void TIndicatorManager::SaveTo(TIPString& out)
{
    out.AddInt(Last);
    for (int r = 0; r <= Last; ++r) {
        const TIndicator& rec = Items[static_cast<std::size_t>(r)];
        out.AddInt(rec.Id);
        out.AddString(rec.Name);
        if (!Inf.Select(rec.Id))
            continue;
        const TIndicatorInfo& info = *Inf.Selected;
        for (int i = 0; i <= info.LastParam; ++i) {
            const TParam& p = info.Params[static_cast<std::size_t>(i)];
            switch (p.ValueKind) {
            // Symbols are written by their position in the symbol list, and FromPlaceholder maps
            // them back on loading.
            case pvText: out.AddString(ToPlaceholder(Chart->IndPropStr(rec.Key, i + 1))); break;
            // Fractions are stored as rounded Currency, the reverse of the division in LoadFrom.
            case pvFraction: out.AddCurr(std::llround(Chart->IndPropDbl(rec.Key, i + 1) * CurrencyScale)); break;
            case pvInteger: out.AddInt(Chart->IndPropInt(rec.Key, i + 1)); break;
            case pvLevelFlag: out.AddByte(rec.ShowLevels ? 1 : 0); break;
            case pvLineColor: out.AddInt(Chart->SeriesColor(rec.Key + p.Suffix)); break;
            case pvLevelColor: out.AddInt(rec.LevelColor); break;
            default: break;
            }
        }
    }
}

// Replaces every record with those of the block. The loop runs to n inclusive because SaveTo
// writes Last, not the count. It stops early at Capacity or when the block runs out.
void TIndicatorManager::LoadFrom(const TIPString& source)
{
    Clear();
    TIPString block(source);
    try {
        const qint64 n = block.ReadInt();
        for (qint64 item = 0; item <= n && Last + 1 < Capacity; ++item) {
            if (block.IsEmpty())
                break;
            const int id = static_cast<int>(block.ReadInt());
            const AnsiString name = block.ReadString();
            const bool known = Inf.Select(id);
            const TIndicatorInfo* info = known ? Inf.Selected : nullptr;

            AnsiString src;
            // When the first parameter is a symbol or a series, its value is read ahead through
            // peek so that Place can find the source's panel before any property is set; the loop
            // below reads the same value again from block.
            if (info && info->LastParam >= 0 && info->Params[0].ValueKind == pvText &&
                info->Params[0].ListKind <= plSeries) {
                TIPString peek(block);
                src = BeforeDot(FromPlaceholder(peek.ReadString(), info->Params[0].ListKind));
            }
            // The loop's Capacity guard lets AddRecord succeed, so Items[Last] is the new record
            // and added refers to it.
            const TPlacement place = Place(id, name, src);
            Chart->AddIndicatorSeries(id, place.Key, place.Panel, 0);
            TIndicator rec;
            rec.Id = id;
            rec.Key = place.Key;
            rec.Name = name;
            AddRecord(rec);
            TIndicator& added = Items[static_cast<std::size_t>(Last)];

            // Values are read in exactly SaveTo's order; a record with an unknown id reads none.
            for (int i = 0; info && i <= info->LastParam; ++i) {
                const TParam& p = info->Params[static_cast<std::size_t>(i)];
                switch (p.ValueKind) {
                case pvText:
                    Chart->SetIndPropStr(place.Key, i + 1, FromPlaceholder(block.ReadString(), p.ListKind));
                    break;
                case pvFraction:
                    Chart->SetIndPropDbl(place.Key, i + 1, static_cast<double>(block.ReadCurr()) / CurrencyScale);
                    break;
                case pvInteger:
                    Chart->SetIndPropInt(place.Key, i + 1, static_cast<int>(block.ReadInt()));
                    // Stochastic counts below 2 make no line.
                    if (name.contains("Stochastic") && Chart->IndPropInt(place.Key, i + 1) < 2)
                        Chart->SetIndPropInt(place.Key, i + 1, 2);
                    break;
                // Level state lives on the record, not on the chart, where DrawLevels reads it.
                case pvLevelFlag: added.ShowLevels = block.ReadByte() != 0; break;
                case pvLineColor:
                    Chart->SetSeriesColor(place.Key + p.Suffix, static_cast<int>(block.ReadInt()));
                    break;
                case pvLevelColor: added.LevelColor = static_cast<int>(block.ReadInt()); break;
                default: break;
                }
            }
            // Properties come first: MoveLines reads the source property and DrawLevels the
            // record's level state, both set just above.
            MoveLines(id, place.Key);
            Chart->Update();
            DrawLevels(id, place.Key, place.Panel);
            if (OnPlaced)
                OnPlaced();
        }
    } catch (const EIPStringError&) {
        // A block cut inside a text: what was placed whole stays.
    }
}

// Always removes the first record, and does so through Remove so that an OnRemove hook sees each
// key.
void TIndicatorManager::Clear()
{
    while (Last >= 0) {
        const int before = Last;
        Remove(Items[0].Key);
        if (Last == before) { // a removal that kept its record must not hold the loop
            std::move(Items.begin() + 1, Items.begin() + Last + 1, Items.begin());
            --Last;
        }
    }
}

TPlacement TIndicatorManager::Place(int id, const AnsiString& name, const AnsiString& source)
{
    // OnPlace, when set, replaces the default placement.
    return OnPlace ? OnPlace(id, name, source) : PlaceIndicator(id, name, source);
}

void TIndicatorManager::Remove(const AnsiString& key)
{
    if (OnRemove)
        OnRemove(key);
    else
        RemoveIndicator(key);
}

bool TIndicatorManager::KeyInUse(const AnsiString& key, const std::vector<AnsiString>& series) const
{
    // A key is taken when a record holds it or when any series on the chart has exactly that name.
    return IndexOf(key) >= 0 || std::find(series.begin(), series.end(), key) != series.end();
}

TPlacement TIndicatorManager::PlaceIndicator(int id, const AnsiString& name, const AnsiString& source)
{
    // An empty source means the chart's own symbol. Panel indicators get a new panel with scale
    // precision 4; overlays go to the panel of source.close, failing that the panel of the source
    // name itself, failing that panel 0.
    const AnsiString src = source.isEmpty() ? Chart->Symbol() : source;
    TPlacement place;
    if (IsPanelIndicator(id)) {
        place.Panel = Chart->AddChartPanel();
        Chart->SetScalePrecision(place.Panel, 4);
    } else {
        place.Panel = Chart->GetPanelBySeriesName(src + ".close");
        if (place.Panel < 0)
            place.Panel = Chart->GetPanelBySeriesName(src);
        if (place.Panel < 0)
            place.Panel = 0;
    }
    // The count of this kind names the next one; a number still in use after a removal is passed over,
    // so that no two indicators share a key.
    const AnsiString stem = IndicatorShortName(name);
    const std::vector<AnsiString> series = Chart->EnumSeries();
    int n = Chart->GetIndicatorCountByType(id) + 1;
    // The first of a kind is the stem plus two spaces, later ones the stem and their number: "SMA
    // ", "SMA 2", "SMA 3". With two SMAs and "SMA 3" still on the chart, n starts at 3 and moves
    // on to 4.
    auto keyOf = [&](int k) { return k == 1 ? stem + "  " : stem + " " + AnsiString::number(k); };
    while (KeyInUse(keyOf(n), series))
        ++n;
    place.Key = keyOf(n);
    return place;
}

void TIndicatorManager::RemoveIndicator(const AnsiString& key)
{
    // An unknown key still has the series named exactly after it removed, but no level lines or
    // records are touched.
    const int at = IndexOf(key);
    // Only the key's own lines: another key that merely begins with it keeps its lines.
    const std::vector<AnsiString> own = OwnLines(at >= 0 ? Items[static_cast<std::size_t>(at)].Id : -1, key);
    std::vector<AnsiString> found;
    for (const AnsiString& name : Chart->EnumSeries())
        if (std::find(own.begin(), own.end(), name) != own.end())
            found.push_back(name);
    if (at >= 0 && Inf.Select(Items[static_cast<std::size_t>(at)].Id))
        for (int k = 0; k <= Inf.Selected->LastLevel; ++k)
            Chart->RemoveObject(LevelLineObjectType, LevelLineName(key, k));
    for (const AnsiString& name : found)
        Chart->RemoveSeries(name);
    Chart->Update();
    if (at < 0)
        return;
    // Shifts the later records down one and resets the freed last slot, so no stale record remains
    // past Last.
    std::move(Items.begin() + at + 1, Items.begin() + Last + 1, Items.begin() + at);
    Items[static_cast<std::size_t>(Last)] = TIndicator();
    --Last;
}

bool TIndicatorManager::AddRecord(const TIndicator& record)
{
    // Refuses when Items is full, leaving Last unchanged.
    if (Last + 1 >= Capacity)
        return false;
    Items[static_cast<std::size_t>(++Last)] = record;
    return true;
}

int TIndicatorManager::IndexOf(const AnsiString& key) const
{
    // The first record with exactly this key, or -1.
    for (int i = 0; i <= Last; ++i)
        if (Items[static_cast<std::size_t>(i)].Key == key)
            return i;
    return -1;
}

AnsiString TIndicatorManager::ToPlaceholder(const AnsiString& text) const
{
    // With symbols A and B, "B.close" becomes "SymbolN1.close" and "A" becomes "Symbol". The first
    // matching symbol wins, and text matching none is returned unchanged.
    if (!Symbols)
        return text;
    for (std::size_t i = 0; i < Symbols->size(); ++i) {
        const AnsiString& sym = (*Symbols)[i].Symbol;
        // The symbol itself or one of its series: a longer symbol that merely begins alike is another one.
        if (sym.isEmpty() || !text.startsWith(sym) || (text.size() > sym.size() && text[sym.size()] != '.'))
            continue;
        const AnsiString stand = i == 0 ? AnsiString("Symbol") : "SymbolN" + AnsiString::number(int(i));
        return stand + text.mid(sym.size());
    }
    return text;
}

AnsiString TIndicatorManager::FromPlaceholder(const AnsiString& text, unsigned char listKind)
{
    // "SymbolN" is tested before "Symbol" because it also begins with "Symbol". The digit at
    // position 7 picks the symbol and the text from position 8 on is kept: "SymbolN1.close" with
    // symbols A and B gives "B.close", while a digit outside the list leaves only ".close".
    if (text.startsWith("SymbolN")) {
        const AnsiString rest = text.mid(8);
        const int d = text.size() > 7 ? text[7] - '0' : -1;
        if (Symbols && d >= 0 && d <= 9 && d < static_cast<int>(Symbols->size()))
            return (*Symbols)[static_cast<std::size_t>(d)].Symbol + rest;
        return rest;
    }
    if (text.startsWith("Symbol"))
        return Chart->Symbol() + text.mid(6);
    // An empty value falls back by list kind: a series list gives the chart symbol's close, a
    // symbol list gives the chart symbol, and a moving-average list stays empty.
    if (text.isEmpty()) {
        if (listKind == plSeries)
            return Chart->Symbol() + ".close";
        if (listKind == plSymbols)
            return Chart->Symbol();
    }
    return text;
}
