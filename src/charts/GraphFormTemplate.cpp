// The chart window's template image (its look, indicators, drawing objects, trade-item settings and panel
// heights), its desktop record, and its template files.
#include "charts/GraphForm.h"

#include "charts/ChartControl.h"
#include "charts/TemplateFiles.h"
#include "charts/TemplateMenuMan.h"
#include "forms/SlimForm.h"
#include "market/QuoteManager.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/ProgramVersion.h"
#include "platform/TradeFormat.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Image versions at which the layout changed.
constexpr int InlineFormLast = 8430118;     // up to here the blocks were not blocks
constexpr int PanelBlockFirst = 8430120;    // block 5 from here; older images list panels in block 2
constexpr int ShortLongColors = 8430123;    // trade items with the position colours after this one
constexpr int ExtraByteLast = 8430124;      // 8430121..8430124 carry a byte after the appearance
constexpr int InvisibleOutlineFirst = 843;  // the invisible-outline byte from here
constexpr int InlineTradeItemsFirst = 816;  // inline trade items after this one
// Desktop records.
constexpr int RecordVersionPrefix = 8430116; // below: the image was stored without its version
constexpr int RecordExtraBlockLast = 8430118; // below 8430119: one more block follows the image
constexpr int RecordBottomBar = 8440128;      // above: the bottom-bar byte
constexpr int OldStudyListFirst = 820;        // 820 <= v < 8430118: an old study list ends the record
// At most this many panel percentages are kept: more would address panels no chart has.
constexpr int MaxPanelList = 30;
// A record never names more symbols than a chart shows.
constexpr int MaxSymbols = 4;

TColor ReadColor(TIPString& m)
{
    return static_cast<TColor>(m.ReadInt());
}

// The indicator records of block 1 (or inline, up to 8430118): Int last, then per indicator Int id, String
// name and its parameters as its kind says. False unless every record the count promises is there whole.
bool SkipIndicators(TIPString& m)
{
    const qint64 last = m.ReadInt();
    if (m.ReadFailed() || last < -1)
        return false;
    for (qint64 item = 0; item <= last; ++item) {
        if (m.IsEmpty())
            return false;
        const TIndicatorInfo* info = FindIndicatorInfo(static_cast<int>(m.ReadInt()));
        m.ReadString();
        for (int i = 0; info && i <= info->LastParam; ++i) {
            switch (info->Params[static_cast<std::size_t>(i)].ValueKind) {
            case pvText: m.ReadString(); break;
            case pvFraction: m.ReadCurr(); break;
            case pvLevelFlag: m.ReadByte(); break;
            case pvInteger:
            case pvLineColor:
            case pvLevelColor: m.ReadInt(); break;
            default: break;
            }
        }
        if (m.ReadFailed())
            return false;
    }
    return true;
}

// The inline indicator records of images up to 8430118, taken off the image.
TIPString TakeInlineIndicators(TIPString& image)
{
    const AnsiString before = image.AsString();
    TIPString probe(before);
    try {
        SkipIndicators(probe);
    } catch (const EIPStringError&) {
    }
    const int used = static_cast<int>(before.size() - probe.AsString().size());
    image = TIPString(before.mid(used));
    return TIPString(before.left(used));
}

void SkipInts(TIPString& m, int count)
{
    for (int i = 0; i < count; ++i)
        m.ReadInt();
}

// The fields LoadAppearance reads for an image of version v, read and dropped.
void SkipAppearance(TIPString& m, int v)
{
    m.ReadByte();
    SkipInts(m, 2);
    m.ReadByte();
    SkipInts(m, 3);
    for (int i = 0; i < 4; ++i)
        m.ReadByte();
    SkipInts(m, 6);
    if (v >= InvisibleOutlineFirst)
        m.ReadByte();
    SkipInts(m, 4);
    m.ReadByte();
    m.ReadInt();
    m.ReadString();
    SkipInts(m, 2);
    m.ReadByte();
    m.ReadInt();
    m.ReadByte();
    m.ReadByte();
    if (v == PanelBlockFirst) {
        m.ReadInt();
    } else if (v < PanelBlockFirst) {
        const qint64 t = m.ReadInt();
        for (qint64 i = 0; i <= t && !m.ReadFailed(); ++i)
            m.ReadInt();
    }
    if (v > InlineTradeItemsFirst && v <= PanelBlockFirst) {
        m.ReadByte();
        SkipInts(m, 2);
    }
    if (v > PanelBlockFirst && v <= ExtraByteLast)
        m.ReadByte();
}

