#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A card payment between the gateway's initialisation and the service's
// record of it. Kept on disk until the service has recorded it or the
// gateway says it was never paid, so that money taken is never lost.
struct PendingPayment
{
    enum class State {
        Started, // the gateway gave a reference; the page may still be open
        Paid, // the gateway took the money; the service has not recorded it yet
        Refused, // paid, and the service refused to record it: the user must contact support
    };

    QString reference;
    qint64 planId = 0;
    QString method = QStringLiteral("visa");
    qint64 amount = 0; // hundredths of the displayed currency unit
    QString account; // the user id (else the e-mail address) of the session that paid
    QDateTime createdAt;
    State state = State::Started;
    bool accountWasActive = false; // as the plans screen knew it when the payment started
    QString refusal; // the service's message when it refused

    QJsonObject toJson() const;
    // No value for an object that is not a record of ours.
    static std::optional<PendingPayment> fromJson(const QJsonObject &object);
};
