/*
 * Holds the interface texts in a fixed array of slots. The array is filled from the chosen
 * language's UTF-8 catalogue, converted to windows-1251, and texts are read back by slot number
 * for widgets and for the connection's log.
 */
#include "texts/LanManager.h"

#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/OwnText.h"

TLanManager* LanManager = nullptr;

namespace {
// Rows whose slot lies outside the table are skipped; when two rows name the same slot, the later
// row wins.
void Assign(std::array<AnsiString, TLanManager::SlotCount>& texts, const TLanText* rows, int count)
{
    for (int i = 0; i < count; ++i) {
        const int slot = rows[i].Slot;
        if (slot >= 0 && slot < TLanManager::SlotCount)
            texts[slot] = QtToAnsi(QString::fromUtf8(rows[i].Text));
    }
}
} // namespace

TLanManager::TLanManager(const QString& homeFolder)
{
    // The connection's log lines come from this table too.
    SetOwnTextSource(&SlotText);
    SetLanguage(ReadLanguageSetting(homeFolder + "/KL_setup.ini"));
}

TLanManager::~TLanManager() = default;

unsigned char TLanManager::ReadLanguageSetting(const QString& settingsFile)
{
    const int value = TIniFile(settingsFile).ReadInteger("Translator", "InterfaceLanguage", Russian);
    // Only the low byte counts: 256 is English, 257 Russian, -1 is 255.
    return static_cast<unsigned char>(value & 0xFF);
}

void TLanManager::SetLanguage(unsigned char language)
{
    Language = language;
    // The cast to signed makes 255 (a setting of -1) read as -1; it and every other value outside
    // 0..6 take the default and load nothing.
    switch (static_cast<signed char>(language)) {
    case 0: LoadEnglish(); break;
    case 1: LoadRussian(); break;
    case 2: LoadLanguage2(); break;
    case 3: LoadLanguage3(); break;
    case 4: LoadLanguage4(); break;
    case 5: LoadLanguage5(); break;
    case 6: LoadLanguage6(); break;
    default: break;
    }
}

void TLanManager::LoadEnglish()
{
    Assign(FTexts, EnglishTexts, EnglishTextCount);
    // The hotkey action descriptions exist only in Russian.
    for (int slot = HotKeyTextFirst; slot <= HotKeyTextLast; ++slot)
        FTexts[slot].clear();
}

void TLanManager::LoadRussian()
{
    Assign(FTexts, RussianTexts, RussianTextCount);
}

const AnsiString& TLanManager::Text(int slot) const
{
    // The static empty text gives an out-of-range slot a reference that stays valid after the call
    // returns.
    static const AnsiString empty;
    return slot >= 0 && slot < SlotCount ? FTexts[slot] : empty;
}

QString HomeSlotText(const QString& homeFolder, int slot, const char* english)
{
    // A temporary table read from that folder's settings, used for this one text and then dropped.
    const TLanManager texts(homeFolder);
    const AnsiString text = texts.Text(slot);
    return text.isEmpty() ? QString::fromLatin1(english) : AnsiToQt(text);
}

QString SlotText(int slot, const char* english)
{
    if (!LanManager)
        return QString::fromLatin1(english);
    return AnsiToQt(LanManager->Text(slot));
}
