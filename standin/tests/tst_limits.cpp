// The stand-in under abuse, as a separate process: malformed and oversized
// requests, clients that half-close, idle and slow connections past the cap,
// and memory that must stay flat however many odd paths are asked for.
#include "standinchild.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString standinProgram;

// Everything the server sends until it closes (or `timeoutMs` pass).
QByteArray readUntilClosed(QTcpSocket &socket, int timeoutMs = 10000)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        socket.waitForReadyRead(200);
        got += socket.readAll();
    }
    return got + socket.readAll();
}

int statusOf(const QByteArray &response)
{
    if (!response.startsWith("HTTP/1.1 "))
        return 0;
    return response.mid(9, 3).toInt();
}

// The statuses of the whole answers in `stream`, in order: each head with
// all of the body its Content-Length announces.
QList<int> wholeAnswers(const QByteArray &stream)
{
    QList<int> statuses;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = stream.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        const QByteArray head = stream.mid(at, end - at);
        qint64 length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (end + 4 + length > stream.size())
            break;
        statuses.append(statusOf(head));
        at = end + 4 + length;
    }
    return statuses;
}

// Counts whole answers in a stream of pipelined answers to GET requests.
int answersIn(const QByteArray &stream)
{
    return int(stream.count("\r\nConnection: "));
}

// Over TLS: once the handshake is done.
std::unique_ptr<QTcpSocket> connectTo(quint16 port, bool tls = false)
{
    if (tls) {
        auto socket = std::make_unique<QSslSocket>();
        socket->setPeerVerifyMode(QSslSocket::VerifyNone); // its own certificate
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return socket->waitForEncrypted(10000) ? std::move(socket) : nullptr;
    }
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(10000) ? std::move(socket) : nullptr;
}

// True once the server has closed every one of `sockets`.
bool allClosed(const std::vector<std::unique_ptr<QTcpSocket>> &sockets)
{
    for (const auto &s : sockets) {
        if (s->isOpen())
            s->readAll();
        if (s->state() == QAbstractSocket::ConnectedState)
            return false;
    }
    return true;
}

// Sends `head` and then up to `bodyBytes` over a plain socket, for as long
// as the server takes them (a Qt socket would stop at the server's first
// half-close); collects the answer on the way. Returns the bytes of body sent.
qint64 pushBody(quint16 port, const QByteArray &head, qint64 bodyBytes, QByteArray *answer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout {5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    char buffer[4096];
    auto collect = [&](int flags) {
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, flags)) > 0)
            answer->append(buffer, n);
    };
    ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
    const QByteArray chunk(1024 * 1024, 'x');
    qint64 sent = 0;
    while (sent < bodyBytes) {
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
        collect(MSG_DONTWAIT);
    }
    collect(0);
    ::close(fd);
    return sent;
}

// A contact post that announces a body of length bytes, sends the first sent
// of them with its head and has been told "100 Continue": the server has read
// what came and waits for the rest. None when the server answered otherwise
// (503 past the cap) or did not say so in time.
std::unique_ptr<QTcpSocket> awaitingBody(quint16 port, int length, int sent)
{
    auto socket = connectTo(port);
    if (!socket)
        return nullptr;
    socket->write("POST /api/v1/contacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nExpect: 100-continue\r\n\r\n" + QByteArray(sent, ' '));
    QByteArray interim;
    const bool answered = QTest::qWaitFor(
        [&] {
            interim += socket->readAll();
            return interim.contains("\r\n\r\n") || socket->state() != QAbstractSocket::ConnectedState;
        },
        10000);
    return answered && interim.startsWith("HTTP/1.1 100 Continue\r\n\r\n") ? std::move(socket) : nullptr;
}

// How long a normal request for path on a new connection takes to be
// answered 200, in microseconds; none when it is not.
std::optional<qint64> answerTime(quint16 port, bool tls = false, const QByteArray &path = "/api/users/auth/plans")
{
    QElapsedTimer clock;
    clock.start();
    auto socket = connectTo(port, tls);
    if (!socket)
        return std::nullopt;
    socket->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    if (statusOf(readUntilClosed(*socket)) != 200)
        return std::nullopt;
    return clock.nsecsElapsed() / 1000;
}

