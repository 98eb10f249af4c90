#pragma once
// THotKeyInfer: the user's key bindings of the 36 bindable actions and the catalogue of those actions,
// kept in "hotkey.dat" of the program folder. Created once by the main window, reachable through the global
// `HotKeyInfer`. The main window reads the bindings at every key press.
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <vector>

class TLanManager;

struct TAppHotKey
{
    unsigned char Action = 0;
    int Key = 0; // virtual key in bits 0-7, Shift 0x200, Ctrl 0x400, Alt 0x800
};

struct TAppActionInfo
{
    TAppActionInfo(unsigned char id, const AnsiString& category, const AnsiString& name, const AnsiString& description)
        : Id(id), Category(category), Name(name), Description(description)
    {
    }
    unsigned char Id;
    AnsiString Category;    // "Chart" or "Application"
    AnsiString Name;        // English in every language
    AnsiString Description; // the action's text slot when the catalogue was filled
};

class THotKeyInfer
{
public:
    // Reads the bindings (the defaults when the file is missing or empty), then fills the catalogue.
    // applyToMain: the menu items of actions 17-20 take their keys from it (see ApplyToMainActions).
    THotKeyInfer(TLanManager* lanManager, const QString& homePath,
                 std::function<void(unsigned char action, int key)> applyToMain = {});
    // Writes the bindings.
    ~THotKeyInfer();
    THotKeyInfer(const THotKeyInfer&) = delete;
    THotKeyInfer& operator=(const THotKeyInfer&) = delete;

    void Load();
    // Writes "hotkey.dat" whole; false when it could not be written.
    bool Save();
    // Appends the 40 default bindings (the list is not cleared).
    void SetDefaults();
    void Add(unsigned char action, int key);
    // Removes the binding at index; an index past the end changes nothing.
    void Delete(unsigned int index);
    int Count() const { return static_cast<int>(HotKeys.size()); }
    // The action with this id, nullptr when none.
    const TAppActionInfo* FindAction(unsigned char id) const;
    const std::vector<TAppActionInfo>& GetActions() const { return Actions; }
    // Actions 17-20 (open and save a configuration, connect, disconnect) give their key to the menu items,
    // on loading, adding and deleting; key 0: the action has no binding left, the item takes its own key.
    void ApplyToMainActions(unsigned char action, int key);

    QString FilePath() const { return FHomePath + "/hotkey.dat"; }

    // In list order; duplicates are kept and all of them run.
    std::vector<TAppHotKey> HotKeys;
    std::vector<TAppActionInfo> Actions;

private:
    void FillActions();

    TLanManager* FLanManager;
    QString FHomePath;
    std::function<void(unsigned char, int)> FApplyToMain;
};

extern THotKeyInfer* HotKeyInfer;
