#include "httpconnection.h"

#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {
// How much Qt may buffer from the socket before it stops reading: the kernel
// holds the rest and the client waits.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_limits(limits)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::processInput);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    // Over TLS, bytesWritten() only says the text was encrypted; the
    // encrypted bytes may still wait for the socket.
    if (auto *ssl = qobject_cast<QSslSocket *>(m_socket)) {
        m_tls = true;
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onBytesWritten);
    }
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            finish();
    });
    enter(State::Idle, m_limits.idleTimeoutMs);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &HttpConnection::finish, Qt::QueuedConnection);
    else if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
}

// Qt closes a socket as soon as it reads the end of input, dropping what it
// has not written yet; a client that half-closes after its request would
// lose the answer. While an answer is owed, Qt's read buffer is kept full
// (with a byte put back if need be), so that Qt reads nothing more, the end
// of input included, until the answer is out and what came before is used.
void HttpConnection::holdInput()
{
    // Over TLS, Qt reads the TCP socket under the TLS layer whatever this
    // buffer holds; there answers are flushed at once instead.
    if (m_holding || m_tls || m_finished || !m_socket->isReadable())
        return;
    if (m_socket->bytesAvailable() == 0) {
        m_socket->ungetChar(m_lastRead);
        m_placeholder = true;
    }
    m_socket->setReadBufferSize(m_socket->bytesAvailable());
    m_holding = true;
}

void HttpConnection::releaseInput()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (m_placeholder) {
        m_placeholder = false;
        m_socket->skip(1);
    }
    m_socket->setReadBufferSize(kSocketReadBuffer);
}

qint64 HttpConnection::bufferedInput() const
{
    return m_buffer.size() + m_socket->bytesAvailable() - (m_placeholder ? 1 : 0);
}

HttpConnection::~HttpConnection()
{
    m_socket->disconnect(this); // the socket goes after this object's members
}

void HttpConnection::enter(State state, int timeoutMs)
{
    m_state = state;
    m_since.start();
    if (timeoutMs > 0)
        m_timer.start(timeoutMs);
    else
        m_timer.stop();
}

void HttpConnection::processInput()
{
    if (m_finished || m_processing)
        return;
    if (m_state == State::Closing) {
        m_socket->skip(m_socket->bytesAvailable()); // read and forget
        return;
    }
    m_processing = true;
    // Only where more input is read; an answer still owed keeps it held.
    if (m_state == State::Idle || m_state == State::ReadingHead || m_state == State::ReadingBody)
        releaseInput();
    bool progress = true;
    while (progress && !m_finished) {
        switch (m_state) {
        case State::Idle:
        case State::ReadingHead:
            progress = readHead();
            break;
        case State::ReadingBody:
            progress = readBody();
            break;
        case State::Writing:
            // Over TLS the answer goes out now, before Qt may see the end of
            // input; once it is out, a pipelined request follows at once.
            progress = m_tls && m_socket->flush() && m_state == State::Idle;
            break;
        default:
            progress = false; // an answer is pending; the rest waits in the socket
            break;
        }
    }
    m_processing = false;
}

// Returns true when the state moved on.
bool HttpConnection::readHead()
{
    const qint64 room = m_limits.maxHeaderBytes + 4 - m_buffer.size();
    if (room > 0 && m_socket->bytesAvailable() > 0) {
        const QByteArray part = m_socket->read(room);
        if (!part.isEmpty()) {
            m_buffer += part;
            m_lastRead = part.back();
        }
    }
    if (m_state == State::Idle) {
        // Blank lines between requests are not a request yet.
        qsizetype blanks = 0;
        while (blanks < m_buffer.size() && (m_buffer[blanks] == '\r' || m_buffer[blanks] == '\n'))
            ++blanks;
        m_buffer.remove(0, blanks);
    }
    if (m_buffer.isEmpty())
        return false;
    if (m_state == State::Idle) {
        enter(State::ReadingHead, m_limits.headerTimeoutMs); // the deadline runs from the first byte
        m_requestStart.start();
    }

    const qsizetype end = requestHeadEnd(m_buffer);
    if (end < 0) {
        if (m_buffer.size() > m_limits.maxHeaderBytes)
            refuse(StandinResponse::text("Request header fields too large", 431));
        else if (!m_buffer.contains('\n') && m_buffer.size() > m_limits.maxRequestLineBytes)
            refuse(StandinResponse::text("URI too long", 414));
        return false;
    }
    auto parsed = parseRequestHead(m_buffer.left(end), m_limits);
    m_buffer.remove(0, end);
    if (const HeadError *error = std::get_if<HeadError>(&parsed)) {
        refuse(StandinResponse::text(error->reason, error->status));
        return false;
    }
    m_request = ParsedRequest {std::get<RequestHead>(std::move(parsed)), QByteArray()};
    m_headOnly = m_request.head.method == "HEAD";
    if (m_request.head.contentLength > m_limits.maxBodyBytes) {
        refuse(StandinResponse::text(
            "Request body too large: at most " + QByteArray::number(m_limits.maxBodyBytes) + " bytes", 413));
        return false;
    }
    if (m_request.head.contentLength > 0) {
        if (m_request.head.expectContinue)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        // No reserve(): memory follows what arrives, not what the head claims.
        enter(State::ReadingBody, 0);
        m_timer.start(bodyTimerMs());
        return true;
    }
    enter(State::Handling, 0);
    holdInput();
    emit requestReady(this, m_request);
    return true;
}

