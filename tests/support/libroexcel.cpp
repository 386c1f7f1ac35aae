/*
 * Reads exported files back as JSON, so tests can check workbooks, XML spreadsheets and RTF
 * documents without the code that wrote them. Each public function passes one of the embedded
 * Python scripts to Leer, which runs it on the file and parses the single JSON object it prints.
 * Failures that Leer detects come back as an object with only an "error" key, so a test should
 * look for that key before it trusts missing data to mean an empty document.
 */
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
    // Falls back to the search path only when /usr/bin has no python3; an empty result means that
    // neither has one.
    if (p.isEmpty()) p = QStandardPaths::findExecutable(QStringLiteral("python3"));
    return p;
}

// Describes the first sheet, keyed by cell coordinate such as "B3", with type, value and number
// format; empty cells are left out. The order of the type tests matters: in Python a bool is also
// an int, so testing numbers first would report True as a number. Dates and times become text
// because JSON has no type for them. A formula arrives as its own text, since the workbook is
// loaded without asking for computed values. Only columns with a width set by hand are listed.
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

// Reads the first worksheet into rows of cell texts. The format may skip empty rows and cells and
// give the next one a 1-based Index, so the gaps are filled to keep positions true: a row with
// Index 4 after one row read adds 4 - 1 - 1 = 2 empty rows. Types are gathered in a set and
// sorted, which gives a stable order and a list that JSON can hold.
const char* const kLectorXml = R"(
import json, sys
import xml.etree.ElementTree as ET
S = "{urn:schemas-microsoft-com:office:spreadsheet}"
raiz = ET.parse(sys.argv[1]).getroot()
hojas = raiz.findall(S + "Worksheet")
filas, tipos = [], set()
for fila in hojas[0].find(S + "Table").findall(S + "Row"):
    if fila.get(S + "Index"):
        filas += [[]] * (int(fila.get(S + "Index")) - 1 - len(filas))
    celdas = []
    for celda in fila.findall(S + "Cell"):
        if celda.get(S + "Index"):
            celdas += [""] * (int(celda.get(S + "Index")) - 1 - len(celdas))
        dato = celda.find(S + "Data")
        celdas.append("" if dato is None else (dato.text or ""))
        if dato is not None:
            tipos.add(dato.get(S + "Type"))
    filas.append(celdas)
print(json.dumps({"raiz": raiz.tag, "hojas": [h.get(S + "Name") for h in hojas],
                  "filas": filas, "tipos": sorted(tipos)}))
)";

// Control words, groups, hexadecimal and Unicode escapes, the font table, pictures and tables;
// what it does not know it reads as RTF says: a control word that does nothing.
const char* const kLectorRtf = R"(
import json, re, sys
rtf = open(sys.argv[1], "rb").read().decode("latin-1")
if not rtf.startswith("{\\rtf1"):
    sys.exit("no empieza como RTF")
res = {"fuentes": [], "tramos": [], "imagenes": [], "filas": 0, "secciones": 1}
fuentes, texto, titulo = {}, [], []
pila = []
destino, formato, uc, saltar = "texto", {"f": "0", "b": False, "i": False}, 1, 0
fuente, nombre, hexa, png = None, [], [], False

def caracter(c):
    global saltar
    if saltar > 0:
        saltar -= 1
        return
    if destino == "texto":
        clave = (fuentes.get(formato["f"], ""), formato["b"], formato["i"])
        t = res["tramos"]
        if not t or t[-1]["clave"] != clave:
            t.append({"clave": clave, "texto": []})
        t[-1]["texto"].append(c)
        texto.append(c)
    elif destino == "fuente":
        if c == ";":
            fuentes[fuente] = "".join(nombre).strip()
        else:
            nombre.append(c)
    elif destino == "titulo":
        titulo.append(c)
    elif destino == "pict" and c in "0123456789abcdefABCDEF":
        hexa.append(c)

def unir(partes):
    return "".join(partes).encode("utf-16-le", "surrogatepass").decode("utf-16-le")

