#pragma once

#include <QJSEngine>
#include <QPointer>

class QQmlEngine;

// The one app-wide instance of a C++ QML singleton T (T derives from
// AppSingleton<T>): the composition root makes it and sets it; QML gets that
// same object from create() and never owns it.
template<class T> class AppSingleton
{
public:
    static T *instance() { return s_instance; }
    static void setInstance(T *object) { s_instance = object; }
    static T *create(QQmlEngine *, QJSEngine *)
    {
        Q_ASSERT(s_instance);
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }

private:
    static inline QPointer<T> s_instance;
};
