/*
 * Checks formatBytes, which turns a byte count into a number text and a decimal unit, and the
 * conversion between ByteUnit and its label. Tables of Case values feed one parameterised test,
 * always in the C locale, so a new boundary or rounding case needs only a new table entry. The
 * locale test stands apart because its expected texts depend on the separator and digits of the
 * locale. The last test ties the unit labels to their enum values in both directions.
 */
#include "Tools/ByteFormat.h"

#include <gtest/gtest.h>

namespace {

// One row: the inputs and the expected text and unit. The text holds the number alone, without the
// unit; places may be negative or larger than the digits available.
struct Case {
  int64_t bytes;
  int places;
  const char* value;
  ByteUnit unit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.bytes << " bytes, " << c.places << " places"; }

class FormatBytes : public ::testing::TestWithParam<Case> {};

TEST_P(FormatBytes, WritesTheCountInDecimalUnits) {
  const Case& c = GetParam();
  FormattedBytes got = formatBytes(c.bytes, c.places, QLocale::c());
  EXPECT_EQ(got.value.toStdString(), c.value) << c.bytes << " bytes, " << c.places << " places";
  EXPECT_EQ(got.unit, c.unit) << c.bytes;
}

// The unit is the largest power of 1000 that fits: 1536 is 1.536 KB and rounds to 1.54. Trailing
// zeros are dropped, so 1500000000 gives 1.5 and not 1.50.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, FormatBytes,
    ::testing::Values(
        Case{0, 2, "0", ByteUnit::B}, Case{999, 2, "999", ByteUnit::B}, Case{1000, 2, "1", ByteUnit::KB},
        Case{1536, 2, "1.54", ByteUnit::KB}, Case{1234567890, 2, "1.23", ByteUnit::GB},
        Case{1500000000, 2, "1.5", ByteUnit::GB}, Case{2000000000000, 2, "2", ByteUnit::TB},
        Case{1000000000000, 2, "1", ByteUnit::TB}, Case{1000000000000000, 2, "1", ByteUnit::PB},
        // Rounding comes after the unit: no carry into the next one.
        Case{999999, 2, "1000", ByteUnit::KB}, Case{999999999999999, 2, "1000", ByteUnit::TB},
        Case{999994999999999, 2, "999.99", ByteUnit::TB},
        // Nothing above PB.
        Case{5000000000000000000, 2, "5000", ByteUnit::PB}, Case{INT64_MAX, 2, "9223.37", ByteUnit::PB},
        Case{1000000000000000000, 2, "1000", ByteUnit::PB}));

// Ties go to the even neighbour, decided on the exact decimal value.
INSTANTIATE_TEST_SUITE_P(
    Ties, FormatBytes,
    ::testing::Values(Case{1500000000, 0, "2", ByteUnit::GB}, Case{2500000000, 0, "2", ByteUnit::GB},
                      Case{3500000000, 0, "4", ByteUnit::GB}, Case{1125, 2, "1.12", ByteUnit::KB},
                      Case{1135, 2, "1.14", ByteUnit::KB}, Case{1005, 2, "1", ByteUnit::KB},
                      Case{1015, 2, "1.02", ByteUnit::KB}, Case{1025, 1, "1", ByteUnit::KB},
                      Case{1075, 1, "1.1", ByteUnit::KB}, Case{2345000000005, 2, "2.35", ByteUnit::TB},
                      Case{1234500000000000, 3, "1.234", ByteUnit::PB}, Case{999500, 0, "1000", ByteUnit::KB},
                      Case{998500, 0, "998", ByteUnit::KB}));

// Other places: none kept of a whole value, all the exact digits at most.
INSTANTIATE_TEST_SUITE_P(
    Places, FormatBytes,
    ::testing::Values(Case{1234567, 0, "1", ByteUnit::MB}, Case{1234567, 6, "1.234567", ByteUnit::MB},
                      Case{1234567, 30, "1.234567", ByteUnit::MB}, Case{1234567, -3, "1", ByteUnit::MB},
                      Case{1200000, 2, "1.2", ByteUnit::MB}));

// A negative count is never scaled.
INSTANTIATE_TEST_SUITE_P(
    Negative, FormatBytes,
    ::testing::Values(Case{-1, 2, "-1", ByteUnit::B}, Case{-5000000, 2, "-5000000", ByteUnit::B},
                      Case{INT64_MIN, 2, "-9223372036854775808", ByteUnit::B}));

TEST(FormatBytesLocale, UsesTheLocalesSeparatorAndNoGrouping) {
  QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(formatBytes(1536, 2, german).value, "1,54");
  EXPECT_EQ(formatBytes(999, 2, german).value, "999");
  // A count of seven digits would show German grouping points if the formatter left grouping on.
  EXPECT_EQ(formatBytes(-5000000, 2, german).value, "-5000000");
  QLocale arabic(QLocale::Arabic, QLocale::Egypt);
  FormattedBytes a = formatBytes(1536, 2, arabic);
  // The expected text comes from QLocale itself, so the test does not depend on which digits the
  // installed locale data gives.
  EXPECT_EQ(a.value, arabic.toString(1.54, 'f', 2)) << "the locale's own digits and separator";
}

TEST(ByteUnit, RawValuesAreTheExactLabels) {
  const std::pair<ByteUnit, const char*> units[] = {{ByteUnit::B, "B"},   {ByteUnit::KB, "KB"}, {ByteUnit::MB, "MB"},
                                                    {ByteUnit::GB, "GB"}, {ByteUnit::TB, "TB"}, {ByteUnit::PB, "PB"}};
  for (const auto& [unit, label] : units) {
    EXPECT_EQ(rawValue(unit), label);
    EXPECT_EQ(byteUnitFromRawValue(label), unit);
  }
  // Labels are matched exactly: other letter case, binary names, a leading space and the empty
  // text are all refused.
  for (const char* other : {"kb", "Kb", "KiB", "EB", "", " KB"}) EXPECT_FALSE(byteUnitFromRawValue(other)) << other;
}

}  // namespace