bool SkipStudies(TIPString& m)
{
    // The last index as an unsigned 32-bit value: 4294967295 for none.
    const qint64 stored = m.ReadInt();
    const qint64 last = stored == 0xFFFFFFFF ? -1 : stored;
    if (last < -1)
        return false;
    for (qint64 i = 0; i <= last; ++i) {
        if (m.IsEmpty())
            return false;
        const unsigned char kind = m.ReadByte();
        if (kind == 0) { // TStockStudy::SaveTo
            m.ReadInt();
            m.ReadString();
            m.ReadCurr();
            m.ReadCurr();
            m.ReadString();
            m.ReadString();
            SkipInts(m, 3);
        } else if (kind == 1) { // THorline::SaveTo
            m.ReadString();
            m.ReadCurr();
            SkipInts(m, 3);
            m.ReadByte();
        } else {
            return false;
        }
        if (m.ReadFailed())
            return false;
    }
    return true;
}

// A block is whole when it is empty (it changes nothing) or its reader takes every byte of it and no more.
bool BlockIsWhole(const TIPString& block, const std::function<bool(TIPString&)>& skip)
{
    if (block.IsEmpty())
        return true;
    TIPString m(block);
    return skip(m) && !m.ReadFailed() && m.IsEmpty();
}

// True when the image reads whole as its version lays it out: every block whole in the image and every
// field whole in its block, nothing after the last. An image cut short anywhere, even where a block ends,
// or made of other bytes is refused before any of it reaches the chart.
bool ImageIsWhole(const TIPString& image)
{
    TIPString probe(image);
    try {
        const qint64 version = probe.ReadInt();
        if (probe.ReadFailed() || version <= 0 || version > std::numeric_limits<int>::max())
            return false;
        const int v = static_cast<int>(version);
        if (v > TemplateCommentVersion)
            probe.ReadString();
        if (v <= InlineFormLast) {
            // No lengths: the fields themselves must run exactly to the end, with a last set of trade items.
            if (!SkipIndicators(probe))
                return false;
            SkipAppearance(probe, v);
            if (probe.ReadFailed())
                return false;
            return BlockIsWhole(TIPString(probe.AsString()), [](TIPString& m) {
                m.ReadByte();
                SkipInts(m, 2);
                return true;
            });
        }
        const int count = v > PanelBlockFirst - 1 ? 5 : 4;
        std::vector<TIPString> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back(probe.ReadBlock());
        if (probe.ReadFailed() || !probe.IsEmpty())
            return false;
        return BlockIsWhole(blocks[0], SkipIndicators)
            && BlockIsWhole(blocks[1], [v](TIPString& m) {
                   SkipAppearance(m, v);
                   return true;
               })
            && BlockIsWhole(blocks[2], SkipStudies)
            && BlockIsWhole(blocks[3], [v](TIPString& m) {
                   m.ReadByte();
                   SkipInts(m, v > ShortLongColors ? 4 : 2);
                   return true;
               })
            && (count < 5 || BlockIsWhole(blocks[4], [](TIPString& m) {
                   const qint64 last = m.ReadInt();
                   for (qint64 i = 0; i <= last && !m.ReadFailed(); ++i)
                       m.ReadInt();
                   return true;
               }));
    } catch (const EIPStringError&) {
        return false;
    }
}

// A template file's image; a missing file gives an empty one. False for a file that holds no image or bytes
// no writer makes: the image would be read up to a zero byte and the rest dropped unseen.
bool ReadImageFile(const QString& path, TIPString& image)
{
    image.Clear();
    QByteArray bytes;
    if (!QFileInfo::exists(path))
        return true;
    if (!ReadFileWhole(path, bytes) || bytes.isEmpty() || bytes.contains('\0'))
        return false;
    image = TIPString(bytes);
    return true;
}

} // namespace

