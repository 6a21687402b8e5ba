/*
 * Describes the catalogue answers as records whose fields() tuples pair JSON keys with members for
 * readFields and writeFields. Book, SchoolClass and Teacher are leaf records. UserClassBooks
 * groups books under "first" and "second", UserClassData wraps that with a status, and
 * ClassListData holds the class and teacher lists side by side.
 */
#pragma once

#include "records/record_fields.h"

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
    // Named bookClass because the JSON key "class" is a C++ keyword.
    std::optional<QString> bookClass;
    // Held under the JSON key "semeter", as fields() spells it.
    std::optional<QString> semester;
    std::optional<QString> img;

    static auto fields()
    {
        return std::tuple {field("id", &Book::id), field("url", &Book::url), field("name", &Book::name),
            field("title", &Book::title), field("class", &Book::bookClass), field("semeter", &Book::semester),
            field("img", &Book::img)};
    }
    static Book fromJson(JsonReader &r) { return readFields<Book>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// One class (school grade); also the two fixed semester entries.
struct SchoolClass
{
    // When the id is absent, ClassCard::from copies that absence, and the card reports hasId
    // false.
    std::optional<QString> id;
    std::optional<QString> title;

    static auto fields() { return std::tuple {field("id", &SchoolClass::id), field("title", &SchoolClass::title)}; }
    static SchoolClass fromJson(JsonReader &r) { return readFields<SchoolClass>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

struct Teacher
{
    std::optional<QString> id;
    std::optional<QString> title;

    static auto fields() { return std::tuple {field("id", &Teacher::id), field("title", &Teacher::title)}; }
    static Teacher fromJson(JsonReader &r) { return readFields<Teacher>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The books of one class, by semester.
struct UserClassBooks
{
    // The books of the first and of the second semester, each in the answer's order.
    std::optional<QList<Book>> first;
    std::optional<QList<Book>> second;

    static auto fields()
    {
        return std::tuple {field("first", &UserClassBooks::first), field("second", &UserClassBooks::second)};
    }
    static UserClassBooks fromJson(JsonReader &r) { return readFields<UserClassBooks>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of "ListUserBooks".
struct UserClassData
{
    std::optional<QString> status;
    // The per-semester books, read as a nested object.
    std::optional<UserClassBooks> data;

    static auto fields()
    {
        return std::tuple {field("status", &UserClassData::status), field("data", &UserClassData::data)};
    }
    static UserClassData fromJson(JsonReader &r) { return readFields<UserClassData>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of "ListClasses": the classes and their teachers, in order.
struct ClassListData
{
    std::optional<QString> status;
    // Each list keeps the order of the answer.
    std::optional<QList<SchoolClass>> classes;
    std::optional<QList<Teacher>> teachers;

    static auto fields()
    {
        return std::tuple {field("status", &ClassListData::status), field("classes", &ClassListData::classes),
            field("teachers", &ClassListData::teachers)};
    }
    static ClassListData fromJson(JsonReader &r) { return readFields<ClassListData>(r); }
};
