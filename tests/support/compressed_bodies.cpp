#include "compressed_bodies.h"

#include <zlib.h>

namespace {

constexpr qint64 blockBytes = 1024 * 1024;

// Deflates input with flush into out.
void deflateInto(z_stream &stream, const QByteArray &input, int flush, QByteArray &out)
{
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    char buffer[64 * 1024];
    do {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
}

void appendLittleEndian(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

namespace CompressedBodies {

QByteArray gzip(const QByteArray &data)
{
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    deflateInto(stream, data, Z_FINISH, out);
    deflateEnd(&stream);
    return out;
}

QByteArray gzipOfZeros(qint64 inflatedBytes)
{
    // After a full flush the compressor starts afresh, so every further block
    // of zeros deflates to the same bytes: deflate two, repeat the second.
    const QByteArray zeros(blockBytes, '\0');
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray first;
    deflateInto(stream, zeros, Z_FULL_FLUSH, first);
    QByteArray repeated;
    deflateInto(stream, zeros, Z_FULL_FLUSH, repeated);
    QByteArray end;
    deflateInto(stream, QByteArray(), Z_FINISH, end);
    deflateEnd(&stream);

    const qint64 blocks = inflatedBytes / blockBytes;
    QByteArray out;
    out.reserve(first.size() + repeated.size() * (blocks - 1) + end.size());
    out += first;
    for (qint64 i = 1; i < blocks; ++i)
        out += repeated;
    // The trailer zlib wrote counts the two blocks it saw; this one counts them all.
    out += end.left(end.size() - 8);
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = blockCrc;
    for (qint64 i = 1; i < blocks; ++i)
        crc = crc32_combine(crc, blockCrc, z_off_t(blockBytes));
    appendLittleEndian(out, quint32(crc));
    appendLittleEndian(out, quint32(quint64(blocks * blockBytes) & 0xFFFFFFFFu));
    return out;
}

} // namespace CompressedBodies
