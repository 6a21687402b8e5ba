#pragma once

#include <memory>

// The loading overlay over one request. show() opens it; close() closes the
// loading overlays as the notice overlay does (every one that is open). A
// request that never reaches its caller's answer (the caller went first) still
// closes it: the last copy of the guard closes it when it goes.
class LoadingOverlay
{
public:
    static std::shared_ptr<LoadingOverlay> show();

    LoadingOverlay(const LoadingOverlay &) = delete;
    LoadingOverlay &operator=(const LoadingOverlay &) = delete;
    ~LoadingOverlay() { close(); }

    // Closes the loading overlays the first time it is called; later calls do nothing.
    void close();

private:
    LoadingOverlay() = default;
    bool m_open = true;
};
