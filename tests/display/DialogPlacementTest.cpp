// Dialogs and message boxes on a real display, opened from the windows that open them, at their first and
// their later openings: each opens in front of the window it came from (the screen shows it, and the keyboard
// goes to it), also over the managers that stay on top of the others, and centred on the main window.
#include "charts/ChartControl.h"
#include "charts/GraphForm.h"
#include "charts/GraphObjectProp.h"
#include "charts/HistoryManagerForm.h"
#include "charts/HistorySubscriberForm.h"
#include "charts/HorLineForms.h"
#include "charts/TemplateForms.h"
#include "charts/indicators/EditIndicatorForm.h"
#include "charts/indicators/IndicatorForm.h"
#include "display/DialogWatch.h"
#include "display/DisplayStation.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/StationChartHost.h"
#include "connection/Session.h"
#include "forms/PropForm.h"
#include "forms/SlimForm.h"
#include "forms/WindowKind.h"
#include "mainwindow/StationTradingHost.h"
#include "newschat/TraderChatForm.h"
#include "newschat/TraderChatManager.h"
#include "mainwindow/ConnectInfoForm.h"
#include "mainwindow/DesktopManager.h"
#include "mainwindow/HelpWindows.h"
#include "mainwindow/HotKeyForm.h"
#include "mainwindow/FormRegistry.h"
#include "mainwindow/PasswordDlg.h"
#include "mainwindow/SettingsDlg.h"
#include "market/HolydaysForm.h"
#include "market/OptionForm.h"
#include "market/OptionManager.h"
#include "market/QuoteForm.h"
#include "market/SymbTable.h"
#include "market/SymbTableEditForm.h"
#include "trading/SetAlarmForm.h"
#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/Sound.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QAction>
#include <QMessageBox>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include <vector>

namespace {

class DialogPlacement : public TBoxesDisplayStationTest
{
protected:
    void SetUp() override
    {
        TBoxesDisplayStationTest::SetUp();
        if (HasFatalFailure())
            return;
        ServeHistory(80);
    }

    TGraphForm* Chart()
    {
        if (!FChart) {
            FChart = Station->Charts().OpenChart(1, "EURUSD", itH1);
            if (!FChart || !WaitFor([this] { return FChart->ChartData.IsComplete(); }, DisplayWaitMs))
                return nullptr;
        }
        return FChart;
    }

    // The opener in front and active, as the user's click on it leaves it.
    static bool Activate(QWidget* window)
    {
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, DisplayWaitMs);
    }

    // The centre of the main window as the user sees it, caption and all: where the dialogs open.
    QPoint MainCentre() const { return XFrameGeometry(Station.get()).center(); }

    // A dialog just shown is in front with the keyboard, centred on the main window when `centred`; Qt holds it
    // where the screen shows it, and its drop-down list opens at its combo.
    void ExpectSeenInFront(QWidget* dialog, bool centred)
    {
        const TDialogSeen seen = SeeDialog(dialog, DisplayWaitMs);
        EXPECT_TRUE(seen.InFront) << "covered by " << WindowTitles(WindowsOver(dialog));
        EXPECT_TRUE(seen.Active) << "the keyboard goes elsewhere";
        // A modal window minimised on its own would leave the terminal blocked with nothing to answer.
        if (dialog->isModal()) {
            EXPECT_FALSE(FrameOffersMinimise(dialog)) << "the window manager's frame offers a minimise";
            const TSlimForm* skin = TSlimForm::Of(dialog);
            EXPECT_FALSE(skin && skin->BtnMinimize->isVisible()) << "the skin's caption offers a minimise";
        }
        EXPECT_TRUE(seen.QtPlace == seen.XPlace) << "Qt holds it at " << seen.QtPlace.x() << "," << seen.QtPlace.y()
                                                 << ", the screen shows it at " << seen.XPlace.x() << "," << seen.XPlace.y();
        if (QComboBox* combo = FirstDropDown(dialog)) {
            const TDropDownSeen list = SeeDropDown(combo, DisplayWaitMs);
            EXPECT_TRUE(UnderItsControl(list)) << combo->objectName().toStdString() << " at " << list.Combo.x() << ","
                                               << list.Combo.y() << ", its list at " << list.List.x() << ","
                                               << list.List.y();
        }
        if (centred) {
            const QPoint off = seen.Centre - MainCentre();
            EXPECT_LE(std::abs(off.x()), 1) << "at " << seen.Geometry.x() << "," << seen.Geometry.y();
            EXPECT_LE(std::abs(off.y()), 1) << "at " << seen.Geometry.x() << "," << seen.Geometry.y();
        }
    }

    // A dialog that `open` opens from a window shows in front of it with the keyboard, centred on the main
    // window when `centred`; `then` goes on with it before it is closed. Each opening is one trace.
    void ExpectInFront(const char* what, const std::function<void()>& open, bool centred,
                       const std::function<void(QWidget*)>& then = nullptr)
    {
        SCOPED_TRACE(what);
        const bool came = WhileShown(
            open,
            [&](QWidget* dialog) {
                ExpectSeenInFront(dialog, centred);
                if (then)
                    then(dialog);
                if (dialog->isVisible()) {
                    EXPECT_TRUE(CloseDialog(dialog, DisplayWaitMs));
                }
            },
            DisplayWaitMs);
        EXPECT_TRUE(came) << "nothing opened";
    }

    // `from` has the keyboard again once a dialog it opened has closed; a window that stays on top keeps it
    // while the main window has had its chance to take it back.
    void ExpectKeyboardBackIn(QWidget* from)
    {
        const auto where = [] {
            return QApplication::activeWindow() ? WindowTitles({QApplication::activeWindow()}) : std::string("nothing");
        };
        EXPECT_TRUE(WaitFor([from] { return from->isActiveWindow(); }, DisplayWaitMs)) << "the keyboard goes to " << where();
        if (from != Station.get()) {
            EXPECT_TRUE(KeyboardSettled());
            EXPECT_TRUE(from->isActiveWindow()) << "the keyboard goes on to " << where();
        }
    }

