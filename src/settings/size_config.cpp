/*
 * Keeps one process-wide SizeConfig and hands it to QML under C++ ownership, so the QML engine
 * never deletes the static object.
 */
#include "size_config.h"

#include <QJSEngine>

SizeConfig *SizeConfig::instance()
{
    static SizeConfig config(nullptr);
    return &config;
}

SizeConfig *SizeConfig::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void SizeConfig::initSize(double width, double height)
{
    m_width = width;
    m_height = height;
    emit measured();
}
