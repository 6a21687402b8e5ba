#pragma once

#include "utils/json_reader.h"

#include <QString>
#include <optional>

// A page of the service; "title" and "content" are kept as plain text.
struct Page
{
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> content;
    std::optional<QString> addedBy;
    std::optional<QString> date;
    std::optional<QString> image;
    std::optional<QString> active;

    static Page fromJson(JsonReader &r);
    QByteArray toJson() const;
};

// The answer of the action "Page".
struct AboutResponse
{
    std::optional<QString> status;
    std::optional<Page> page;

    static AboutResponse fromJson(JsonReader &r);
    QByteArray toJson() const;
};
