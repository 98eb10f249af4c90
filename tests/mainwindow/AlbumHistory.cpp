// The album's rows of the history manager (after a download of three symbols, so that its grid and log
// are filled) and of the subscriber.
#include "mainwindow/Album.h"

#include "charts/HistoryManager.h"
#include "charts/HistoryManagerForm.h"
#include "charts/HistorySubscriberForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationHistory.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

namespace {

// The time limit for the download started by the load button, longer than the chart rows' 10000
// ms.
constexpr int WaitMs = 20000;

// Builds a fixed subscription before the window opens: two symbols under 1 and one under 2, with
// M1 and D1 on and M5 off. It is saved so the form and the download both see it.
TAlbumRegistration HistoryManagerRow({"HistoryManager",
                                      [](TAlbumContext& c) -> QWidget* {
                                          // The row gives nullptr when there is no history
                                          // manager, since everything below relies on it.
                                          if (!HistoryManager)
                                              return nullptr;
                                          // Clearing first means an earlier subscription cannot
                                          // add rows to the grid.
                                          HistoryManager->Clear();
                                          HistoryManager->Add(1, "EURUSD");
                                          HistoryManager->Add(1, "USDJPY");
                                          HistoryManager->Add(2, "IBM");
                                          HistoryManager->UseM1 = HistoryManager->UseD1 = true;
                                          HistoryManager->UseM5 = false;
                                          HistoryManager->SaveSubscription();
                                          // The menu action is looked up by object name. A missing
                                          // or disabled action ends the row with nullptr instead
                                          // of opening the window some other way.
                                          auto* item = c.Station->findChild<QAction*>(QStringLiteral("HistoryManager1"));
                                          if (!item || !item->isEnabled())
                                              return nullptr;
                                          // The window is made at the first opening.
                                          item->trigger();
                                          // HistoryManagerForm is read only after the trigger,
                                          // because before the first opening it may not exist.
                                          if (!HistoryManagerForm)
                                              return nullptr;
                                          // The log is emptied so it shows only this download's
                                          // messages.
                                          HistoryManagerForm->LogWin->clear();
                                          HistoryManagerForm->BtnLoad->click();
                                          // Waits until the manager stops running. A download that
                                          // is still running after WaitMs gives nullptr.
                                          if (!WaitFor([] { return !HistoryManager->IsRunning(); }, WaitMs))
                                              return nullptr;
                                          // Selects the second row of the symbol grid, in column
                                          // 0.
                                          HistoryManagerForm->SGSymb->setCurrentCell(1, 0);
                                          return HistoryManagerForm;
                                      },
                                      [](TAlbumContext&, QWidget* w) { w->hide(); }});

// MakeHistoryForms is called first so both the manager and the subscriber form exist. If either is
// missing the row gives nullptr.
TAlbumRegistration HistorySubscriberRow({"HistorySubscriber",
                                         [](TAlbumContext& c) -> QWidget* {
                                             MakeHistoryForms(*c.Station);
                                             if (!HistoryManager || !HistorySubscriberForm)
                                                 return nullptr;
                                             // The subscription is reset to one symbol under 1 and
                                             // one under 2 before the dialog reads it.
                                             HistoryManager->Clear();
                                             HistoryManager->Add(1, "EURUSD");
                                             HistoryManager->Add(2, "IBM");
                                             HistorySubscriberForm->open();
                                             // Opens the second page, then selects the first entry
                                             // of market list 1, so the picture shows a selected
                                             // symbol.
                                             HistorySubscriberForm->PageControl3->setCurrentIndex(1);
                                             HistorySubscriberForm->MarketList(1)->setCurrentRow(0);
                                             return HistorySubscriberForm;
                                         },
                                         [](TAlbumContext&, QWidget* w) { static_cast<QDialog*>(w)->reject(); }});

} // namespace
