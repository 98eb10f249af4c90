#pragma once
// Server lines that look like markup, for the windows that show the server's words as text: pictures that
// name files, a device and FIFOs, script and file links, style sheets, tags and entities. A window passes
// when each line shows exactly as sent, its document holds nothing but text, and nothing the lines name is
// opened or asked for.
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QUrl>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A FIFO that tells whether anything opened it to read: a writer waits on it for every reader and leaves
// at once, so a reader gets an empty file instead of waiting for good.
class TFifoProbe
{
public:
    explicit TFifoProbe(QString path) : FPath(std::move(path))
    {
        ::mkfifo(FPath.toLocal8Bit().constData(), 0600);
        FWriter = std::thread([this] {
            const QByteArray name = FPath.toLocal8Bit();
            while (!FReleasing) {
                const int fd = ::open(name.constData(), O_WRONLY);
                if (!FReleasing)
                    FOpened = true;
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~TFifoProbe() { Opened(); }
    TFifoProbe(const TFifoProbe&) = delete;
    TFifoProbe& operator=(const TFifoProbe&) = delete;

    QString Path() const { return FPath; }
    // Whether a reader came before this call; releases the writer.
    bool Opened()
    {
        if (FWriter.joinable()) {
            FReleasing = true;
            const int fd = ::open(FPath.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
            FWriter.join();
            if (fd >= 0)
                ::close(fd);
        }
        return FOpened;
    }

private:
    QString FPath;
    std::thread FWriter;
    std::atomic<bool> FReleasing {false};
    std::atomic<bool> FOpened {false};
};

// Records every resource a text document asks for that it did not find itself, and answers with one
// pixel.
class TResourceProbe
{
public:
    TResourceProbe()
    {
        QTextDocument::setDefaultResourceProvider([this](const QUrl& url) {
            Asked.append(url.toString());
            QImage pixel(1, 1, QImage::Format_ARGB32);
            pixel.fill(Qt::transparent);
            return QVariant(pixel);
        });
    }
    ~TResourceProbe() { QTextDocument::setDefaultResourceProvider(nullptr); }
    TResourceProbe(const TResourceProbe&) = delete;
    TResourceProbe& operator=(const TResourceProbe&) = delete;

    QStringList Asked;
};

// The lines, and the FIFOs in `folder` that their pictures and style sheets name.
struct THostileLines
{
    explicit THostileLines(const QString& folder)
    {
        for (const char* name : {"picture", "file-link", "background", "style"})
            Fifos.push_back(std::make_unique<TFifoProbe>(folder + QLatin1Char('/') + QLatin1String(name)));
        const QString picture = Fifos[0]->Path();
        Lines = {
            QStringLiteral("<img src=\"file:///etc/passwd\">"),
            QStringLiteral("<img src=\"/dev/zero\">"),
            QStringLiteral("<img src=\"%1\"> and <IMG SRC=%1>").arg(picture),
            QStringLiteral("<img src='file://%1'>").arg(Fifos[1]->Path()),
            QStringLiteral("<a href=\"javascript:alert(1)\">click</a>"),
            QStringLiteral("<a href=\"file:///etc/passwd\">passwords</a>"),
            QStringLiteral("use <b>bold</b> and x<y"),
            QStringLiteral("<table><tr><td>cell</td></tr></table>"),
            QStringLiteral("&lt;b&gt; &amp; &quot; &#65; &nbsp;"),
            QStringLiteral("<style>p{background-image:url(%1)}</style><p>styled</p>").arg(Fifos[3]->Path()),
            QStringLiteral("<html><body background=\"%1\">page</body></html>").arg(Fifos[2]->Path()),
        };
    }

    // The FIFOs something opened.
    QStringList Opened()
    {
        QStringList opened;
        for (const auto& fifo : Fifos)
            if (fifo->Opened())
                opened.append(fifo->Path());
        return opened;
    }

    QStringList Lines;
    std::vector<std::unique_ptr<TFifoProbe>> Fifos;
};

// Whatever a document holds besides plain text: pictures, links, tables and other frames.
inline QStringList MarkupIn(QTextDocument* document)
{
    QStringList found;
    if (!document->rootFrame()->childFrames().isEmpty())
        found.append(QStringLiteral("a table or frame"));
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                found.append(QStringLiteral("picture ") + format.toImageFormat().name());
            if (format.isAnchor())
                found.append(QStringLiteral("link ") + format.anchorHref());
        }
    return found;
}
