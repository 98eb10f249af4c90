#include "platform/FileUtil.h"
#include "support/TempHome.h"
#include "texts/HotKeyInfer.h"
#include "texts/KeyNames.h"

#include <QKeySequence>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(HotKeyToText, NamesModifiersAndUnnamedKeys)
{
    struct TCase
    {
        int Key;
        QByteArray Text;
    } cases[] = {
        {0, "None"},
        {0x24, "Home"},
        {0x643, "Shift + Ctrl + C"},
        {0xE00 | 0x70, "Shift + Ctrl + Alt + F1"},
        {0x800 | 0x5D, "Alt + Apps"},
        {0x2A, "*"},
        {0x42A, "Ctrl + *"},
        {0x210, QByteArray("Shift + \x10")},
        {0x400, "Ctrl + None"},
        {0x46B, "Ctrl + Add"},
        {0xBC, QByteArray(1, '\xbc')},
        {0x10000 | 0x24, "Home"}, // bits outside the key and the modifiers are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(HotKeyToText(c.Key), c.Text);
    }
}

TEST(KeyNames, QtKeysMapToTheStoredCodesAndBack)
{
    struct TCase
    {
        int QtKey;
        Qt::KeyboardModifiers Modifiers;
        int Code;
    } cases[] = {
        {Qt::Key_Home, Qt::NoModifier, 0x24},
        {Qt::Key_O, Qt::ControlModifier, 0x44F},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 0x643},
        {Qt::Key_Plus, Qt::KeypadModifier | Qt::ControlModifier, 0x46B},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D},
        {Qt::Key_F8, Qt::NoModifier, 0x77},
        {Qt::Key_F2, Qt::ShiftModifier, 0x271},
        {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_1, Qt::ControlModifier, 0x431},
        {Qt::Key_Shift, Qt::ShiftModifier, 0x210}, // a modifier pressed alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(KeyEventToHotKey(c.QtKey, c.Modifiers), c.Code);
    }
    EXPECT_EQ(HotKeyToShortcut(0x44F), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(HotKeyToShortcut(0x74), QKeySequence(Qt::Key_F5));
    EXPECT_TRUE(HotKeyToShortcut(0).isEmpty());
}

TEST(HotKeyInfer, DefaultsCatalogueAndMenuKeys)
{
    TTempHome home;
    std::vector<std::pair<int, int>> applied;
    THotKeyInfer store(nullptr, home.Path(), [&](unsigned char a, int k) { applied.emplace_back(a, k); });
    ASSERT_EQ(store.Count(), 40);
    EXPECT_EQ(store.HotKeys[15].Action, 11);
    EXPECT_EQ(store.HotKeys[16].Action, 11);
    EXPECT_EQ(store.HotKeys[39].Action, 35);
    EXPECT_EQ(store.HotKeys[39].Key, 0x77);
    ASSERT_EQ(store.Actions.size(), 36u);
    for (int id = 0; id <= 35; ++id)
        EXPECT_NE(store.FindAction(static_cast<unsigned char>(id)), nullptr) << id;
    EXPECT_EQ(store.FindAction(36), nullptr);
    EXPECT_EQ(store.FindAction(255), nullptr);
    EXPECT_EQ(store.Actions[17].Id, 33); // the chart ids that came late stand with the chart group
    // Defaults keep the menu items' own keys: nothing is applied.
    EXPECT_TRUE(applied.empty());
    store.Delete(40);
    EXPECT_EQ(store.Count(), 40);
}

TEST(HotKeyInfer, FileBytesAndRoundTrip)
{
    TTempHome home;
    {
        THotKeyInfer store(nullptr, home.Path());
    }
    QByteArray bytes;
    ASSERT_TRUE(ReadFileWhole(home.File("hotkey.dat"), bytes));
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("010164"))); // action 0, Home
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("12021231")));  // action 17, Ctrl+O
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("0c021192")));  // action 11, F8
    EXPECT_FALSE(bytes.contains('\0'));
    {
        THotKeyInfer again(nullptr, home.Path());
        ASSERT_EQ(again.Count(), 40);
        EXPECT_EQ(again.HotKeys[16].Key, 0x77);
    }
    QByteArray twice;
    ASSERT_TRUE(ReadFileWhole(home.File("hotkey.dat"), twice));
    EXPECT_EQ(twice, bytes);

    // A file of one record gives one binding and its menu key; F5 on Connect reaches the Connect item.
    ASSERT_TRUE(WriteFileWhole(home.File("hotkey.dat"), QByteArray::fromHex("12021231")));
    std::vector<std::pair<int, int>> applied;
    {
        THotKeyInfer one(nullptr, home.Path(), [&](unsigned char a, int k) { applied.emplace_back(a, k); });
        ASSERT_EQ(one.Count(), 1);
        EXPECT_EQ(one.HotKeys[0].Action, 17);
        EXPECT_EQ(one.HotKeys[0].Key, 0x44F);
        one.Delete(0);
    }
    // The deleted binding leaves the item its own key (0) at once.
    EXPECT_EQ(applied, (std::vector<std::pair<int, int>>{{17, 0x44F}, {17, 0}}));
    // Every binding deleted writes an empty file, which gives the defaults again.
    THotKeyInfer defaults(nullptr, home.Path());
    EXPECT_EQ(defaults.Count(), 40);

    // A file cut inside its second record keeps the first one whole and drops the torn one: no binding of
    // key 0 the user never made. The file is named with the one binding kept.
    std::vector<std::pair<QString, int>> reported;
    SetDamagedFileLog([&reported](const QString& path, int kept, const QString&) { reported.emplace_back(path, kept); });
    ASSERT_TRUE(WriteFileWhole(home.File("hotkey.dat"), QByteArray::fromHex("12021231130212")));
    THotKeyInfer cut(nullptr, home.Path());
    SetDamagedFileLog(nullptr);
    ASSERT_EQ(cut.Count(), 1);
    EXPECT_EQ(cut.HotKeys[0].Action, 17);
    EXPECT_EQ(cut.HotKeys[0].Key, 0x44F);
    EXPECT_EQ(reported, (std::vector<std::pair<QString, int>>{{cut.FilePath(), 1}}));
}

} // namespace
