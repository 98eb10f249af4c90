#pragma once
// Chart template files: "Templates/NAME.bvt" in the program folder, and "default.bvt" that every new
// chart window without a template of its own wears. A file holds one template image (version, comment
// for versions above 8430126, then the five blocks); only the chart window reads past the comment.
#include "connection/IPString.h"
#include "platform/DateTime.h"
#include "platform/Types.h"

#include <QString>

#include <vector>

// Images of versions above this one carry a comment after the version.
constexpr int TemplateCommentVersion = 8430126;
// Templates of older versions cannot be edited (their blocks are not the ones the editor keeps).
constexpr int TemplateEditVersion = 8440129;
// The interface text of a refused template name.
constexpr int TemplateNameSlot = 779;
// The template manager lists at most this many files.
constexpr int TemplateListCapacity = 200;

// A template name is one file name: it may not be empty, hold a folder separator ("/" or "\") or "..".
bool IsTemplateName(const AnsiString& name);
QString TemplatesFolder(const QString& home);
QString TemplatePath(const QString& home, const AnsiString& name);
QString DefaultTemplatePath(const QString& home);
// A template file's image, read whole: false for a file that is empty, holds a zero byte or does not read
// whole as an image of its version. A missing file gives an empty image.
bool ReadTemplateImage(const QString& path, TIPString& image);

struct TTemplateRow
{
    AnsiString Name;
    AnsiString Comment;
    TDateTime Date = 0;
};

// The comment of an image: empty for an empty image and for versions 8430126 and below.
AnsiString TemplateComment(const TIPString& image);
// The names of the template files, in the order the folder lists them (at most capacity).
std::vector<AnsiString> TemplateNames(const QString& home, int capacity = TemplateListCapacity);
// The rows of the template manager: names, header comments and modification times.
std::vector<TTemplateRow> ReadTemplateList(const QString& home, int capacity = TemplateListCapacity);
// Sort field 0 by name (byte by byte, case-sensitive), 2 by date; any other field leaves the order.
// Type 0 ascending, 1 descending. Equal keys keep their order.
void SortTemplates(std::vector<TTemplateRow>& rows, int field, int type);
// The template file under a new name and comment: the program's version, the comment and the rest of
// the old body unchanged; the old file goes when the new name names another file (on a file system
// that ignores letter case, a change of case only keeps it). asDefault also writes the same body as the default template. False when the old file
// is empty or missing, or the new one could not be written.
bool RewriteTemplate(const QString& home, const AnsiString& oldName, const AnsiString& newName,
                     const AnsiString& comment, bool asDefault, int version);
