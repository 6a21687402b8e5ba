#pragma once

#include "core/app_singleton.h"
#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class ControllerRegistry;
class Notices;
class QQmlEngine;
class QJSEngine;

// The navigation stack. C++ owns it; the window shows it as a list of screens
// of which only the last is visible. A screen is named by its kind
// ("HomeScreen"); its route name is "/" + kind.
class Navigator : public QAbstractListModel, public AppSingleton<Navigator>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(QString topRoute READ topRoute NOTIFY stackChanged)
public:
    enum Role { ScreenIdRole = Qt::UserRole + 1, KindRole, SourceRole, PropertiesRole, IsTopRole };
    // Whether a navigation registers the registration set's factories afresh first.
    enum Controllers { KeepControllers, FreshControllers };
    Q_ENUM(Controllers)

    Navigator(ControllerRegistry *registry, Notices *notices, QObject *parent = nullptr);

    // Where the screen of each kind is defined.
    void registerScreen(const QString &kind, const QUrl &source);
    // The registration set passed with navigations that ask for it.
    void setRegistrationSet(std::function<void()> apply) { m_registrationSet = std::move(apply); }

    Q_INVOKABLE void push(
        const QString &kind, const QVariantMap &properties = {}, Navigator::Controllers controllers = KeepControllers);
    Q_INVOKABLE void replace(
        const QString &kind, const QVariantMap &properties = {}, Navigator::Controllers controllers = KeepControllers);
    Q_INVOKABLE void replaceAll(
        const QString &kind, const QVariantMap &properties = {}, Navigator::Controllers controllers = KeepControllers);
    Q_INVOKABLE void back();
    // The window reports each screen's item once made; the controllers of a
    // screen that leaves are closed only after its item is gone, so that its
    // bindings never see them go.
    Q_INVOKABLE void screenLoaded(int screenId, QObject *item);

    int depth() const { return int(m_stack.size()); }
    QString topRoute() const;
    QStringList routes() const;
    // The newest screen: while a push registers its controllers, the one being pushed.
    int topScreenId() const
    {
        if (m_incomingScreenId)
            return m_incomingScreenId;
        return m_stack.isEmpty() ? 0 : m_stack.constLast().id;
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void stackChanged();

private:
    struct Screen
    {
        int id = 0;
        QString kind;
        QUrl source;
        QVariantMap properties;
    };
    bool isOnTop(const QString &kind) const;
    void removeScreens(int first, int count);
    void addScreen(const QString &kind, const QVariantMap &properties, Controllers controllers);
    void topChanged(int previousTopRow);
    void closeControllersWhenGone(const QList<int> &screenIds);

    ControllerRegistry *m_registry;
    Notices *m_notices;
    QList<Screen> m_stack;
    QHash<int, QPointer<QObject>> m_screenItems;
    QHash<QString, QUrl> m_sources;
    std::function<void()> m_registrationSet;
    int m_nextId = 1;
    int m_incomingScreenId = 0; // set while a push registers the new screen's controllers
};
