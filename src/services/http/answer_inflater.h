#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

// Inflates a gzip or zlib ("deflate") answer as its bytes arrive, onto the end
// of the answer's buffer and never past the answer-size bound, so a small
// compressed answer cannot grow into gigabytes in memory.
class AnswerInflater
{
public:
    enum class Step {
        Going, // more input expected
        Ended, // the stream is complete
        Broken, // not a stream of its encoding, or bytes after its end
        TooLong, // inflates past the bound
    };

    AnswerInflater();
    ~AnswerInflater();
    AnswerInflater(const AnswerInflater &) = delete;
    AnswerInflater &operator=(const AnswerInflater &) = delete;

    // Whether a Content-Encoding value is one this inflater reads (gzip,
    // x-gzip, deflate). An empty value or "identity" needs no inflater.
    static bool reads(const QByteArray &contentEncoding);
    static bool isIdentity(const QByteArray &contentEncoding);

    // Inflates input onto out, keeping padding spare bytes of capacity after
    // it; out never grows past maxBytes (none when 0).
    Step feed(QByteArrayView input, QByteArray &out, qint64 maxBytes, qsizetype padding);
    bool ended() const { return m_ended; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_ended = false;
};
