/*
 * Serves HTTP on a loopback port chosen by the system and keeps every request it parses in
 * Requests. Each socket's bytes gather in a per-socket buffer until the headers and any
 * Content-Length body have arrived. Only then is the request recorded and answered. The reply
 * carries the shared Status, with the body and type from Files for a listed path, else from Page
 * and ContentType, and the connection is then closed. Tests set these fields before the page is
 * requested.
 */
#pragma once
// A one-page HTTP server on loopback for the web views: it records each request (method, path, headers and
// body) and answers every request with the status and body set on it, or a path of Files with its own
// content type and body.
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <vector>

class THttpFixture : public QObject
{
public:
    struct TRequest
    {
        QByteArray Method;
        QByteArray Path;
        QByteArray Headers;
        QByteArray Body;
    };

    THttpFixture()
    {
        // Port 0 lets the system pick; Url() reads the chosen port back.
        FServer.listen(QHostAddress::LocalHost, 0);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = FServer.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        });
    }

    QString Url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }

    int Status = 200;
    QByteArray ContentType = "text/html";
    QByteArray Page;
    // A listed path overrides the type and body only; its status is still Status.
    std::map<QByteArray, std::pair<QByteArray, QByteArray>> Files; // path: (content type, body)
    std::vector<TRequest> Requests;

private:
    void Read(QTcpSocket* socket)
    {
        // Requests may arrive in pieces, so bytes gather here until the request is whole.
        QByteArray& buffer = FBuffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        TRequest request;
        const QByteArray head = buffer.left(end);
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        request.Method = first.value(0);
        request.Path = first.value(1);
        request.Headers = head;
        // A request without Content-Length is taken to have no body.
        int length = 0;
        // The split leaves the '\r' on each line, and trimmed drops it; 15 is the length of
        // "content-length:".
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        // With headers ending at 100 and a length of 10, the request waits until the buffer holds
        // 114 bytes.
        if (buffer.size() < end + 4 + length)
            return;
        request.Body = buffer.mid(end + 4, length);
        Requests.push_back(request);
        FBuffers.erase(socket);
        // Any status below 400 is sent with "OK" and every other status with "Not Found".
        const QByteArray reason = Status < 400 ? "OK" : "Not Found";
        const auto file = Files.find(request.Path);
        const QByteArray& type = file != Files.end() ? file->second.first : ContentType;
        const QByteArray& body = file != Files.end() ? file->second.second : Page;
        socket->write("HTTP/1.1 " + QByteArray::number(Status) + " " + reason + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer FServer;
    std::map<QTcpSocket*, QByteArray> FBuffers;
};
