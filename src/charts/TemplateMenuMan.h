#pragma once
// TTemplateMenuMan: the ten chart templates used last, most recent first, kept in the settings file's
// section [Template], and their items in the template menus of the main window (the chart popup's
// templates submenu and the toolbar's templates drop-down). Created once by the main window at
// start-up, reachable through the global `TemplateMenuMan`.
#include "platform/Types.h"

#include <QString>

#include <array>
#include <functional>

class QMenu;

class TTemplateMenuMan
{
public:
    static constexpr int Capacity = 10;
    // Items made by FillMenu carry this tag (QAction::data); no other item of the menus does.
    static constexpr int ItemTag = 77;

    // settingsFile: the settings file; the list is read from it at once.
    explicit TTemplateMenuMan(const QString& settingsFile = QString());
    ~TTemplateMenuMan();
    TTemplateMenuMan(const TTemplateMenuMan&) = delete;
    TTemplateMenuMan& operator=(const TTemplateMenuMan&) = delete;

    // The name goes to the top (a name already listed, in any letter case, moves there); saved.
    void Add(const AnsiString& name);
    // Every entry that equals the name exactly leaves the list; saved.
    void Remove(const AnsiString& name);
    // Replaces the menu's items tagged 77 by one per name, after its other items; a click calls the
    // handler with the item's template name.
    void FillMenu(QMenu* target, const std::function<void(const QString& name)>& handler) const;
    void Load();
    void Save() const;

    int LastIndex = -1;
    std::array<AnsiString, Capacity> Names;

private:
    QString FSettingsFile;
};

extern TTemplateMenuMan* TemplateMenuMan;
