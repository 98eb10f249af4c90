// The drawing commands of the main window on the active chart: the line studies of the "Drawing" menu,
// the studies toolbar and the chart popup, the horizontal lines and their manager, and "Delete all line
// objects" after a question.
#include "charts/GraphForm.h"
#include "mainwindow/StationChartHost.h"

#include <QMessageBox>

namespace {

// Line-study commands and the study type each draws.
const std::pair<const char*, int> StudyCommands[] = {
    {"TrendLine1", 2},     {"Elipse1", 0},        {"Rectangle1", 1},      {"SpeedLines1", 3},
    {"GannFan1", 4},       {"FibonacciArcs1", 5}, {"FibonacciFan1", 6},   {"FibonacciRetracements1", 7},
    {"FibonacciTimeZone1", 8}, {"TironeLevels1", 9}, {"QuadrantLines1", 10}, {"RaffRegression1", 11},
    {"ErrorChannel1", 12}, {"ToolButton17", 2},   {"ToolButton21", 0},    {"ToolButton23", 1},
    {"ToolButton24", 3},   {"ToolButton25", 4},   {"ToolButton26", 5},    {"ToolButton27", 6},
    {"ToolButton7", 7},    {"ToolButton18", 8},   {"ToolButton29", 9},    {"ToolButton30", 10},
    {"ToolButton31", 11},  {"ToolButton32", 12}};

} // namespace

// Every handler acts on the chart that is active when the command fires. Study and horizontal-line
// commands need both an active chart and the Indicators grant; delete-all needs only an active
// chart and asks first.
void TStationChartHost::InstallDrawingCommands()
{
    for (const auto& [name, type] : StudyCommands) {
        // A C++17 lambda cannot capture a structured binding, so the study type is copied into a
        // plain int and captured by value.
        const int studyType = type;
        FStation->SetCommandHandler(name, [this, studyType](int) {
            if (ActiveGraphForm && IndicatorsGranted())
                ActiveGraphForm->AddLineStudy(studyType);
        });
    }
    for (const char* name : {"HorizontalLine1", "ToolButton19"})
        FStation->SetCommandHandler(name, [this](int) {
            if (ActiveGraphForm && IndicatorsGranted())
                ActiveGraphForm->BeginAddHorLine();
        });
    for (const char* name : {"Deletealllineobjects1", "ToolButton39"})
        FStation->SetCommandHandler(name, [this](int) {
            if (!ActiveGraphForm)
                return;
            // The QPointer becomes null if the chart is destroyed while the question is open, so a
            // late Yes then deletes nothing.
            QPointer<TGraphForm> chart = ActiveGraphForm;
            auto* box = new QMessageBox(QMessageBox::Question, Text(84),
                                        Text(138), QMessageBox::Yes | QMessageBox::No, FStation);
            box->setObjectName(QStringLiteral("DeleteAllLinesQuestion"));
            box->setAttribute(Qt::WA_DeleteOnClose);
            connect(box, &QMessageBox::finished, this, [chart](int answer) {
                if (chart && answer == QMessageBox::Yes)
                    chart->DeleteAllLineObjects();
            });
            box->open();
        });
}

// Adds the trend-line item, a horizontal-lines submenu and an Insert submenu of the other studies
// to the given popup. Each item acts on the active chart at trigger time and checks no grant.
void TStationChartHost::AddDrawingItems(QMenu* popup)
{
    auto item = [this](QMenu* menu, const char* name, const QString& caption, auto run) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [run] {
            if (ActiveGraphForm)
                run(*ActiveGraphForm);
        });
        return a;
    };
    item(popup, "TrendLine2", Text(276), [](TGraphForm& c) { c.AddLineStudy(2); });
    QMenu* lines = popup->addMenu(Text(266));
    lines->setObjectName(QStringLiteral("Horlines1"));
    item(lines, "AddHorizontalLine1", Text(267), [](TGraphForm& c) { c.BeginAddHorLine(); });
    item(lines, "HorizontallinesManager1", Text(410), [](TGraphForm& c) { c.ShowHorLineManager(); });
    QMenu* insert = popup->addMenu(Text(278));
    insert->setObjectName(QStringLiteral("Insert1"));
    static const std::pair<const char*, int> studies[] = {
        {"Ellipse2", 0}, {"Rectangle2", 1}, {"SpeedLines2", 3}, {"GannFan2", 4}, {"FibonacciArcs2", 5},
        {"FibonacciFan2", 6}, {"FibonacciRetracements2", 7}, {"FibonacciTimeZone2", 8}, {"TironeLevels2", 9},
        {"QuadrantLines2", 10}, {"RaffRegression2", 11}, {"ErrorChannel2", 12}};
    for (const auto& [name, type] : studies) {
        const int studyType = type;
        // Types 0 and 1 (ellipse, rectangle) take slots 279 and 280, and every later type takes
        // 278 plus its type: speed lines (3) gets 281 and error channel (12) gets 290.
        item(insert, name, Text(type <= 1 ? 279 + type : 278 + type), [studyType](TGraphForm& c) {
            c.AddLineStudy(studyType);
        });
    }
}
