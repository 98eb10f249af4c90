/*
 * Keeps the news store in memory and mirrors it to files. LoadFromFile and SaveToFile share one
 * layout: a last-section index, the names, then for each section a last-headline index and its
 * records. Each Process method changes the arrays from a server message, saves, then calls
 * whichever window hooks are set and attached. LastSection and LastHeadline hold last indices, so
 * -1 means empty. A section's slot array is created only on its first write through Section.
 */
#include "newschat/NewsManager.h"

#include "platform/FileUtil.h"
#include "platform/HomeFolder.h"
#include "texts/LanManager.h"
#include "platform/Codepage.h"

#include <QFontMetrics>

#include <algorithm>
#include <utility>

TNewsManager* NewsManager = nullptr;

TNewsManager::TNewsManager(const QString& homePath)
    : FHomePath(homePath)
{
    // Every section starts empty and read, so a missing flag file shows no section as unread.
    LastHeadline.fill(-1);
    SectionRead.fill(1);
    TIPString flags;
    if (!flags.LoadFromFile(NewsFolder() + "rdsec.dat"))
        return;
    // A short file marks the missing sections read.
    for (int s = 0; s < MaxSections && !flags.IsEmpty(); ++s)
        SectionRead[s] = flags.ReadByte() != 0 ? 1 : 0;
}

TNewsManager::~TNewsManager()
{
    TIPString flags;
    // One byte per section, for all MaxSections, whatever LastSection is.
    for (unsigned char read : SectionRead)
        flags.AddByte(read);
    flags.SaveToFile(NewsFolder() + "rdsec.dat");
}

void TNewsManager::LogLine(const AnsiString& text) const
{
    if (Log)
        Log(text);
}

void TNewsManager::LoadFromFile()
{
    LastSection = -1;
    TIPString file;
    if (!file.LoadFromFile(NewsFolder() + "data01.hdl"))
        return;
    int headlines = 0;
    try {
        // The file's own counts lead the reading; what is beyond the store's arrays (a file of another
        // build, or a damaged one) is read past, so that the records after it are still found.
        // Counts are the last index: +1 in 64 bits, so that 2^31 - 1 does not wrap.
        const qint64 fileSections = std::max<qint64>(static_cast<qint64>(static_cast<int>(file.ReadInt())) + 1, 0);
        // The counts are the writer's own: a file that ends before them was cut short.
        const auto more = [&file] {
            if (file.IsEmpty())
                throw EIPStringError("news store cut short");
        };
        for (qint64 s = 0; s < fileSections; ++s) {
            more();
            const AnsiString name = file.ReadString();
            if (file.ReadFailed())
                throw EIPStringError("section name cut short");
            if (s < MaxSections) {
                SectionNames[s] = name;
                LastSection = static_cast<int>(s);
            }
        }
        TNewsBuf skipped;
        for (qint64 s = 0; s < fileSections; ++s) {
            if (s < MaxSections)
                LastHeadline[s] = -1;
            more();
            const qint64 count = std::max<qint64>(static_cast<qint64>(static_cast<int>(file.ReadInt())) + 1, 0);
            for (qint64 i = 0; i < count; ++i) {
                more();
                // Records of sections past LastSection, or past slot MaxLastHeadline, are read
                // into skipped so that the reading stays in step with the file.
                const bool kept = s <= LastSection && i <= MaxLastHeadline;
                TNewsBuf& slot = kept ? Section(static_cast<int>(s))[i] : skipped;
                slot.Id = static_cast<int>(file.ReadInt());
                slot.Title = file.ReadString();
                slot.IsHtml = file.ReadByte() != 0;
                slot.Body = file.ReadString();
                // A date no writer makes: the headline is of other bytes, not one to show.
                const bool dated = file.ReadDateTimeChecked(slot.Time);
                slot.BodyLoaded = file.ReadByte() != 0;
                // A headline cut short is not one: it ends the file.
                if (file.ReadFailed() || !dated)
                    throw EIPStringError("headline cut short");
                if (kept) {
                    LastHeadline[s] = static_cast<int>(i);
                    ++headlines;
                }
            }
        }
    } catch (const EIPStringError&) {
        // What was read whole before the damage stays.
        ReportDamagedFile(NewsFolder() + "data01.hdl", headlines);
    }
}

void TNewsManager::SaveToFile()
{
    ForceFolder(NewsFolder());
    TIPString file;
    file.AddInt(LastSection);
    for (int s = 0; s <= LastSection; ++s)
        file.AddString(SectionNames[s]);
    for (int s = 0; s <= LastSection; ++s) {
        file.AddInt(LastHeadline[s]);
        for (int i = 0; i <= LastHeadline[s]; ++i) {
            // The const Headline reads a section that was never made as an empty record instead of
            // creating its slots.
            const TNewsBuf& slot = std::as_const(*this).Headline(s, i);
            file.AddInt(slot.Id);
            file.AddString(slot.Title);
            file.AddByte(slot.IsHtml ? 1 : 0);
            file.AddString(slot.Body);
            file.AddDateTime(slot.Time);
            file.AddByte(slot.BodyLoaded ? 1 : 0);
        }
    }
    file.SaveToFile(NewsFolder() + "data01.hdl");
}

TNewsManager::TSection& TNewsManager::Section(int section)
{
    auto& items = FNews[section];
    if (!items)
        items = std::make_unique<TSection>();
    return *items;
}

void TNewsManager::SortSection(int section)
{
    if (!FNews[section])
        return;
    TSection& items = *FNews[section];
    // The sort is stable by id, so records with equal ids keep their order; only slots 0 to
    // LastHeadline are sorted.
    std::stable_sort(items.begin(), items.begin() + (LastHeadline[section] + 1),
                     [](const TNewsBuf& a, const TNewsBuf& b) { return a.Id < b.Id; });
}

