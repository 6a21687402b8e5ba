#include "page_zoom.h"

#include "settings/app_config.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <array>

namespace PageZoom {

namespace {

constexpr std::array<double, 13> kSteps {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr double kNear = 0.005; // a stored factor a hair off a step is on it

QString key(const QString &address)
{
    return QStringLiteral("zoom/")
        + QString::fromLatin1(QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

double stepped(double current, int steps)
{
    if (steps == 0)
        return 1.0;
    double factor = current;
    for (; steps > 0; --steps) {
        const auto next = std::find_if(kSteps.cbegin(), kSteps.cend(), [&](double s) { return s > factor + kNear; });
        factor = next == kSteps.cend() ? kSteps.back() : *next;
    }
    for (; steps < 0; ++steps) {
        const auto next = std::find_if(kSteps.crbegin(), kSteps.crend(), [&](double s) { return s < factor - kNear; });
        factor = next == kSteps.crend() ? kSteps.front() : *next;
    }
    return factor;
}

QString file()
{
    const QString folder = AppConfig::current().dataDir;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("book-zoom.ini"));
}

double remembered(const QString &address)
{
    const QString path = file();
    if (path.isEmpty() || address.isEmpty())
        return 1.0;
    bool ok = false;
    const double factor = QSettings(path, QSettings::IniFormat).value(key(address)).toDouble(&ok);
    // Whatever the file holds, the page opens within the steps.
    return ok ? std::clamp(factor, kSteps.front(), kSteps.back()) : 1.0;
}

void remember(const QString &address, double factor)
{
    const QString path = file();
    if (path.isEmpty() || address.isEmpty())
        return;
    QSettings settings(path, QSettings::IniFormat);
    // Only books read at another size are listed.
    if (qAbs(factor - 1.0) < kNear)
        settings.remove(key(address));
    else
        settings.setValue(key(address), factor);
}

void forgetAll()
{
    if (const QString path = file(); !path.isEmpty())
        QFile::remove(path);
}

} // namespace PageZoom
