// Feeds arbitrary bytes to every TIPString reader, the way a received frame or a damaged data file would.
// A first byte of 0x80 or more instead turns the rest into field values: they are written, and the message
// must hold no zero byte and read back the same values.
#include "connection/IPString.h"

#include "platform/DateTime.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadAll(TIPString m, unsigned order, int depth)
{
    for (int step = 0; step < 4096 && !m.IsEmpty(); ++step) {
        Check(m.Position() >= 0 && m.Position() <= m.Body().size());
        Check(m.Length() == m.Body().size() - m.Position());
        try {
            switch ((order + step) % 8) {
            case 0: m.ReadByte(); break;
            case 1: m.ReadInt(); break;
            case 2: m.ReadCurr(); break;
            case 3: m.ReadString(); break;
            case 4: m.ReadDateTime(); break;
            case 5: {
                TDateTime t = 0;
                Check(m.ReadDateTimeChecked(t) || t == 0);
                break;
            }
            case 6: {
                TIPString block = m.ReadBlock();
                if (depth < 4)
                    ReadAll(block, order + 1, depth + 1);
                break;
            }
            case 7: {
                // Whole-body operations on the unread part, on a copy so that reading goes on.
                TIPString copy = m;
                const int len = copy.Length();
                Check(copy.Copy(1, len).size() <= len);
                copy.Delete(len / 2 + 1, 3);
                copy += m;
                TIPString sum = copy + m;
                Check(sum.Length() == copy.Length() + m.Length());
                copy.MakeBlock();
                break;
            }
            }
        } catch (const EIPStringError&) {
            m.ReadByte();
        }
    }
}

// Takes the input a few bytes at a time; zeros once it runs out.
class TInput
{
public:
    TInput(const unsigned char* data, size_t size) : FData(data), FSize(size) {}
    bool Done() const { return FSize == 0; }
    std::uint64_t Take(size_t bytes)
    {
        std::uint64_t v = 0;
        const size_t n = bytes < FSize ? bytes : FSize;
        std::memcpy(&v, FData, n);
        FData += n;
        FSize -= n;
        return v;
    }

private:
    const unsigned char* FData;
    size_t FSize;
};

void RoundTrip(TInput in)
{
    struct TField
    {
        int Kind;
        qint64 Value;
        AnsiString Text;
    };
    std::vector<TField> fields;
    TIPString m;
    while (!in.Done() && fields.size() < 512) {
        TField f{int(in.Take(1) % 6), 0, AnsiString()};
        switch (f.Kind) {
        case 0:
            f.Value = qint64(in.Take(1));
            m.AddByte(static_cast<unsigned char>(f.Value));
            if (f.Value == 255)
                f.Value = 0; // 255 travels as 0x01 and comes back as 0
            break;
        case 1:
            f.Value = qint64(in.Take(8));
            m.AddInt(f.Value);
            break;
        case 2:
            f.Value = qint64(in.Take(8));
            m.AddCurr(f.Value);
            break;
        case 3: {
            const size_t len = size_t(in.Take(1) % 40);
            for (size_t i = 0; i < len && !in.Done(); ++i)
                f.Text.append(static_cast<char>(in.Take(1)));
            m.AddString(f.Text);
            const auto zero = f.Text.indexOf('\0');
            if (zero >= 0)
                f.Text.truncate(zero); // a text ends at its first zero byte
            break;
        }
        case 4: {
            // Any second of the years the format carries, 1899 to 2153.
            const std::uint64_t v = in.Take(5);
            const int year = 1899 + int(v % 255), month = 1 + int(v / 255 % 12);
            const int day = 1 + int(v / 3060 % std::uint64_t(DaysInMonth(year, month)));
            const int sec = int(v / 94860 % 86400);
            const TDateTime t = EncodeDateTime(year, month, day, sec / 3600, sec / 60 % 60, sec % 60);
            std::memcpy(&f.Value, &t, sizeof t);
            m.AddDateTime(t);
            break;
        }
        case 5: {
            f.Value = qint64(in.Take(8));
            TIPString inner;
            inner.AddInt(f.Value);
            m += inner.MakeBlock();
            break;
        }
        }
        fields.push_back(f);
    }

    Check(!m.Body().contains('\0'));
    Check(m.AsString().size() == m.Length());
    for (const TField& f : fields) {
        switch (f.Kind) {
        case 0: Check(m.ReadByte() == f.Value); break;
        case 1: Check(m.ReadInt() == f.Value); break;
        case 2: Check(m.ReadCurr() == f.Value); break;
        case 3: Check(m.ReadString() == f.Text); break;
        case 4: {
            TDateTime t = 0;
            std::memcpy(&t, &f.Value, sizeof t);
            Check(m.ReadDateTime() == t);
            break;
        }
        case 5: {
            TIPString inner = m.ReadBlock();
            Check(inner.ReadInt() == f.Value && inner.IsEmpty());
            break;
        }
        }
    }
    Check(m.IsEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] >= 0x80) {
        RoundTrip(TInput(data + 1, size - 1));
        return 0;
    }
    const AnsiString bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    TIPString m(bytes);
    Check(!m.Body().contains('\0'));
    ReadAll(m, data[0], 0);
    return 0;
}
