/*
 * Checks the locale-free number conversions against what the C library gives in the C locale. One
 * helper holds every formatting and parsing case so that it can run twice: once under the default
 * locale, and once after switching to a locale whose decimal separator is a comma, when one is
 * installed.
 */
#include "engine/text/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

void ExpectAllConversions() {
    struct FormatCase {
        double value;
        const char* text;
    } formats[] = {
        {0.0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {100.0, "100"},
        {1234567.0, "1.23457e+06"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {33.333333, "33.3333"},
        {1e300, "1e+300"},
        {-0.0, "-0"},
    };
    // Six significant digits, as %g uses: 1234567 rounds to 1.23457e+06, and 0.00001 switches to
    // exponent form while 0.0001 does not.
    for (const FormatCase& c : formats) EXPECT_EQ(FormatDoubleText(c.value), c.text) << c.value;
    EXPECT_EQ(FormatIntText(-42), "-42");
    EXPECT_EQ(FormatIntText(LLONG_MIN), "-9223372036854775808");

    struct IntCase {
        const char* text;
        int value;
    } ints[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"\t\n12", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {"3.9", 3},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    // Parsing stops at the first non-digit, so "3.9" gives 3. A second sign gives 0, and overflow
    // saturates at either end.
    for (const IntCase& c : ints) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;

    struct DoubleCase {
        const char* text;
        double value;
    } doubles[] = {
        {"1.5", 1.5}, {" -2.25px", -2.25}, {"+.5", 0.5},   {"3.", 3.0},     {"1e3", 1000.0},
        {"1e", 1.0},  {"12,5", 12.0},      {"", 0.0},      {"x1", 0.0},     {"--1", 0.0},
        {"inf", 0.0}, {"nan", 0.0},        {"1e999", 0.0}, {"-1e999", 0.0},
    };
    // "1e" reads as 1 because the dangling exponent is not consumed, and "12,5" stops at the
    // comma, the point of the locale test.
    for (const DoubleCase& c : doubles) EXPECT_EQ(ParseLeadingDouble(c.text), c.value) << c.text;
}

}  // namespace

TEST(NumberTextTest, FormatsAndParsesLikeTheCLocale) {
    ExpectAllConversions();
}

TEST(NumberTextTest, IgnoresACommaDecimalLocale) {
    // Copied into a string, because the text setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"};
    bool found = false;
    // The short-circuit stops trying names after the first one that setlocale accepts.
    for (const char* name : names) found = found || std::setlocale(LC_ALL, name) != nullptr;
    // GTEST_SKIP returns from the test, and since no setlocale call succeeded the locale is
    // unchanged.
    if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
    ExpectAllConversions();
    std::setlocale(LC_ALL, previous.c_str());
}
