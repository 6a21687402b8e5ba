/*
 * Opens the loading overlay through Notices and keeps the current loading round, so a later close
 * counts down only if closeLoadings has not begun a new round since.
 */
#include "loading_overlay.h"

#include "notices.h"

std::shared_ptr<LoadingOverlay> LoadingOverlay::show()
{
    Notices *notices = Notices::instance();
    if (notices)
        notices->showLoading();
    return std::shared_ptr<LoadingOverlay>(new LoadingOverlay(notices ? notices->loadingRound() : 0));
}

void LoadingOverlay::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (Notices *notices = Notices::instance())
        notices->closeLoading(m_round);
}