// The best of three plain requests on new connections, in microseconds; none
// when one is not answered 200.
std::optional<qint64> bestOfThreeAnswers(quint16 port)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<qint64> time = answerTime(port);
        if (!time)
            return std::nullopt;
        best = std::min(best, *time);
    }
    return best;
}

// Every everyMs, one more byte on each socket still open.
void dripInto(
    QTimer &timer, const std::vector<std::unique_ptr<QTcpSocket>> &sockets, const char *byte, int everyMs = 200)
{
    QObject::connect(&timer, &QTimer::timeout, [&sockets, byte] {
        for (const auto &s : sockets) {
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(byte);
        }
    });
    timer.start(everyMs);
}

} // namespace

class LimitTests : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void keepAliveAndPipelining();
    void halfCloseAfterTheRequests_data();
    void halfCloseAfterTheRequests();
    void largeBodyIsRefusedWithoutBeingRead();
    void bodyThatDoesNotComeInTimeGets408_data();
    void bodyThatDoesNotComeInTimeGets408();
    void busyConnectionsPastTheCapGet503();
    void idleAndSlowConnectionsDoNotLockOthersOut();
    void slowBodiesPastTheCapDoNotLockOthersOut();
    void smallBodiesDrippedDoNotLockOthersOut();
    void unfinishedHandshakesDoNotLockTheTlsPort_data();
    void unfinishedHandshakesDoNotLockTheTlsPort();
    void oddPathsLeaveMemoryFlat();

private:
    QTemporaryDir m_dir;
};

void LimitTests::refusals_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray plans = "GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    auto contact = [](int size) {
        const QByteArray start = R"({"name":"n","phone_number":"1","email":"e@x.org","Details":")";
        const QByteArray body = start + QByteArray(size - start.size() - 2, 'd') + "\"}";
        return "POST /api/v1/contacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
               "Content-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    QTest::newRow("header without colon") << plans + "Broken header\r\n\r\n" << 400;
    QTest::newRow("NUL in a header") << plans + QByteArray("X-A: a\0b\r\n\r\n", 12) << 400;
    QTest::newRow("HTTP/2.0") << QByteArray("GET /api/users/auth/plans HTTP/2.0\r\n\r\n") << 505;
    QTest::newRow("long header") << plans + "X-Long: " + QByteArray(40 * 1024, 'x') + "\r\n\r\n" << 431;
    QTest::newRow("long request line") << "GET /" + QByteArray(20 * 1024, 'x') + " HTTP/1.1\r\n\r\n" << 414;
    QTest::newRow("chunked body") << plans + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" << 501;
    QTest::newRow("1 GB announced, expecting 100-continue")
        << plans + "Content-Length: 1073741824\r\nExpect: 100-continue\r\n\r\n"
        << 413;
    QTest::newRow("body one byte over the limit") << contact(64 * 1024 + 1) << 413;
    QTest::newRow("body at the limit") << contact(64 * 1024) << 200;
}

void LimitTests::refusals()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    StandinChild standin(standinProgram, m_dir.filePath("refusals"));
    standin.setEnvironment({{"RUVO_STANDIN_MAX_BODY_BYTES", "65536"}});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));

    auto socket = connectTo(standin.port());
    QVERIFY(socket);
    socket->write(request);
    QByteArray answer;
    if (status == 200) {
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket->readAll()).contains("\"success\":true"), 10000);
    } else {
        answer = readUntilClosed(*socket);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState); // refusals close the connection
    }
    QCOMPARE(statusOf(answer), status);
}

