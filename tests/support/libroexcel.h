#pragma once

#include <QJsonObject>
#include <QString>

namespace testsupport {

// A workbook as a spreadsheet reader sees it, read with python3-openpyxl: {"hojas": [names],
// "orientacion": of the first sheet, "celdas": {"A1": {"t": "texto" | "numero" | "fecha" |
// "hora" | "logico", "v": the value (a date as "yyyy-mm-ddThh:mm:ss"), "f": the number format}},
// "anchos": {"A": width}} for the first sheet. A failure to read gives {"error": the reason}.
QJsonObject LeerLibroExcel(const QString& fichero);

}  // namespace testsupport
