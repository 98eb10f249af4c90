// Draws every drawing of the icon set at the toolbar size, normal and disabled, with the icons' own drawing
// code, and writes the pixels as a table of the terminal (forms/BakedIcons.h).
// Usage: iconbake OUTPUT.cpp DRAWING.svg...
#include "forms/BakedIcons.h"
#include "forms/IconPainting.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: iconbake OUTPUT.cpp DRAWING.svg...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList files;
    for (int i = 2; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).completeBaseName().toUtf8() < QFileInfo(b).completeBaseName().toUtf8();
    });

    QByteArray out = "// Written by tools/iconbake when the program is built: do not edit.\n"
                     "#include \"forms/BakedIcons.h\"\n\nnamespace {\n";
    QByteArray table = "} // namespace\n\nextern const TBakedIcon BakedIconTable[] = {\n";
    int count = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "iconbake: cannot read %s\n", qPrintable(path));
            return 1;
        }
        QSvgRenderer renderer(file.readAll());
        if (!renderer.isValid()) {
            std::fprintf(stderr, "iconbake: not a drawing: %s\n", qPrintable(path));
            return 1;
        }
        out += "const quint32 Icon" + QByteArray::number(count) + "[] = {";
        int column = 0;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            const QImage image = DrawIconPixmap(renderer, QSize(BakedIconSize, BakedIconSize), mode)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < BakedIconSize; ++y) {
                const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
                for (int x = 0; x < BakedIconSize; ++x) {
                    out += (column++ % 8 == 0 ? "\n    " : " ") + QByteArray("0x") +
                           QByteArray::number(row[x], 16).rightJustified(8, '0') + ',';
                }
            }
        }
        out += "\n};\n";
        table += "    {\"" + QFileInfo(path).completeBaseName().toUtf8() + "\", Icon" + QByteArray::number(count) +
                 "},\n";
        ++count;
    }
    out += table + "};\nextern const int BakedIconCount = " + QByteArray::number(count) + ";\n";

    QSaveFile target(QString::fromLocal8Bit(argv[1]));
    if (!target.open(QIODevice::WriteOnly) || target.write(out) != out.size() || !target.commit()) {
        std::fprintf(stderr, "iconbake: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