void LimitTests::keepAliveAndPipelining()
{
    StandinChild standin(standinProgram, m_dir.filePath("pipelining"));
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    auto socket = connectTo(standin.port());
    QVERIFY(socket);
    const QByteArray get = "GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray head = "HEAD /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    socket->write(get + head + get);
    QByteArray stream;
    QTRY_VERIFY_WITH_TIMEOUT(answersIn(stream += socket->readAll()) == 3 && stream.endsWith("true}"), 10000);
    QCOMPARE(stream.count("HTTP/1.1 200 OK"), 3);
    QCOMPARE(stream.count("\"success\":true"), 2); // HEAD has no body
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void LimitTests::halfCloseAfterTheRequests_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<int>("rounds");
    const QByteArray get = "GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray body = R"({"name":"n","phone_number":"1","email":"e@x.org","Details":"d"})";
    const QByteArray post = "POST /api/v1/contacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray close = "GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const QByteArray malformed = "GET /api/users/auth/plans HTTP/1.1\r\nHost: 127.0.0.1\r\nBroken\r\n\r\n";
    for (const bool tls : {false, true}) {
        const char *over = tls ? "TLS: " : "TCP: ";
        QTest::addRow("%sone request", over) << tls << get << QList<int> {200} << 100;
        QTest::addRow("%sa body", over) << tls << post << QList<int> {200} << 30;
        QTest::addRow("%spipelined pair", over) << tls << get + post << QList<int> {200, 200} << 30;
        QTest::addRow("%sthree, the last one closing", over)
            << tls << get + post + close << QList<int> {200, 200, 200} << 30;
        QTest::addRow("%sa refusal", over) << tls << malformed << QList<int> {400} << 30;
    }
}

// A client that sends its requests and shuts its side (shutdown(SHUT_WR))
// still gets every answer whole; before, Qt closed the socket on the end of
// input and dropped what was not yet written (about 6 answers in 100).
void LimitTests::halfCloseAfterTheRequests()
{
    QFETCH(bool, tls);
    QFETCH(QByteArray, requests);
    QFETCH(QList<int>, statuses);
    QFETCH(int, rounds);
    StandinChild standin(standinProgram, m_dir.filePath(tls ? "half-close-tls" : "half-close"));
    if (tls)
        standin.setArguments({"--https"});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));

    int whole = 0;
    QByteArray firstMiss;
    for (int round = 0; round < rounds; ++round) {
        QSslSocket socket;
        if (tls) {
            socket.setPeerVerifyMode(QSslSocket::VerifyNone); // its own certificate
            socket.connectToHostEncrypted("127.0.0.1", standin.port());
            QVERIFY2(socket.waitForEncrypted(20000), qPrintable(socket.errorString()));
        } else {
            socket.connectToHost(QHostAddress::LocalHost, standin.port());
            QVERIFY(socket.waitForConnected(20000));
        }
        socket.write(requests);
        while (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0)
            QVERIFY(socket.waitForBytesWritten(20000));
        QCOMPARE(::shutdown(int(socket.socketDescriptor()), SHUT_WR), 0);
        const QByteArray answer = readUntilClosed(socket, 30000);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState); // and then it closes
        if (wholeAnswers(answer) == statuses)
            ++whole;
        else if (firstMiss.isEmpty())
            firstMiss = answer.isEmpty() ? QByteArray("(nothing)") : answer;
    }
    qInfo("%d of %d rounds answered whole", whole, rounds);
    QVERIFY2(whole == rounds, firstMiss.constData());
}

// 1 GB sent after its head: answered 413 at once, read and forgotten, the
// server's memory does not follow.
void LimitTests::largeBodyIsRefusedWithoutBeingRead()
{
    StandinChild standin(standinProgram, m_dir.filePath("large"));
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    const qint64 peakBefore = standin.peakResidentKb();
    QVERIFY(peakBefore > 0);

    QByteArray answer;
    const qint64 sent = pushBody(standin.port(),
        "POST /api/v1/contacts HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n",
        qint64(1) << 30, &answer);
    QCOMPARE(statusOf(answer), 413);
    const qint64 grown = standin.peakResidentKb() - peakBefore;
    qInfo("sent %lld MB of the body; peak memory grew by %lld kB", sent >> 20, grown);
    QVERIFY2(grown < 8 * 1024, qPrintable(QString::number(grown)));
}

