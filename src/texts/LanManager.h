#pragma once
// TLanManager: every text of the user interface, in the one language chosen at start-up. Readers take a
// text by its fixed slot number. Created once by the main window, reachable through the global `LanManager`.
#include "platform/Types.h"

#include <QString>
#include <array>

class TLanManager
{
public:
    static constexpr int SlotCount = 1080;
    // Slots 668..767 describe the bindable hotkey actions; only 668..703 are used.
    static constexpr int HotKeyTextFirst = 668;
    static constexpr int HotKeyTextLast = 767;

    static constexpr unsigned char English = 0;
    static constexpr unsigned char Russian = 1;

    // Reads "InterfaceLanguage" of [Translator] in homeFolder + "/KL_setup.ini" and fills the table.
    explicit TLanManager(const QString& homeFolder);
    ~TLanManager();
    TLanManager(const TLanManager&) = delete;
    TLanManager& operator=(const TLanManager&) = delete;

    // The language setting of a settings file: its low byte; 1 (Russian) when the file, the section or
    // the key is missing or the value is not an integer.
    static unsigned char ReadLanguageSetting(const QString& settingsFile);

    // Stores the language and runs its loader; values other than 0 and 1 leave every text empty.
    void SetLanguage(unsigned char language);
    // Loaders only assign: a slot a language leaves out keeps what it had (empty, as they run once).
    void LoadEnglish();
    void LoadRussian();
    // Reserved languages 2..6: nothing to load.
    void LoadLanguage2() {}
    void LoadLanguage3() {}
    void LoadLanguage4() {}
    void LoadLanguage5() {}
    void LoadLanguage6() {}

    // The text of a slot, windows-1251 bytes as they stand; a slot number outside the table reads empty.
    const AnsiString& Text(int slot) const;

    // 0 English, 1 Russian, anything else: every text empty. Read by the settings dialog and two windows.
    unsigned char Language = 0;

private:
    std::array<AnsiString, SlotCount> FTexts;
};

extern TLanManager* LanManager;

// The text of a slot in the active language for a widget; the slot's English text while no table exists
// (a failure at start-up). An empty slot of the table shows empty.
QString SlotText(int slot, const char* english);

// A text in the language that a home folder's settings name, for what is said before the main window makes
// its table (a second start, a folder that cannot be made); the English text where that language has none.
QString HomeSlotText(const QString& homeFolder, int slot, const char* english);

// One row of a language's catalogue: a slot and its text in UTF-8 (converted to windows-1251 on loading).
struct TLanText
{
    short Slot;
    const char* Text;
};
// The catalogues, one row per slot that the language assigns.
extern const TLanText EnglishTexts[];
extern const int EnglishTextCount;
extern const TLanText RussianTexts[];
extern const int RussianTextCount;
