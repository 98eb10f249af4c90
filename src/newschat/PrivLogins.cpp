/*
 * Keeps a table of recently used recipients with the time of each use. Load fills it from a file
 * of login-and-time records, dropping those older than three days, and Save writes the kept
 * entries back in the same order. Use refreshes a known entry or appends a new one while there is
 * room.
 */
#include "newschat/PrivLogins.h"

#include "connection/IPString.h"
#include "platform/FileUtil.h"

#include <cmath>

void TPrivLoginList::Load(const QString& fileName, TDateTime now)
{
    // Reset first, so an unreadable or empty file gives an empty list.
    PrivLoginLast = -1;
    QByteArray bytes;
    if (!ReadFileWhole(fileName, bytes) || bytes.isEmpty())
        return;
    // A zero byte ends the body; no writer makes one, so the logins behind it are damaged, not absent.
    const bool zero = bytes.contains('\0');
    TIPString file(bytes);
    const double today = std::floor(now);
    try {
        // At capacity the remaining records are left unread.
        while (!file.IsEmpty() && PrivLoginLast < Capacity - 1) {
            // Each record is read into the next free slot; an entry too old to keep is not
            // counted, and the next record overwrites it.
            TPrivLogins& entry = PrivLogins[static_cast<size_t>(PrivLoginLast + 1)];
            entry.Login = file.ReadString();
            // A date no writer makes: a record of other bytes.
            const bool dated = file.ReadDateTimeChecked(entry.Used);
            if (file.ReadFailed() || !dated)
                throw EIPStringError("recipient cut short");
            // With today at 100, a use at 98.4 (day 98) is kept, and one at 97.9 (day 97, three
            // days back) is dropped.
            if (today - std::floor(entry.Used) < 3)
                ++PrivLoginLast;
        }
        if (zero && file.IsEmpty())
            ReportDamagedFile(fileName, PrivLoginLast + 1);
    } catch (const EIPStringError&) {
        // A cut record ends the file.
        ReportDamagedFile(fileName, PrivLoginLast + 1);
    }
}

bool TPrivLoginList::Save(const QString& fileName) const
{
    TIPString file;
    for (int i = 0; i <= PrivLoginLast; ++i) {
        file.AddString(PrivLogins[static_cast<size_t>(i)].Login);
        file.AddDateTime(PrivLogins[static_cast<size_t>(i)].Used);
    }
    return file.SaveToFile(fileName);
}

int TPrivLoginList::IndexOf(const AnsiString& nick) const
{
    for (int i = 0; i <= PrivLoginLast; ++i)
        if (PrivLogins[static_cast<size_t>(i)].Login == nick)
            return i;
    return -1;
}

bool TPrivLoginList::Use(const AnsiString& nick, TDateTime now)
{
    // "Admin" is never recorded.
    if (nick == "Admin")
        return false;
    const int index = IndexOf(nick);
    if (index >= 0) {
        PrivLogins[static_cast<size_t>(index)].Used = now;
        return false;
    }
    // With the table full, a new recipient is not added.
    if (PrivLoginLast >= Capacity - 1)
        return false;
    ++PrivLoginLast;
    PrivLogins[static_cast<size_t>(PrivLoginLast)] = {nick, now};
    return true;
}