void LimitTests::bodyThatDoesNotComeInTimeGets408_data()
{
    QTest::addColumn<QString>("idleMs");
    QTest::addColumn<QString>("bodyMs");
    QTest::addColumn<int>("dripMs"); // a byte every so often; 0: none
    QTest::newRow("stops coming (idle time)") << "1000"
                                              << "60000" << 0;
    // Every byte restarts the idle time; the whole body has its own deadline.
    QTest::newRow("dripped past the body deadline") << "30000"
                                                    << "2000" << 200;
}

// A body that stops coming, or comes a byte at a time, is not waited for
// forever: 408 and closed, as a head that does not come in time.
void LimitTests::bodyThatDoesNotComeInTimeGets408()
{
    QFETCH(QString, idleMs);
    QFETCH(QString, bodyMs);
    QFETCH(int, dripMs);
    StandinChild standin(standinProgram, m_dir.filePath("stalled"));
    standin.setEnvironment({{"RUVO_STANDIN_IDLE_TIMEOUT_MS", idleMs}, {"RUVO_STANDIN_BODY_TIMEOUT_MS", bodyMs}});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    auto socket = connectTo(standin.port());
    QVERIFY(socket);
    socket->write("POST /api/v1/contacts HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n{\"name\":");
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (socket->state() == QAbstractSocket::ConnectedState && clock.elapsed() < 30000) {
        if (dripMs > 0)
            socket->write("x");
        socket->waitForReadyRead(dripMs > 0 ? dripMs : 200);
        answer += socket->readAll();
    }
    answer += socket->readAll();
    qInfo("408 after %lld ms", clock.elapsed());
    QCOMPARE(statusOf(answer), 408);
    QVERIFY(answer.contains("Request body timeout"));
    QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
}

// Connections in the middle of a body that comes in time (99 of its 100
// bytes are there, the body deadline is a minute) are busy, not stale: past
// the cap a newcomer is told so.
void LimitTests::busyConnectionsPastTheCapGet503()
{
    StandinChild standin(standinProgram, m_dir.filePath("busy"));
    standin.setEnvironment({{"RUVO_STANDIN_MAX_CONNECTIONS", "10"}});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    std::vector<std::unique_ptr<QTcpSocket>> busy;
    for (int i = 0; i < 10; ++i) {
        // Half only announce their body; the others send 99 bytes of it with
        // the head and wait for the last. Both are busy, not slow, within the
        // grace before a body's pace counts.
        busy.push_back(awaitingBody(standin.port(), 100, i % 2 ? 99 : 0));
        QVERIFY(busy.back());
    }
    auto newcomer = connectTo(standin.port());
    QVERIFY(newcomer);
    const QByteArray answer = readUntilClosed(*newcomer);
    QCOMPARE(statusOf(answer), 503);
    QVERIFY(answer.contains("Too many connections"));
    for (auto &socket : busy)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void LimitTests::idleAndSlowConnectionsDoNotLockOthersOut()
{
    StandinChild standin(standinProgram, m_dir.filePath("slow"));
    standin.setEnvironment({{"RUVO_STANDIN_MAX_CONNECTIONS", "40"}, {"RUVO_STANDIN_IDLE_TIMEOUT_MS", "3000"},
        {"RUVO_STANDIN_HEADER_TIMEOUT_MS", "3000"}});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));

    // 60 connections that never send a byte, 60 that send their head a byte
    // at a time: three times the cap.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(connectTo(standin.port()));
        slow.push_back(connectTo(standin.port()));
        QVERIFY(idle.back() && slow.back());
        slow.back()->write("GET /api/users/auth/plans HTTP/1.1\r\n");
    }
    QTimer drip;
    dripInto(drip, slow, "X");
    QTest::qWait(500);

    // A normal request is still answered quickly: the best of three within a second.
    const std::optional<qint64> best = bestOfThreeAnswers(standin.port());
    QVERIFY(best);
    qInfo("normal request past the cap answered in %.1f ms", *best / 1000.0);
    QVERIFY2(*best < 1000 * 1000, qPrintable(QString::number(*best)));
    QVERIFY(standin.openFiles() < 40 * 2 + 32); // the cap, the gateway's side, the store

    // The deadlines: every idle connection closed, every slow head ended.
    QTRY_VERIFY_WITH_TIMEOUT(allClosed(idle) && allClosed(slow), 20000);
}

