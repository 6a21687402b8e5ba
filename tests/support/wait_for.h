#pragma once

#include <QTest>

#include <optional>

// Starts an asynchronous call and runs the event loop until its callback has
// run (or timeoutMs passed); the callback's argument, if any.
template<class R, class Start> std::optional<R> waitForResult(Start start, int timeoutMs = 10000)
{
    std::optional<R> out;
    start([&out](R value) { out.emplace(std::move(value)); });
    (void)QTest::qWaitFor([&out] { return out.has_value(); }, timeoutMs);
    return out;
}

// Runs the event loop for ms where a test shows that something does NOT
// happen (no request goes out, nothing closes): a wait for something that
// does happen waits on its state with QTRY_* instead.
inline void expectQuietFor(int ms)
{
    QTest::qWait(ms);
}