bool ReadTemplateImage(const QString& path, TIPString& image)
{
    if (!ReadImageFile(path, image) || (!image.IsEmpty() && !ImageIsWhole(image))) {
        image.Clear();
        return false;
    }
    return true;
}

// ---- the image

void TGraphForm::StoreTemplate(TIPString& image, const AnsiString& comment, bool withObjects)
{
    image.Clear();
    image.AddInt(ProgramConfigVersion); // the version every template image starts with
    image.AddString(comment);
    TIPString scratch;
    SaveIndicators(scratch);
    image += scratch.MakeBlock();
    scratch.Clear();
    StoreAppearance(scratch);
    image += scratch.MakeBlock();
    scratch.Clear();
    if (withObjects)
        SaveStudies(scratch);
    image += scratch.MakeBlock();
    scratch.Clear();
    scratch.AddByte(TradeItems ? 1 : 0);
    scratch.AddInt(LimitColor);
    scratch.AddInt(StopColor);
    scratch.AddInt(ShortPosColor);
    scratch.AddInt(LongPosColor);
    image += scratch.MakeBlock();
    scratch.Clear();
    StorePanelHeights(scratch);
    image += scratch.MakeBlock();
}

bool TGraphForm::ApplyTemplate(TIPString& image)
{
    if (image.IsEmpty())
        return true;
    if (!ImageIsWhole(image)) {
        image.Clear();
        return false;
    }
    // Another look and other items: what the user had picked is let go of.
    StockChartX1->ClearSelection();
    try {
        const int v = LowInt(image.ReadInt());
        TemplateVersion = v;
        if (v > TemplateCommentVersion)
            image.ReadString();
        TIPString tradeItems;
        if (v > InlineFormLast) {
            TIPString indicators = image.ReadBlock();
            TIPString appearance = image.ReadBlock();
            TIPString studies = image.ReadBlock();
            tradeItems = image.ReadBlock();
            if (v > PanelBlockFirst - 1)
                PanelBlock = image.ReadBlock();
            LoadAppearance(appearance);
            SetIndicatorBlock(indicators);
            LoadStudies(studies);
        } else {
            SetIndicatorBlock(TakeInlineIndicators(image));
            LoadAppearance(image);
            tradeItems = TIPString(image.AsString());
        }
        // Panel heights belong to a chart of one symbol.
        if (ChartData.GetSymbolCount() > 1)
            PanelBlock.Clear();
        if (!(Host->Online() && !Complete()))
            ApplyPanelHeights(PanelBlock);
        if (!tradeItems.IsEmpty()) {
            TradeItems = tradeItems.ReadByte() != 0;
            LimitColor = ReadColor(tradeItems);
            StopColor = ReadColor(tradeItems);
            if (v > ShortLongColors) {
                ShortPosColor = ReadColor(tradeItems);
                LongPosColor = ReadColor(tradeItems);
            }
        }
    } catch (const EIPStringError&) {
        // A damaged image: what was read whole stays applied.
    }
    image.Clear();
    if (Complete())
        DrawTradeItems();
    return true;
}

void TGraphForm::StoreAppearance(TIPString& m)
{
    TChartModel& c = *StockChartX1;
    m.AddByte(PriceStyle);
    m.AddInt(c.ChartForeColor);
    m.AddInt(c.ChartBackColor);
    m.AddByte(c.DisplayTitles ? 1 : 0);
    m.AddInt(c.BackGradientTop);
    m.AddInt(c.BackGradientBottom);
    m.AddInt(c.GridColor);
    m.AddByte(c.XGrid ? 1 : 0);
    m.AddByte(c.YGrid ? 1 : 0);
    m.AddByte(c.DisplayTitleBorder ? 1 : 0);
    m.AddByte(c.HorizontalSeparators ? 1 : 0);
    for (TColor color : {BarUpColor, BarDownColor, CandleUpColor, CandleDownColor, OutlineUpColor, OutlineDownColor})
        m.AddInt(color);
    m.AddByte(InvisibleOutline ? 1 : 0);
    m.AddInt(BarColor);
    m.AddInt(PriceLineColor);
    m.AddInt(BarWidth);
    m.AddInt(LineWidth);
    m.AddByte(c.ThreeDStyle ? 1 : 0);
    m.AddInt(c.SeriesColor(c.Symbol + ".volume"));
    m.AddString(c.TextAreaFontName);
    m.AddInt(c.TextAreaFontSize);
    m.AddInt(c.LineColor);
    m.AddByte(OnlinePrice ? 1 : 0);
    m.AddInt(OnlinePriceColor);
    m.AddByte(ShowVolume ? 1 : 0);
    m.AddByte(ShowDarvas ? 1 : 0);
}

