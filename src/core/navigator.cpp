/*
 * Keeps the screen stack as a list model whose rows give each screen's id, kind, source,
 * properties and whether it is on top. push, replace and replaceAll add a screen, first running
 * the registration set with the new id as owner when asked; back and the replace calls remove
 * screens, telling the registry at once that their entries are leaving and later, once each
 * screen's item is destroyed, that they are gone. The navigator is the registry's owner provider,
 * so controllers made while a screen is newest belong to it.
 */
#include "navigator.h"

#include "controller_registry.h"
#include "logging/logging.h"
#include "notices.h"

#include <QJSEngine>
#include <QPointer>

#include <algorithm>

Navigator::Navigator(ControllerRegistry *registry, Notices *notices, QObject *parent)
    : QAbstractListModel(parent)
    , m_registry(registry)
    , m_notices(notices)
{
    // The registry asks this for the owner of every controller it makes or registers.
    m_registry->setOwnerProvider([this] { return topScreenId(); });
}

void Navigator::registerScreen(const QString &kind, const QUrl &source)
{
    m_sources.insert(kind, source);
}

QString Navigator::topRoute() const
{
    return m_stack.isEmpty() ? QString() : QLatin1Char('/') + m_stack.constLast().kind;
}

QStringList Navigator::routes() const
{
    QStringList out;
    for (const Screen &s : m_stack)
        out.append(QLatin1Char('/') + s.kind);
    return out;
}

bool Navigator::isOnTop(const QString &kind) const
{
    return !m_stack.isEmpty() && m_stack.constLast().kind == kind;
}

void Navigator::push(const QString &kind, const QVariantMap &properties, Controllers controllers)
{
    // Going to the kind already on top does nothing, so a double tap cannot stack the same screen
    // twice.
    if (isOnTop(kind))
        return;
    qCInfo(lcNav).noquote() << "push /" + kind;
    const int previousTop = int(m_stack.size()) - 1;
    addScreen(kind, properties, controllers);
    // previousTop is -1 on an empty stack, and topChanged then refreshes only the new top.
    topChanged(previousTop);
}

void Navigator::replace(const QString &kind, const QVariantMap &properties, Controllers controllers)
{
    if (isOnTop(kind))
        return;
    qCInfo(lcNav).noquote() << "replace with /" + kind;
    // No topChanged here: the row below was not the top before and is not after, and the new row's
    // isTop is read when it is inserted.
    if (!m_stack.isEmpty())
        removeScreens(int(m_stack.size()) - 1, 1);
    addScreen(kind, properties, controllers);
}

void Navigator::replaceAll(const QString &kind, const QVariantMap &properties, Controllers controllers)
{
    qCInfo(lcNav).noquote() << "replace all with /" + kind;
    // Unlike push and replace, this runs even when the kind is already on top, rebuilding it as a
    // new screen with a new id.
    if (!m_stack.isEmpty())
        removeScreens(0, int(m_stack.size()));
    addScreen(kind, properties, controllers);
}

void Navigator::back()
{
    // The loading overlay is modal: a key shortcut must not take its screen away
    // while the request it covers is still running.
    if (m_notices && m_notices->loadingVisible())
        return;
    if (m_notices && m_notices->closeSnack())
        return;
    // A shown snack is closed instead of going back, and the last screen is never popped.
    if (m_stack.size() < 2)
        return;
    qCInfo(lcNav).noquote() << "back from" << topRoute();
    removeScreens(int(m_stack.size()) - 1, 1);
    // The removed row no longer exists, so only the new top needs its isTop refreshed.
    topChanged(-1);
}

void Navigator::removeScreens(int first, int count)
{
    QList<int> ids;
    beginRemoveRows({}, first, first + count - 1);
    for (int i = 0; i < count; ++i)
        ids.append(m_stack.takeAt(first).id);
    endRemoveRows();
    // Marked leaving before the next screen is added, so its registrations replace these entries.
    m_registry->screensRemoved(ids);
    closeControllersWhenGone(ids);
}

void Navigator::screenLoaded(int screenId, QObject *item)
{
    // Reports for screens no longer on the stack are ignored, since nothing would ever take them
    // out again.
    if (item && std::any_of(m_stack.cbegin(), m_stack.cend(), [&](const Screen &s) { return s.id == screenId; }))
        m_screenItems.insert(screenId, item);
}

void Navigator::closeControllersWhenGone(const QList<int> &screenIds)
{
    QList<int> withoutItem;
    for (int id : screenIds) {
        // take() drops the record; a screen whose item never arrived or is already destroyed is
        // cleaned up at once.
        const QPointer<QObject> item = m_screenItems.take(id);
        if (item) {
            ControllerRegistry *registry = m_registry;
            // The registry is the connection's context, so the handler is dropped if the registry
            // goes first.
            connect(item, &QObject::destroyed, registry, [registry, id] { registry->screensGone({id}); });
        } else {
            withoutItem.append(id);
        }
    }
    if (!withoutItem.isEmpty())
        m_registry->screensGone(withoutItem);
}

void Navigator::addScreen(const QString &kind, const QVariantMap &properties, Controllers controllers)
{
    const QUrl source = m_sources.value(kind);
    // An unknown kind is logged yet still added, with an empty source.
    if (source.isEmpty())
        qCCritical(lcNav).noquote() << "no screen of kind" << kind << "is known";
    const int id = m_nextId++;
    // The controllers registered now belong to the screen about to be pushed;
    // they are registered before the model changes, so that nothing else runs
    // between its row's announcement and its arrival.
    if (controllers == FreshControllers && m_registrationSet) {
        m_incomingScreenId = id;
        m_registrationSet();
        m_incomingScreenId = 0;
    }
    const int row = int(m_stack.size());
    beginInsertRows({}, row, row);
    m_stack.append(Screen {id, kind, source, properties});
    endInsertRows();
    emit stackChanged();
}

void Navigator::topChanged(int previousTopRow)
{
    // The bounds check covers -1 and a row removed since.
    if (previousTopRow >= 0 && previousTopRow < m_stack.size()) {
        const QModelIndex i = index(previousTopRow);
        emit dataChanged(i, i, {IsTopRole});
    }
    if (!m_stack.isEmpty()) {
        const QModelIndex top = index(int(m_stack.size()) - 1);
        emit dataChanged(top, top, {IsTopRole});
    }
    emit stackChanged();
}

int Navigator::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_stack.size());
}

QVariant Navigator::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_stack.size())
        return {};
    const Screen &s = m_stack.at(index.row());
    switch (role) {
    case ScreenIdRole:
        return s.id;
    case KindRole:
        return s.kind;
    case SourceRole:
        return s.source;
    case PropertiesRole:
        return s.properties;
    case IsTopRole:
        // Worked out from position, not stored, so topChanged must announce both the old and the
        // new top whenever the top moves.
        return index.row() == m_stack.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> Navigator::roleNames() const
{
    return {{ScreenIdRole, "screenId"}, {KindRole, "kind"}, {SourceRole, "source"},
        {PropertiesRole, "screenProperties"}, {IsTopRole, "isTop"}};
}
