/*
 * Tests TLanManager, which reads InterfaceLanguage from the [Translator] section of KL_setup.ini
 * in a home folder and fills its text slots from the English or Russian catalogue. Each test
 * builds a temporary home with TLanHome, constructs managers and compares slot texts as
 * windows-1251 bytes made by Ansi. The cases pin down four things: which language byte a setting
 * yields, which slots each language leaves empty, the exact bytes of chosen texts, and that
 * loaders only assign. A last test requires every catalogue row to convert to windows-1251 and
 * back unchanged, with its slot in strictly ascending order.
 */
#include "texts/LanManager.h"

#include "platform/Codepage.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A home folder whose settings file holds the given [Translator] value (none: no settings file at all).
class TLanHome
{
public:
    // With no value, no file is written, so the manager sees a home without settings. The file
    // uses CRLF line ends and puts a [Settings] section before [Translator].
    explicit TLanHome(const char* value = nullptr)
    {
        if (!value)
            return;
        QFile f(Home.File("KL_setup.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("[Settings]\r\nConnectOnStart=0\r\n[Translator]\r\nInterfaceLanguage=") + value + "\r\n");
    }
    QString Path() const { return Home.Path(); }

private:
    TTempHome Home;
};

// Turns UTF-8 source text into the windows-1251 bytes the manager holds, so expected Russian texts
// compare byte for byte.
AnsiString Ansi(const char* utf8)
{
    return QtToAnsi(QString::fromUtf8(utf8));
}

// True when the slot lies inside any inclusive range. For example, slot 700 falls in {668, 767}
// but not in {704, 767}.
bool IsEmptyIn(int slot, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& [first, last] : ranges)
        if (slot >= first && slot <= last)
            return true;
    return false;
}

} // namespace

