// The US keyboard table that the kernel guest types with and the benchmarks
// build their stream from: every printable character has one key, and that
// key gives the character back.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cctype>

#include "us_layout.h"

namespace {

TEST(UsLayout, EveryPrintableCharacterHasAKeyThatTypesItBack)
{
    for (char c = ' '; c <= '~'; ++c) {
        const auto key = usKeyFor(c);
        ASSERT_TRUE(key) << "'" << c << "'";
        EXPECT_EQ(usCharacterOf(key->code, key->shift), c) << "'" << c << "'";
        EXPECT_EQ(key->letter, std::isalpha(static_cast<unsigned char>(c)) != 0) << "'" << c << "'";
    }
}

TEST(UsLayout, CharactersWithoutAKeyHaveNone)
{
    for (char c : {'\0', '\t', '\n', '\x7f', '\x80'})
        EXPECT_FALSE(usKeyFor(c)) << int(c);
    EXPECT_EQ(usCharacterOf(KEY_ENTER, false), 0);
    EXPECT_EQ(usCharacterOf(KEY_KP1, true), 0);
}

struct KnownKey {
    char character;
    int code;
    bool shift;
};

TEST(UsLayout, KeysSitWhereAUsKeyboardHasThem)
{
    const KnownKey known[] = {
        {'a', KEY_A, false},         {'Q', KEY_Q, true},          {'1', KEY_1, false},
        {')', KEY_0, true},          {' ', KEY_SPACE, false},     {'"', KEY_APOSTROPHE, true},
        {'~', KEY_GRAVE, true},      {'|', KEY_BACKSLASH, true},  {'?', KEY_SLASH, true},
        {'-', KEY_MINUS, false},     {'{', KEY_LEFTBRACE, true},  {':', KEY_SEMICOLON, true},
    };
    for (const KnownKey &k : known) {
        const auto key = usKeyFor(k.character);
        ASSERT_TRUE(key) << "'" << k.character << "'";
        EXPECT_EQ(key->code, k.code) << "'" << k.character << "'";
        EXPECT_EQ(key->shift, k.shift) << "'" << k.character << "'";
    }
}

} // namespace
