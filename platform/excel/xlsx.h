#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <memory>
#include <stdexcept>

// Spreadsheet files (.xlsx) written through libxlsxwriter. Knows nothing of what the cells mean.
namespace excel {

// The most characters a cell holds.
inline constexpr qsizetype kMaxCellText = 32767;
// What a cut text ends in, so that whoever reads the cell sees it is not whole.
inline constexpr char16_t kCutMark[] = u"… [cortado]";
// `text` as a cell can hold it: whole, or cut to kMaxCellText characters the last of which are
// kCutMark (`cut` then true).
QString cellText(const QString& text, bool* cut = nullptr);

// A sheet that could not be begun or saved; the message names the file.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One worksheet of a new workbook. Cells go in row by row (a row below the last one written,
// or the same row), so only the current row is held in memory. Nothing appears under the
// target's name until save() completes: the workbook is written beside it under a temporary
// name and renamed over it, so a failed or abandoned sheet leaves an existing file as it was.
// Columns are as wide as the longest text written in them (a cell's text as the sheet shows
// it), unless setColumnWidth gave one.
class SheetWriter {
public:
    // Throws Error when the temporary file cannot be made beside `path`.
    SheetWriter(const QString& path, const QString& sheetName);
    ~SheetWriter();
    SheetWriter(const SheetWriter&) = delete;
    SheetWriter& operator=(const SheetWriter&) = delete;

    const QString& path() const;
    void setPortrait();
    void setColumnWidth(int column, double width);

    // Rows and columns from 0. Each returns false when the cell could not be written (a text
    // longer than a cell holds, a number that is not finite, a date outside 1900-9999, a row
    // above the current one); the cell stays empty and the sheet goes on.
    // Text with the number format "@", so the spreadsheet keeps it as text.
    bool writeText(int row, int column, const QString& text);
    bool writeNumber(int row, int column, double value);
    bool writeBoolean(int row, int column, bool value);
    // A date cell shown "dd/mm/yyyy".
    bool writeDate(int row, int column, const QDate& date);
    // A time cell shown "hh:mm:ss".
    bool writeTime(int row, int column, const QTime& time);

    // Writes the workbook and puts it in place. Throws Error naming the file; afterwards the
    // writer takes no more cells.
    void save();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace excel
