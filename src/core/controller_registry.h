#pragma once

#include "controller.h"

#include <QHash>
#include <QPointer>

#include <functional>

// Holds at most one controller per controller type. A controller belongs to the
// screen that is newest on the navigation stack when it is made, and is closed
// and removed after that screen has left the stack.
class ControllerRegistry : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<Controller *()>;
    using OwnerProvider = std::function<int()>;

    explicit ControllerRegistry(QObject *parent = nullptr);

    // Yields the newest screen's id (0: no screen yet).
    void setOwnerProvider(OwnerProvider provider) { m_ownerProvider = std::move(provider); }

    template<class T> T *put(T *controller, bool permanent = false)
    {
        return static_cast<T *>(putController(T::staticMetaObject.className(), controller, permanent));
    }
    template<class T, class F> void lazyPut(F factory)
    {
        lazyPutFactory(T::staticMetaObject.className(), [factory] { return static_cast<Controller *>(factory()); });
    }
    template<class T> T *find() { return static_cast<T *>(findController(T::staticMetaObject.className())); }
    template<class T> bool isRegistered() const { return isRegistered(QByteArray(T::staticMetaObject.className())); }

    Controller *putController(const QByteArray &type, Controller *controller, bool permanent);
    void lazyPutFactory(const QByteArray &type, Factory factory);
    Controller *findController(const QByteArray &type);
    bool isRegistered(const QByteArray &type) const;

    // For screens that register their controller themselves: registers a new
    // controller of the type as an instance (or yields the registered one). A
    // controller made by this call also belongs to ownerItem and is removed
    // when that item goes (a tab view, say).
    Controller *acquire(const QByteArray &type, QObject *ownerItem = nullptr);
    // How acquire() makes each type.
    void setMaker(const QByteArray &type, Factory maker) { m_makers.insert(type, std::move(maker)); }

    // Called by the navigator when screens leave the stack. The entries they own
    // count as removed at once, so the incoming screen's registrations take
    // effect; their controllers stay until screensGone().
    void screensRemoved(const QList<int> &screenIds);
    // Called by the navigator once the screens' items are gone: closes the
    // controllers they owned, after the frame.
    void screensGone(const QList<int> &screenIds);

    static void setInstance(ControllerRegistry *registry);
    static ControllerRegistry *instance();

private:
    struct Entry
    {
        QPointer<Controller> controller;
        Factory factory;
        bool permanent = false;
        int owner = 0;
        bool leaving = false; // owned by a screen being replaced
        QObject *ownerItem = nullptr; // a view inside the screen that also owns it
    };

    Controller *make(const QByteArray &type, Entry &entry);
    void retire(Entry &entry);

    void releaseOwnedBy(QObject *ownerItem);
    void closeAfterTheFrame(const QList<QPointer<Controller>> &closing);

    QHash<QByteArray, Entry> m_entries;
    QHash<QByteArray, Factory> m_makers;
    // Replaced while their screen was leaving; closed at that screen's clean-up.
    QList<std::pair<QPointer<Controller>, int>> m_retired;
    OwnerProvider m_ownerProvider;
};
