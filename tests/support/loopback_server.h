#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QHttpServerResponder;

// An HTTP server on 127.0.0.1 (a free port) for tests: answers by scripted
// routes and records every request it receives, multipart and form-encoded
// bodies parsed into fields.
class LoopbackServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    struct Received
    {
        QByteArray method;
        QString path;
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Fields of a multipart/form-data or form-encoded body, in body order.
        QList<QPair<QString, QByteArray>> fields;

        bool hasHeader(const QByteArray &name) const;
        QByteArray header(const QByteArray &name) const;
        bool hasField(const QString &name) const;
        QByteArray field(const QString &name) const;
        QStringList fieldNames() const;
    };

    struct Reply
    {
        Reply() = default;
        Reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json")
            : status(status)
            , body(body)
            , contentType(contentType)
        { }
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // answer this much later
        bool never = false; // keep the connection open without answering
        int trickleMs = 0; // send the body one byte every trickleMs
    };
    using Handler = std::function<Reply(const Received &)>;

    explicit LoopbackServer(QObject *parent = nullptr);
    // On a given port (0: a free one), e.g. where a server was before.
    explicit LoopbackServer(quint16 port, QObject *parent = nullptr);
    ~LoopbackServer() override;

    quint16 port() const { return m_port; }
    // From now on answers over TLS with a self-signed certificate for
    // 127.0.0.1 (tests/data/tls/<name>.crt), which no client trusts unless told to.
    void serveOverUntrustedTls(const QString &name = QStringLiteral("self-signed"));
    // http(s)://127.0.0.1:port + path ("/api/" for example)
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // Routes by exact path; a path without a route answers 404.
    void route(const QString &path, Handler handler);
    void route(const QString &path, const Reply &reply);

    const QList<Received> &received() const { return m_received; }
    const Received &last() const { return m_received.constLast(); }
    void clear() { m_received.clear(); }

    // Splits a multipart/form-data body by the boundary of its content type.
    static QList<QPair<QString, QByteArray>> parseMultipart(const QByteArray &contentType, const QByteArray &body);
    static QList<QPair<QString, QByteArray>> parseUrlEncoded(const QByteArray &body);

signals:
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(std::shared_ptr<QHttpServerResponder> responder, const Reply &reply);

    quint16 m_port = 0;
    bool m_tls = false;
    QHash<QString, Handler> m_routes;
    QList<Received> m_received;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;
};

// A bare TCP server on 127.0.0.1 that keeps the bytes of each request head as
// they came over the wire (an HTTP parser trims header values; this does not)
// and answers 200 with an empty JSON object.
class RawRequestCapture : public QObject
{
    Q_OBJECT
public:
    explicit RawRequestCapture(QObject *parent = nullptr);
    QUrl url(const QString &path = QStringLiteral("/")) const;
    const QList<QByteArray> &heads() const { return m_heads; }
    void clear() { m_heads.clear(); }

private:
    class QTcpServer *m_server;
    QList<QByteArray> m_heads;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
quint16 refusedLoopbackPort();
Q_DECLARE_METATYPE(LoopbackServer::Reply)
