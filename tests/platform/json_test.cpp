/*
 * Checks three sides of the JSON layer: lenient reads that give an empty value where a member is
 * missing or of another kind, strict parsing that refuses malformed text, and a writer that builds
 * compact text member by member. Reading goes from JsonDocument::parse through a Result to the
 * document, then to a JsonView from root(). Two tables drive the broad cases, and SCOPED_TRACE
 * names the row in a failure. A round trip test joins the writer to the parser.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace durak::platform {
namespace {

using namespace std::string_literals;

// Reports a failed parse without stopping, since a gtest ASSERT cannot be used in a function that
// returns a value. The caller then gets a null document, so its own checks fail normally instead
// of reaching into a Result that holds no value.
JsonDocument parse_ok(std::string_view text)
{
    Result<JsonDocument> document = JsonDocument::parse(text);
    EXPECT_TRUE(document) << text << ": " << (document ? "" : document.error());
    if (!document) {
        return std::move(JsonDocument::parse("null").value());
    }
    return std::move(document.value());
}

// --- Lenient reading --------------------------------------------------------------------------

// One member read every way: what each lenient accessor gives for it.
struct MemberCase {
    const char* member;
    std::string as_string;
    int as_int;
    bool as_bool;
    float as_float;
};

const char* const kMembers = R"({
    "text": "Комната", "empty": "", "zero": 0, "int": -42, "true": true, "false": false,
    "null": null, "float": 29.5, "whole_float": 3.0, "big": 2147483648, "min": -2147483648,
    "huge": 18446744073709551615, "numeric_text": "7", "list": [1, 2], "object": {"a": 1}
})";

// The columns after the name are string, int, bool and float. Kinds do not stand in for each other
// except among numbers: -42 is not true, but 3.0 reads as int 3 because it has no fraction.
const MemberCase kMemberCases[] = {
    {"text", "Комната", 0, false, 0.0F},
    {"empty", "", 0, false, 0.0F},
    {"zero", "", 0, false, 0.0F},
    {"int", "", -42, false, -42.0F},
    {"true", "", 0, true, 0.0F},
    {"false", "", 0, false, 0.0F},
    {"null", "", 0, false, 0.0F},
    {"float", "", 0, false, 29.5F}, // a fraction is not an int
    {"whole_float", "", 3, false, 3.0F},
    {"big", "", 0, false, 2147483648.0F}, // past INT_MAX: not an int
    {"min", "", INT_MIN, false, -2147483648.0F},
    {"huge", "", 0, false, 18446744073709551615.0F},
    {"numeric_text", "7", 0, false, 0.0F}, // no conversion from text
    {"list", "", 0, false, 0.0F},
    {"object", "", 0, false, 0.0F},
    {"absent", "", 0, false, 0.0F},
};

TEST(JsonView, MembersReadWithTheLenientRules)
{
    JsonDocument document = parse_ok(kMembers);
    const JsonView root = document.root();
    for (const MemberCase& c : kMemberCases) {
        SCOPED_TRACE(c.member);
        EXPECT_EQ(root.string_member(c.member), c.as_string);
        EXPECT_EQ(root.int_member(c.member), c.as_int);
        EXPECT_EQ(root.bool_member(c.member), c.as_bool);
        EXPECT_EQ(root.float_member(c.member), c.as_float);
        // A member holding null is still present, and of these five reads only has_member tells it
        // from an absent one.
        EXPECT_EQ(root.has_member(c.member), std::string_view(c.member) != "absent");
    }
}

TEST(JsonView, MembersOfSomethingThatIsNotAnObjectReadAsEmpty)
{
    JsonDocument document = parse_ok(R"(["text", 5])");
    const JsonView root = document.root();
    EXPECT_EQ(root.string_member("0"), "");
    EXPECT_EQ(root.int_member("1"), 0);
    EXPECT_FALSE(root.has_member("0"));
    EXPECT_TRUE(root.object_member("0").is_null());

    // A default view belongs to no document and must read like a null value.
    const JsonView nothing;
    EXPECT_TRUE(nothing.is_null());
    EXPECT_EQ(nothing.size(), 0U);
    EXPECT_EQ(nothing.string_member("x"), "");
    EXPECT_TRUE(nothing.element(0).is_null());
}

TEST(JsonView, ArraysAndNestedObjects)
{
    JsonDocument document = parse_ok(R"({"list": [{"Name": "a"}, 7, {"Name": "b"}], "inner": {"n": 3},
                                          "not_list": {"0": 1}})");
    const JsonView root = document.root();

    const JsonView list = root.array_member("list");
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list.element(0).string_member("Name"), "a");
    EXPECT_EQ(list.element(1).as_int(), 7);
    EXPECT_EQ(list.element(1).string_member("Name"), ""); // not an object: reads as empty
    EXPECT_EQ(list.element(2).string_member("Name"), "b");
    EXPECT_TRUE(list.element(3).is_null());

    EXPECT_EQ(root.object_member("inner").int_member("n"), 3);
    // Both members are objects with one member each, yet their size here is 0: asked for the wrong
    // kind, array_member gives an empty view and not the object's member count.
    EXPECT_EQ(root.array_member("not_list").size(), 0U);
    EXPECT_EQ(root.array_member("inner").size(), 0U);
    EXPECT_TRUE(root.object_member("list").is_null());
}

// --- Refusing what is not JSON ----------------------------------------------------------------

struct BadText {
    const char* why;
    // A std::string and not a char pointer, because two rows hold a NUL byte. Their s suffix keeps
    // the full length; a pointer would end at the NUL and leave {"nick": 1}, which is valid.
    std::string text;
};

const BadText kBadTexts[] = {
    {"empty text", ""},
    {"unclosed object", R"({"nick": "a")"},
    {"trailing bytes", R"({"nick": "a"} x)"},
    {"two documents", R"({} {})"},
    {"single quotes", R"({'nick': 'a'})"},
    {"comment", "{} // note"},
    {"invalid UTF-8 in a string", "{\"nick\": \"a\xff\"}"},
    {"truncated UTF-8 sequence", "{\"nick\": \"\xd0\"}"},
    {"overlong UTF-8", "{\"nick\": \"\xc0\xaf\"}"},
    {"UTF-16 surrogate as UTF-8", "{\"nick\": \"\xed\xa0\x80\"}"},
    {"lone surrogate escape", R"({"nick": "\ud800"})"},
    {"raw control character", "{\"nick\": \"a\nb\"}"},
    {"NUL byte after the object", "{\"nick\": 1}\0{}"s},
    {"NUL byte inside a string", "{\"nick\": \"a\0b\"}"s},
};

TEST(JsonDocument, RefusesTextThatIsNotJson)
{
    for (const BadText& c : kBadTexts) {
        SCOPED_TRACE(c.why);
        Result<JsonDocument> document = JsonDocument::parse(c.text);
        // Fatal, because an accepted text has no error for the next line to read.
        ASSERT_FALSE(document);
        EXPECT_NE(document.error().find("at byte"), std::string::npos) << document.error();
    }
}

TEST(JsonDocument, ErrorNeverQuotesTheText)
{
    // The same layer reads settings that may hold a pass phrase.
    Result<JsonDocument> document = JsonDocument::parse(R"({"pass": "hunter2-secret", })");
    // The text breaks only after the pass phrase, at the comma with no member behind it, so the
    // parser has already read the phrase when it fails.
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error().find("hunter2"), std::string::npos) << document.error();
}

TEST(JsonDocument, DeepNestingParsesWithoutExhaustingTheStack)
{
    // A call per level could exhaust the stack at this depth. The document is also destroyed at
    // the end of the test, so freeing the nested values has to cope with the same depth.
    const std::size_t depth = 200000;
    std::string text(depth, '[');
    text.append(depth, ']');
    JsonDocument document = parse_ok(text);
    EXPECT_EQ(document.root().size(), 1U);
}

TEST(JsonDocument, StaysValidAfterAMove)
{
    JsonDocument first = parse_ok(R"({"nick": "Игрок"})");
    JsonDocument second = std::move(first);
    EXPECT_EQ(second.root().string_member("nick"), "Игрок");
}

// --- Writing ----------------------------------------------------------------------------------

TEST(JsonWriter, WritesCompactJsonInTheOrderMembersWereSet)
{
    // Used twice below, as a member and as a list item, so passing a writer in must leave it
    // intact.
    JsonWriter inner;
    inner.set_string("Name", "b").set_int("Llv", 2);
    JsonWriter writer;
    // The names are not in alphabetical order, which shows that nothing sorts them. The second n
    // puts 8 where -7 stood, ahead of on. NaN has no JSON form and comes out as null, and 29.7F
    // keeps its short form.
    writer.set_string("z", "last letter first")
        .set_int("n", -7)
        .set_bool("on", true)
        .set_float("f", 29.7F)
        .set_float("nan", std::numeric_limits<float>::quiet_NaN())
        .set_strings("names", {"a", ""})
        .set_ints("seats", {3, 0})
        .set_bools("done", {true, false})
        .set_object("inner", inner)
        .set_objects("list", {JsonWriter().set_string("Name", "a"), inner})
        .set_int("n", 8); // setting again replaces in place
    Result<std::string> text = writer.text();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, R"({"z":"last letter first","n":8,"on":true,"f":29.7,"nan":null,"names":["a",""],)"
                     R"("seats":[3,0],"done":[true,false],"inner":{"Name":"b","Llv":2},)"
                     R"("list":[{"Name":"a"},{"Name":"b","Llv":2}]})");
}

TEST(JsonWriter, EscapesWhatJsonRequiresAndKeepsUtf8)
{
    Result<std::string> text = JsonWriter().set_string("nick", "a\"b\\c\n\x01 Ник").text();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\"nick\":\"a\\\"b\\\\c\\n\\u0001 Ник\"}");
}

TEST(JsonWriter, InvalidUtf8IsRefusedOrReplaced)
{
    JsonWriter writer;
    writer.set_string("nick", "a\xff");
    // The refusal must leave the writer usable, as the same one is asked again with Replace. There
    // the \xff byte becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_FALSE(writer.text(InvalidUtf8::Refuse));
    Result<std::string> replaced = writer.text(InvalidUtf8::Replace);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, "{\"nick\":\"a\xef\xbf\xbd\"}");
}

TEST(JsonWriter, WhatItWritesReadsBackTheSame)
{
    const float timer = 0.1F;
    Result<std::string> text = JsonWriter()
                                   .set_string("text", "\"quoted\" \\ Комната 🂡")
                                   .set_int("min", INT_MIN)
                                   .set_float("timer", timer)
                                   .set_objects("people", {JsonWriter().set_bool("VIP", true)})
                                   .text();
    ASSERT_TRUE(text);
    JsonDocument document = parse_ok(*text);
    const JsonView root = document.root();
    EXPECT_EQ(root.string_member("text"), "\"quoted\" \\ Комната 🂡");
    EXPECT_EQ(root.int_member("min"), INT_MIN);
    // Exact equality and no tolerance: the digits written for 0.1F must parse back to the same
    // float.
    EXPECT_EQ(root.float_member("timer"), timer);
    EXPECT_TRUE(root.array_member("people").element(0).bool_member("VIP"));
}

TEST(JsonWriter, MovedFromWriterStartsAfresh)
{
    JsonWriter first;
    first.set_int("a", 1);
    JsonWriter second = std::move(first);
    first.set_int("b", 2); // NOLINT(bugprone-use-after-move): a moved-from writer stays usable
    // Had the move left its member behind, first would write both a and b.
    EXPECT_EQ(first.text().value(), R"({"b":2})");
    EXPECT_EQ(second.text().value(), R"({"a":1})");
}

} // namespace
} // namespace durak::platform
