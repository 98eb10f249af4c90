// Feeds arbitrary bytes to every TIPString reader, the way a received frame or a damaged data file would.
#include "connection/IPString.h"

#include <cstdlib>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size == 0)
        return 0;
    const AnsiString bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    TIPString m(bytes);
    Check(!m.Body().contains('\0'));
    ReadAll(m, data[0], 0);
    return 0;
}