    // The windows on the screen now, but for tool tips.
    static QWidgetList ShownWindows()
    {
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::ToolTip)
                shown.append(w);
        std::sort(shown.begin(), shown.end());
        return shown;
    }

    // How a dialog is closed at one opening: its ok, its Cancel, its caption's close button (or the Escape
    // key where the skin shows none), the Escape key.
    enum TCloseBy { ByOk, ByCancel, ByClose, ByEscape };
    static const char* CloseName(TCloseBy by)
    {
        return by == ByOk ? "ok" : by == ByCancel ? "Cancel" : by == ByClose ? "Close" : "Escape";
    }

    static bool CloseBy(QWidget* dialog, TCloseBy by, const std::function<QAbstractButton*(QWidget*, TCloseBy)>& buttons)
    {
        QPointer<QWidget> d = dialog;
        if (by == ByClose || by == ByEscape) {
            TSlimForm* skin = TSlimForm::Of(dialog);
            if (by == ByClose && skin && skin->BtnClose && skin->BtnClose->isVisible()) {
                QTest::mouseClick(skin->BtnClose, Qt::LeftButton);
            } else {
                QWidget* focus = dialog->focusWidget();
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
            }
        } else {
            QAbstractButton* button = buttons(dialog, by);
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        return WaitFor([d] { return !d || !d->isVisible(); }, DisplayWaitMs);
    }

    // A dialog that `open` opens from the window `from`, three times: in front of it with the keyboard
    // (centred on the main window when `centred`), at the same place and size each time, closed by its ok,
    // its Cancel and its Close in turn; it leaves no window behind, and `from` has the keyboard again.
    void ExpectRoundTrips(const char* what, QWidget* from, const std::function<void()>& open, bool centred,
                          const std::function<QAbstractButton*(QWidget*, TCloseBy)>& buttons,
                          const std::vector<TCloseBy>& order = {ByOk, ByCancel, ByClose})
    {
        QRect first;
        for (int opening = 1; opening <= int(order.size()); ++opening) {
            const TCloseBy by = order[size_t(opening - 1)];
            SCOPED_TRACE(testing::Message() << what << ", opening " << opening << " closed by " << CloseName(by));
            ASSERT_TRUE(Activate(from));
            const QWidgetList before = ShownWindows();
            ExpectInFront(what, open, centred, [&](QWidget* dialog) {
                const QRect frame = XFrameGeometry(dialog);
                if (opening == 1)
                    first = frame;
                EXPECT_TRUE(frame == first) << "at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                            << frame.height() << ", first at " << first.x() << "," << first.y() << " "
                                            << first.width() << "x" << first.height();
                EXPECT_TRUE(CloseBy(dialog, by, buttons)) << "still open";
            });
            EXPECT_TRUE(WaitFor([&] { return ShownWindows() == before; }, DisplayWaitMs))
                << "left behind: " << WindowTitles(ShownWindows());
            ExpectKeyboardBackIn(from);
        }
    }

    // A message box's buttons: ok is its Yes or OK, Cancel its No or Cancel.
    static QAbstractButton* BoxButton(QWidget* dialog, TCloseBy by)
    {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return nullptr;
        for (QAbstractButton* b : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(b);
            if (by == ByOk ? role == QMessageBox::YesRole || role == QMessageBox::AcceptRole
                           : role == QMessageBox::NoRole || role == QMessageBox::RejectRole)
                return b;
        }
        return nullptr;
    }

    // The named buttons of a dialog.
    static std::function<QAbstractButton*(QWidget*, TCloseBy)> Named(const char* ok, const char* cancel)
    {
        return [ok, cancel](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
            return dialog->findChild<QAbstractButton*>(QLatin1String(by == ByOk ? ok : cancel));
        };
    }

    // The traders' chat window, joined to the broker's chat as the loader joins it after the login.
    TTraderChatForm* OpenTraderChat()
    {
        if (!TraderChatManager)
            return nullptr;
        TSession& session = Station->Session();
        session.LoadingTimer.Tag = 6;
        session.LoadingTimerTimer();
        if (!WaitFor([] { return TraderChatManager->HistoryLoaded && !TraderChatManager->Nick.isEmpty(); }, DisplayWaitMs) ||
            !Station->Forms().OpenForm(wkTraderChat, true))
            return nullptr;
        return qobject_cast<TTraderChatForm*>(Station->Forms().FirstForm(wkTraderChat));
    }

    TGraphForm* FChart = nullptr;
};

// The indicator manager stays on top: the parameter editor it opens (New, ">", Edit) came up behind it.
TEST_P(DialogPlacement, IndicatorEditorOpensInFrontOfTheIndicatorManager)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    TIndicatorDialogs* dialogs = Station->Charts().IndicatorDialogs();
    ASSERT_TRUE(dialogs);
    TIndicatorForm* manager = dialogs->List;
    ExpectInFront("the indicator manager", [chart] { chart->ShowIndicators(); }, true,
                  [&](QWidget*) {
                      manager->LBAvailableIndicators->setCurrentRow(0);
                      for (int opening = 1; opening <= 3; ++opening) {
                          SCOPED_TRACE(opening);
                          QPushButton* button = opening == 2 ? manager->BtnAdd : manager->BtnNew;
                          ExpectInFront("the parameter editor", [button] { QTest::mouseClick(button, Qt::LeftButton); }, true);
                      }
                      manager->BtnClose->click();
                  });
}

// The template manager stays on top: the template saver (Edit) and its questions came up behind it.
TEST_P(DialogPlacement, TemplateSaverAndQuestionsOpenInFrontOfTheTemplateManager)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->SaveTemplateFile("Plain", "one", false, false));
    TTemplateManagerForm* manager = Station->Charts().TemplateManager();
    ExpectInFront("the template manager", [this, chart] { Station->Charts().ShowTemplateManager(*chart); },
                  true, [&](QWidget*) {
                      ASSERT_TRUE(manager->SGMain->item(0, 0));
                      ASSERT_EQ(manager->SGMain->item(0, 0)->text(), QStringLiteral("Plain"));
                      manager->SGMain->selectRow(0);
                      for (int opening = 1; opening <= 3; ++opening) {
                          SCOPED_TRACE(opening);
                          ASSERT_TRUE(Activate(manager));
                          ExpectInFront("the template saver", [manager] { QTest::mouseClick(manager->BtnEdit, Qt::LeftButton); }, true);
                          ASSERT_TRUE(Activate(manager));
                          ExpectInFront("the delete question", [manager] { QTest::mouseClick(manager->BtnDelete, Qt::LeftButton); }, false);
                          ASSERT_TRUE(Activate(manager));
                          ExpectInFront("the default question", [manager] { QTest::mouseClick(manager->BtnAsDefault, Qt::LeftButton); },
                                        false);
                      }
                      manager->close();
                  });
}

