#include "qml_engine.h"

#include <QQmlEngine>

void prepareQmlEngine(QQmlEngine &engine)
{
    // The module's qmldir lives in the resources, not beside the program.
    engine.addImportPath(QStringLiteral("qrc:/"));
}
