#pragma once
// The drawing objects of one chart window that the window keeps itself: line studies (the thirteen kinds
// the control draws between two anchors) and horizontal lines. The control draws them and lets the user
// move them; the store remembers kind, series, anchors (as Julian dates, so that they survive a rebuild of
// the control's records) and look, redraws them, writes them into the studies block of a template or
// desktop record and reads them back, and copies and pastes trend lines.
#include "connection/IPString.h"
#include "platform/Color.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>
#include <random>
#include <vector>

class TChartModel;

// Line-study kinds, as the control numbers them.
enum TStudyType : int
{
    stEllipse = 0,
    stRectangle,
    stTrendLine,
    stSpeedLines,
    stGannFan,
    stFibonacciArcs,
    stFibonacciFan,
    stFibonacciRetracements,
    stFibonacciTimeZone,
    stTironeLevels,
    stQuadrantLines,
    stRaffRegression,
    stErrorChannel,
    StudyTypeCount
};

// Style bits of a drawing object: bits 0-3 the pen (0 solid .. 5 none), and the two extensions.
constexpr int StyleExtendForward = 0x10;
constexpr int StyleExtendBackward = 0x20;

class TStudy
{
public:
    explicit TStudy(TChartModel* chart) : Chart(chart) {}
    virtual ~TStudy() = default;

    // Takes the object's current state from the control.
    virtual void ReadFromChart() = 0;
    // Appends the object's record of the studies block; LoadFrom reads it back (the kind byte already read).
    virtual void SaveTo(TIPString& block) const = 0;
    virtual void LoadFrom(TIPString& block) = 0;
    // Puts the object on the control (when its series and bars are there).
    virtual void Draw() = 0;

    const AnsiString& GetKey() const { return Key; }
    void SetKey(const AnsiString& key) { Key = key; }
    const AnsiString& GetSeries() const { return Series; }
    void SetSeries(const AnsiString& series) { Series = series; }
    void RemoveFromChart();
    // Taken off the chart to be drawn anew; true when it was the selected object, which Reselect makes it
    // again once drawn.
    bool TakeOffForRedraw();
    void Reselect(bool selected);

    TChartModel* Chart;
    AnsiString Series; // S + ".close": the object lies on the panel of that series
    AnsiString Key;
    int Style = 0;
    int Weight = 1;
    TColor Color = 0;
};

class TStockStudy : public TStudy
{
public:
    explicit TStockStudy(TChartModel* chart) : TStudy(chart) {}
    TStockStudy(TChartModel* chart, int type, const AnsiString& key, const AnsiString& series);

    void ReadFromChart() override;
    void SaveTo(TIPString& block) const override;
    void LoadFrom(TIPString& block) override;
    void Draw() override;

    double StartValue = 0;
    double EndValue = 0;
    double StartDate = 0;
    double EndDate = 0;
    int Type = stTrendLine;
};

class THorline : public TStudy
{
public:
    explicit THorline(TChartModel* chart) : TStudy(chart) {}
    THorline(TChartModel* chart, const AnsiString& key, const AnsiString& series, double price, int digits);

    void ReadFromChart() override;
    void SaveTo(TIPString& block) const override;
    void LoadFrom(TIPString& block) override;
    void Draw() override;
    // Marks the price on the scale of the line's panel when ShowPrice is set.
    void ShowPriceTick();

    double Price = 0;
    bool ShowPrice = false;
    int Digits = 4; // decimals the dialogs show; a line read from a block shows four
};

// Told when a stored object is about to be deleted, and when the store goes.
class TStudyListener
{
public:
    virtual ~TStudyListener() = default;
    virtual void StudyRemoved(TStudy* study) = 0;
    virtual void StoreGone() = 0;
};

class TStudyDB
{
public:
    // settingsFile: the ini file of [HorLineDef] and [StockStudyDef] (defaults when it is missing).
    TStudyDB(TChartModel* chart, const QString& settingsFile);
    ~TStudyDB();
    TStudyDB(const TStudyDB&) = delete;
    TStudyDB& operator=(const TStudyDB&) = delete;

    TStockStudy* AddStudy(int type, const AnsiString& key, const AnsiString& series);
    // A new line with a fresh key and the look of HorLineDefaults; not drawn.
    THorline* AddHorLine(const AnsiString& series, int digits, double price);
    TStudy* Find(const AnsiString& key) const;
    void Remove(const AnsiString& key);
    void Clear();
    // Deletes the objects of a series without asking the control (the caller removes the whole panel).
    void RemoveBySeries(const AnsiString& series);
    // The objects of one series go over to another (the chart's symbol was replaced).
    void RenameSeries(const AnsiString& from, const AnsiString& to);
    int Count() const { return static_cast<int>(Studies.size()); }
    const std::vector<std::unique_ptr<TStudy>>& Items() const { return Studies; }

    // The studies block: Int last index (unsigned 32-bit), then per object its kind byte and record.
    void SaveTo(TIPString& block) const;
    // Clears the store and reads a block; draws nothing. An unknown kind or a cut record ends the reading:
    // the objects read whole are kept, the rest is logged and dropped.
    void LoadFrom(TIPString& block);
    void DrawAll();
    // Takes every stored object off the control and keeps it (before the control's series are rebuilt).
    void RemoveAllFromChart();
    void ShowPrices();

    void Capture(const AnsiString& key);
    // A parallel copy of the captured line, below or above it and to the right; stored.
    void PasteTrendLine();
    void DuplicateTrendLine(const AnsiString& key);
    int GetStudyType(const AnsiString& key) const;

    void LoadHorLineDefaults();
    void SaveHorLineDefaults();
    void LoadStudyDefaults();
    void SaveStudyDefaults();
    void SetStudyDefaults(TColor color, int style, int weight);
    void ApplyStudyDefaults(TStockStudy* study) const;
    // Reads and drops the study list of old desktop records.
    static void SkipOldStudyList(TIPString& record);

    // A key of that word no object of this chart has: "Study ", "Trendline " or "Horline " + a number
    // below the bound. Keys drawn from the clock alone would collide within one second.
    AnsiString NewKey(const char* word, int bound);

    void AddListener(TStudyListener* listener);
    void RemoveListener(TStudyListener* listener);

    TChartModel* Chart;
    QString SettingsFile;
    TStockStudy Captured;
    THorline HorLineDefaults;
    TStockStudy StudyDefaults;
    // Where a read that stopped early is reported; none: not reported.
    std::function<void(const AnsiString&)> Log;
    // The price decimals of a series, for the horizontal lines read from a block; none: four.
    std::function<int(const AnsiString&)> DigitsOf;

private:
    void Forget(TStudy* study);
    void Seed();

    std::vector<std::unique_ptr<TStudy>> Studies;
    std::vector<TStudyListener*> FListeners;
    std::mt19937 FRandom;
};

// Writes a Julian date as the studies block keeps it: up to 15 significant digits.
AnsiString StudyDateText(double date);
// Reads it back with either decimal separator; 0 for a text that is no number.
double StudyDateFromText(const AnsiString& text);
