// exportclient --home DIR [--next | --walk]: asks the terminal of that home folder for its history as an
// outside charting program does, and prints each answer line and the block it filled:
//   answer OK /SharedData-ann-0123456789abcdef 120 EURUSD_M1
//   header EURUSD 0 0 0xc92001 120
//   <time> <open> <high> <low> <close> <volume>      (one line per record; time in days since 1899-12-30)
// --walk asks FIRST, then NEXT until the answer is not OK. The exit code is 0 when every answer came.
#include "exportclient/ExportClient.h"
#include "platform/SharedBlock.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int homeAt = static_cast<int>(args.indexOf(QStringLiteral("--home")));
    if (homeAt < 0 || homeAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: exportclient --home DIR [--next | --walk]\n");
        return 2;
    }
    const QString home = args[homeAt + 1];
    const bool walk = args.contains(QStringLiteral("--walk"));
    bool next = args.contains(QStringLiteral("--next"));
    for (int asked = 0; asked < 1000; ++asked) {
        QString error;
        const QByteArray answer = AskExport(home, next, 5000, &error);
        if (answer.isEmpty()) {
            std::fprintf(stderr, "no answer: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("answer %s\n", answer.constData());
        const QList<QByteArray> words = answer.split(' ');
        if (words.size() >= 2 && (words[0] == "OK" || words[0] == "END" || words[0] == "REFUSED")) {
            QByteArray block;
            if (!TSharedBlock::Read(words[1], block, &error)) {
                std::fprintf(stderr, "block not read: %s\n", qPrintable(error));
                return 1;
            }
            const TExportBlockRead read = ParseExportBlock(block);
            std::printf("header %s %d %d 0x%x %d\n", read.Name.isEmpty() ? "-" : read.Name.constData(), read.Param1,
                        read.Param2, static_cast<unsigned>(read.PeriodCode), read.Count);
            for (const TExportRecordRead& r : read.Records)
                std::printf("%.10f %.17g %.17g %.17g %.17g %.17g\n", r.Time, r.Open, r.High, r.Low, r.Close, r.Volume);
        }
        if (!walk || words.value(0) != "OK")
            break;
        next = true;
    }
    std::fflush(stdout);
    return 0;
}
