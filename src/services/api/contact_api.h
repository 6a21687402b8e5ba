#pragma once

#include "services/http/http_client.h"

// The client of the contact-message service: one JSON POST to the configured
// address, the session's bearer token when one is stored, statuses 200 to 299.
namespace ContactApi {

struct Message
{
    QString name;
    QString phone;
    QString email;
    QString details;
};

// The service has no time limit of its own; the overlay must not stay up for good.
inline constexpr int timeoutMs = 30000;

// The members in the order the service expects them.
QByteArray body(const Message &message);
void send(const Message &message, QObject *context, HttpCallback done);

} // namespace ContactApi