void TNewsManager::ProcessHeadlines(TIPString message)
{
    while (!message.IsEmpty()) {
        const int s = message.ReadByte();
        const int id = static_cast<int>(message.ReadInt());
        const AnsiString title = message.ReadString();
        const TDateTime time = message.ReadDateTime();
        // The fields are read before the range check, so a dropped record still moves the reading
        // on to the next one.
        if (s >= MaxSections) {
            LogLine(QtToAnsi(SlotText(1023, "News: headline %1 of section %2 dropped: no such section").arg(id).arg(s)));
            continue;
        }
        TSection& items = Section(s);
        const int last = LastHeadline[s];
        // A repeated id is skipped, so the same headline sent twice is stored once.
        if (FindHeadline(s, id) >= 0)
            continue;
        TNewsBuf& slot = items[last + 1];
        slot = TNewsBuf();
        slot.Id = id;
        slot.Title = title;
        slot.Time = time;
        LastHeadline[s] = last + 1;
        SectionRead[s] = 0;
        // Past slot 490 the first 100 slots are dropped. At last 490 the new record goes to 491,
        // slots 100 to 491 move to 0 to 391, and LastHeadline becomes 391.
        if (LastHeadline[s] > MaxLastHeadline) {
            std::move(items.begin() + 100, items.begin() + LastHeadline[s] + 1, items.begin());
            LastHeadline[s] -= 100;
        }
        if (OnNewsArrived)
            OnNewsArrived();
    }
    // Sorting happens once after all records, followed by one save and one refill for the whole
    // message.
    for (int s = 0; s <= LastSection; ++s)
        SortSection(s);
    SaveToFile();
    if (NewsFormAttached && OnFillHeadlines)
        OnFillHeadlines();
}

void TNewsManager::ProcessBody(TIPString message)
{
    const int s = message.ReadByte();
    const int id = static_cast<int>(message.ReadInt());
    const bool isHtml = message.ReadByte() != 0;
    const AnsiString body = message.ReadString();
    const int index = FindHeadline(s, id);
    if (index < 0) {
        LogLine(QtToAnsi(SlotText(1024, "News: body %1 of section %2 dropped: no such headline").arg(id).arg(s)));
        return;
    }
    TNewsBuf& slot = Section(s)[index];
    slot.Body = body;
    slot.IsHtml = isHtml;
    slot.BodyLoaded = true;
    SaveToFile();
    if (NewsFormAttached && OnRepaintHeadlines)
        OnRepaintHeadlines();
    // Without a NewsBodyType hook the pane (0) is used; a body window shows the body only while
    // one is attached.
    const int bodyType = NewsBodyType ? NewsBodyType() : 0;
    if (bodyType == 0 && NewsFormAttached && OnShowPane)
        OnShowPane();
    if (bodyType == 1 && BodyFormAttached)
        ShowBody(s, index);
}

void TNewsManager::ProcessSections(TIPString message)
{
    const AnsiString text = message.ReadString();
    AnsiString stored;
    // The old names are joined, with a ';' after each, before they are overwritten, to see whether
    // the list changed.
    for (int s = 0; s <= LastSection; ++s)
        stored += SectionNames[s] + ';';
    LastSection = -1;
    int start = 0;
    // Only text before a ';' makes a name: 'A;B;' gives A and B, and anything after the last ';'
    // is left out.
    for (int semicolon = text.indexOf(';'); semicolon >= 0; semicolon = text.indexOf(';', start)) {
        if (LastSection + 1 >= MaxSections) {
            LogLine(QtToAnsi(SlotText(1025, "News: section list longer than ten names; the rest dropped")));
            break;
        }
        SectionNames[++LastSection] = text.mid(start, semicolon - start);
        start = semicolon + 1;
    }
    // An unchanged list keeps the headlines and writes nothing; a changed one empties every listed
    // section and saves.
    if (text == stored)
        return;
    for (int s = 0; s <= LastSection; ++s)
        LastHeadline[s] = -1;
    SaveToFile();
}

TIPString TNewsManager::GetSectionNames() const
{
    TIPString names;
    for (int s = 0; s <= LastSection; ++s)
        names.AddString(SectionNames[s]);
    return names;
}

int TNewsManager::FindHeadline(int section, int id) const
{
    // A linear search over the filled slots; the range check lets callers pass an unchecked
    // section.
    if (section < 0 || section >= MaxSections)
        return -1;
    for (int i = 0; i <= LastHeadline[section]; ++i)
        if (Headline(section, i).Id == id)
            return i;
    return -1;
}

void TNewsManager::MeasureColumns(const QFont& font, int* widths)
{
    const QFontMetrics metrics(font);
    // The time column is as wide as a sample date and time plus four letters; the title column is
    // a fixed 1000.
    widths[0] = metrics.horizontalAdvance(QStringLiteral("88/88 88:88XXXX"));
    widths[1] = 1000;
}

int TNewsManager::MeasureRowHeight(const QFont& font)
{
    // Three pixels of spacing are added to the font's line height.
    return QFontMetrics(font).height() + 3;
}

void TNewsManager::ShowBody(int section, int index)
{
    // With no hook, or an index past LastHeadline, nothing is shown.
    if (!OnShowBody || section < 0 || section >= MaxSections || index < 0 || index > LastHeadline[section])
        return;
    const TNewsBuf& slot = std::as_const(*this).Headline(section, index);
    OnShowBody(slot.Id, slot.Title, slot.IsHtml, slot.Body, slot.Time, slot.BodyLoaded);
}
