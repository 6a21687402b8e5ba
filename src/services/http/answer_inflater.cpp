#include "answer_inflater.h"

#include <zlib.h>

namespace {

// Inflated bytes made room for at a time.
constexpr qsizetype stepBytes = 64 * 1024;

QByteArray normalised(const QByteArray &contentEncoding)
{
    return contentEncoding.trimmed().toLower();
}

} // namespace

struct AnswerInflater::Stream
{
    z_stream z {};
    bool ok = false;
};

AnswerInflater::AnswerInflater()
    : m_stream(std::make_unique<Stream>())
{
    // 15 + 32: a gzip or a zlib header, told apart by its first bytes.
    m_stream->ok = inflateInit2(&m_stream->z, 15 + 32) == Z_OK;
}

AnswerInflater::~AnswerInflater()
{
    if (m_stream->ok)
        inflateEnd(&m_stream->z);
}

bool AnswerInflater::reads(const QByteArray &contentEncoding)
{
    const QByteArray e = normalised(contentEncoding);
    return e == "gzip" || e == "x-gzip" || e == "deflate";
}

bool AnswerInflater::isIdentity(const QByteArray &contentEncoding)
{
    const QByteArray e = normalised(contentEncoding);
    return e.isEmpty() || e == "identity";
}

AnswerInflater::Step AnswerInflater::feed(QByteArrayView input, QByteArray &out, qint64 maxBytes, qsizetype padding)
{
    if (!m_stream->ok)
        return Step::Broken;
    if (m_ended)
        return input.isEmpty() ? Step::Ended : Step::Broken;
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    z.avail_in = uInt(input.size());
    while (true) {
        qsizetype room = stepBytes;
        if (maxBytes > 0) {
            // One byte past the bound shows that the stream goes on beyond it.
            room = qsizetype(qMin<qint64>(room, maxBytes + 1 - out.size()));
        }
        const qsizetype at = out.size();
        const qsizetype need = at + room + padding;
        if (out.capacity() < need) {
            qsizetype grown = qMax(out.capacity() * 2, need);
            if (maxBytes > 0)
                grown = qMin(grown, qMax(need, qsizetype(maxBytes) + 1 + padding));
            out.reserve(grown);
        }
        out.resize(at + room);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + at);
        z.avail_out = uInt(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        out.resize(at + room - qsizetype(z.avail_out));
        if (maxBytes > 0 && out.size() > maxBytes)
            return Step::TooLong;
        if (status == Z_STREAM_END) {
            m_ended = true;
            return z.avail_in == 0 ? Step::Ended : Step::Broken;
        }
        if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out > 0))
            return Step::Going; // all input taken; waits for more
        if (status != Z_OK)
            return Step::Broken;
    }
}
