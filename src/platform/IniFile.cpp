#include "platform/IniFile.h"

#include "platform/FileUtil.h"

#include <QFile>

#include <list>
#include <optional>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

enum class TLineKind
{
    Other,
    Section,
    Key,
};

struct TIniLine
{
    AnsiString Text; // the line as it stands in the file
    TLineKind Kind = TLineKind::Other;
    // The name (section or key, trimmed) and the key's value (trimmed) as parts of Text: a large file
    // keeps one string a line.
    int NameBegin = 0;
    int NameLength = 0;
    int ValueBegin = 0;
    int ValueLength = 0;
    int Header = -1; // a key's section header; -1 before the first section

    AnsiString Name() const { return Text.mid(NameBegin, NameLength); }
    AnsiString Value() const { return Text.mid(ValueBegin, ValueLength); }
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

AnsiString TrimBlanks(const AnsiString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The part [begin, end) of text without the blanks around it.
void TrimRange(const AnsiString& text, qsizetype& begin, qsizetype& end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
}

unsigned char FoldCase(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if (c >= 0xE0) // Cyrillic small letters а..я
        return c - 0x20;
    if (c == 0xB8) // ё
        return 0xA8;
    return c;
}

bool SameNameAt(const char* a, qsizetype aLength, const char* b, qsizetype bLength)
{
    if (aLength != bLength)
        return false;
    for (qsizetype i = 0; i < aLength; ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// FNV-1a over the folded bytes: names that differ only by case hash alike.
quint64 NameHash(const char* p, qsizetype length, quint64 seed = 14695981039346656037ull)
{
    quint64 h = seed;
    for (qsizetype i = 0; i < length; ++i) {
        h ^= FoldCase(static_cast<unsigned char>(p[i]));
        h *= 1099511628211ull;
    }
    return h;
}

TIniLine ParseLine(const AnsiString& text)
{
    TIniLine line;
    line.Text = text;
    qsizetype begin = 0, end = text.size();
    TrimRange(text, begin, end);
    if (begin < end && text[begin] == '[') {
        const qsizetype close = text.indexOf(']', begin);
        if (close > begin + 1 && close < end) {
            qsizetype nameBegin = begin + 1, nameEnd = close;
            TrimRange(text, nameBegin, nameEnd);
            line.Kind = TLineKind::Section;
            line.NameBegin = static_cast<int>(nameBegin);
            line.NameLength = static_cast<int>(nameEnd - nameBegin);
        }
        return line;
    }
    if (begin < end && text[begin] == ';')
        return line;
    const qsizetype eq = text.indexOf('=', begin);
    if (eq < 0 || eq >= end)
        return line;
    qsizetype nameBegin = begin, nameEnd = eq, valueBegin = eq + 1, valueEnd = end;
    TrimRange(text, nameBegin, nameEnd);
    TrimRange(text, valueBegin, valueEnd);
    line.Kind = TLineKind::Key;
    line.NameBegin = static_cast<int>(nameBegin);
    line.NameLength = static_cast<int>(nameEnd - nameBegin);
    line.ValueBegin = static_cast<int>(valueBegin);
    line.ValueLength = static_cast<int>(valueEnd - valueBegin);
    return line;
}

// The whole file as lines, with the first header of each section name and the first line of each key of
// such a section found through hash tables: a lookup costs the same in a file of any length.
class TIniImage
{
public:
    explicit TIniImage(const QByteArray& bytes)
    {
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        const char* data = bytes.constData();
        while (start < n) {
            qsizetype end = start;
            while (end < n && data[end] != '\r' && data[end] != '\n')
                ++end;
            Lines.push_back(ParseLine(bytes.mid(start, end - start)));
            if (end < n && data[end] == '\r' && end + 1 < n && data[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
        Reindex();
    }

    // Index of the first header of the section, or -1. The first of duplicate sections is the one used.
    int FindSection(const AnsiString& section) const
    {
        return Find(FSections, NameHash(section.constData(), section.size()), [&](const TIniLine& line) {
            return line.Kind == TLineKind::Section &&
                   SameNameAt(line.Text.constData() + line.NameBegin, line.NameLength, section.constData(), section.size());
        });
    }

    // One past the last line of the section that starts at header.
    int SectionEnd(int header) const
    {
        size_t i = size_t(header) + 1;
        while (i < Lines.size() && Lines[i].Kind != TLineKind::Section)
            ++i;
        return int(i);
    }

    int FindKey(int header, const AnsiString& key) const
    {
        if (header < 0)
            return -1;
        return Find(FKeys, KeyHash(header, key.constData(), key.size()), [&](const TIniLine& line) {
            return line.Kind == TLineKind::Key && line.Header == header &&
                   SameNameAt(line.Text.constData() + line.NameBegin, line.NameLength, key.constData(), key.size());
        });
    }

    // Whether a header is the first of its name (the one every access uses).
    bool IsFirstHeader(int i) const
    {
        const TIniLine& line = Lines[size_t(i)];
        return FindSection(line.Name()) == i;
    }

    QByteArray Bytes() const
    {
        qsizetype size = 0;
        for (const TIniLine& line : Lines)
            size += line.Text.size() + 2;
        QByteArray bytes;
        bytes.reserve(size);
        for (const TIniLine& line : Lines) {
            bytes += line.Text;
            bytes += "\r\n";
        }
        return bytes;
    }

    // After lines were changed, inserted or removed.
    void Reindex()
    {
        size_t sections = 0, keys = 0;
        for (const TIniLine& line : Lines) {
            sections += line.Kind == TLineKind::Section ? 1 : 0;
            keys += line.Kind == TLineKind::Key ? 1 : 0;
        }
        Reset(FSections, sections);
        Reset(FKeys, keys);
        int header = -1;
        bool firstHeader = false;
        for (size_t i = 0; i < Lines.size(); ++i) {
            TIniLine& line = Lines[i];
            if (line.Kind == TLineKind::Section) {
                header = int(i);
                const quint64 h = NameHash(line.Text.constData() + line.NameBegin, line.NameLength);
                firstHeader = Insert(FSections, h, int(i), [&](const TIniLine& other) {
                    return SameNameAt(other.Text.constData() + other.NameBegin, other.NameLength,
                                      line.Text.constData() + line.NameBegin, line.NameLength);
                });
            } else if (line.Kind == TLineKind::Key) {
                line.Header = header;
                // Keys of a later section of the same name are never looked up.
                if (header < 0 || !firstHeader)
                    continue;
                const quint64 h = KeyHash(header, line.Text.constData() + line.NameBegin, line.NameLength);
                Insert(FKeys, h, int(i), [&](const TIniLine& other) {
                    return other.Header == header &&
                           SameNameAt(other.Text.constData() + other.NameBegin, other.NameLength,
                                      line.Text.constData() + line.NameBegin, line.NameLength);
                });
            }
        }
    }

    std::vector<TIniLine> Lines;

private:
    // Open addressing: line index + 1, 0 for a free slot; at most half full.
    using TTable = std::vector<int>;

    static quint64 KeyHash(int header, const char* name, qsizetype length)
    {
        return NameHash(name, length, 14695981039346656037ull ^ (quint64(quint32(header)) * 0x9E3779B97F4A7C15ull));
    }
    static void Reset(TTable& table, size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        table.assign(size, 0);
    }
    template <class TSame>
    int Find(const TTable& table, quint64 hash, TSame same) const
    {
        const size_t mask = table.size() - 1;
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const int entry = table[slot];
            if (entry == 0)
                return -1;
            if (same(Lines[size_t(entry - 1)]))
                return entry - 1;
        }
    }
    // False when a line of the same name is there already (the first one stays).
    template <class TSame>
    bool Insert(TTable& table, quint64 hash, int index, TSame same)
    {
        const size_t mask = table.size() - 1;
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const int entry = table[slot];
            if (entry == 0) {
                table[slot] = index + 1;
                return true;
            }
            if (same(Lines[size_t(entry - 1)]))
                return false;
        }
    }

    TTable FSections;
    TTable FKeys;
};

// What tells one state of a file on disk from another without reading it: a rewrite through a temporary
// file brings a new inode, a rewrite in place a new time or size.
struct TFileStamp
{
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    long long Modified = 0; // nanoseconds
    long long Changed = 0;

    bool operator==(const TFileStamp&) const = default;
};

long long Nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool StampOf(const QString& fileName, TFileStamp& stamp)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return false;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    stamp.Modified = Nanoseconds(st.st_mtim);
    stamp.Changed = Nanoseconds(st.st_ctim);
    return true;
}

// The clock the kernel stamps file times from: it advances in steps of its tick.
long long NowNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

// A file seen while the kernel's clock had not yet passed its last change may change again without a new
// time, so its bytes are compared instead; once the clock has passed it, any change brings a new time.
// The time is taken before the file's state is read.
bool IsRacy(const TFileStamp& stamp, long long seenAt)
{
    return seenAt <= stamp.Modified || seenAt <= stamp.Changed;
}

// The last parsed images of the few files read: a large settings file read key by key is parsed once
// until it changes on disk, while every access still sees the file as it stands.
class TImageCache
{
public:
    std::shared_ptr<const TIniImage> Load(const QString& fileName)
    {
        TFileStamp stamp;
        const long long seenAt = NowNanoseconds();
        if (!StampOf(fileName, stamp)) {
            Forget(fileName);
            return Parse(QByteArray());
        }
        for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
            if (it->FileName != fileName)
                continue;
            if (it->Stamp == stamp) {
                if (it->Racy) {
                    QByteArray bytes;
                    if (!ReadFileWhole(fileName, bytes) || bytes != it->Bytes) {
                        FEntries.erase(it);
                        return Remember(fileName, stamp, seenAt, bytes, Parse(bytes));
                    }
                    it->Racy = IsRacy(stamp, seenAt);
                    if (!it->Racy)
                        it->Bytes.clear();
                }
                FEntries.splice(FEntries.begin(), FEntries, it);
                return it->Image;
            }
            FEntries.erase(it);
            break;
        }
        QByteArray bytes;
        ReadFileWhole(fileName, bytes);
        auto image = Parse(bytes);
        // A file read while it was being written is not kept.
        TFileStamp after;
        if (StampOf(fileName, after) && after == stamp)
            Remember(fileName, stamp, seenAt, bytes, image);
        return image;
    }

    // After a write: the image just saved is the file's new state.
    void Saved(const QString& fileName, const QByteArray& bytes, const TIniImage& image)
    {
        Forget(fileName);
        TFileStamp stamp;
        const long long seenAt = NowNanoseconds();
        if (StampOf(fileName, stamp))
            Remember(fileName, stamp, seenAt, bytes, std::make_shared<const TIniImage>(image));
    }

    int Parsed = 0;

private:
    struct TEntry
    {
        QString FileName;
        TFileStamp Stamp;
        bool Racy = true;
        QByteArray Bytes; // kept while racy, to compare
        std::shared_ptr<const TIniImage> Image;
    };
    static constexpr size_t MaxFiles = 8;

    std::shared_ptr<const TIniImage> Parse(const QByteArray& bytes)
    {
        ++Parsed;
        return std::make_shared<const TIniImage>(bytes);
    }
    void Forget(const QString& fileName)
    {
        FEntries.remove_if([&](const TEntry& e) { return e.FileName == fileName; });
    }
    std::shared_ptr<const TIniImage> Remember(const QString& fileName, const TFileStamp& stamp, long long seenAt,
                                              const QByteArray& bytes, std::shared_ptr<const TIniImage> image)
    {
        const bool racy = IsRacy(stamp, seenAt);
        FEntries.push_front({fileName, stamp, racy, bytes, image});
        if (FEntries.size() > MaxFiles)
            FEntries.pop_back();
        return image;
    }

    std::list<TEntry> FEntries;
};

// Settings are read on the GUI thread only.
TImageCache& Cache()
{
    static TImageCache cache;
    return cache;
}

std::shared_ptr<const TIniImage> LoadImage(const QString& fileName)
{
    return Cache().Load(fileName);
}

bool SaveImage(const QString& fileName, const TIniImage& image)
{
    const QByteArray bytes = image.Bytes();
    if (!WriteFileWhole(fileName, bytes))
        return false;
    Cache().Saved(fileName, bytes, image);
    return true;
}

// A name that would end up on another line or be cut at "=" or "]" cannot be stored.
bool IsStorableName(const AnsiString& name, bool isSection)
{
    if (TrimBlanks(name).isEmpty())
        return false;
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\0' || (!isSection && c == '=') || (isSection && c == ']'))
            return false;
    return true;
}

} // namespace

bool TIniFile::SameName(const AnsiString& a, const AnsiString& b)
{
    return SameNameAt(a.constData(), a.size(), b.constData(), b.size());
}

bool TIniFile::ParseInteger(const AnsiString& text, int& value)
{
    const AnsiString t = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    // Hexadecimal takes all 32 bits (0xFFFFFFFF is -1); decimal must fit in an int.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 acc = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        acc = acc * quint64(base) + quint64(digit);
        if (acc > limit)
            return false;
    }
    const auto bits = static_cast<quint32>(acc);
    const auto result = static_cast<qint32>(bits);
    value = negative ? static_cast<int>(0u - bits) : result;
    return true;
}

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const
{
    const auto image = LoadImage(FFileName);
    const int at = image->FindKey(image->FindSection(section), key);
    return at < 0 ? def : image->Lines[size_t(at)].Value();
}

int TIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, int def) const
{
    int value = 0;
    return ParseInteger(ReadString(section, key, AnsiString()), value) ? value : def;
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value)
{
    return WriteStrings(section, {{key, value}});
}

bool TIniFile::WriteStrings(const AnsiString& section, const QList<std::pair<AnsiString, AnsiString>>& values)
{
    if (!IsStorableName(section, true))
        return false;
    for (const auto& [key, value] : values)
        if (!IsStorableName(key, false))
            return false;
    const auto current = LoadImage(FFileName);
    std::optional<TIniImage> changed; // the file's copy, made at the first line that differs
    for (const auto& [key, value] : values) {
        // A line break in a value would start a new key or section of the file's text: the value ends there.
        AnsiString stored = value;
        const qsizetype cut = [&] {
            for (qsizetype i = 0; i < stored.size(); ++i)
                if (stored[i] == '\r' || stored[i] == '\n' || stored[i] == '\0')
                    return i;
            return stored.size();
        }();
        stored.truncate(cut);

        const TIniLine line = ParseLine(TrimBlanks(key) + '=' + stored);
        {
            // The file already says exactly this: nothing is copied or rewritten (the terminal writes many
            // unchanged keys).
            const TIniImage& now = changed ? *changed : *current;
            const int at = now.FindKey(now.FindSection(section), key);
            if (at >= 0 && now.Lines[size_t(at)].Text == line.Text)
                continue;
        }
        if (!changed)
            changed = *current;
        TIniImage& image = *changed;
        const int header = image.FindSection(section);
        if (header < 0) {
            image.Lines.push_back(ParseLine('[' + TrimBlanks(section) + ']'));
            image.Lines.push_back(line);
        } else if (const int at = image.FindKey(header, key); at >= 0) {
            image.Lines[size_t(at)] = line;
        } else {
            // After the section's last non-empty line, so a blank line before the next section stays there.
            int insert = image.SectionEnd(header);
            while (insert > header + 1 && TrimBlanks(image.Lines[size_t(insert - 1)].Text).isEmpty())
                --insert;
            image.Lines.insert(image.Lines.begin() + insert, line);
        }
        image.Reindex();
    }
    return !changed || SaveImage(FFileName, *changed);
}