// The template saver is a dialog of the stays-on-top template manager: its own boxes (a name that replaces
// another template, a name that is no file name) open in front of it and give it the keyboard back.
TEST_P(DialogPlacement, TheTemplateSaversBoxesOpenInFrontOfIt)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->SaveTemplateFile("Plain", "one", false, false));
    ASSERT_TRUE(chart->SaveTemplateFile("Other", "two", false, false));
    TTemplateManagerForm* manager = Station->Charts().TemplateManager();
    ExpectInFront("the template manager", [this, chart] { Station->Charts().ShowTemplateManager(*chart); }, true,
                  [&](QWidget*) {
                      int plain = -1;
                      for (int row = 0; row < manager->SGMain->rowCount(); ++row)
                          if (manager->SGMain->item(row, 0) && manager->SGMain->item(row, 0)->text() == QStringLiteral("Plain"))
                              plain = row;
                      ASSERT_GE(plain, 0);
                      manager->SGMain->selectRow(plain);
                      ASSERT_TRUE(Activate(manager));
                      ExpectInFront("the template saver", [manager] { QTest::mouseClick(manager->BtnEdit, Qt::LeftButton); }, true,
                                    [&](QWidget* dialog) {
                                        auto* saver = qobject_cast<TTemplateSaverForm*>(dialog);
                                        ASSERT_TRUE(saver);
                                        for (const char* name : {"Other", "a/b", "Other"}) {
                                            SCOPED_TRACE(name);
                                            saver->CBTemplateName->setEditText(QString::fromLatin1(name));
                                            ExpectInFront(name[0] == 'O' ? "the replace question" : "the name refusal",
                                                          [saver] { QTest::mouseClick(saver->BtnSave, Qt::LeftButton); }, false);
                                            ExpectKeyboardBackIn(saver);
                                        }
                                    });
                      manager->close();
                  });
}

// Dialogs and boxes opened from other dialogs, each twice: each comes in front of the dialog it came from with
// the keyboard, where its kind is placed, and that dialog has the keyboard again once it closes.
TEST_P(DialogPlacement, DialogsOfDialogsOpenInFrontOfThem)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = Station->Command(name);
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    struct TInner
    {
        const char* What;
        std::function<void(QWidget* outer)> Open;
    };
    struct TRow
    {
        const char* What;
        std::function<void()> Open;
        std::vector<TInner> Inners;
    };
    const std::vector<TRow> rows = {
        {"the hot key manager", command("HotKeys1"),
         {{"the hot key editor",
           [](QWidget* outer) {
               auto* form = dynamic_cast<THotKeyForm*>(outer);
               ASSERT_TRUE(form);
               form->BtnAddClick();
           }}}},
        {"the holiday list", command("Holydays1"),
         {{"the holiday editor",
           [](QWidget* outer) {
               auto* form = dynamic_cast<THolydaysForm*>(outer);
               ASSERT_TRUE(form);
               QTest::mouseClick(form->BtnNew, Qt::LeftButton);
           }}}},
        {"the horizontal-line manager", [chart] { chart->ShowHorLineManager(); },
         {{"the horizontal-line dialog",
           [](QWidget* outer) {
               auto* form = dynamic_cast<THorlineManagerForm*>(outer);
               ASSERT_TRUE(form);
               QTest::mouseClick(form->BtnNew, Qt::LeftButton);
           }}}},
        {"the history manager", command("HistoryManager1"),
         {{"the history subscriber",
           [](QWidget* outer) {
               auto* form = dynamic_cast<THistoryManagerForm*>(outer);
               ASSERT_TRUE(form && form->BtnSubscriber->isEnabled());
               QTest::mouseClick(form->BtnSubscriber, Qt::LeftButton);
           }}}},
        {"the table manager",
         [this, command] {
             // As many tables as there may be.
             while (Station->SymbTables->Count() < TSymbTableList::MaxTables)
                 ASSERT_TRUE(Station->SymbTables->Add());
             command("TableManagerOpen")();
         },
         {{"the table limit box",
           [](QWidget* outer) {
               auto* form = qobject_cast<TSymbTableManagerForm*>(outer);
               ASSERT_TRUE(form);
               QTest::mouseClick(form->BtnNew, Qt::LeftButton);
           }}}},
        {"the settings", command("Settings1"),
         {{"the default desktop's file dialog",
           [](QWidget* outer) {
               auto* form = dynamic_cast<TSettingsForm*>(outer);
               ASSERT_TRUE(form);
               form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(1));
               ASSERT_TRUE(form->Panel1->isVisible());
               QTest::mouseClick(form->Panel1, Qt::LeftButton);
           }}}},
        {"the desktop manager",
         [this] {
             auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
             ASSERT_TRUE(edit);
             edit->trigger();
         },
         {{"the page name box",
           [](QWidget* outer) {
               auto* form = dynamic_cast<TDesktopManager*>(outer);
               ASSERT_TRUE(form);
               form->BtnNewClick();
           }}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        ASSERT_TRUE(Activate(Station.get()));
        ExpectInFront(row.What, row.Open, false, [&](QWidget* outer) {
            for (int opening = 1; opening <= 2; ++opening)
                for (const TInner& inner : row.Inners) {
                    SCOPED_TRACE(opening);
                    ASSERT_TRUE(Activate(outer));
                    ExpectInFront(inner.What, [&inner, outer] { inner.Open(outer); }, false, [this](QWidget* dialog) {
                        // Qt's own dialogs and boxes centred on the window they were given, the skin's dialogs on
                        // the main window.
                        const bool qts = QByteArray(dialog->metaObject()->className()).startsWith('Q');
                        QWidget* over = qts && dialog->parentWidget() ? dialog->parentWidget()->window() : Station.get();
                        const QPoint off = OffCentre(dialog, over);
                        EXPECT_TRUE(CentredOnIt(off)) << "off the centre of " << WindowTitles({over}) << " by " << off.x()
                                                      << "," << off.y();
                    });
                    ExpectKeyboardBackIn(outer);
                }
        });
    }
}

