/*
 * Turns JSON text into the plain records of the header, and one record back into text. The parsers
 * share one path: parse_object yields a document whose root is an object or a logged error, then
 * the root's members are copied by name into a new record. Both lists of people go through
 * read_friends, so a person is read the same way in a friends list and at a table. Only the top
 * level can make a parse fail.
 */
#include "core/json_records.h"

#include "platform/json.h"
#include "platform/log.h"

namespace durak::core {

namespace {

using platform::JsonDocument;
using platform::JsonView;

// The text is logged before it is moved into the returned error, so log and caller get the same
// words, for example "SaveGoogle refused: the JSON text is not an object".
platform::Error refuse(std::string_view record_name, std::string_view why)
{
    std::string message = std::string(record_name) + " refused: " + std::string(why);
    platform::log(message);
    return platform::Error{std::move(message)};
}

// The top-level object of a text, or why there is none (logged).
platform::Result<JsonDocument> parse_object(std::string_view json, std::string_view record_name)
{
    platform::Result<JsonDocument> document = JsonDocument::parse(json);
    if (!document) {
        return refuse(record_name, document.error());
    }
    // Text such as [1] is valid JSON but has no members to look up, so it is refused here.
    if (!document->root().is_object()) {
        return refuse(record_name, "the JSON text is not an object");
    }
    return document;
}

Friend read_friend(JsonView object)
{
    Friend person;
    person.Name = object.string_member("Name");
    person.Llv = object.int_member("Llv");
    person.VIP = object.bool_member("VIP");
    person.Avatar = object.string_member("Avatar");
    person.Ramka = object.string_member("Ramka");
    person.Koloda = object.string_member("Koloda");
    person.Friends = object.string_member("Friends");
    return person;
}

// Adds one Friend per element and filters none, so people[i] comes from element i. Skipping a bad
// element would move everyone after it to a wrong seat in parse_people_on_table.
std::vector<Friend> read_friends(JsonView array)
{
    std::vector<Friend> people;
    people.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        people.push_back(read_friend(array.element(i)));
    }
    return people;
}

} // namespace

platform::Result<TablesV2> parse_tables_v2(std::string_view json)
{
    platform::Result<JsonDocument> document = parse_object(json, "TablesV2");
    if (!document) {
        // The error is wrapped again only because the result type differs. parse_object has
        // already logged it, so logging here would repeat the line.
        return platform::Error{document.error()};
    }
    const JsonView root = document->root();
    return TablesV2{root.string_member("KolodaAndStol")};
}

platform::Result<WhatBotToJson> parse_what_bot(std::string_view json)
{
    platform::Result<JsonDocument> document = parse_object(json, "WhatBotToJson");
    if (!document) {
        return platform::Error{document.error()};
    }
    const JsonView root = document->root();
    // The values are matched by position to the fields of WhatBotToJson. All four are strings, so
    // a changed order would still compile and mix up the kinds.
    return WhatBotToJson{
        root.string_member("Avatars"),
        root.string_member("Kolods"),
        root.string_member("Stols"),
        root.string_member("Ramki"),
    };
}

platform::Result<FriendListJson> parse_friend_list(std::string_view json)
{
    platform::Result<JsonDocument> document = parse_object(json, "FriendListJson");
    if (!document) {
        return platform::Error{document.error()};
    }
    return FriendListJson{read_friends(document->root().array_member("FriendList"))};
}

platform::Result<Info_About_People_OnTable> parse_people_on_table(std::string_view json)
{
    platform::Result<JsonDocument> document = parse_object(json, "Info_About_People_OnTable");
    if (!document) {
        return platform::Error{document.error()};
    }
    return Info_About_People_OnTable{read_friends(document->root().array_member("ListOnStol"))};
}

platform::Result<SaveGoogle> parse_save_google(std::string_view json)
{
    platform::Result<JsonDocument> document = parse_object(json, "SaveGoogle");
    if (!document) {
        return platform::Error{document.error()};
    }
    return SaveGoogle{document->root().string_member("nick")};
}

platform::Result<std::string> write_save_google(const SaveGoogle& save)
{
    // Unlike the parsers, a failure here is not logged; the caller gets it only as the returned
    // error, prefixed with the record name.
    platform::Result<std::string> text = platform::JsonWriter().set_string("nick", save.nick).text();
    if (!text) {
        return platform::Error{"SaveGoogle: " + text.error()};
    }
    return text;
}

} // namespace durak::core