void TGraphForm::LoadAppearance(TIPString& m)
{
    // An empty block changes nothing.
    if (m.IsEmpty())
        return;
    const int v = TemplateVersion;
    TChartModel& c = *StockChartX1;
    const unsigned char style = m.ReadByte();
    // A code the chart does not draw (a damaged image) keeps the style it has.
    if ((style >= psPointFigure && style <= psCandleVolume) || (style >= psBar && style <= psLine))
        PriceStyle = style;
    c.ChartForeColor = ReadColor(m);
    c.ChartBackColor = ReadColor(m);
    c.DisplayTitles = m.ReadByte() != 0;
    c.BackGradientTop = ReadColor(m);
    c.BackGradientBottom = ReadColor(m);
    c.GridColor = ReadColor(m);
    c.XGrid = m.ReadByte() != 0;
    c.YGrid = m.ReadByte() != 0;
    c.DisplayTitleBorder = m.ReadByte() != 0;
    c.HorizontalSeparators = m.ReadByte() != 0;
    c.HorizontalSeparatorColor = 0x646464;
    for (TColor* color : {&BarUpColor, &BarDownColor, &CandleUpColor, &CandleDownColor, &OutlineUpColor, &OutlineDownColor})
        *color = ReadColor(m);
    InvisibleOutline = v >= InvisibleOutlineFirst ? m.ReadByte() != 0 : false;
    BarColor = ReadColor(m);
    PriceLineColor = ReadColor(m);
    BarWidth = static_cast<int>(m.ReadInt());
    LineWidth = static_cast<int>(m.ReadInt());
    c.ThreeDStyle = m.ReadByte() != 0;
    c.SetSeriesColor(c.Symbol + ".volume", ReadColor(m));
    c.TextAreaFontName = m.ReadString();
    c.TextAreaFontSize = static_cast<int>(m.ReadInt());
    m.ReadInt(); // the line colour comes from the drawing objects' defaults
    c.LineColor = StudyDB->StudyDefaults.Color;
    OnlinePrice = m.ReadByte() != 0;
    OnlinePriceColor = ReadColor(m);
    ShowVolume = m.ReadByte() != 0;
    ShowDarvas = m.ReadByte() != 0;
    if (v == PanelBlockFirst) {
        m.ReadInt();
    } else if (v < PanelBlockFirst) {
        // The panel heights of these versions lie inline: Int t and t + 1 percentages.
        const qint64 t = m.ReadInt();
        TIPString list;
        std::vector<qint64> kept;
        for (qint64 i = 0; i <= t && !m.IsEmpty(); ++i) {
            const qint64 p = m.ReadInt();
            if (i < MaxPanelList)
                kept.push_back(p);
        }
        if (t >= 0) {
            list.AddInt(static_cast<qint64>(kept.size()) - 1);
            for (qint64 p : kept)
                list.AddInt(p);
        } else {
            list.AddInt(t);
        }
        PanelBlock = list;
        if (!Host->Online())
            ApplyPanelHeights(PanelBlock);
    }
    ApplyColors();
    ApplyPriceStyle(PriceStyle);
    if (v > InlineTradeItemsFirst && v <= PanelBlockFirst) {
        TradeItems = m.ReadByte() != 0;
        LimitColor = ReadColor(m);
        StopColor = ReadColor(m);
    }
    if (v > PanelBlockFirst && v <= ExtraByteLast)
        m.ReadByte();
    ApplyVolumePanel();
    ApplyDarvas();
}

