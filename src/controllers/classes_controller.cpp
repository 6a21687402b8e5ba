#include "classes_controller.h"

#include "catalogue_requests.h"
#include "utils/functions.h"
#include "utils/logging.h"

#include <QPointer>

ClassesController::ClassesController(QObject *parent)
    : Controller(parent)
{
    updateLoading(true);
}

void ClassesController::onInit()
{
    getClasses();
    registerNotification();
}

void ClassesController::getClasses()
{
    load(CatalogueRequests::post(CatalogueRequests::actionFields(QStringLiteral("ListClasses"))),
        [this](const HttpResponse &answer) {
            JsonReader reader(*answer.json);
            if (reader.text("status") != QLatin1String("success"))
                return;
            // Whatever was read before a faulty element stays appended.
            const std::optional<QList<SchoolClass>> classes = reader.objects<SchoolClass>("classes");
            if (classes)
                m_classes.append(*classes);
            if (!reader.failed()) {
                if (const auto teachers = reader.objects<Teacher>("teachers"))
                    m_teachers.append(*teachers);
            }
            if (reader.failed()) {
                diag(QStringLiteral("_classes==> "), reader.error()->toString());
                return setFailure(CatalogueRequests::kNoAnswer);
            }
            diag(QStringLiteral("_classes==> "), QString::number(m_classes.count()));
            diag(QStringLiteral("teachers==> "), QString::number(m_teachers.size()));
        });
}

void ClassesController::registerNotification()
{
    // The machine's identifier, so the service can tell this device from others.
    CommonFunctions::getDeviceID(this, [this](const QString &deviceId) {
        const FormFields fields = CatalogueRequests::actionFields(QStringLiteral("RegPush"),
            {{QStringLiteral("uuid"), deviceId}, {QStringLiteral("model"), std::nullopt},
                {QStringLiteral("platform"), QStringLiteral("ios")}});
        ActionApi().postData(fields, nullptr, [](ActionResult result) {
            QString text;
            if (const auto *answer = std::get_if<std::optional<HttpResponse>>(&result))
                text = answer->has_value() ? QString::fromUtf8(Mask::body((*answer)->body)) : QStringLiteral("null");
            else
                text = QStringLiteral("NetworkFailure");
            diag(QStringLiteral("registerNotificationsRes=> "), text);
        });
    });
}

void ClassesController::retry()
{
    if (isLoading())
        return;
    m_classes.clear();
    m_teachers.clear();
    getClasses();
}

void ClassesController::setSelectedDrawerIndex(int index)
{
    m_selectedDrawerIndex = index;
    emit changed();
}
