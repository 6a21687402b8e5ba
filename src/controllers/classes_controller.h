#pragma once

#include "core/controller.h"
#include "models/catalogue_list_models.h"

// The class list of the home tab: loads the classes and teachers and registers
// the device for notifications, both when made. Also keeps the drawer's
// highlighted row.
class ClassesController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    Q_PROPERTY(int selectedDrawerIndex READ selectedDrawerIndex NOTIFY changed)
    Q_PROPERTY(ClassListModel *classes READ classesModel CONSTANT)
public:
    explicit ClassesController(QObject *parent = nullptr);

    void onInit() override;
    void getClasses();
    void registerNotification();
    // After a failed or empty load: the list is loaded again from scratch.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void setSelectedDrawerIndex(int index);

    int selectedDrawerIndex() const { return m_selectedDrawerIndex; }
    ClassListModel *classesModel() { return &m_classes; }
    const QList<SchoolClass> &classes() const { return m_classes.items(); }
    const QList<Teacher> &teachers() const { return m_teachers; }

private:
    int m_selectedDrawerIndex = 0;
    ClassListModel m_classes;
    QList<Teacher> m_teachers;
};