// Bodies dripped a byte at a time fill the cap: each is far behind the pace
// its deadline asks for, so a newcomer takes the place of the one that
// started first. Before, they were all spared and the newcomer got 503.
void LimitTests::slowBodiesPastTheCapDoNotLockOthersOut()
{
    StandinChild standin(standinProgram, m_dir.filePath("slow-bodies"));
    // A body deadline of 20 s: its pace counts after 2 s.
    standin.setEnvironment({{"RUVO_STANDIN_MAX_CONNECTIONS", "20"}, {"RUVO_STANDIN_BODY_TIMEOUT_MS", "20000"}});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));

    std::vector<std::unique_ptr<QTcpSocket>> drippers;
    for (int i = 0; i < 20; ++i) {
        drippers.push_back(awaitingBody(standin.port(), 1000, 0));
        QVERIFY(drippers.back());
    }
    QTimer drip;
    dripInto(drip, drippers, "x");

    // Once the drippers are judged slow, a newcomer takes a place.
    QTRY_VERIFY_WITH_TIMEOUT(bestOfThreeAnswers(standin.port()).has_value(), 20000);
    const std::optional<qint64> best = bestOfThreeAnswers(standin.port());
    QVERIFY(best);
    qInfo("with the cap full of dripped bodies a new client was answered in %.1f ms", *best / 1000.0);
    QVERIFY2(*best < 1000 * 1000, qPrintable(QString::number(*best)));
    // The oldest went first; the youngest still drips.
    QTRY_COMPARE_WITH_TIMEOUT(drippers.front()->state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(drippers.back()->state(), QAbstractSocket::ConnectedState);
}

// 120-byte bodies dripped at 2 bytes a second would each be whole within the
// minute's deadline, so they were never behind its pace: 260 of them kept
// every newcomer at 503 for that minute. A body is also judged by what comes
// per second, so once their grace is over they make room.
void LimitTests::smallBodiesDrippedDoNotLockOthersOut()
{
    StandinChild standin(standinProgram, m_dir.filePath("small-bodies"));
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error)); // the default cap (256) and deadlines

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTcpSocket>> drippers;
    for (int i = 0; i < 260; ++i) {
        if (auto socket = awaitingBody(standin.port(), 120, 0))
            drippers.push_back(std::move(socket));
    }
    QCOMPARE(int(drippers.size()), 256); // past the cap, all busy in their grace: 503
    QTimer drip;
    dripInto(drip, drippers, "x", 500);

    // The grace is a tenth of the body deadline (6 s); then a newcomer takes
    // the place of the oldest. Before, that took the whole minute; the bound
    // leaves room for a loaded machine that is slow to open the 260.
    QTRY_VERIFY_WITH_TIMEOUT(answerTime(standin.port()).has_value(), 50000);
    qInfo("with 256 bodies dripped at 2 bytes/s a new client was answered %lld ms after the first began",
        clock.elapsed());
    QTRY_COMPARE_WITH_TIMEOUT(drippers.front()->state(), QAbstractSocket::UnconnectedState, 10000);
    QCOMPARE(drippers.back()->state(), QAbstractSocket::ConnectedState);
}

void LimitTests::unfinishedHandshakesDoNotLockTheTlsPort_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<bool>("silent"); // kept open without a ClientHello; else closed at once
    QTest::addColumn<int>("withinMs");
    for (const bool gateway : {false, true}) {
        const char *port = gateway ? "gateway" : "service";
        QTest::addRow("%s: 64 closed in their handshake", port) << gateway << false << 1000;
        // The handshake deadline (2 s) frees their places at the latest.
        QTest::addRow("%s: 64 silent", port) << gateway << true << 2000;
    }
}

