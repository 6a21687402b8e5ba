#pragma once

#include "core/controller.h"
#include "models/catalogue_list_models.h"

// The books of one class for the semester screen: one request per opening, the
// answer carrying both semesters.
class UserBooksController : public Controller
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the registry")
    // The two semesters, each a ClassCard.
    Q_PROPERTY(QVariantList semesters READ semesterList CONSTANT)
    Q_PROPERTY(BookListModel *firstSemesterBooks READ firstSemesterBooks CONSTANT)
    Q_PROPERTY(BookListModel *secondSemesterBooks READ secondSemesterBooks CONSTANT)
public:
    explicit UserBooksController(QObject *parent = nullptr);

    // Loads both semesters' books of the class; a class without id has none to load.
    Q_INVOKABLE void getLoginUserBooks(const QVariant &id);
    // After a failed load: the same class once more.
    Q_INVOKABLE void retry();

    const QList<SchoolClass> &semesters() const { return m_semesters; }
    QVariantList semesterList() const;
    BookListModel *firstSemesterBooks() { return &m_first; }
    BookListModel *secondSemesterBooks() { return &m_second; }

private:
    QList<SchoolClass> m_semesters;
    BookListModel m_first;
    BookListModel m_second;
    std::optional<QString> m_classId;
};