bool TIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, int value)
{
    return WriteString(section, key, AnsiString::number(value));
}

bool TIniFile::WriteBool(const AnsiString& section, const AnsiString& key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

QList<AnsiString> TIniFile::ReadSection(const AnsiString& section) const
{
    QList<AnsiString> keys;
    const auto image = LoadImage(FFileName);
    const int header = image->FindSection(section);
    if (header < 0)
        return keys;
    const int end = image->SectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (image->Lines[size_t(i)].Kind == TLineKind::Key)
            keys.append(image->Lines[size_t(i)].Name());
    return keys;
}

QList<AnsiString> TIniFile::ReadSections() const
{
    QList<AnsiString> sections;
    const auto image = LoadImage(FFileName);
    for (size_t i = 0; i < image->Lines.size(); ++i)
        if (image->Lines[i].Kind == TLineKind::Section && image->IsFirstHeader(int(i)))
            sections.append(image->Lines[i].Name());
    return sections;
}

bool TIniFile::SectionExists(const AnsiString& section) const
{
    return LoadImage(FFileName)->FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const
{
    const auto image = LoadImage(FFileName);
    return image->FindKey(image->FindSection(section), key) >= 0;
}

bool TIniFile::EraseSection(const AnsiString& section)
{
    TIniImage image = *LoadImage(FFileName);
    const int header = image.FindSection(section);
    if (header < 0)
        return true;
    image.Lines.erase(image.Lines.begin() + header, image.Lines.begin() + image.SectionEnd(header));
    image.Reindex();
    return SaveImage(FFileName, image);
}

bool TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key)
{
    TIniImage image = *LoadImage(FFileName);
    const int at = image.FindKey(image.FindSection(section), key);
    if (at < 0)
        return true;
    image.Lines.erase(image.Lines.begin() + at);
    image.Reindex();
    return SaveImage(FFileName, image);
}

int TIniFile::FilesParsed()
{
    return Cache().Parsed;
}