// Before, 64 connections closed in their handshake locked a TLS port for
// good, and 64 silent ones made every newcomer wait for the head's deadline
// (10 s): QSslServer counted them all as pending.
void LimitTests::unfinishedHandshakesDoNotLockTheTlsPort()
{
    QFETCH(bool, gateway);
    QFETCH(bool, silent);
    QFETCH(int, withinMs);
    StandinChild standin(standinProgram, m_dir.filePath("tls-handshakes")); // one certificate for all rows
    standin.setArguments({"--https"});
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    const quint16 port = gateway ? standin.gatewayPort() : standin.port();
    const QByteArray path = gateway ? "/close" : "/api/users/auth/plans";
    QVERIFY(answerTime(port, true, path)); // the first handshake sets up the TLS context
    const int openFiles = standin.openFiles();

    // Once the server holds all 64 in their handshake, they close (or stay).
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(connectTo(port));
        QVERIFY(held.back());
    }
    QTRY_VERIFY_WITH_TIMEOUT(standin.openFiles() >= openFiles + 64, 5000);
    if (!silent) {
        for (auto &socket : held)
            socket->close();
    }
    const std::optional<qint64> time = answerTime(port, true, path);
    QVERIFY2(time, "the newcomer was not answered");
    qInfo("a new TLS client was answered in %.1f ms", *time / 1000.0);
    QVERIFY2(*time < withinMs * 1000, qPrintable(QString::number(*time)));

    // Every one of them gives its place back: the silent ones by the deadline.
    QTRY_VERIFY_WITH_TIMEOUT(allClosed(held), 2000 + 3000);
    QTRY_VERIFY_WITH_TIMEOUT(standin.openFiles() <= openFiles, 5000);
    QVERIFY(answerTime(port, true, path));
}

// Before, every odd path stayed in the counters and every zero-padded cover
// id became a picture of its own.
void LimitTests::oddPathsLeaveMemoryFlat()
{
    StandinChild standin(standinProgram, m_dir.filePath("paths"));
    QString error;
    QVERIFY2(standin.start(&error), qPrintable(error));
    auto socket = connectTo(standin.port());
    QVERIFY(socket);

    int serial = 0;
    auto sendOddPaths = [&](int count) {
        const int batch = 250;
        for (int done = 0; done < count; done += batch) {
            QByteArray requests;
            for (int i = 0; i < batch; ++i, ++serial) {
                const QByteArray path = serial % 2 ? "/covers/" + QByteArray(serial % 7 + 1, '0') + "1.png"
                                                   : "/odd/" + QByteArray::number(serial) + "/path";
                requests += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            }
            socket->write(requests);
            QByteArray stream;
            QElapsedTimer clock;
            clock.start();
            while (answersIn(stream) < batch && clock.elapsed() < 30000) {
                socket->waitForReadyRead(1000);
                stream += socket->readAll();
            }
            if (answersIn(stream) != batch || stream.count("HTTP/1.1 404") != batch)
                return false;
        }
        return true;
    };
    QVERIFY(sendOddPaths(2000)); // warm-up
    const qint64 before = standin.residentKb();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sendOddPaths(20000));
    const qint64 elapsed = clock.elapsed();
    const qint64 grown = standin.residentKb() - before;
    qInfo("20000 odd paths in %lld ms; memory grew by %lld kB", elapsed, grown);
    QVERIFY2(grown < 4 * 1024, qPrintable(QString::number(grown)));

    socket->write("GET /dev/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray stats;
    QTRY_VERIFY_WITH_TIMEOUT((stats += socket->readAll()).endsWith("}}"), 10000);
    QVERIFY2(stats.size() < 4096, stats.constData());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program under test comes first; the rest goes to QtTest.
    if (argc < 2) {
        qCritical("usage: standin_limit_tests path/to/ruvo-standin [QtTest options]");
        return 2;
    }
    standinProgram = QString::fromLocal8Bit(argv[1]);
    std::vector<char *> rest {argv[0]};
    for (int i = 2; i < argc; ++i)
        rest.push_back(argv[i]);
    LimitTests tests;
    return QTest::qExec(&tests, int(rest.size()), rest.data());
}

#include "tst_limits.moc"
