#pragma once

#include "json_reader.h"

#include <QList>
#include <tuple>
#include <type_traits>

// A record lists its members once, each with its JSON key, in a static
// fields(); reading (fromJson) and writing (toJson) both go by that list, in
// its order:
//   static auto fields() { return std::tuple{field("id", &Plan::id), ...}; }
//   static Plan fromJson(JsonReader &r) { return readFields<Plan>(r); }
//   QByteArray toJson() const { return writeFields(*this); }
// A member is read by its type: text, integer, boolean, a lazily checked text
// list, a list of records, or a record. An absent nested record or list is
// left out when written, unless the field says to write null.
template<class Owner, class Value> struct Field
{
    using Reader = std::optional<Value> (*)(JsonReader &, std::string_view);

    std::string_view key;
    std::optional<Value> Owner::*member;
    Reader read = nullptr; // a reader of its own, instead of the type's
    bool nullWhenAbsent = false;
};

template<class Owner, class Value>
constexpr Field<Owner, Value> field(
    std::string_view key, std::optional<Value> Owner::*member, typename Field<Owner, Value>::Reader read = nullptr)
{
    return {key, member, read};
}

namespace RecordFields {

template<class T> struct ListOf : std::false_type
{
};
template<class T> struct ListOf<QList<T>> : std::true_type
{
    using Item = T;
};

template<class Value>
constexpr bool isScalar
    = std::is_same_v<Value, QString> || std::is_same_v<Value, qint64> || std::is_same_v<Value, bool>;

template<class Value> std::optional<Value> read(JsonReader &r, std::string_view key)
{
    if constexpr (std::is_same_v<Value, QString>)
        return r.text(key);
    else if constexpr (std::is_same_v<Value, qint64>)
        return r.integer(key);
    else if constexpr (std::is_same_v<Value, bool>)
        return r.boolean(key);
    else if constexpr (std::is_same_v<Value, LazyTextList>)
        return r.lazyTexts(key);
    else if constexpr (ListOf<Value>::value)
        return r.objects<typename ListOf<Value>::Item>(key);
    else
        return r.object<Value>(key);
}

template<class Value>
void write(JsonObjectWriter &w, std::string_view key, const std::optional<Value> &value, bool nullWhenAbsent)
{
    if constexpr (isScalar<Value>) {
        w.add(key, value);
    } else if (!value) {
        if (nullWhenAbsent)
            w.addRaw(key, "null");
    } else if constexpr (ListOf<Value>::value) {
        QList<QByteArray> items;
        items.reserve(value->size());
        for (const auto &item : *value)
            items.push_back(item.toJson());
        w.addRaw(key, JsonObjectWriter::array(items));
    } else {
        w.addRaw(key, value->toJson());
    }
}

} // namespace RecordFields

template<class Record> Record readFields(JsonReader &r)
{
    Record record;
    std::apply(
        [&](const auto &...f) {
            ((record.*(f.member) = f.read
                     ? f.read(r, f.key)
                     : RecordFields::read<typename std::decay_t<decltype(record.*(f.member))>::value_type>(r, f.key)),
                ...);
        },
        Record::fields());
    return record;
}

template<class Record> QByteArray writeFields(const Record &record)
{
    JsonObjectWriter w;
    std::apply([&](const auto &...f) { (RecordFields::write(w, f.key, record.*(f.member), f.nullWhenAbsent), ...); },
        Record::fields());
    return w.finish();
}

// The service's envelope around an answer's data.
template<class Data> struct Envelope
{
    std::optional<bool> success;
    std::optional<Data> data;
    std::optional<QString> message;

    static auto fields()
    {
        return std::tuple {
            field("success", &Envelope::success), field("data", &Envelope::data), field("message", &Envelope::message)};
    }
    static Envelope fromJson(JsonReader &r) { return readFields<Envelope>(r); }
    QByteArray toJson() const { return writeFields(*this); }
};
