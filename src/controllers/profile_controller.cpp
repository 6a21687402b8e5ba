#include "profile_controller.h"

#include "api_answer.h"

ProfileController::ProfileController(QObject *parent)
    : Controller(parent)
{
    updateLoading(true);
}

void ProfileController::getUserData()
{
    load(ApiAnswer::get<ProfileResponse>(QStringLiteral("users/auth/profile"), "profile"),
        [this](const ProfileResponse &profile) {
            diag(QStringLiteral("getUserData=> "), QStringLiteral("ProfileResponse"));
            if (profile.success != true)
                return;
            diag(QStringLiteral("getUserData=> "), QStringLiteral("true"));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            m_user = profile.data.value_or(User());
            diag(QStringLiteral("_userData==> "),
                Mask::personal(name()) + QStringLiteral(", ") + Mask::personal(username()));
        });
}
