#pragma once
// Files and pictures for the web view's tests, and what a view's document holds.
#include "forms/WebView.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A one-colour picture of that size as PNG bytes.
inline QByteArray PngBytes(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The picture the view's document holds under that name; null when it has none.
inline QImage PictureOf(const TWebView& view, const QString& name)
{
    return view.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}