// The expected language is the low byte of the setting: 256 gives 0, 257 gives 1 and -1 gives 255.
// A missing file, an empty value or a value that is not an integer falls back to Russian. Any
// language above 1 loads nothing, so every slot stays empty.
TEST(LanManager, LanguageSettingChoosesTheLoader)
{
    struct Case { const char* name; const char* value; unsigned char language; const char* slot0; };
    const Case cases[] = {
        {"no settings file", nullptr, 1, "Фьючерсы"},
        {"English", "0", 0, "Futures"},
        {"Russian", "1", 1, "Фьючерсы"},
        {"only the low byte counts", "256", 0, "Futures"},
        {"257 is Russian", "257", 1, "Фьючерсы"},
        {"not an integer", "english", 1, "Фьючерсы"},
        {"empty value", "", 1, "Фьючерсы"},
        {"reserved language", "2", 2, ""},
        {"last reserved language", "6", 6, ""},
        {"unknown language", "7", 7, ""},
        {"negative byte", "255", 255, ""},
        {"minus one", "-1", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLanHome home(c.value);
        TLanManager lan(home.Path());
        EXPECT_EQ(lan.Language, c.language);
        EXPECT_EQ(lan.Text(0), Ansi(c.slot0));
        if (c.language > 1) {
            for (int slot = 0; slot < TLanManager::SlotCount; ++slot)
                ASSERT_TRUE(lan.Text(slot).isEmpty()) << slot;
        }
    }
}

// The two lists differ in two places. Slots 668 to 703 are empty only in English, where Russian
// holds the hotkey descriptions. Slot 309 is filled only in Russian. Every other listed range is
// empty in both languages.
TEST(LanManager, WhichSlotsEachLanguageFills)
{
    TLanHome englishHome("0"), russianHome("1");
    TLanManager english(englishHome.Path()), russian(russianHome.Path());
    for (int slot = 0; slot < TLanManager::SlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const bool englishEmpty =
            IsEmptyIn(slot, {{50, 50}, {85, 85}, {165, 165}, {309, 309}, {668, 767}, {783, 899}, {939, 939}, {954, 965}, {985, 999}});
        const bool russianEmpty = IsEmptyIn(slot, {{50, 50}, {85, 85}, {165, 165}, {704, 767}, {783, 899}, {939, 939}, {954, 965}, {985, 999}});
        EXPECT_EQ(english.Text(slot).isEmpty(), englishEmpty);
        EXPECT_EQ(russian.Text(slot).isEmpty(), russianEmpty);
    }
    // Slots outside 0 to SlotCount - 1 read as empty instead of failing.
    EXPECT_TRUE(english.Text(-1).isEmpty());
    EXPECT_TRUE(english.Text(TLanManager::SlotCount).isEmpty());
}

// The expected values keep the catalogue's misspellings, runs of blanks, the 0xB9 numero byte and
// both LF and CRLF line breaks. Slot 174 stays English in Russian too.
TEST(LanManager, TextsKeepTheirExactBytes)
{
    TLanHome englishHome("0"), russianHome("1");
    TLanManager en(englishHome.Path()), ru(russianHome.Path());
    struct Case { const char* name; const TLanManager& lan; int slot; AnsiString bytes; };
    const Case cases[] = {
        {"placeholder and 27 blanks", en, 136,
         "Are you sure you want to set template \"%template%\"\r\n" + AnsiString(27, ' ') + "as default?"},
        {"group box blanks", en, 357, "  Default Desktop patameters  "},
        {"trailing blank", en, 116, "Do you really want to delete symbol table "},
        {"numero sign in windows-1251", en, 317, AnsiString("ID \xB9")},
        {"line feed", en, 122, "This version of Brinvaldex is not provide now.\n Please, replace it."},
        {"two trailing blanks", en, 246, "LOADING  "},
        {"English hour words", en, 662, "hours"},
        {"restart notice", en, 355, "Please restart the program to apply new settings."},
        {"carriage return and line feed", en, 652,
         "Your subscription is limit to 4 symbols\r\nPlease, delete symbols that is out of limit!"},
        {"misspelling kept", en, 397, "Show Accoount Statistic"},
        {"misspelling kept", en, 289, "Faff Regression"},
        {"English refusal", en, 174, "Error! Use hot telephone."},
        {"last slot", en, 778, "By Category"},
        {"Russian login dialog caption", ru, 144, Ansi("Настройки соединения")},
        {"Russian about box without About", ru, 149, "KL Brinvaldex"},
        {"Russian settlement reason", ru, 345, Ansi("Приказ")},
        {"Russian crosshair", ru, 259, Ansi("Перекрестие")},
        {"first hotkey description", ru, 668, Ansi("Переместить окно отображаемых свечей графика в начало")},
        {"last hotkey description", ru, 703,
         Ansi("Установить величину правого отступа для последней свечи по умолчанию")},
        {"Russian market name", ru, 1, Ansi("Форекс")},
        {"Russian refusal stays English", ru, 174, "Error! Call the desk."},
        {"Russian plural forms", ru, 661, Ansi("час")},
        {"Russian plural forms", ru, 662, Ansi("часа")},
        {"Russian plural forms", ru, 663, Ansi("часов")},
        {"Russian only slot", ru, 309, Ansi("Открыть График")},
        {"Russian hotkey description", ru, 700, Ansi("Отобразить/Спрятать объем")},
        {"Russian group box blanks", ru, 357, Ansi("  Параметры рабочего стола по умолчанию  ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing hex strings makes a lost blank or a missing carriage return show up in the
        // failure message.
        EXPECT_EQ(c.lan.Text(c.slot).toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
    }
    // The placeholder stands in the same place in both languages.
    EXPECT_TRUE(ru.Text(136).contains("\"%template%\"\r\n" + AnsiString(27, ' ')));
    // Every group-box caption keeps two blanks on each side in both languages.
    for (int slot : {357, 364, 379, 381, 406, 425, 429, 445, 447, 491, 667}) {
        SCOPED_TRACE(slot);
        for (const TLanManager* lan : {&en, &ru}) {
            const AnsiString& t = lan->Text(slot);
            // Starting with two blanks but not three means exactly two blanks, and the same holds
            // at the end.
            EXPECT_TRUE(t.startsWith("  ") && !t.startsWith("   ") && t.endsWith("  ") && !t.endsWith("   "));
        }
    }
}

// Language 7 loads nothing, so each later call writes onto empty slots. Russian fills slot 309 and
// the hotkey descriptions, then English overwrites shared slots such as 0. Slot 309 keeps its
// Russian text because English has none for it. The Language byte stays 7 because the loaders do
// not set it.
TEST(LanManager, LoadersOnlyAssign)
{
    TLanHome home("7");
    TLanManager lan(home.Path());
    ASSERT_TRUE(lan.Text(50).isEmpty());
    // A later loader leaves the slots it does not know as they are.
    lan.LoadRussian();
    lan.LoadEnglish();
    EXPECT_EQ(lan.Text(0), "Futures");
    EXPECT_EQ(lan.Text(309), Ansi("Открыть График"));
    EXPECT_TRUE(lan.Text(700).isEmpty()); // English clears the hotkey descriptions
    EXPECT_EQ(lan.Language, 7);
}

// Every row must convert to windows-1251 and back unchanged, so no character lacks a codepage
// byte. Slots must also rise strictly, which rules out two rows for one slot.
TEST(LanManager, EveryCatalogueTextHasWindows1251Bytes)
{
    struct Catalogue { const TLanText* Rows; int Count; };
    for (const Catalogue& c : {Catalogue{EnglishTexts, EnglishTextCount}, Catalogue{RussianTexts, RussianTextCount}}) {
        const TLanText* rows = c.Rows;
        for (int i = 0; i < c.Count; ++i) {
            SCOPED_TRACE(rows[i].Slot);
            const QString text = QString::fromUtf8(rows[i].Text);
            EXPECT_EQ(AnsiToQt(QtToAnsi(text)), text);
            EXPECT_TRUE(rows[i].Slot >= 0 && rows[i].Slot < TLanManager::SlotCount);
            if (i > 0) {
                EXPECT_LT(rows[i - 1].Slot, rows[i].Slot); // one row per slot
            }
        }
    }
}
