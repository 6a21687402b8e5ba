#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <variant>

struct HttpLimits;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request line and its headers, checked.
struct RequestHead
{
    QByteArray method; // GET, POST, ...
    QUrl url; // path and query of the origin-form target
    bool http10 = false; // HTTP/1.0 rather than HTTP/1.1
    HeaderList headers; // names as sent, values without surrounding blanks
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;

    QByteArray header(const QByteArray &name) const; // case-insensitive; first one
};

// Why a head was refused: the status to answer and a short reason.
struct HeadError
{
    int status;
    QByteArray reason;
};

// Where the head that starts `buffer` ends (the index just past its blank
// line), or -1 while it is incomplete. Empty lines before a request line
// are allowed and belong to the head.
qsizetype requestHeadEnd(const QByteArray &buffer);

// Reads a whole head (request line, header lines, blank line). Refuses with
// 400 what is malformed (a header line without a colon, a blank before the
// colon, a control character, a folded line, a bad Content-Length, an
// absolute or odd target, no Host in HTTP/1.1 or two), 414/431 what is too
// long, 421 a Host that names another computer, 501 a method or any transfer
// coding and 505 another HTTP version.
std::variant<RequestHead, HeadError> parseRequestHead(const QByteArray &head, const HttpLimits &limits);
