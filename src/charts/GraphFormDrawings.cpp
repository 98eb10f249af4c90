// The chart window's drawing objects: the store, drawing with the mouse, horizontal lines, selection,
// the Delete, Ctrl+C and Ctrl+P keys and the object dialogs.
#include "charts/GraphForm.h"

#include "charts/ChartControl.h"

void TGraphForm::MakeStudyDB(const TChartEnv& env)
{
    StudyDB = std::make_unique<TStudyDB>(StockChartX1, env.Home + QStringLiteral("/KL_setup.ini"));
    StudyDB->Log = env.Log;
    StudyDB->DigitsOf = [this](const AnsiString& series) {
        for (const TChartInf& s : ChartData.GetSymbols())
            if (s.Symbol + ".close" == series)
                return static_cast<int>(s.Digits);
        return 4;
    };
}