// A window manager takes a dialog on in a frame that it makes at the screen's corner and moves to the dialog's
// place after, and Qt may read the place of its report while the frame is still there: Qt held the dialog at
// 0,0 while the screen showed it centred, and its lists and boxes opened at the corner. Whatever the window
// system reported, Qt holds each dialog where the screen shows it, its list opens at its combo, and a box over
// it opens centred on it.
TEST_P(DialogPlacement, DialogsStayWhereTheScreenShowsThemWhateverTheReport)
{
    const auto reportedAtTheCorner = [this](QWidget* dialog) {
        ReportPlace(dialog, QPoint(0, 0));
        ASSERT_TRUE(DisplayCaughtUp());
        ExpectSeenInFront(dialog, false);
    };
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = Station->Command(name);
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    struct TRow
    {
        const char* What;
        std::function<void()> Open;
        const char* InnerWhat;
        std::function<void(QWidget* outer)> OpenInner;
    };
    const std::vector<TRow> rows = {
        {"the hot key manager", command("HotKeys1"), "the delete question",
         [](QWidget* outer) {
             auto* form = dynamic_cast<THotKeyForm*>(outer);
             ASSERT_TRUE(form);
             form->Grid()->selectRow(0);
             form->BtnDeleteClick();
         }},
        {"the hot key manager", command("HotKeys1"), "the hot key editor",
         [](QWidget* outer) {
             auto* form = dynamic_cast<THotKeyForm*>(outer);
             ASSERT_TRUE(form);
             form->BtnAddClick();
         }},
        {"the desktop manager", [this] { Station->findChild<QAction*>(QStringLiteral("EditDesktop1"))->trigger(); },
         "the page name box",
         [](QWidget* outer) {
             auto* form = dynamic_cast<TDesktopManager*>(outer);
             ASSERT_TRUE(form);
             form->BtnNewClick();
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.InnerWhat);
        ASSERT_TRUE(Activate(Station.get()));
        ExpectInFront(row.What, row.Open, false, [&](QWidget* outer) {
            reportedAtTheCorner(outer);
            ASSERT_TRUE(Activate(outer));
            ExpectInFront(row.InnerWhat, [&row, outer] { row.OpenInner(outer); }, false, [&](QWidget* dialog) {
                // Qt's own boxes centred on the window they were given, the skin's dialogs on the main window.
                const bool qts = QByteArray(dialog->metaObject()->className()).startsWith('Q');
                QWidget* over = qts ? outer : Station.get();
                const QPoint off = OffCentre(dialog, over);
                EXPECT_TRUE(CentredOnIt(off)) << "off the centre of " << WindowTitles({over}) << " by " << off.x() << ","
                                              << off.y();
                reportedAtTheCorner(dialog);
            });
            ExpectKeyboardBackIn(outer);
        });
    }
}

// Every dialog of the stays-on-top managers, closed by its ok, Cancel and Close in turn: none leaves a window
// behind, and the manager has the keyboard again for the next click.
TEST_P(DialogPlacement, ManagerDialogsGiveTheKeyboardBackToTheManager)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    TIndicatorDialogs* dialogs = Station->Charts().IndicatorDialogs();
    ASSERT_TRUE(dialogs);
    TIndicatorForm* indicators = dialogs->List;
    // The manager runs modally: the rest goes on while it shows.
    ExpectInFront("the indicator manager", [chart] { chart->ShowIndicators(); }, true, [&](QWidget*) {
        ExpectRoundTrips("the parameter editor", indicators,
                         [indicators] {
                             indicators->LBAvailableIndicators->setCurrentRow(0);
                             QTest::mouseClick(indicators->BtnNew, Qt::LeftButton);
                         },
                         true, [](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
                             auto* editor = dynamic_cast<TEditIndicatorForm*>(dialog);
                             return editor ? (by == ByOk ? editor->BtnOK : editor->BtnCancel) : nullptr;
                         });
        indicators->BtnClose->click();
    });

    TTemplateManagerForm* templates = Station->Charts().TemplateManager();
    // The row of the template `name`, and a click on `button`.
    const auto openOn = [&](const char* name, QPushButton* button) {
        return [templates, button, name] {
            for (int row = 0; row < templates->SGMain->rowCount(); ++row)
                if (templates->SGMain->item(row, 0) && templates->SGMain->item(row, 0)->text() == QLatin1String(name))
                    templates->SGMain->selectRow(row);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    ASSERT_TRUE(chart->SaveTemplateFile("Plain", "one", false, false));
    // A template of the program's version 8.43, too old to edit, and one cut short.
    TIPString old;
    old.AddInt(8430126);
    for (int block = 0; block < 5; ++block)
        old += TIPString().MakeBlock();
    ASSERT_TRUE(old.SaveToFile(Home.File("Templates/Old.bvt")));
    QByteArray whole;
    ASSERT_TRUE(ReadFileWhole(Home.File("Templates/Plain.bvt"), whole));
    ASSERT_TRUE(WriteFileWhole(Home.File("Templates/Cut.bvt"), whole.chopped(1)));
    Station->Charts().ShowTemplateManager(*chart);
    ASSERT_TRUE(WaitFor([templates] { return templates->isVisible(); }, DisplayWaitMs));
    ExpectRoundTrips("the template saver", templates, openOn("Plain", templates->BtnEdit), true,
                     Named("BtnSave", "BtnCancel"), {ByOk, ByCancel, ByClose, ByEscape});
    ExpectRoundTrips("the default question", templates, openOn("Plain", templates->BtnAsDefault), false, BoxButton);
    ExpectRoundTrips("the old template's refusal", templates, openOn("Old", templates->BtnEdit), false, BoxButton,
                     {ByOk, ByClose});
    // Yes to the question, then the refusal of the damaged template: each box in front of the manager.
    for (const TCloseBy by : {ByOk, ByClose}) {
        SCOPED_TRACE(testing::Message() << "the damaged template's refusal closed by " << CloseName(by));
        ASSERT_TRUE(Activate(templates));
        const bool came = WhileEachShown(openOn("Cut", templates->BtnAsDefault),
                                         {[&](QWidget* question) {
                                              SCOPED_TRACE("the default question");
                                              ExpectSeenInFront(question, false);
                                              EXPECT_TRUE(CloseBy(question, ByOk, BoxButton));
                                          },
                                          [&](QWidget* refusal) {
                                              SCOPED_TRACE("the refusal");
                                              ExpectSeenInFront(refusal, false);
                                              EXPECT_TRUE(CloseBy(refusal, by, BoxButton));
                                          }},
                                         DisplayWaitMs);
        EXPECT_TRUE(came) << "not both boxes came";
        ExpectKeyboardBackIn(templates);
    }
    // Its Yes takes the template: the last opening.
    ExpectRoundTrips("the delete question", templates, openOn("Plain", templates->BtnDelete), false, BoxButton,
                     {ByCancel, ByClose, ByOk});
    templates->close();
}

// The chart's object properties and the traders' chat's link and settings dialogs, closed by ok, Cancel
// and Close in turn: centred on the main window, and nothing left behind.
TEST_P(DialogPlacement, ChartObjectAndChatDialogsComeAndGoWhole)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    TChartModel& m = chart->Chart();
    const int first = m.FirstVisibleRecord();
    TStockStudy* line = chart->StudyDB->AddStudy(stTrendLine, chart->StudyDB->NewKey("Study ", 1000000), "EURUSD.close");
    ASSERT_TRUE(line);
    line->StartValue = m.GetVisibleMinValue("EURUSD.low");
    line->EndValue = m.GetVisibleMaxValue("EURUSD.high");
    line->StartDate = m.GetJDate(first);
    line->EndDate = m.GetJDate(first + 10);
    line->Draw();
    ExpectRoundTrips("the object properties", Station.get(),
                     [chart, key = line->Key] {
                         chart->ClickedKey = key;
                         chart->ClickedType = otLineStudy;
                         chart->ShowHorLineProperties();
                     },
                     true, [](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
                         auto* props = dynamic_cast<TGraphObjectProp*>(dialog);
                         return props ? (by == ByOk ? props->BtnOK : props->BtnCancel) : nullptr;
                     });

    TTraderChatForm* chat = OpenTraderChat();
    ASSERT_TRUE(chat);
    ExpectRoundTrips("the link dialog", Station.get(), [chat] { chat->Panel7Click(); }, true, Named("BtnOK", "BtnCancel"));
    ExpectRoundTrips("the chat settings", Station.get(), [chat] { chat->Image4Click(); }, true,
                     Named("BtnOK", "BtnCancel"));
}

// Dialogs moved by the user's drag of their caption as soon as they show, and sized by their lower right corner
// where the skin offers sizing, then closed and opened again: the move and the size hold where the user left
// them, and Qt holds the dialog where the screen shows it, so that its list opens at its combo; the next opening
// is centred again on the window it is about, at its designed size.
TEST_P(DialogPlacement, MovedAndSizedDialogsOpenAgainCentredAtTheirSize)
{
    TQuoteForm* quotes = OpenQuoteTable();
    ASSERT_TRUE(quotes);
    TTraderChatForm* chat = OpenTraderChat();
    ASSERT_TRUE(chat);
    // A drag from `at` in `part` by `by`, as the user's mouse makes it.
    const auto drag = [](QWidget* part, const QPoint& at, const QPoint& by) {
        QTest::mousePress(part, Qt::LeftButton, {}, at);
        QTest::mouseMove(part, at + by);
        QTest::mouseRelease(part, Qt::LeftButton, {}, at + by);
    };
    const auto frameText = [](const QRect& r) {
        return testing::Message() << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    };
    // Moves the dialog and sizes it where it offers sizing; the screen shows it so, and Qt holds it there.
    const auto moveAndSize = [&](QWidget* dialog) {
        TSlimForm* skin = TSlimForm::Of(dialog);
        ASSERT_TRUE(skin);
        const QRect opened = XFrameGeometry(dialog);
        const QPoint by(40, 30);
        drag(skin->CaptionLabel, skin->CaptionLabel->rect().center(), by);
        QRect expected = opened.translated(by);
        EXPECT_TRUE(WaitFor([&] { return DisplayCaughtUp(DisplayWaitMs) && XFrameGeometry(dialog) == expected; }, DisplayWaitMs))
            << "moved to " << frameText(XFrameGeometry(dialog)) << " from " << frameText(opened);
        if (skin->Sizable()) {
            // Whatever shows at the corner takes the press: the skin's border, or the dialog's own size grip.
            const QPoint corner(dialog->width() - 2, dialog->height() - 2);
            QWidget* under = dialog->childAt(corner);
            QWidget* part = under ? under : dialog;
            const QPoint grow(60, 40);
            drag(part, part->mapFrom(dialog, corner), grow);
            expected.setSize(expected.size() + QSize(grow.x(), grow.y()));
            EXPECT_TRUE(WaitFor([&] { return DisplayCaughtUp(DisplayWaitMs) && XFrameGeometry(dialog) == expected; },
                                DisplayWaitMs))
                << "offers sizing, and is " << frameText(XFrameGeometry(dialog)) << " after a drag of its corner from "
                << frameText(opened.translated(by));
        }
        const TDialogSeen seen = SeeDialog(dialog, DisplayWaitMs);
        EXPECT_TRUE(seen.QtPlace == seen.XPlace) << "Qt holds it at " << seen.QtPlace.x() << "," << seen.QtPlace.y()
                                                 << ", the screen shows it at " << seen.XPlace.x() << "," << seen.XPlace.y();
        if (QComboBox* combo = FirstDropDown(dialog)) {
            const TDropDownSeen list = SeeDropDown(combo, DisplayWaitMs);
            EXPECT_TRUE(UnderItsControl(list)) << combo->objectName().toStdString() << " at " << list.Combo.x() << ","
                                               << list.Combo.y() << ", its list at " << list.List.x() << "," << list.List.y();
        }
    };
    // Opens the dialog twice from `over`: moved and sized at the first opening, centred on `over` at its first
    // place and size at the second.
    const auto twice = [&](const char* what, QWidget* over, const std::function<void()>& open) {
        SCOPED_TRACE(what);
        QRect first;
        for (int opening = 1; opening <= 2; ++opening) {
            SCOPED_TRACE(opening);
            ASSERT_TRUE(Activate(over));
            ExpectInFront(what, open, over == Station.get(), [&](QWidget* dialog) {
                if (over != Station.get()) {
                    EXPECT_TRUE(CentredOnIt(OffCentre(dialog, over)));
                }
                if (opening == 1) {
                    first = XFrameGeometry(dialog);
                    moveAndSize(dialog);
                } else {
                    EXPECT_TRUE(XFrameGeometry(dialog) == first)
                        << "at " << frameText(XFrameGeometry(dialog)) << ", first at " << frameText(first);
                }
            });
        }
    };
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = Station->Command(name);
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    twice("the settings", Station.get(), command("Settings1"));
    twice("the about box", Station.get(), command("About"));
    twice("the help download", Station.get(), command("Contents2"));
    twice("the chat settings", Station.get(), [chat] { chat->Image4Click(); });
    twice("the link dialog", Station.get(), [chat] { chat->Panel7Click(); });
    ASSERT_TRUE(Activate(Station.get()));
    const bool came = WhileShown([quotes] { quotes->Properties2Click(); },
                                 [&](QWidget* outer) {
                                     auto* props = dynamic_cast<TPropForm*>(outer);
                                     ASSERT_TRUE(props);
                                     twice("the font dialog", props, [props] { props->BtnChangeFontClick(); });
                                     twice("the colour dialog", props, [props] { props->BtnChangeColorClick(); });
                                     EXPECT_TRUE(CloseDialog(props, DisplayWaitMs));
                                 },
                                 DisplayWaitMs);
    EXPECT_TRUE(came) << "the properties did not open";
    ASSERT_TRUE(Activate(Station.get()));
    auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
    ASSERT_TRUE(edit && edit->isEnabled());
    const bool managed = WhileShown([edit] { edit->trigger(); },
                                    [&](QWidget* outer) {
                                        auto* manager = dynamic_cast<TDesktopManager*>(outer);
                                        ASSERT_TRUE(manager);
                                        twice("the file dialog", manager, [manager] { manager->BtnLoadClick(); });
                                        twice("the page name box", manager, [manager] { manager->BtnNewClick(); });
                                        EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
                                    },
                                    DisplayWaitMs);
    EXPECT_TRUE(managed) << "the desktop manager did not open";
}

// The about box, the help windows and the settings dialog open centred on the main window as the other
// dialogs of the skin do, caption and all, at every opening.
TEST_P(DialogPlacement, HelpAndSettingsBoxesOpenCentredOnTheMainWindow)
{
    auto* trading = Station->findChild<TStationTradingHost*>();
    ASSERT_TRUE(trading);
    ExpectInFront("the order's help box",
                  [trading] { trading->HelpBox(QStringLiteral("Order"), {QStringLiteral("Market is closed")}); }, true);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        for (const char* command : {"About", "Contents2", "Proposals1", "Settings1"}) {
            QAction* action = Station->Command(command);
            ASSERT_TRUE(action && action->isEnabled()) << command;
            ExpectInFront(command, [action] { action->trigger(); }, true);
        }
    }
}