void TGraphForm::StorePanelHeights(TIPString& m)
{
    TChartModel& c = *StockChartX1;
    const int v = std::min(c.GetPanelBySeriesName(c.Symbol + ".volume"), MaxPanelList - 1);
    m.AddInt(v);
    // Heights measured on a plot of 10000 rows, so that a chart shows the same percentages whatever
    // its size on the screen.
    double total = 0;
    for (int i = 0; i < c.PanelCount(); ++i)
        if (c.PanelShown(i))
            total += c.Panels()[static_cast<std::size_t>(i)].Fraction;
    std::vector<qint64> h;
    qint64 sum = 0;
    for (int i = 0; i <= v; ++i) {
        const double f = c.PanelShown(i) && total > 0 ? c.Panels()[static_cast<std::size_t>(i)].Fraction / total : 0;
        h.push_back(std::llround(f * 10000));
        sum += h.back();
    }
    for (qint64 height : h)
        m.AddInt(sum > 0 ? height * 100 / sum : 0);
}

void TGraphForm::ApplyPanelHeights(TIPString block)
{
    if (block.IsEmpty())
        return;
    const qint64 last = block.ReadInt();
    if (last < 0)
        return;
    // The percentages of panels 0..n; a last one of 0 closes that panel.
    std::vector<int> shares;
    for (qint64 i = 0; i <= std::min<qint64>(last, MaxPanelList - 1); ++i)
        shares.push_back(static_cast<int>(std::clamp<qint64>(block.ReadInt(), 0, 100)));
    if (shares.size() < 2)
        return;
    StockChartX1->SetPanelShares(shares);
    StockChartX1->Update();
}

void TGraphForm::SetTemplateData(const TIPString& image)
{
    OwnTemplate = image;
    HasOwnTemplate = true;
}

// ---- block 3

void TGraphForm::SaveStudies(TIPString& block)
{
    // The objects keep their own series ("EURUSD.close"): a template put on a chart of another symbol
    // brings its look and indicators, not the lines drawn at that symbol's prices and dates.
    StudyDB->SaveTo(block);
}

void TGraphForm::LoadStudies(const TIPString& block)
{
    TIPString objects = block;
    StudyDB->LoadFrom(objects);
    StudyDB->DrawAll();
}

// ---- the desktop record

void TGraphForm::StreamLayout(unsigned char mode, TIPString& msg, int version)
{
    if (mode > 1)
        return;
    StoreDesktop(mode, msg, version);
    if (mode == 1)
        Rebuild();
}

