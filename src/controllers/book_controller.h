#pragma once

#include "core/controller.h"

// The book screen's controller; it holds no data of its own.
class BookController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
public:
    using Controller::Controller;

    // Announces a change; the address is not kept.
    Q_INVOKABLE void setUrl(const QString &url);
    // The screen's first display: writes the book's address to the log.
    Q_INVOKABLE void shown(const QString &url);
};
