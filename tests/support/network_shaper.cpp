#include "network_shaper.h"

#include <QTcpSocket>
#include <QTimer>

// One direction of one connection: what was read, and when it may be written.
struct Chunk
{
    qint64 due; // ms on the shaper's clock
    QByteArray bytes;
};

struct Direction
{
    QPointer<QTcpSocket> from;
    QPointer<QTcpSocket> to;
    std::deque<Chunk> queue;
    qint64 lastDue = 0;
    qint64 sent = 0;
    QTimer *timer = nullptr;
    bool down = false;
};

struct NetworkShaper::Pipe
{
    QElapsedTimer clock;
    Direction up;
    Direction down;
    bool stalled = false;
    bool counted = false; // its first bytes up were looked at
};

NetworkShaper::NetworkShaper(quint16 targetPort, const Shape &shape, QObject *parent)
    : QObject(parent)
    , m_target(targetPort)
    , m_shape(shape)
{
    connect(&m_server, &QTcpServer::newConnection, this, &NetworkShaper::accept);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("the network shaper could not listen");
}

NetworkShaper::~NetworkShaper()
{
    for (auto &pipe : m_pipes) {
        for (Direction *d : {&pipe->up, &pipe->down}) {
            if (d->from)
                d->from->abort();
        }
    }
}

void NetworkShaper::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_connections;
        auto pipe = std::make_unique<Pipe>();
        Pipe *p = pipe.get();
        p->clock.start();
        auto *upstream = new QTcpSocket(client);
        p->up = {client, upstream, {}, 0, 0, new QTimer(client), false};
        p->down = {upstream, client, {}, 0, 0, new QTimer(client), true};

        const auto forward = [this, p](Direction &d) {
            // Writes what is due, then waits for the next chunk's time.
            const qint64 now = p->clock.elapsed();
            while (!d.queue.empty() && d.queue.front().due <= now && d.to) {
                QByteArray bytes = std::move(d.queue.front().bytes);
                d.queue.pop_front();
                if (d.down && m_shape.resetDownAfter >= 0 && d.sent + bytes.size() >= m_shape.resetDownAfter) {
                    d.to->write(bytes.left(m_shape.resetDownAfter - d.sent));
                    d.to->flush();
                    if (d.from)
                        d.from->abort();
                    d.to->abort();
                    return;
                }
                if (d.down && m_shape.stallDownAfter >= 0 && d.sent + bytes.size() >= m_shape.stallDownAfter) {
                    bytes = bytes.left(m_shape.stallDownAfter - d.sent);
                    p->stalled = true;
                    d.queue.clear();
                }
                d.sent += bytes.size();
                (d.down ? m_bytesDown : m_bytesUp) += bytes.size();
                d.to->write(bytes);
            }
            if (!d.queue.empty())
                d.timer->start(int(qMax<qint64>(0, d.queue.front().due - now)));
        };
        const auto read = [this, p, forward](Direction &d) {
            if (!d.from || (d.down && p->stalled)) {
                if (d.from)
                    d.from->readAll(); // a stalled connection swallows the rest
                return;
            }
            const QByteArray bytes = d.from->readAll();
            if (bytes.isEmpty())
                return;
            // A TLS connection opens with a handshake record (type 22).
            if (!d.down && d.sent == 0 && d.queue.empty() && !p->counted) {
                p->counted = true;
                if (bytes.front() == char(22))
                    ++m_tlsHandshakes;
            }
            const qint64 now = p->clock.elapsed();
            qint64 due = now + m_shape.roundTripMs / 2;
            if (!d.down && m_shape.tcpHandshake) // p->clock started at the accept
                due = qMax(due, qint64(m_shape.roundTripMs) + m_shape.roundTripMs / 2);
            if (m_shape.bytesPerSecond > 0)
                due = qMax(due, d.lastDue) + bytes.size() * 1000 / m_shape.bytesPerSecond;
            d.lastDue = due;
            d.queue.push_back({due, bytes});
            forward(d);
        };

        for (Direction *d : {&p->up, &p->down}) {
            d->timer->setSingleShot(true);
            connect(d->timer, &QTimer::timeout, client, [forward, d] { forward(*d); });
            connect(d->from, &QTcpSocket::readyRead, client, [read, d] { read(*d); });
        }
        // A side that closes closes the other once what it sent has gone through.
        const auto closeAfter = [p](Direction &d) {
            if (d.queue.empty() && d.to)
                d.to->disconnectFromHost();
            else if (d.to)
                QObject::connect(d.timer, &QTimer::timeout, d.to, [&d] {
                    if (d.queue.empty() && d.to)
                        d.to->disconnectFromHost();
                });
        };
        connect(client, &QTcpSocket::disconnected, client, [p, closeAfter] { closeAfter(p->up); });
        connect(upstream, &QTcpSocket::disconnected, client, [p, closeAfter] { closeAfter(p->down); });
        upstream->connectToHost(QHostAddress::LocalHost, m_target);
        m_pipes.push_back(std::move(pipe));
    }
}
