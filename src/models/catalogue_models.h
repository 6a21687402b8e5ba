#pragma once

#include "utils/json_reader.h"

#include <QList>
#include <QString>
#include <optional>

// One book of the catalogue.
struct Book
{
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> bookClass;
    std::optional<QString> semester;
    std::optional<QString> img;

    static Book fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// One class (school grade); also the two fixed semester entries.
struct SchoolClass
{
    std::optional<QString> id;
    std::optional<QString> title;

    static SchoolClass fromJson(JsonReader &r);
    QByteArray toJson() const;
};

struct Teacher
{
    std::optional<QString> id;
    std::optional<QString> title;

    static Teacher fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The books of one class, by semester.
struct UserClassBooks
{
    std::optional<QList<Book>> first;
    std::optional<QList<Book>> second;

    static UserClassBooks fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of "ListUserBooks".
struct UserClassData
{
    std::optional<QString> status;
    std::optional<UserClassBooks> data;

    static UserClassData fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of "ListClasses": the classes and their teachers, in order.
struct ClassListData
{
    std::optional<QString> status;
    std::optional<QList<SchoolClass>> classes;
    std::optional<QList<Teacher>> teachers;

    static ClassListData fromJson(JsonReader &r);
};
