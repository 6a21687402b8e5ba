#pragma once

#include "records/record_fields.h"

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

    // The member read as HTML and kept as its bare text; markup too long to be
    // a page fails the answer.
    static std::optional<QString> plainText(JsonReader &r, std::string_view key);

    static auto fields()
    {
        return std::tuple {field("id", &Page::id), field("title", &Page::title, &Page::plainText),
            field("content", &Page::content, &Page::plainText), field("added_by", &Page::addedBy),
            field("date", &Page::date), field("image", &Page::image), field("active", &Page::active)};
    }
    static Page fromJson(JsonReader &r) { return readFields<Page>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};

// The answer of the action "Page".
struct AboutResponse
{
    std::optional<QString> status;
    std::optional<Page> page;

    static auto fields()
    {
        return std::tuple {field("status", &AboutResponse::status),
            Field<AboutResponse, Page> {"page", &AboutResponse::page, nullptr, true}};
    }
    static AboutResponse fromJson(JsonReader &r) { return readFields<AboutResponse>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};
