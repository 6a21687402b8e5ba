/*
 * Loads the home tab's classes and teachers through the ListClasses action and registers the
 * device for push notifications with RegPush; onInit starts both. The load callback fills the
 * class model and the teacher list even when the answer is partly faulty, and then reports the
 * fault. retry reloads only when no load is running. The drawer index is plain state kept for QML.
 */
#include "classes_controller.h"

#include "logging/logging.h"
#include "requests/catalogue_requests.h"
#include "settings/device_id.h"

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
    loadKept(QStringLiteral("classes"),
        CatalogueRequests::post(CatalogueRequests::actionFields(QStringLiteral("ListClasses"))),
        [this](const HttpResponse &answer) {
            JsonReader reader(*answer.json);
            // A missing or non-success status returns false before either list is touched.
            if (reader.text("status") != QLatin1String("success"))
                return false;
            // Whatever was read before a faulty element is shown.
            const std::optional<QList<SchoolClass>> classes = reader.objects<SchoolClass>("classes");
            QList<Teacher> teachers;
            // Teachers are read only if the classes were read without fault; after a fault the
            // teacher list is set empty.
            if (!reader.failed()) {
                if (const auto read = reader.objects<Teacher>("teachers"))
                    teachers = *read;
            }
            m_classes.setClasses(classes.value_or(QList<SchoolClass>()));
            m_teachers = teachers;
            // The failure is reported after the model and the list are set, so partial data stays
            // visible beside the failure text.
            if (reader.failed()) {
                diag(QStringLiteral("_classes==> "), reader.error()->toString());
                setFailure(CatalogueRequests::kNoAnswer);
                return false;
            }
            diag(QStringLiteral("_classes==> "), QString::number(m_classes.count()));
            diag(QStringLiteral("teachers==> "), QString::number(m_teachers.size()));
            return true;
        });
}

void ClassesController::registerNotification()
{
    // The machine's identifier, so the service can tell this device from others.
    DeviceId::read(this, [this](const QString &deviceId) {
        const FormFields fields = CatalogueRequests::actionFields(QStringLiteral("RegPush"),
            {{QStringLiteral("uuid"), deviceId}, {QStringLiteral("model"), std::nullopt},
                {QStringLiteral("platform"), QStringLiteral("ios")}});
        // The answer is only logged, with its body masked; the user sees no outcome of this
        // request.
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
    // A retry during a load is ignored, which avoids a second request while one is running.
    if (isLoading())
        return;
    getClasses();
}

void ClassesController::setSelectedDrawerIndex(int index)
{
    m_selectedDrawerIndex = index;
    emit changed();
}
