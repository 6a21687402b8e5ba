#pragma once

#include <memory>

// The loading overlay over one request. show() opens it; close() closes it and
// no other. A request that never reaches its caller's answer (the caller went
// first) still closes it: the last copy of the guard closes it when it goes.
class LoadingOverlay
{
public:
    static std::shared_ptr<LoadingOverlay> show();

    LoadingOverlay(const LoadingOverlay &) = delete;
    LoadingOverlay &operator=(const LoadingOverlay &) = delete;
    ~LoadingOverlay() { close(); }

    // Closes this overlay the first time it is called; later calls do nothing.
    void close();

private:
    explicit LoadingOverlay(int round)
        : m_round(round)
    { }
    bool m_open = true;
    int m_round;
};
