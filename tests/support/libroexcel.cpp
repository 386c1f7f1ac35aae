#include "support/libroexcel.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace testsupport {

namespace {

// The system's interpreter first: the install script puts openpyxl there.
QString python() {
    QString p =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (p.isEmpty()) p = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return p;
}

const char* const kLector = R"(
import json, sys, datetime
import openpyxl
libro = openpyxl.load_workbook(sys.argv[1])
hoja = libro.worksheets[0]
celdas = {}
for fila in hoja.iter_rows():
    for c in fila:
        if c.value is None:
            continue
        v = c.value
        if isinstance(v, bool):
            t = "logico"
        elif isinstance(v, (datetime.datetime, datetime.date)):
            t, v = "fecha", v.strftime("%Y-%m-%dT%H:%M:%S")
        elif isinstance(v, datetime.time):
            t, v = "hora", v.strftime("%H:%M:%S")
        elif isinstance(v, (int, float)):
            t = "numero"
        else:
            t = "texto"
        celdas[c.coordinate] = {"t": t, "v": v, "f": c.number_format}
anchos = {k: d.width for k, d in hoja.column_dimensions.items() if d.customWidth}
print(json.dumps({"hojas": libro.sheetnames, "orientacion": hoja.page_setup.orientation,
                  "celdas": celdas, "anchos": anchos}))
)";

}  // namespace

QJsonObject LeerLibroExcel(const QString& fichero) {
    const QString interprete = python();
    if (interprete.isEmpty()) return {{"error", "no hay python3"}};
    QProcess p;
    p.start(interprete, {QStringLiteral("-c"), QString::fromUtf8(kLector), fichero});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {{"error", QString::fromUtf8(p.readAllStandardError())}};
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(p.readAllStandardOutput(), &e);
    if (e.error != QJsonParseError::NoError) return {{"error", e.errorString()}};
    return d.object();
}

}  // namespace testsupport
