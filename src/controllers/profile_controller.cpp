#include "profile_controller.h"

#include "api_answer.h"
#include "services/api/api_service.h"

ProfileController::ProfileController(QObject *parent)
    : Controller(parent)
{
    updateLoading(true);
}

void ProfileController::getUserData()
{
    m_failure.clear();
    updateLoading(true);
    ApiService().get(QStringLiteral("users/auth/profile"), this, [this](const HttpResult &result) {
        auto answer = ApiAnswer::read<ProfileResponse>(result, "profile");
        if (const QString *problem = std::get_if<QString>(&answer)) {
            m_failure = *problem;
            updateLoading(false);
            return;
        }
        const ProfileResponse profile = std::get<ProfileResponse>(answer);
        diag(QStringLiteral("getUserData=> "), QStringLiteral("ProfileResponse"));
        if (profile.success == true) {
            diag(QStringLiteral("getUserData=> "), QStringLiteral("true"));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            diag(QStringLiteral("getUserData=> "), profile.message.value_or(QString()));
            m_user = profile.data.value_or(User());
            diag(QStringLiteral("_userData==> "), Mask::personal(name()) + QStringLiteral(", ") + Mask::personal(username()));
        }
        updateLoading(false);
    });
}
