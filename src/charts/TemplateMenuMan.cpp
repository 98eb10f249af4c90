#include "charts/TemplateMenuMan.h"

#include "platform/Codepage.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

TTemplateMenuMan* TemplateMenuMan = nullptr;

TTemplateMenuMan::TTemplateMenuMan(const QString& settingsFile) : FSettingsFile(settingsFile)
{
    Load();
}

TTemplateMenuMan::~TTemplateMenuMan() = default;

void TTemplateMenuMan::Add(const AnsiString& name)
{
    int position = LastIndex;
    for (int i = 0; i <= LastIndex; ++i)
        if (Names[static_cast<std::size_t>(i)].compare(name, Qt::CaseInsensitive) == 0)
            position = i;
    // Whether the last entry is the name is an exact comparison: a name that differs from it only in
    // letter case enters as a new one.
    if (LastIndex < 0 ||
        (position == LastIndex && LastIndex < Capacity - 1 && Names[static_cast<std::size_t>(LastIndex)] != name)) {
        ++LastIndex;
        position = LastIndex;
    }
    for (int k = position - 1; k >= 0; --k)
        Names[static_cast<std::size_t>(k + 1)] = Names[static_cast<std::size_t>(k)];
    Names[0] = name;
    Save();
}

void TTemplateMenuMan::Remove(const AnsiString& name)
{
    int i = 0;
    while (i <= LastIndex) {
        if (Names[static_cast<std::size_t>(i)] == name) {
            for (int k = i; k < LastIndex; ++k)
                Names[static_cast<std::size_t>(k)] = Names[static_cast<std::size_t>(k + 1)];
            Names[static_cast<std::size_t>(LastIndex)].clear();
            --LastIndex;
        } else {
            ++i;
        }
    }
    Save();
}

void TTemplateMenuMan::FillMenu(QMenu* target, const std::function<void(const QString& caption)>& handler) const
{
    if (!target)
        return;
    for (QAction* item : target->actions())
        if (item->data().toInt() == ItemTag && !item->isSeparator()) {
            target->removeAction(item);
            item->deleteLater();
        }
    for (int i = 0; i <= LastIndex; ++i) {
        const QString name = AnsiToQt(Names[static_cast<std::size_t>(i)]);
        // An "&" of the name is shown as it is, not taken as an accelerator mark.
        QAction* item = target->addAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setData(ItemTag);
        QObject::connect(item, &QAction::triggered, item, [name, handler] {
            if (handler)
                handler(name);
        });
    }
}

void TTemplateMenuMan::Load()
{
    Names.fill(AnsiString());
    LastIndex = -1;
    if (FSettingsFile.isEmpty())
        return;
    const TIniFile ini(FSettingsFile);
    // The program writes at most ten names; a larger count reads the first ten.
    const int last = std::clamp(ini.ReadInteger("Template", "Count", -1), -1, Capacity - 1);
    // A count beyond the names the section holds gives no blank items: only the names there are listed.
    for (int i = 0; i <= last; ++i) {
        const AnsiString name = ini.ReadString("Template", AnsiString::number(i), AnsiString());
        if (!name.trimmed().isEmpty())
            Names[static_cast<std::size_t>(++LastIndex)] = name;
    }
    if (LastIndex < last)
        ReportDamagedFile(FSettingsFile, LastIndex + 1);
}

void TTemplateMenuMan::Save() const
{
    if (FSettingsFile.isEmpty())
        return;
    TIniFile ini(FSettingsFile);
    ini.WriteInteger("Template", "Count", LastIndex);
    for (int i = 0; i <= LastIndex; ++i)
        ini.WriteString("Template", AnsiString::number(i), Names[static_cast<std::size_t>(i)]);
}
