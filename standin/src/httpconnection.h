#pragma once
#include "httplimits.h"
#include "httpmessage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QTcpSocket;

// One client connection: reads requests within the size limits and
// deadlines, hands each whole request on and writes its answer, one request
// at a time (keep-alive and pipelining included). Whatever the client does,
// the connection ends with an answer or closes: a head or a body that does
// not come in time gets 408, a body over the limit 413 (before it is read), a
// malformed head 400; an idle connection is closed. A client that half-closes after
// its requests still gets every answer: the end of input only ends the
// connection once nothing is owed.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle, // waiting for a request
        ReadingHead, // request line and headers
        ReadingBody,
        Handling, // the request is out; waiting for send() or drop()
        Writing, // the answer is being written
        Closing, // answer written; reading what the client still sends, then closing
    };

    // Takes over `socket`.
    HttpConnection(QTcpSocket *socket, const HttpLimits &limits, QObject *parent = nullptr);
    ~HttpConnection() override;

    State state() const { return m_state; }
    // Waiting for a request, for the rest of its head, or for a body that at
    // its pace so far would not be whole by its deadline or comes slower than
    // the least rate: such a connection may give its place to a new one.
    bool isStale() const;
    // How long it has waited for a whole request: since it became idle, or
    // since the first byte of the request it is reading.
    qint64 msWaiting() const;

    // The answer to the request being handled (ignored in any other state).
    void send(const StandinResponse &response);
    // Answers with `response` and closes, whatever the state.
    void refuse(const StandinResponse &response);
    // Closes at once without an answer.
    void drop();

signals:
    // A whole request arrived; the receiver answers with send() or drop(),
    // now or later.
    void requestReady(HttpConnection *connection, const ParsedRequest &request);
    // The connection is over; the receiver deletes it (deleteLater).
    void closed(HttpConnection *connection);
    // A request is refused before it reaches a route (for the request log).
    void refused(int status, const QByteArray &reason);

private:
    void enter(State state, int timeoutMs);
    void processInput();
    bool readHead();
    bool readBody();
    void write(const StandinResponse &response, bool closeAfter);
    void onBytesWritten();
    qint64 pendingOutput() const; // written by us, not yet handed to the kernel
    void onTimeout();
    void startClosing();
    void finish();
    int bodyTimerMs() const;
    void holdInput();
    void releaseInput();
    qint64 bufferedInput() const; // read by Qt, not yet by us

    QTcpSocket *m_socket;
    HttpLimits m_limits;
    State m_state = State::Idle;
    QElapsedTimer m_since;
    QElapsedTimer m_requestStart; // the first byte of the request being read
    QTimer m_timer;
    QByteArray m_buffer; // bytes read but not yet used (at most a head)
    ParsedRequest m_request;
    bool m_closeAfterWrite = false;
    bool m_headOnly = false; // a HEAD request: the answer has no body
    bool m_processing = false;
    bool m_finished = false;
    bool m_tls = false;
    bool m_holding = false; // Qt reads nothing more from the kernel
    bool m_placeholder = false; // a byte put back into the socket to make it hold
    char m_lastRead = '\n';
};
