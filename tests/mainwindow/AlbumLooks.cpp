// The album's rows of the terminal's looks: the icon set at the sizes the toolbars use, the INF menu and
// the hint box.
#include "mainwindow/Album.h"

#include "forms/HintBox.h"
#include "forms/StationIcons.h"
#include "mainwindow/QuoteStation.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>

#include <memory>

namespace {

// Every picture of the set at 16 and at 24 pixels, on the toolbars' grey and on white.
std::unique_ptr<QWidget> IconSheet;

// Lays out the whole icon set in a grid of 8 icons per row, each icon taking three columns: 16 px,
// 24 px on white, and its name. For example, icon 10 goes to row 10 / 8 = 1 and columns (10 % 8) *
// 3 = 6, 7 and 8.
TAlbumRegistration IconSetRow({"IconSet",
                               [](TAlbumContext&) -> QWidget* {
                                   // The sheet is owned by IconSheet, and every label and the
                                   // layout are its children, so resetting the pointer in the
                                   // closer deletes them all.
                                   IconSheet = std::make_unique<QWidget>();
                                   auto* grid = new QGridLayout(IconSheet.get());
                                   grid->setSpacing(4);
                                   const QStringList names = StationIconNames();
                                   const int perRow = 8;
                                   for (int i = 0; i < names.size(); ++i) {
                                       // Each icon is looked up once and rendered at both sizes
                                       // from the same QIcon.
                                       const QIcon icon = StationIcon(names[i]);
                                       auto* small = new QLabel(IconSheet.get());
                                       small->setPixmap(icon.pixmap(16, 16));
                                       auto* large = new QLabel(IconSheet.get());
                                       large->setPixmap(icon.pixmap(24, 24));
                                       large->setStyleSheet(QStringLiteral("background: white"));
                                       auto* name = new QLabel(names[i], IconSheet.get());
                                       const int row = i / perRow, col = (i % perRow) * 3;
                                       grid->addWidget(small, row, col);
                                       grid->addWidget(large, row, col + 1);
                                       grid->addWidget(name, row, col + 2);
                                   }
                                   // Shown first, then sized to the grid, so the picture holds
                                   // every row with no extra space.
                                   IconSheet->show();
                                   IconSheet->adjustSize();
                                   return IconSheet.get();
                               },
                               [](TAlbumContext&, QWidget*) { IconSheet.reset(); },
                               [](TAlbumContext&, QWidget*, QStringList& faults) {
                                   // The check fails the row when the set has fewer than 45 names,
                                   // whatever the picture shows.
                                   if (StationIconNames().size() < 45)
                                       faults << QStringLiteral("the icon set has fewer pictures than the toolbars' commands");
                               }});

// Pops up the station's INF1 submenu on its own. If the station has no such submenu the row gives
// nullptr.
TAlbumRegistration InfMenuRow({"Menu14Indices",
                               [](TAlbumContext& c) -> QWidget* {
                                   QMenu* m = c.Station->Submenu("INF1");
                                   if (!m)
                                       return nullptr;
                                   // The menu opens at a point 10 px right of and 20 px below the
                                   // main window's top-left corner, mapped to screen coordinates.
                                   // The closer hides it again.
                                   m->popup(c.Station->mapToGlobal(QPoint(10, 20)));
                                   return m;
                               },
                               [](TAlbumContext&, QWidget* m) { m->hide(); }});

// Owns the hint box between building the row and closing it. Resetting the pointer deletes the
// box.
std::unique_ptr<THintBox> Hint;

TAlbumRegistration HintBoxRow({"HintBox",
                               [](TAlbumContext&) -> QWidget* {
                                   Hint = std::make_unique<THintBox>();
                                   // Two lines of text, the first one marked up bold, sized to 200
                                   // by 60 before it is shown.
                                   Hint->SetLines({QStringLiteral("<b>EURUSD</b>"), QStringLiteral("1.0852 / 1.0854")});
                                   Hint->resize(200, 60);
                                   Hint->show();
                                   return Hint.get();
                               },
                               [](TAlbumContext&, QWidget*) { Hint.reset(); }});

} // namespace
