#include "loading_overlay.h"

#include "notices.h"

std::shared_ptr<LoadingOverlay> LoadingOverlay::show()
{
    if (Notices *notices = Notices::instance())
        notices->showLoading();
    return std::shared_ptr<LoadingOverlay>(new LoadingOverlay);
}

void LoadingOverlay::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (Notices *notices = Notices::instance())
        notices->closeLoadings();
}