void TGraphForm::StoreDesktop(unsigned char mode, TIPString& record, int version)
{
    if (mode == 0) {
        const auto& symbols = ChartData.GetSymbols();
        record.AddInt(static_cast<qint64>(symbols.size()) - 1);
        for (const TChartInf& s : symbols) {
            record.AddByte(static_cast<unsigned char>(s.Market));
            record.AddString(s.Symbol);
            record.AddString(s.FileName);
        }
        record.AddByte(static_cast<unsigned char>(Period));
        record.AddInt(ChartData.GetCount());
        record.AddByte(Panel2->isVisibleTo(this) ? 1 : 0);
        TIPString image;
        // A window whose data never came keeps the template it was given.
        if (Complete() || OwnTemplate.IsEmpty())
            StoreTemplate(image, AnsiString(), true);
        else
            image = OwnTemplate;
        record += image.MakeBlock();
        WriteNormalRect(record);
        return;
    }
    if (mode != 1)
        return;
    const int v = version;
    HasOwnTemplate = true;
    try {
        const qint64 n = record.ReadInt();
        for (qint64 i = 0; i <= n && !record.IsEmpty(); ++i) {
            const unsigned char market = record.ReadByte();
            const AnsiString symbol = record.ReadString();
            const AnsiString file = record.ReadString();
            if (i >= MaxSymbols)
                continue;
            int id = 0, digits = 0;
            if (Quotes && Quotes->IsSymbol(market, symbol)) {
                id = Quotes->GetId(market, symbol);
                digits = Quotes->GetDigits(market, symbol);
            }
            ChartData.AddSymbol(TChartInf(static_cast<char>(market), symbol, file, id, static_cast<char>(digits)));
        }
        const unsigned char period = record.ReadByte();
        if (period < IntervCount)
            Period = static_cast<TIntervType>(period);
        ChartData.AssignCount(static_cast<int>(std::clamp<qint64>(record.ReadInt(), 1, 100000)));
        FCountFromRecord = true;
        if (v > RecordBottomBar)
            Panel2->setVisible(record.ReadByte() != 0);
        OwnTemplate = record.ReadBlock();
        if (v < RecordVersionPrefix && !OwnTemplate.IsEmpty()) {
            TIPString prefixed;
            prefixed.AddInt(v);
            OwnTemplate = TIPString(prefixed.Body() + OwnTemplate.AsString());
        }
        if (v < RecordExtraBlockLast + 1)
            record.ReadBlock();
        const qint64 left = record.ReadInt(), top = record.ReadInt(), width = record.ReadInt(),
                     height = record.ReadInt();
        SetNormalRect(QRect(ScaleCoord(left, LayoutScale.WidthRatio), ScaleCoord(top, LayoutScale.HeightRatio),
                            ScaleCoord(width, LayoutScale.WidthRatio) % 2000,
                            ScaleCoord(height, LayoutScale.HeightRatio) % 2000));
        if (SlimForm)
            SlimForm->SetFixedParentArea(Host->FixedDesktopArea());
        LoadStyleParams();
        if (v >= OldStudyListFirst && v < InlineFormLast)
            TStudyDB::SkipOldStudyList(record);
    } catch (const EIPStringError&) {
        // A damaged record: the window keeps what was read whole.
    }
}

// ---- template files

bool TGraphForm::SaveTemplateFile(const AnsiString& name, const AnsiString& comment, bool saveStudies, bool asDefault)
{
    if (!IsTemplateName(name)) {
        Host->ShowError(Host->Text(TemplateNameSlot), Host->Text(90));
        return false;
    }
    const QString home = Host->HomePath();
    const QString path = TemplatePath(home, name);
    if (QFileInfo::exists(path) && !Host->AskYesNo(Host->Text(124), Host->Text(84)))
        return false;
    if (TemplateMenuMan) {
        TemplateMenuMan->Add(name);
        UpdateTemplateMenu();
    }
    QDir().mkpath(TemplatesFolder(home));
    TIPString image;
    StoreTemplate(image, comment, saveStudies);
    TIPString copy = image;
    const bool written = copy.SaveToFile(path);
    if (asDefault) {
        copy = image;
        copy.SaveToFile(DefaultTemplatePath(home));
    }
    return written;
}

void TGraphForm::ApplyTemplateFile(const AnsiString& name)
{
    if (!IsTemplateName(name)) {
        Host->ShowError(Host->Text(TemplateNameSlot), Host->Text(90));
        return;
    }
    if (TemplateMenuMan) {
        TemplateMenuMan->Add(name);
        UpdateTemplateMenu();
    }
    TIPString image;
    const QString path = TemplatePath(Host->HomePath(), name);
    if (!ReadImageFile(path, image) || !ApplyTemplate(image))
        RefuseDamagedTemplate(path);
}

void TGraphForm::RefuseDamagedTemplate(const QString& path)
{
    Host->ShowError(Host->Text(971) + QLatin1Char(' ') + QDir::toNativeSeparators(path), Host->Text(90));
}

void TGraphForm::ApplyDefaultTemplate()
{
    if (HasOwnTemplate)
        return;
    TIPString image;
    const QString path = DefaultTemplatePath(Host->HomePath());
    if (!ReadImageFile(path, image) || !ApplyTemplate(image))
        RefuseDamagedTemplate(path);
}

void TGraphForm::UpdateTemplateMenu()
{
    Host->UpdateTemplateMenu(this);
}
