// The four actions the menu bar also offers (File > Open, Save, Connect, Disconnect) obey a key the user sets
// in the hot key editor at once, as every other binding does, and give it up at once when it is deleted.
#include "mainwindow/HotKeyForm.h"
#include "mainwindow/QuoteStation.h"
#include "mainwindow/support/BrokerStation.h"
#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "support/TestEnv.h"
#include "texts/HotKeyInfer.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class HotKeyMenu : public TStationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteLanguageSettings());
        OpenStation();
        // Each command records instead of opening its dialog or its connection.
        for (const char* name : {"Open1", "Save1", "Connect", "Disconnect"}) {
            QAction* action = Station->findChild<QAction*>(QString::fromLatin1(name));
            ASSERT_TRUE(action) << name;
            action->disconnect();
            action->setEnabled(true);
            QObject::connect(action, &QAction::triggered, [this, name] { Ran << QString::fromLatin1(name); });
        }
        ASSERT_TRUE(ShowActive());
        Station->MdiArea()->setFocus();
    }

    QStringList Ran;
};

TEST_F(HotKeyMenu, AKeySetInTheEditorWorksAtOnce)
{
    const struct
    {
        const char* Action; // as the editor lists it
        const char* Command;
        Qt::Key Key;        // the user's key
        Qt::Key Own;        // the menu's own, with Ctrl
    } cases[] = {
        {"Open Desktop", "Open1", Qt::Key_F5, Qt::Key_O},
        {"Save Desktop", "Save1", Qt::Key_F6, Qt::Key_S},
        {"Connect", "Connect", Qt::Key_F7, Qt::Key_L},
        {"Disconnect", "Disconnect", Qt::Key_F9, Qt::Key_D},
    };
    THotKeyForm form(HotKeyInfer, Station.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        // Nothing answers the key before it is set.
        Ran.clear();
        QTest::keyClick(Station->MdiArea(), c.Key, Qt::ShiftModifier | Qt::AltModifier);
        EXPECT_TRUE(Ran.isEmpty()) << Ran.join(' ').toStdString();
        form.RunEditor = [&c](THotKeyEditor& editor) {
            editor.Category()->setCurrentText("Application");
            editor.CBCategoryChange();
            editor.Action()->setCurrentText(QString::fromLatin1(c.Action));
            QTest::keyClick(editor.DisplayHotKey(), c.Key, Qt::ShiftModifier | Qt::AltModifier);
            editor.BtnOKClick();
        };
        const int before = HotKeyInfer->Count();
        form.BtnAddClick();
        ASSERT_EQ(HotKeyInfer->Count(), before + 1);
        Ran.clear();
        QTest::keyClick(Station->MdiArea(), c.Key, Qt::ShiftModifier | Qt::AltModifier);
        EXPECT_EQ(Ran, QStringList {QString::fromLatin1(c.Command)});

        // Deleted, the key does nothing and the menu's own key works again.
        form.AskDelete = [](const QString&) { return true; };
        form.Grid()->setCurrentCell(HotKeyInfer->Count() - 1, 0);
        form.BtnDeleteClick();
        ASSERT_EQ(HotKeyInfer->Count(), before);
        Ran.clear();
        QTest::keyClick(Station->MdiArea(), c.Key, Qt::ShiftModifier | Qt::AltModifier);
        EXPECT_TRUE(Ran.isEmpty()) << Ran.join(' ').toStdString();
        QTest::keyClick(Station->MdiArea(), c.Own, Qt::ControlModifier);
        EXPECT_EQ(Ran, QStringList {QString::fromLatin1(c.Command)});
    }
}

} // namespace
