/*
 * Finds, lists, sorts and rewrites chart template files under a home folder. Paths are built from
 * the home folder and a checked name. TemplateFiles gathers the folder's .bvt entries, which
 * TemplateNames turns into names and ReadTemplateList turns into rows with the header comment and
 * the modification time. SortTemplates orders those rows in place for the manager. RewriteTemplate
 * replaces the version and comment at the head of one file and keeps what follows them.
 */
#include "charts/TemplateFiles.h"

#include "platform/Codepage.h"
#include "platform/TradeFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

bool IsTemplateName(const AnsiString& name)
{
    // The name becomes a path component: a separator or ".." would leave the templates folder.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains("..");
}

QString TemplatesFolder(const QString& home)
{
    return home + QStringLiteral("/Templates");
}

QString TemplatePath(const QString& home, const AnsiString& name)
{
    return TemplatesFolder(home) + QLatin1Char('/') + AnsiToQt(name) + QStringLiteral(".bvt");
}

QString DefaultTemplatePath(const QString& home)
{
    return home + QStringLiteral("/default.bvt");
}

// A version of 8430126 or below carries no comment. A comment cut short gives an empty text
// instead of an exception.
AnsiString TemplateComment(const TIPString& image)
{
    TIPString body(image);
    if (body.IsEmpty())
        return AnsiString();
    const int version = LowInt(body.ReadInt());
    if (version <= TemplateCommentVersion)
        return AnsiString();
    try {
        return body.ReadString();
    } catch (const EIPStringError&) {
        return AnsiString();
    }
}

namespace {

// The folder's own order is kept, and entries past capacity are cut from the end: with 250 files
// and capacity 200, only the first 200 the folder lists appear.
QFileInfoList TemplateFiles(const QString& home, int capacity)
{
    QDir dir(TemplatesFolder(home));
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.bvt")}, QDir::Files, QDir::Unsorted);
    if (files.size() > capacity)
        files.erase(files.begin() + capacity, files.end());
    return files;
}

// Drops the last four characters, the ".bvt" that the filter required: "Trend.bvt" gives "Trend".
AnsiString NameOf(const QFileInfo& file)
{
    const QString name = file.fileName();
    return QtToAnsi(name.left(name.size() - 4));
}

// Carries the file time over field by field down to whole seconds, so milliseconds are dropped.
TDateTime ToDateTime(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
}

} // namespace

std::vector<AnsiString> TemplateNames(const QString& home, int capacity)
{
    std::vector<AnsiString> names;
    for (const QFileInfo& f : TemplateFiles(home, capacity))
        names.push_back(NameOf(f));
    return names;
}

// A file that cannot be loaded still gets a row, with an empty comment and its modification time.
std::vector<TTemplateRow> ReadTemplateList(const QString& home, int capacity)
{
    std::vector<TTemplateRow> rows;
    for (const QFileInfo& f : TemplateFiles(home, capacity)) {
        TTemplateRow row;
        row.Name = NameOf(f);
        TIPString body;
        if (body.LoadFromFile(f.filePath()))
            row.Comment = TemplateComment(body);
        row.Date = ToDateTime(f.lastModified());
        rows.push_back(row);
    }
    return rows;
}

void SortTemplates(std::vector<TTemplateRow>& rows, int field, int type)
{
    if (field != 0 && field != 2)
        return;
    auto outOfOrder = [field, type](const TTemplateRow& a, const TTemplateRow& b) {
        // Names compare as bytes: "A" < "a" < "b".
        const int c = field == 0 ? a.Name.compare(b.Name) : (a.Date < b.Date ? -1 : a.Date > b.Date ? 1 : 0);
        // With field 0 and type 0, the rows "b", "a" compare above zero and swap into "a", "b".
        // With type 1 the same pair stays as it is.
        return type == 0 ? c > 0 : c < 0;
    };
    // Neighbours swap only when strictly out of order, so equal keys keep the folder's order.
    const std::size_t n = rows.size();
    // Each pass carries the last row in order to the end of the part not yet sorted, so n - 1
    // passes are enough.
    for (std::size_t pass = 0; pass + 1 < n; ++pass)
        for (std::size_t i = 0; i + 1 < n - pass; ++i)
            if (outOfOrder(rows[i], rows[i + 1]))
                std::swap(rows[i], rows[i + 1]);
}

bool RewriteTemplate(const QString& home, const AnsiString& oldName, const AnsiString& newName,
                     const AnsiString& comment, bool asDefault, int version)
{
    TIPString old;
    if (!old.LoadFromFile(TemplatePath(home, oldName)) || old.IsEmpty())
        return false;
    // The old version only tells whether a comment follows. In the new image it is replaced by the
    // version argument.
    const int oldVersion = LowInt(old.ReadInt());
    try {
        if (oldVersion > TemplateCommentVersion)
            old.ReadString();
    } catch (const EIPStringError&) {
        return false;
    }
    // The new head is the version and comment. It is followed by old.AsString(), taken after the
    // old version and comment were read.
    TIPString body;
    body.AddInt(version);
    body.AddString(comment);
    body = TIPString(body.Body() + old.AsString());
    // Each write is made from a fresh copy of body, so the template and the default file are
    // written from the same image.
    TIPString copy = body;
    if (!copy.SaveToFile(TemplatePath(home, newName)))
        return false;
    // The old file goes when it is another file than the one just written: on a file system that
    // ignores letter case, a name changed only in case names the same file and keeps it.
    const QString oldPath = QFileInfo(TemplatePath(home, oldName)).canonicalFilePath();
    const QString newPath = QFileInfo(TemplatePath(home, newName)).canonicalFilePath();
    if (newName != oldName && !oldPath.isEmpty() && oldPath != newPath)
        QFile::remove(oldPath);
    // The result of the default file's write is not looked at; true is returned once the template
    // itself is written.
    if (asDefault) {
        copy = body;
        copy.SaveToFile(DefaultTemplatePath(home));
    }
    return true;
}
