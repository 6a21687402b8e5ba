#pragma once

#include "records/form_fields.h"

#include <QByteArray>
#include <QIODevice>

// The body of a request that must reach the service at most once.
//
// Qt's HTTP layer sends a request again, POST included, when the connection
// drops after the request went out but before the answer came. To do that it
// rewinds the body; this device refuses to rewind once it has been read, so the
// network layer fails the call with ContentReSendError instead of placing a
// second order.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_started = false;
};

namespace Multipart {

// A multipart/form-data body: one text part per field, absent fields left out.
struct Encoded
{
    QByteArray contentType; // "multipart/form-data; boundary=..."
    QByteArray body;
};
Encoded encode(const FormFields &fields);

} // namespace Multipart
