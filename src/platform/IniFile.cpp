#include "platform/IniFile.h"

#include "platform/FileUtil.h"

#include <QFile>

#include <list>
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
    AnsiString Name;  // section or key name, trimmed
    AnsiString Value; // key value, trimmed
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

TIniLine ParseLine(const AnsiString& text)
{
    TIniLine line;
    line.Text = text;
    const AnsiString trimmed = TrimBlanks(text);
    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            line.Kind = TLineKind::Section;
            line.Name = TrimBlanks(trimmed.mid(1, close - 1));
        }
        return line;
    }
    if (trimmed.startsWith(';'))
        return line;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0)
        return line;
    line.Kind = TLineKind::Key;
    line.Name = TrimBlanks(trimmed.left(eq));
    line.Value = TrimBlanks(trimmed.mid(eq + 1));
    return line;
}

// The whole file as lines; a missing or unreadable file is an empty one.
class TIniImage
{
public:
    explicit TIniImage(const QByteArray& bytes)
    {
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        while (start < n) {
            qsizetype end = start;
            while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            Lines.push_back(ParseLine(bytes.mid(start, end - start)));
            if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
    }

    // Index of the first header of the section, or -1. The first of duplicate sections is the one used.
    int FindSection(const AnsiString& section) const
    {
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].Kind == TLineKind::Section && TIniFile::SameName(Lines[i].Name, section))
                return int(i);
        return -1;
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
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (Lines[size_t(i)].Kind == TLineKind::Key && TIniFile::SameName(Lines[size_t(i)].Name, key))
                return i;
        return -1;
    }

    QByteArray Bytes() const
    {
        QByteArray bytes;
        for (const TIniLine& line : Lines) {
            bytes += line.Text;
            bytes += "\r\n";
        }
        return bytes;
    }

    std::vector<TIniLine> Lines;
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

long long NowNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

// File times advance in steps of the kernel's tick: a file seen within this much of its last change may
// change again without a new time, so its bytes are compared instead.
constexpr long long RacyNanoseconds = 200LL * 1000000LL;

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
                    it->Racy = seenAt - stamp.Modified < RacyNanoseconds || seenAt - stamp.Changed < RacyNanoseconds;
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
        const bool racy = seenAt - stamp.Modified < RacyNanoseconds || seenAt - stamp.Changed < RacyNanoseconds;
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
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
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
    return at < 0 ? def : image->Lines[size_t(at)].Value;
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
    if (!IsStorableName(section, true) || !IsStorableName(key, false))
        return false;
    // A line break in a value would start a new key or section of the file's text: the value ends there.
    AnsiString stored = value;
    const qsizetype cut = [&] {
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (stored[i] == '\r' || stored[i] == '\n' || stored[i] == '\0')
                return i;
        return stored.size();
    }();
    stored.truncate(cut);

    TIniImage image = *LoadImage(FFileName);
    const TIniLine line = ParseLine(TrimBlanks(key) + '=' + stored);
    const int header = image.FindSection(section);
    if (header < 0) {
        image.Lines.push_back(ParseLine('[' + TrimBlanks(section) + ']'));
        image.Lines.push_back(line);
    } else if (const int at = image.FindKey(header, key); at >= 0) {
        // The file already says exactly this: nothing is rewritten (the terminal writes many unchanged keys).
        if (image.Lines[size_t(at)].Text == line.Text)
            return true;
        image.Lines[size_t(at)] = line;
    } else {
        // After the section's last non-empty line, so a blank line before the next section stays there.
        int insert = image.SectionEnd(header);
        while (insert > header + 1 && TrimBlanks(image.Lines[size_t(insert - 1)].Text).isEmpty())
            --insert;
        image.Lines.insert(image.Lines.begin() + insert, line);
    }
    return SaveImage(FFileName, image);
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
            keys.append(image->Lines[size_t(i)].Name);
    return keys;
}

QList<AnsiString> TIniFile::ReadSections() const
{
    QList<AnsiString> sections;
    const auto image = LoadImage(FFileName);
    for (const TIniLine& line : image->Lines)
        if (line.Kind == TLineKind::Section) {
            bool seen = false;
            for (const AnsiString& s : sections)
                seen = seen || SameName(s, line.Name);
            if (!seen)
                sections.append(line.Name);
        }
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
    return SaveImage(FFileName, image);
}

bool TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key)
{
    TIniImage image = *LoadImage(FFileName);
    const int at = image.FindKey(image.FindSection(section), key);
    if (at < 0)
        return true;
    image.Lines.erase(image.Lines.begin() + at);
    return SaveImage(FFileName, image);
}

int TIniFile::FilesParsed()
{
    return Cache().Parsed;
}