bool HttpConnection::readBody()
{
    const qint64 before = m_request.body.size();
    qint64 need = m_request.head.contentLength - before;
    if (!m_buffer.isEmpty()) {
        const QByteArray part = m_buffer.left(need);
        m_buffer.remove(0, part.size());
        m_request.body += part;
        need -= part.size();
    }
    if (need > 0 && m_socket->bytesAvailable() > 0) {
        const QByteArray part = m_socket->read(need);
        if (!part.isEmpty()) {
            m_request.body += part;
            m_lastRead = part.back();
        }
    }
    if (m_request.body.size() < m_request.head.contentLength) {
        if (m_request.body.size() > before)
            m_timer.start(bodyTimerMs()); // still coming
        return false;
    }
    enter(State::Handling, 0);
    holdInput();
    emit requestReady(this, m_request);
    return true;
}

// A byte now and then keeps the idle timer from firing, but not the
// deadline of the whole body.
int HttpConnection::bodyTimerMs() const
{
    const qint64 left = m_limits.bodyTimeoutMs - m_since.elapsed();
    return int(std::clamp<qint64>(left, 1, m_limits.idleTimeoutMs));
}

bool HttpConnection::isStale() const
{
    switch (m_state) {
    case State::Idle:
    case State::ReadingHead:
        return true;
    case State::ReadingBody: {
        // The pace is judged after a grace, so a client waiting for "100
        // Continue" or a round trip away is not taken for a slow one.
        const qint64 elapsed = m_since.elapsed();
        const qint64 grace = std::min<qint64>(m_limits.idleTimeoutMs, m_limits.bodyTimeoutMs / 10);
        const qint64 judged = elapsed - grace;
        if (judged <= 0)
            return false;
        const double got = double(m_request.body.size());
        // Behind the pace that brings the whole body by its deadline: it
        // would end in 408 anyway, and meanwhile it holds a place.
        if (got * m_limits.bodyTimeoutMs < double(m_request.head.contentLength) * judged)
            return true;
        // Slower than any client sends: a small body dripped a byte at a time
        // is never behind that pace, yet holds its place for the whole deadline.
        return got * 1000 < double(m_limits.minBodyRate) * elapsed;
    }
    default:
        return false;
    }
}

qint64 HttpConnection::msWaiting() const
{
    return m_state == State::Idle ? m_since.elapsed() : m_requestStart.elapsed();
}

void HttpConnection::send(const StandinResponse &response)
{
    if (m_state != State::Handling || m_finished)
        return;
    write(response, !m_request.head.keepAlive);
}

void HttpConnection::refuse(const StandinResponse &response)
{
    if (m_finished || m_state == State::Closing || m_state == State::Writing)
        return;
    m_headOnly = false;
    emit refused(response.status, response.body.trimmed());
    write(response, true);
}

void HttpConnection::write(const StandinResponse &response, bool closeAfter)
{
    m_closeAfterWrite = closeAfter;
    const int status = response.status;
    const bool hasBody = status >= 200 && status != 204 && status != 304;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (hasBody) {
        out += "Content-Type: " + response.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (hasBody && !m_headOnly)
        out += response.body;
    enter(State::Writing, m_limits.idleTimeoutMs);
    holdInput();
    m_socket->write(out);
    // Over TLS the input cannot be held: the answer goes to the kernel now,
    // before Qt may read an end of input and close.
    if (m_tls)
        m_socket->flush();
}

void HttpConnection::onBytesWritten()
{
    if (m_state != State::Writing)
        return;
    if (pendingOutput() > 0) {
        m_timer.start(m_limits.idleTimeoutMs); // the client is reading
        return;
    }
    m_request = ParsedRequest(); // its body may be large
    if (m_closeAfterWrite) {
        startClosing();
        return;
    }
    enter(State::Idle, m_limits.idleTimeoutMs);
    // A pipelined request may already wait in the buffers; it comes before
    // whatever Qt reads next, the end of input included.
    if (bufferedInput() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::processInput, Qt::QueuedConnection);
    else
        releaseInput();
}

qint64 HttpConnection::pendingOutput() const
{
    const auto *ssl = qobject_cast<const QSslSocket *>(m_socket);
    return m_socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

// Closing at once while the client still sends would reset the connection
// and could lose the answer on its way: stop sending, read and forget what
// still comes for a short while, then close.
void HttpConnection::startClosing()
{
    enter(State::Closing, m_limits.lingerMs);
    releaseInput();
    m_buffer.clear();
    if (qobject_cast<QSslSocket *>(m_socket)) {
        // TLS ends with its own close alert, after what is still buffered;
        // shutting the descriptor under the TLS layer loses the answer.
        m_socket->disconnectFromHost();
        return;
    }
#ifdef Q_OS_UNIX
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    m_socket->skip(m_socket->bytesAvailable());
#else
    m_socket->disconnectFromHost();
#endif
}

void HttpConnection::onTimeout()
{
    switch (m_state) {
    case State::Idle:
        m_socket->disconnectFromHost();
        finish();
        break;
    case State::ReadingHead:
        refuse(StandinResponse::text("Request header timeout", 408));
        break;
    case State::ReadingBody:
        refuse(StandinResponse::text("Request body timeout", 408));
        break;
    case State::Writing: // the client does not read its answer
    case State::Closing:
        drop();
        break;
    case State::Handling:
        break;
    }
}

void HttpConnection::drop()
{
    if (m_finished)
        return;
    m_socket->abort();
    finish();
}

void HttpConnection::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    emit closed(this);
}