// Help > About, Help > Help without a help file, and File > Settings, each opened from its menu three times
// and closed by its own buttons and its caption: the same place and size each time, nothing left behind, the
// keyboard back in the main window. The help download's ok with a server that cannot be reached closes it
// and says so in a box in front of the main window, which gives the keyboard back, at every opening.
TEST_P(DialogPlacement, HelpAndSettingsComeAndGoWholeFromTheirMenus)
{
    const auto command = [this](const char* name) {
        return [this, name] {
            QAction* action = Station->Command(name);
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    ExpectRoundTrips("the about box", Station.get(), command("About"), true,
                     [](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
                         auto* about = dynamic_cast<TAboutBox*>(dialog);
                         return about && by == ByOk ? about->OKBtn : nullptr;
                     },
                     {ByOk, ByClose, ByEscape});
    // Its ok starts the download: the failure's round trips follow.
    ExpectRoundTrips("the help download", Station.get(), command("Contents2"), true,
                     [](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
                         auto* download = dynamic_cast<TDownloadHelp*>(dialog);
                         return download && by == ByCancel ? download->Button2 : nullptr;
                     },
                     {ByCancel, ByClose, ByEscape});
    ExpectRoundTrips("the settings", Station.get(), command("Settings1"), true, Named("BtnOK", "BtnCancel"));

    QTcpServer gone; // a port nobody listens on
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
    Station->HelpFileURL = QtToAnsi(QStringLiteral("http://127.0.0.1:%1/BVHelp.pdf").arg(gone.serverPort()));
    gone.close();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        const bool came = WhileEachShown(command("Contents2"),
                                         {[](QWidget* dialog) {
                                              auto* download = dynamic_cast<TDownloadHelp*>(dialog);
                                              ASSERT_TRUE(download);
                                              QTest::mouseClick(download->Button1, Qt::LeftButton);
                                          },
                                          [&](QWidget* box) {
                                              SCOPED_TRACE("the failure box");
                                              EXPECT_TRUE(qobject_cast<QMessageBox*>(box));
                                              ExpectSeenInFront(box, false);
                                              EXPECT_TRUE(CentredOnIt(OffCentre(box, Station.get())));
                                              QWidget* focus = box->focusWidget();
                                              QTest::keyClick(focus ? focus : box, Qt::Key_Return);
                                          }},
                                         DisplayWaitMs);
        EXPECT_TRUE(came) << "not both the download and its failure box came";
        EXPECT_TRUE(WaitFor([] { return ShownDialogs().isEmpty(); }, DisplayWaitMs)) << "left: " << WindowTitles(ShownDialogs());
        ExpectKeyboardBackIn(Station.get());
    }
}

// Options > By Symbol, three times from its menu, closed by its Exit, its caption and Escape; its Request opens
// the underlying's table and leaves the dialog in front. The table's display properties and its print dialog then open twice each in front,
// centred on the main window, and give the keyboard back.
TEST_P(DialogPlacement, OptionRequestAndTheTablesDialogsComeAndGoWhole)
{
    const auto request = [this] {
        QAction* action = Station->Command("Bysymbol1");
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
    };
    ExpectRoundTrips("the option request", Station.get(), request, true, Named("BtnRequest", "BtnCancel"),
                     {ByCancel, ByClose, ByEscape});
    // Its Request opens the table behind it and leaves it up for the next request.
    TOptionForm* table = nullptr;
    ASSERT_TRUE(Activate(Station.get()));
    ExpectInFront("the option request", request, true, [&](QWidget* dialog) {
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("BtnRequest"));
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] {
            table = dynamic_cast<TOptionForm*>(Station->Forms().FirstForm(wkOptionTable));
            return table && table->Table()->LastIndex >= 0;
        }, DisplayWaitMs)) << "the requested table did not come";
        const TDialogSeen seen = SeeDialog(dialog, DisplayWaitMs);
        EXPECT_TRUE(seen.InFront && seen.Active) << "the request went behind the table";
    });
    ASSERT_TRUE(table);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        ExpectInFront("the table's display properties", [table] { table->Properties1Click(); }, true);
        ASSERT_TRUE(Activate(Station.get()));
        ExpectInFront("the table's print dialog", [table] { table->Preview1Click(2); }, true);
        ExpectKeyboardBackIn(Station.get());
    }
}