i, n = 0, len(rtf)
while i < n:
    c = rtf[i]
    if c == "{":
        pila.append((destino, dict(formato), uc))
        i += 1
    elif c == "}":
        antes = destino
        destino, formato, uc = pila.pop()
        if antes == "pict" and destino != "pict":
            datos = bytes.fromhex("".join(hexa))
            es_png = png and datos[:8] == b"\x89PNG\r\n\x1a\n"
            res["imagenes"].append({"png": es_png,
                "ancho": int.from_bytes(datos[16:20], "big") if es_png else 0,
                "alto": int.from_bytes(datos[20:24], "big") if es_png else 0})
        i += 1
    elif c == "\\":
        d = rtf[i + 1]
        if d in "\\{}":
            caracter(d)
            i += 2
        elif d == "'":
            caracter(bytes([int(rtf[i + 2:i + 4], 16)]).decode("cp1252"))
            i += 4
        elif d == "*":
            destino = "nada"
            i += 2
        elif not d.isalpha():
            i += 2
        else:
            m = re.match(r"([a-zA-Z]+)(-?\d+)? ?", rtf[i + 1:])
            palabra, arg = m.group(1), m.group(2)
            i += 1 + m.end()
            if palabra == "fonttbl":
                destino = "fuentes"
            elif palabra == "f" and destino in ("fuentes", "fuente"):
                destino, fuente, nombre = "fuente", arg, []
            elif palabra == "f":
                formato["f"] = arg
            elif palabra in ("b", "i"):
                formato[palabra] = arg != "0"
            elif palabra == "plain":
                formato.update({"f": "0", "b": False, "i": False})
            elif palabra == "uc":
                uc = int(arg)
            elif palabra == "u":
                v = int(arg)
                caracter(chr(v + 65536 if v < 0 else v))
                saltar = uc
            elif palabra in ("par", "line", "row"):
                caracter("\n")
                if palabra == "row":
                    res["filas"] += 1
            elif palabra in ("tab", "cell"):
                caracter("\t")
            elif palabra in ("sect", "page"):
                caracter("\f")
                if palabra == "sect":
                    res["secciones"] += 1
            elif palabra == "pict":
                destino, hexa, png = "pict", [], False
            elif palabra == "pngblip":
                png = True
            elif palabra == "title":
                destino = "titulo"
            elif palabra in ("info", "colortbl", "stylesheet"):
                destino = "nada"
    elif c in "\r\n":
        i += 1
    else:
        caracter(c)
        i += 1
res["texto"] = unir(texto)
res["titulo"] = unir(titulo)
res["fuentes"] = [fuentes[k] for k in sorted(fuentes, key=int)]
res["tramos"] = [{"texto": unir(t["texto"]), "fuente": t["clave"][0], "negrita": t["clave"][1],
                  "cursiva": t["clave"][2]} for t in res["tramos"]]
print(json.dumps(res))
)";

QJsonObject Leer(const char* lector, const QString& fichero) {
    const QString interprete = python();
    if (interprete.isEmpty()) return {{"error", "no hay python3"}};
    QProcess p;
    // The script goes in as the argument of -c, so the file's path arrives as sys.argv[1] and no
    // script file is needed.
    p.start(interprete, {QStringLiteral("-c"), QString::fromUtf8(lector), fichero});
    // A script that stops with an exception or sys.exit(message) ends with a non-zero code, and
    // its message becomes the error text.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {{"error", QString::fromUtf8(p.readAllStandardError())}};
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(p.readAllStandardOutput(), &e);
    // Output that is not valid JSON is reported with the parser's message instead of as an empty
    // object.
    if (e.error != QJsonParseError::NoError) return {{"error", e.errorString()}};
    return d.object();
}

}  // namespace

QJsonObject LeerLibroExcel(const QString& fichero) {
    return Leer(kLector, fichero);
}

QJsonObject LeerHojaXml(const QString& fichero) {
    return Leer(kLectorXml, fichero);
}

QJsonObject LeerRtf(const QString& fichero) {
    return Leer(kLectorRtf, fichero);
}

}  // namespace testsupport
