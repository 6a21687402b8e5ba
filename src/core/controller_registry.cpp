/*
 * Keeps one entry per controller type name, each holding either a live controller or a factory
 * that makes it on first find or acquire, plus the id of the screen that was newest when it was
 * made. The navigator drives removal in two steps: screensRemoved marks a screen's entries as
 * leaving so that new registrations replace them, and screensGone erases them and closes their
 * controllers, along with any retired ones, one event-loop turn later. An entry may also belong to
 * a view item and goes when that item is destroyed. Each controller made or registered here is
 * reparented to the registry and gets onInit before it is returned.
 */
#include "controller_registry.h"

#include "logging/logging.h"

#include <QTimer>

namespace {
// A QPointer, so instance() yields null once the registry set here has been destroyed.
QPointer<ControllerRegistry> g_instance;
}

ControllerRegistry::ControllerRegistry(QObject *parent)
    : QObject(parent)
{ }

ControllerRegistry *ControllerRegistry::instance()
{
    return g_instance;
}

void ControllerRegistry::setInstance(ControllerRegistry *registry)
{
    g_instance = registry;
}

bool ControllerRegistry::isRegistered(const QByteArray &type) const
{
    const auto it = m_entries.constFind(type);
    // An entry marked leaving counts as absent, so a screen shown right after its owner left
    // registers afresh.
    return it != m_entries.cend() && !it->leaving;
}

void ControllerRegistry::retire(Entry &entry)
{
    // A factory-only entry has nothing to close; a made controller is set aside with its owning
    // screen's id so that screensGone for that screen closes it.
    if (entry.controller)
        m_retired.append({entry.controller, entry.owner});
}

Controller *ControllerRegistry::putController(const QByteArray &type, Controller *controller, bool permanent)
{
    auto it = m_entries.find(type);
    if (it != m_entries.end() && !it->leaving) {
        // The type is registered (lazily made, or only as a factory): the
        // registered one wins and keeps its own lifetime, even when the new
        // one was to be permanent; the new object is dropped without its onInit.
        if (controller != it->controller)
            controller->deleteLater();
        // A factory-only entry is made now, so the caller always gets a live controller back.
        return it->controller ? it->controller.data() : make(type, *it);
    }
    // An entry found here is leaving: its controller is retired rather than dropped, because the
    // leaving screen's items may still bind to it.
    if (it != m_entries.end())
        retire(*it);
    controller->setParent(this);
    Entry &entry = m_entries[type];
    // The owner is the newest screen's id, which during a fresh push is the incoming screen's; it
    // is 0 without a provider or before any screen.
    entry = Entry {controller, {}, permanent, m_ownerProvider ? m_ownerProvider() : 0, false};
    qCDebug(lcNav) << "registered" << type << "owned by screen" << entry.owner;
    controller->onInit();
    return controller;
}

void ControllerRegistry::lazyPutFactory(const QByteArray &type, Factory factory)
{
    auto it = m_entries.find(type);
    if (it != m_entries.end() && !it->leaving)
        return;
    if (it != m_entries.end())
        retire(*it);
    // A lazy entry starts with owner 0 and no controller; make() sets the owner when the
    // controller is first needed.
    m_entries[type] = Entry {{}, std::move(factory), false, 0, false};
}

Controller *ControllerRegistry::make(const QByteArray &type, Entry &entry)
{
    Controller *controller = entry.factory();
    controller->setParent(this);
    entry.controller = controller;
    entry.owner = m_ownerProvider ? m_ownerProvider() : 0;
    qCDebug(lcNav) << "made" << type << "owned by screen" << entry.owner;
    controller->onInit();
    return controller;
}

Controller *ControllerRegistry::findController(const QByteArray &type)
{
    auto it = m_entries.find(type);
    if (it == m_entries.end()) {
        // An unknown type yields null, so callers must check. A leaving entry is still found here,
        // unlike in isRegistered.
        qCCritical(lcNav) << "no controller of type" << type << "is registered";
        return nullptr;
    }
    return it->controller ? it->controller.data() : make(type, *it);
}

Controller *ControllerRegistry::acquire(const QByteArray &type, QObject *ownerItem)
{
    auto it = m_entries.find(type);
    // Worked out before anything changes: true when this call is the one that creates the
    // controller, and only then is ownerItem attached, so an item acquiring an already live
    // controller does not take it over.
    const bool willMake = it == m_entries.end() || it->leaving || !it->controller;
    Controller *controller = nullptr;
    if (it != m_entries.end() && !it->leaving) {
        controller = it->controller ? it->controller.data() : make(type, *it);
    } else {
        // With no usable entry the type's maker from setMaker is used, and putController registers
        // the result as a non-permanent instance owned by the newest screen.
        const Factory maker = m_makers.value(type);
        if (!maker) {
            qCCritical(lcNav) << "no controller of type" << type << "can be made";
            return nullptr;
        }
        controller = putController(type, maker(), false);
    }
    if (willMake && ownerItem) {
        // Looked up again by key, since putController may have inserted the entry after the
        // iterator was taken.
        m_entries[type].ownerItem = ownerItem;
        connect(ownerItem, &QObject::destroyed, this, [this, ownerItem] { releaseOwnedBy(ownerItem); });
    }
    return controller;
}

void ControllerRegistry::releaseOwnedBy(QObject *ownerItem)
{
    QList<QPointer<Controller>> closing;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Permanent entries outlive their item; the others are erased at once and closed after the
        // frame.
        if (it->ownerItem == ownerItem && !it->permanent) {
            closing.append(it->controller);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    closeAfterTheFrame(closing);
}

void ControllerRegistry::screensRemoved(const QList<int> &screenIds)
{
    // The entries of a screen that went count as removed at once, whichever
    // operation took it off: a screen shown right after (a back followed by a
    // push, say) must not be handed a controller that is about to be closed.
    for (Entry &entry : m_entries) {
        // Factory-only entries have no controller and stay registered.
        if (entry.controller && !entry.permanent && screenIds.contains(entry.owner))
            entry.leaving = true;
    }
}

void ControllerRegistry::screensGone(const QList<int> &screenIds)
{
    QList<QPointer<Controller>> closing;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry &entry = it.value();
        if (entry.controller && !entry.permanent && screenIds.contains(entry.owner)) {
            closing.append(entry.controller);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Controllers retired while these screens were leaving are closed in the same pass.
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if (screenIds.contains(it->second)) {
            closing.append(it->first);
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
    closeAfterTheFrame(closing);
}

void ControllerRegistry::closeAfterTheFrame(const QList<QPointer<Controller>> &closing)
{
    // After the frame in which their screen or view went, so that its last
    // bindings still resolve.
    QTimer::singleShot(0, this, [closing] {
        // Entries are QPointers, so a controller deleted elsewhere before the timer fires is
        // skipped.
        for (const QPointer<Controller> &controller : closing) {
            if (!controller)
                continue;
            qCDebug(lcNav) << "closing" << controller->metaObject()->className();
            controller->onClose();
            controller->deleteLater();
        }
    });
}