// The watch-list editor (Table Manager > New) and the alarm editor opened centred the first time and at the
// screen's corner at every later opening.
TEST_P(DialogPlacement, EditorsOpenCentredOnTheMainWindowAtEveryOpening)
{
    QAction* tables = Station->Command("TableManagerOpen");
    ASSERT_TRUE(tables && tables->isEnabled());
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        ExpectInFront("the table manager", [tables] { tables->trigger(); }, true, [&](QWidget* dialog) {
            auto* manager = qobject_cast<TSymbTableManagerForm*>(dialog);
            ASSERT_TRUE(manager);
            ExpectInFront("the watch-list editor", [manager] { QTest::mouseClick(manager->BtnNew, Qt::LeftButton); }, true);
        });
        QAction* alarm = Station->Command("SetAlarmFX");
        ASSERT_TRUE(alarm && alarm->isEnabled());
        ExpectInFront("the alarm editor", [alarm] { alarm->trigger(); }, true);
    }
}

// The window manager's placement and the terminal's cross now and then as a dialog is mapped, most on a loaded
// machine: opened again and again from the first moment after the login, the alarm editor is centred each time
// on the screen, Qt holds it there, and its lists (Bid/Ask, the condition) open under their combos.
TEST_P(DialogPlacement, AlarmEditorKeepsItsPlaceOverRepeatedOpenings)
{
    QAction* alarm = Station->Command("SetAlarmFX");
    ASSERT_TRUE(alarm && alarm->isEnabled());
    for (int opening = 1; opening <= 10; ++opening) {
        SCOPED_TRACE(opening);
        ExpectInFront("the alarm editor", [alarm] { alarm->trigger(); }, true, [&](QWidget* dialog) {
            auto* editor = qobject_cast<TSetAlarmForm*>(dialog);
            ASSERT_TRUE(editor);
            for (QComboBox* combo : {editor->CBSymb1, editor->CBCond}) {
                const TDropDownSeen list = SeeDropDown(combo, DisplayWaitMs);
                EXPECT_TRUE(UnderItsControl(list)) << combo->objectName().toStdString() << " at " << list.Combo.x()
                                                   << "," << list.Combo.y() << ", its list at " << list.List.x() << ","
                                                   << list.List.y();
            }
        });
    }
}

