#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Fixed Spanish number and date formats. The program shows and writes the same text on every
// machine, so nothing here looks at the system locale.
namespace text {

// Formats with a Delphi-style numeric mask: '0' digit, '#' optional digit, ',' turns on thousands
// grouping, the first '.' places the decimal point, text in quotes and any other character is
// copied; up to three sections "positive;negative;zero". Output uses decimal comma and
// thousands point. Rounding is half away from zero on the value as written in decimal
// (0.125 -> "0,13"). An empty mask gives the shortest form ("2,5", "3", "1E20").
// Scientific masks ("E+00") are not supported: 'E' is copied as text.
QString formatNumber(double value, const QString& mask);

// Shortest text of a value with up to 15 significant digits and decimal comma.
QString shortestNumber(double value);

// "dd/mm/yyyy" and "dd/mm/yyyy hh:nn:ss"; an invalid date gives an empty text.
QString formatDate(const QDate& date);
QString formatDateTime(const QDateTime& dateTime);

// Month first, as SQL date literals want them: "mm/dd/yyyy" and "mm/dd/yyyy hh:nn:ss".
QString sqlDate(const QDate& date);
QString sqlDateTime(const QDateTime& dateTime);

// Day, month and year separated by '/' (or '-' or '.'): "d/m/yyyy" or "dd/mm/yy". A two-digit
// year 00-49 is 20xx and 50-99 is 19xx. Nothing when the text is not a real date.
std::optional<QDate> parseDate(const QString& text);

// Spanish "1.234,56" and "1234,56"; without a comma "1234.56" too: a single '.' is a thousands
// point only when it follows a group of 1 to 3 digits not starting with 0 and precedes exactly
// 3 digits ("1.234" is 1234, "1.5" and "0.125" are decimals).
std::optional<double> parseNumber(const QString& text);

// Upper case of ASCII and of the accented letters of Windows-1252 (á -> Á, ñ -> Ñ, ÿ -> Ÿ),
// the same on every machine. Letters without an upper case in Windows-1252 (ß, µ) stay.
QString upperSpanish(const QString& text);
// The lower case that matches upperSpanish (Á -> á, Ñ -> ñ, Ÿ -> ÿ).
QString lowerSpanish(const QString& text);

// A number typed in the fixed Spanish format: thousands points between groups of three digits,
// a decimal comma, a leading sign or parentheses for a negative value, an optional exponent
// ("1.234,5", "(12)", "-3,5E2"). Gives it written with a decimal point and no grouping
// ("1234.5", "-12", "-3.5E2"), digit for digit, so no rounding can creep in; nothing when the
// text is not such a number.
std::optional<QString> plainNumberText(const QString& text);

}  // namespace text
