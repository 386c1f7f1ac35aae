#pragma once

#include <QJsonObject>
#include <QString>

namespace testsupport {

// A workbook as a spreadsheet reader sees it, read with python3-openpyxl: {"hojas": [names],
// "orientacion": of the first sheet, "celdas": {"A1": {"t": "texto" | "numero" | "fecha" |
// "hora" | "logico", "v": the value (a date as "yyyy-mm-ddThh:mm:ss"), "f": the number format}},
// "anchos": {"A": width}} for the first sheet. A failure to read gives {"error": the reason}.
QJsonObject LeerLibroExcel(const QString& fichero);

// An XML spreadsheet (SpreadsheetML 2003) as python3's XML parser reads it: {"raiz": the root's
// qualified name, "hojas": [names], "filas": [[the first sheet's cell texts, "" for a cell
// skipped by an index]], "tipos": [the cells' data types]}. A failure gives {"error": ...}.
QJsonObject LeerHojaXml(const QString& fichero);

// An RTF document as a small RTF reader of this file (python3) reads it: {"texto": the text
// (paragraphs and rows end in a line feed, cells in a tab, sections in a form feed), "titulo",
// "fuentes": [the font table], "tramos": [{"texto", "fuente", "negrita", "cursiva"}],
// "imagenes": [{"png": a PNG picture, "ancho", "alto": its pixels}], "filas": table rows,
// "secciones"}. A failure gives {"error": ...}.
QJsonObject LeerRtf(const QString& fichero);

}  // namespace testsupport