// Qt's own dialogs wear the terminal's skin: the desktop manager's file dialog and the font and colour dialogs of
// a quote table's properties, opened three times each and closed by Cancel, the caption's close and Escape, come
// in front of the window they are about, centred on it, at the same place and size every time, and hand the
// keyboard back to it.
TEST_P(DialogPlacement, QtsOwnDialogsOpenAlikeAtEveryOpening)
{
    // The Cancel of a Qt dialog's button box.
    const auto cancel = [](QWidget* dialog, TCloseBy by) -> QAbstractButton* {
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (by == ByCancel && box->buttonRole(b) == QDialogButtonBox::RejectRole && b->isVisible())
                    return b;
        return nullptr;
    };
    // Opens `open` three times over `from`, closed by its Cancel, its caption's close and Escape in turn; the
    // frames the X server shows must all be one.
    const auto alike = [this, cancel](QWidget* from, const std::function<void()>& open) {
        QList<QRect> frames;
        for (const TCloseBy by : {ByCancel, ByClose, ByEscape}) {
            SCOPED_TRACE(CloseName(by));
            const bool came = WhileShown(open,
                                         [&](QWidget* dialog) {
                                             ExpectSeenInFront(dialog, false);
                                             EXPECT_TRUE(CentredOnIt(OffCentre(dialog, from)));
                                             frames << XFrameGeometry(dialog);
                                             EXPECT_TRUE(CloseBy(dialog, by, cancel)) << "still open";
                                         },
                                         DisplayWaitMs);
            EXPECT_TRUE(came) << "nothing opened";
            ExpectKeyboardBackIn(from);
        }
        ASSERT_EQ(frames.size(), 3);
        EXPECT_TRUE(frames[1] == frames[0] && frames[2] == frames[0])
            << frames[0].x() << "," << frames[0].y() << " " << frames[0].width() << "x" << frames[0].height() << ", then "
            << frames[2].x() << "," << frames[2].y() << " " << frames[2].width() << "x" << frames[2].height();
    };
    auto* edit = Station->findChild<QAction*>(QStringLiteral("EditDesktop1"));
    ASSERT_TRUE(edit && edit->isEnabled());
    const bool managed = WhileShown([edit] { edit->trigger(); },
                                    [&](QWidget* outer) {
                                        auto* manager = dynamic_cast<TDesktopManager*>(outer);
                                        ASSERT_TRUE(manager);
                                        SCOPED_TRACE("the file dialog");
                                        alike(manager, [manager] { manager->BtnLoadClick(); });
                                        EXPECT_TRUE(CloseDialog(manager, DisplayWaitMs));
                                    },
                                    DisplayWaitMs);
    EXPECT_TRUE(managed) << "the desktop manager did not open";

    TQuoteForm* quotes = OpenQuoteTable();
    ASSERT_TRUE(quotes);
    const bool came = WhileShown([quotes] { quotes->Properties2Click(); },
                                 [&](QWidget* outer) {
                                     auto* props = dynamic_cast<TPropForm*>(outer);
                                     ASSERT_TRUE(props);
                                     for (const bool font : {true, false}) {
                                         SCOPED_TRACE(font ? "the font dialog" : "the colour dialog");
                                         alike(props, [props, font] {
                                             font ? props->BtnChangeFontClick() : props->BtnChangeColorClick();
                                         });
                                     }
                                     EXPECT_TRUE(CloseDialog(props, DisplayWaitMs));
                                 },
                                 DisplayWaitMs);
    EXPECT_TRUE(came) << "the properties did not open";
}

// The chart's dialogs and a quote table's display properties: in front of the window they come from, the
// symbol adder and the properties centred on the main window, at every opening.
TEST_P(DialogPlacement, ChartAndTableDialogsOpenInFrontOfTheirWindows)
{
    TGraphForm* chart = Chart();
    ASSERT_TRUE(chart);
    TQuoteForm* quotes = OpenQuoteTable();
    ASSERT_TRUE(quotes);
    QAction* settings = Station->findChild<QAction*>(QStringLiteral("ToolButton5"));
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        // The chart the user clicked last.
        Station->Charts().SetActiveChart(chart, chart->Period, chart->PriceStyle);
        ASSERT_TRUE(settings && settings->isEnabled());
        ExpectInFront("the chart settings", [settings] { settings->trigger(); }, false);
        Station->Charts().PopupMenuChartPopup();
        QAction* adder = Station->Charts().PopupMenuChart()->findChild<QAction*>(QStringLiteral("AddChart1"));
        ASSERT_TRUE(adder && adder->isEnabled());
        ExpectInFront("the symbol adder", [adder] { adder->trigger(); }, true);
        ExpectInFront("the display properties", [quotes] { quotes->Properties2Click(); }, true);
    }
}

INSTANTIATE_LANGUAGES(DialogPlacement);

// The station offline, as it starts before the user logs in.
class SessionDialogPlacement : public DialogPlacement
{
protected:
    SessionDialogPlacement() { LogInAtStart = false; }

    // The main window has the keyboard once a box of the session has gone, and keeps it once all has settled.
    bool KeyboardInStation()
    {
        if (!WaitFor([this] { return QApplication::activeWindow() == Station.get(); }, DisplayWaitMs))
            return false;
        return KeyboardSettled() && QApplication::activeWindow() == Station.get();
    }
    static std::string ActiveName()
    {
        const QWidget* active = QApplication::activeWindow();
        return active ? active->windowTitle().toStdString() : "no window";
    }
};

// File > Connect: the login dialog came up at the screen's corner at its first opening.
TEST_P(SessionDialogPlacement, LoginDialogOpensCentredInFrontAtEveryOpening)
{
    QAction* login = Station->Command("Connect");
    ASSERT_TRUE(login && login->isEnabled());
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        ExpectInFront("the login dialog", [login] { login->trigger(); }, true, [&](QWidget* dialog) {
            ASSERT_EQ(dialog, PasswordDlg);
            // Cancelled first, then the password and Return.
            if (opening == 1) {
                QTest::mouseClick(PasswordDlg->CancelBtn, Qt::LeftButton);
            } else {
                QTest::keyClicks(PasswordDlg->Passw, QStringLiteral("demo123"));
                QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
            }
            EXPECT_TRUE(WaitFor([dialog] { return !dialog->isVisible(); }, DisplayWaitMs));
        });
        EXPECT_TRUE(KeyboardInStation()) << "the keyboard is in " << ActiveName();
    }
    EXPECT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, DisplayWaitMs));
}

