#include "platform/RtfReader.h"

#include "platform/Codepage.h"

#include <vector>

namespace {

struct TGroupState
{
    bool Skip = false;  // inside a destination whose text is not part of the document
    int UnicodeSkip = 1; // fallback characters after each \uN
};

// Only ASCII letters form a control word's name, so the name ends at the first digit, hyphen,
// space or other byte.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The -1 for a non-hex character lets the \' handler tell a complete escape from a broken one.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations that hold no document text.
bool IsSkippedDestination(const QByteArray& word)
{
    // A listed word sets the current group's skip flag, so nothing up to its closing brace, nested
    // groups included, becomes text.
    static const char* const Words[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                        "header", "footer", "footnote", "listtable", "listoverridetable",
                                        "rsidtbl", "generator", "themedata", "datastore", "latentstyles"};
    for (const char* w : Words)
        if (word == w)
            return true;
    return false;
}

class TRtfParser
{
public:
    explicit TRtfParser(const QByteArray& rtf) : In(rtf) {}

    QString Run()
    {
        Groups.push_back({});
        while (Pos < In.size()) {
            const char c = In[Pos++];
            if (c == '{') {
                // A new group starts as a copy of its parent's state.
                Groups.push_back(Groups.back());
            } else if (c == '}') {
                Flush();
                // The outermost state is never popped, so a stray closing brace cannot empty the
                // stack that State() reads from.
                if (Groups.size() > 1)
                    Groups.pop_back();
            } else if (c == '\\') {
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                // Line breaks of the file are not text.
            } else {
                Byte(c);
            }
        }
        // Decodes bytes still pending when the input ends without a closing brace.
        Flush();
        return Out;
    }

private:
    TGroupState& State() { return Groups.back(); }

    void Byte(char c)
    {
        if (PendingSkip > 0) {
            --PendingSkip;
            return;
        }
        if (!State().Skip)
            Bytes += c;
    }

    // Pending bytes are flushed first, so text from a control word comes after the bytes that
    // preceded it.
    void Text(const QString& s)
    {
        Flush();
        if (!State().Skip)
            Out += s;
    }

    void Flush()
    {
        if (Bytes.isEmpty())
            return;
        // The code page is the one set by the last \ansicpg seen, which applies to the whole
        // parser, not to each group.
        Out += CodePage1252 ? QString::fromLatin1(Bytes) : AnsiToQt(Bytes);
        Bytes.clear();
    }

    void ControlWord()
    {
        // Pos is just past the backslash; a backslash as the last byte of the input produces
        // nothing.
        if (Pos >= In.size())
            return;
        const char c = In[Pos];
        // A non-letter after the backslash is a control symbol: a single character with no number
        // and no delimiter space.
        if (!IsLetter(c)) {
            ++Pos;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                // Escaped braces and backslashes are literal bytes, so they also count against a
                // pending fallback skip.
                Byte(c);
                break;
            case '\'': {
                const int hi = Pos < In.size() ? HexValue(In[Pos]) : -1;
                const int lo = Pos + 1 < In.size() ? HexValue(In[Pos + 1]) : -1;
                // Both digits are needed: \'e9 gives the byte 0xE9, while a broken escape such as
                // \'zg leaves its characters in place to be read as plain bytes.
                if (hi >= 0 && lo >= 0) {
                    Pos += 2;
                    Byte(static_cast<char>(hi * 16 + lo));
                } else if (hi >= 0 && Pos + 1 >= In.size()) {
                    ++Pos; // a file cut inside the escape: half a byte is no text
                }
                break;
            }
            case '*':
                // \* marks an optional destination, and the whole group is skipped whether or not
                // its word is known.
                State().Skip = true;
                break;
            case '~':
                Text(QString(QChar(0xA0)));
                break;
            // A backslash before a line break in the file is a paragraph break.
            case '\r':
            case '\n':
                Text(QStringLiteral("\n"));
                break;
            default:
                break; // \- \_ \| \: carry no text we keep
            }
            return;
        }
        const int start = Pos;
        while (Pos < In.size() && IsLetter(In[Pos]))
            ++Pos;
        const QByteArray word = In.mid(start, Pos - start);
        bool hasNumber = false;
        long long number = 0;
        bool negative = false;
        if (Pos < In.size() && In[Pos] == '-') {
            negative = true;
            ++Pos;
        }
        while (Pos < In.size() && In[Pos] >= '0' && In[Pos] <= '9') {
            hasNumber = true;
            // Digits after the seventh no longer add to the number, so a long parameter cannot
            // overflow; 123456789 stays 1234567.
            if (number < 1000000)
                number = number * 10 + (In[Pos] - '0');
            ++Pos;
        }
        if (negative)
            number = -number;
        // One space after the word or its number is the delimiter and is not text.
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        Word(word, hasNumber, number);
    }

    // Control words not listed here are ignored, so formatting is dropped and the text around it
    // stays.
    void Word(const QByteArray& word, bool hasNumber, long long number)
    {
        if (word == "par" || word == "line") {
            Text(QStringLiteral("\n"));
        } else if (word == "tab") {
            Text(QStringLiteral("\t"));
        } else if (word == "u" && hasNumber) {
            // \uN is a signed 16-bit value; its fallback characters follow and are dropped.
            const auto unit = static_cast<char16_t>(static_cast<unsigned short>(number));
            Text(QString(QChar(unit)));
            PendingSkip = State().UnicodeSkip;
        } else if (word == "uc" && hasNumber) {
            State().UnicodeSkip = static_cast<int>(qBound(0LL, number, 8LL));
        } else if (word == "ansicpg" && hasNumber) {
            Flush();
            // Pending bytes are decoded under the old setting first; any code page other than 1252
            // is then read through AnsiToQt.
            CodePage1252 = number == 1252;
        } else if (IsSkippedDestination(word)) {
            State().Skip = true;
        }
    }

    // Only a reference is kept, so the parser must not outlive the array it was given; RtfToText
    // uses it within a single expression.
    const QByteArray& In;
    int Pos = 0;
    std::vector<TGroupState> Groups;
    QByteArray Bytes;
    QString Out;
    int PendingSkip = 0;
    bool CodePage1252 = false;
};

} // namespace

QString RtfToText(const QByteArray& rtf)
{
    // Input without the RTF header is decoded whole as plain text.
    if (!rtf.startsWith("{\\rtf"))
        return AnsiToQt(rtf);
    return TRtfParser(rtf).Run();
}
