#pragma once
#include <QString>

// The client sends the gateway's verification answer, written out in its
// plain "{name: value, ...}" notation, as the payment details of a card
// payment. This finds the transaction reference in it (empty if none).
QString referenceFromPaymentDetails(const QString &details);