// A lost connection shows the reconnect box until the next session starts. Without a window manager it came
// up behind the main window from its second opening on.
TEST_P(SessionDialogPlacement, ReconnectBoxOpensInFrontOfTheMainWindowAtEveryOpening)
{
    ASSERT_TRUE(LogInAsUser(*Station, DisplayWaitMs));
    TSession& session = Station->Session();
    session.AutoReconnect = true;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Activate(Station.get()));
        // The broker takes the attempt and keeps it waiting while the box is looked at.
        Broker->Silent = true;
        Broker->DropLink();
        // Each attempt goes to the broker, the last server of the session, as the choices come round to it.
        const auto reconnect = [&session] {
            if (!WaitFor([&session] { return session.ReconnectTimer.Enabled(); }, DisplayWaitMs))
                return false;
            session.ServerChoice = 5;
            session.ReconnectTimerTimer();
            return true;
        };
        ExpectInFront("the reconnect box", [&] { ASSERT_TRUE(reconnect()); }, true, [&](QWidget* box) {
            ASSERT_EQ(box, ConnectInfoForm);
            // The next attempt gets its answer: the new session closes the box.
            Broker->Silent = false;
            Broker->DropLink();
            ASSERT_TRUE(reconnect());
            EXPECT_TRUE(WaitFor([&] { return session.ConnectionState == csOnline && !box->isVisible(); }, DisplayWaitMs));
        });
        EXPECT_TRUE(KeyboardInStation()) << "the keyboard is in " << ActiveName();
    }
}

// File > Settings > Common, the bar increment or the time offset changed, OK: the box "Please restart the
// program to apply new settings." answered by Return closes the settings at once. Where nothing hands the
// keyboard on (no window manager) it went to no window at all: Ctrl+L did nothing until a click.
TEST_P(SessionDialogPlacement, KeyboardComesBackAfterTheSettingsRestartBox)
{
    QAction* settings = Station->Command("Settings1");
    ASSERT_TRUE(settings && settings->isEnabled());
    const std::vector<std::pair<const char*, std::function<void(TSettingsForm*)>>> changes = {
        {"the bar increment",
         [](TSettingsForm* form) {
             QSpinBox* bars = form->ChartWinCountInc;
             bars->setValue(bars->value() < bars->maximum() ? bars->value() + 1 : bars->value() - 1);
         }},
        {"the time offset",
         [](TSettingsForm* form) {
             QComboBox* offset = form->CBHourOffset;
             offset->setCurrentIndex(offset->currentIndex() < offset->count() - 1 ? offset->currentIndex() + 1 : 0);
         }},
        {"nothing", [](TSettingsForm*) {}}};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Activate(Station.get()));
        QPointer<QWidget> shown;
        const auto ok = [&](QWidget* dialog) {
            auto* form = dynamic_cast<TSettingsForm*>(dialog);
            ASSERT_TRUE(form);
            shown = form;
            change(form);
            // The box runs inside the click: the click comes once this check is done.
            QTimer::singleShot(0, form, [form] { QTest::mouseClick(form->BtnOK, Qt::LeftButton); });
        };
        const auto answer = [&](QWidget* box) {
            EXPECT_TRUE(qobject_cast<QMessageBox*>(box)) << "not the restart box";
            ExpectSeenInFront(box, false);
            QWidget* focus = box->focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_Return);
        };
        if (std::string(what) == "nothing") {
            EXPECT_TRUE(WhileShown([settings] { settings->trigger(); }, ok, DisplayWaitMs)) << "nothing opened";
        } else {
            EXPECT_TRUE(WhileEachShown([settings] { settings->trigger(); }, {ok, answer}, DisplayWaitMs))
                << "not both the settings and the box came";
        }
        EXPECT_TRUE(WaitFor([&] { return shown && !shown->isVisible() && ShownDialogs().isEmpty(); }, DisplayWaitMs))
            << "left open: " << WindowTitles(ShownDialogs());
        EXPECT_TRUE(KeyboardInStation()) << "the keyboard is in " << ActiveName();
    }
}

// A default desktop of an old version, read at the login: its refusal comes once, in front of the main window
// and centred on it with the keyboard, and once answered the main window has the keyboard. The box came twice
// for one file (the fallback was the same file by another name).
TEST_P(SessionDialogPlacement, AnOldDefaultDesktopIsRefusedOnceInFrontAtTheLogin)
{
    TIPString old;
    old.AddInt(800);
    for (int block = 0; block < 5; ++block)
        old += TIPString().MakeBlock();
    ASSERT_TRUE(old.SaveToFile(Home.File("DefDesktop.bv")));
    // The home's own default desktop, which is also the fallback: read once.
    Station->DefDesktop = QtToAnsi(Home.File("DefDesktop.bv"));
    Station->LoadDefDesktop = true;
    QAction* login = Station->Command("Connect");
    ASSERT_TRUE(login && login->isEnabled());
    ASSERT_TRUE(Activate(Station.get()));
    QString told;
    // A box after the refusal is counted and answered, so that it cannot hold the check.
    int more = 0;
    QTimer after;
    after.setInterval(10);
    QObject::connect(&after, &QTimer::timeout, [&more] {
        for (QWidget* w : ShownDialogs())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++more;
                box->reject();
            }
    });
    const bool came = WhileEachShown([login] { login->trigger(); },
                                     {[](QWidget* dialog) {
                                          ASSERT_EQ(dialog, PasswordDlg);
                                          QTest::keyClicks(PasswordDlg->Passw, QStringLiteral("demo123"));
                                          QTest::keyClick(PasswordDlg->Passw, Qt::Key_Return);
                                      },
                                      [&](QWidget* box) {
                                          SCOPED_TRACE("the refusal");
                                          auto* message = qobject_cast<QMessageBox*>(box);
                                          ASSERT_TRUE(message);
                                          told = message->text();
                                          ExpectSeenInFront(box, true);
                                          QWidget* focus = box->focusWidget();
                                          // Answered, and only then watched for another.
                                          QTimer::singleShot(0, &after, [&after] { after.start(); });
                                          QTest::keyClick(focus ? focus : box, Qt::Key_Return);
                                      }},
                                     DisplayWaitMs);
    EXPECT_TRUE(came) << "not both the login and the refusal came";
    EXPECT_EQ(told, Station->Text(123, "This desktop is not provided by current version of Brinvaldex"));
    EXPECT_TRUE(WaitFor([this] { return Station->Session().ConnectionState == csOnline; }, DisplayWaitMs));
    EXPECT_TRUE(KeyboardInStation()) << "the keyboard is in " << ActiveName();
    after.stop();
    EXPECT_EQ(more, 0) << "boxes after the refusal";
    EXPECT_TRUE(ShownDialogs().isEmpty()) << "left: " << WindowTitles(ShownDialogs());
}

INSTANTIATE_LANGUAGES(SessionDialogPlacement);

} // namespace
