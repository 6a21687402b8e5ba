#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Captures what a test writes to the standard output and error streams and
// through Qt's message handler, from construction until text() is called
// (or destruction).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Stops capturing; everything written meanwhile.
    QString text();
    // Messages that went through Qt's message handler while capturing.
    QStringList messages() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
