// Ordering version texts the way the window decides whether an update is due.

#include "update/VersionComparison.h"

#include <gtest/gtest.h>

#include <optional>

TEST (VersionComparison, OrdersVersionTextsPartByPart)
{
    struct Case
    {
        const char *a, *b;
        int expectedSign;
    };

    const Case cases[] = {
        { "1.13.0.189", "1.13.0.189", 0 },
        { "1.13", "1.13.0.189", 0 },         // comparing stops when a has no "." left
        { "1.2", "1", 1 },                    // a b without "." stays whole: 2 against 1
        { "", "1.0", -1 },                    // an empty a is always older
        { "", "", -1 },
        { "1.12.9.9", "1.13.0.189", -1 },
        { "1.13.0.190", "1.13.0.189", 1 },
        { "2.0.0.0", "1.99.99.99", 1 },
        { "1.06", "1.07", -1 },               // Bluetooth versions
        { "1.07", "1.07", 0 },
        { "0.0.0.0", "1.13.0.189", -1 },      // an amplifier that could not be read
        { " 1.+2", "1.2", 0 },                // blanks and a sign are read as std::stoi reads them
        { "1.2abc", "1.2", 0 },               // reading stops at the first non-digit
    };

    for (const auto& c : cases)
    {
        const auto result = update::compareVersions (c.a, c.b);
        ASSERT_TRUE (result.has_value()) << '"' << c.a << "\" vs \"" << c.b << '"';
        EXPECT_EQ ((*result > 0) - (*result < 0), c.expectedSign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

TEST (VersionComparison, TheFirstDifferingPartDecides)
{
    EXPECT_EQ (update::compareVersions ("1.12.9.9", "1.13.0.189"), -1);
    EXPECT_EQ (update::compareVersions ("1.13.0.189", "1.13.0.1"), 188);
}

TEST (VersionComparison, PartsWithoutDigitsOrOutOfRangeCannotBeCompared)
{
    EXPECT_EQ (update::compareVersions ("1.06", ""), std::nullopt);   // no target version
    EXPECT_EQ (update::compareVersions ("N/A", "1.07"), std::nullopt);
    EXPECT_EQ (update::compareVersions ("1.x", "1.2"), std::nullopt);
    EXPECT_EQ (update::compareVersions ("99999999999.1", "1.1"), std::nullopt);
    EXPECT_EQ (update::compareVersions ("1.1", "1.99999999999"), std::nullopt);
}

TEST (VersionComparison, FarApartPartsDoNotOverflow)
{
    EXPECT_GT (update::compareVersions ("2147483647", "-2147483647"), 0);
    EXPECT_LT (update::compareVersions ("-2147483647", "2147483647"), 0);
}
