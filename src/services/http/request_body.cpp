#include "request_body.h"

#include <QRandomGenerator>

#include <cstring>

OneShotBody::OneShotBody(QByteArray bytes, QObject *parent)
    : QIODevice(parent)
    , m_bytes(std::move(bytes))
{
    open(QIODevice::ReadOnly);
}

bool OneShotBody::reset()
{
    if (m_started)
        return false;
    return QIODevice::reset();
}

bool OneShotBody::seek(qint64 position)
{
    // Going back over bytes already handed out would be a second sending.
    if (m_started && position < pos())
        return false;
    return QIODevice::seek(position);
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 n = qMin(maxSize, qint64(m_bytes.size()) - at);
    if (n <= 0)
        return at >= m_bytes.size() ? -1 : 0;
    m_started = true;
    std::memcpy(data, m_bytes.constData() + at, size_t(n));
    return n;
}

namespace Multipart {

namespace {

QByteArray quotedName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

QByteArray randomBoundary()
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray boundary = "ruvo-";
    for (int i = 0; i < 32; ++i)
        boundary += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    return boundary;
}

} // namespace

Encoded encode(const FormFields &fields)
{
    const QByteArray boundary = randomBoundary();
    QByteArray body;
    for (const FormField &field : fields) {
        if (field.value.isAbsent())
            continue;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + quotedName(field.name) + "\"\r\n\r\n"
            + field.value.text()->toUtf8() + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body};
}

} // namespace Multipart
