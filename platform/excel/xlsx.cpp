/*
 * Writes one worksheet row by row into a temporary workbook beside the target and renames it over
 * the target at the end. The constructor loads the library's function table, reserves the
 * temporary file and creates the cell formats. Each write method passes its cell through celda(),
 * which keeps the row order, and then gives the shown width to medir(). save() turns those widths
 * into column widths, closes the workbook and renames it. The pointers in Impl double as state:
 * once libro and hoja are null, cells are refused and another save() throws.
 */
#include "platform/excel/xlsx.h"

#include "platform/dynlib/dynlib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <xlsxwriter.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace excel {

namespace {

// The most characters a cell holds.
constexpr qsizetype kMaximoTexto = kMaxCellText;
// The widest column a sheet takes, in characters.
constexpr double kAnchoMaximo = 255;

// The workbook library's functions this file calls.
// clang-format off
#define LXW_FUNCTIONS(X)        \
    X(workbook_new_opt)         \
    X(workbook_add_worksheet)   \
    X(workbook_add_format)      \
    X(workbook_close)           \
    X(lxw_workbook_free)        \
    X(format_set_num_format)    \
    X(worksheet_set_portrait)   \
    X(worksheet_set_column)     \
    X(worksheet_write_string)   \
    X(worksheet_write_number)   \
    X(worksheet_write_boolean)  \
    X(worksheet_write_datetime)
// clang-format on
struct Lxw {
    // Only functions named in the list above become members, so a new library call in this file
    // needs its name added there first.
    DYNLIB_TABLE(Lxw, LXW_FUNCTIONS)
};

// The library's failures in the user's words.
QString razon(lxw_error e) {
    switch (e) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("no hay memoria suficiente");
        case LXW_ERROR_CREATING_XLSX_FILE:
            return QStringLiteral("no se puede crear el fichero");
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return QStringLiteral("no se pueden escribir los ficheros temporales");
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return QStringLiteral("no se ha podido escribir en el disco");
        default:
            return QStringLiteral("error %1 al componer el libro").arg(int(e));
    }
}

// A system error in the user's words.
QString motivoSistema(int e) {
    switch (e) {
        case EACCES:
        case EPERM:
            return QStringLiteral("no hay permiso para escribir en la carpeta");
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return QStringLiteral("no queda espacio en el disco");
        case EROFS:
            return QStringLiteral("el disco es de sólo lectura");
        case EISDIR:
            return QStringLiteral("hay una carpeta con ese nombre");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("la carpeta no existe");
        default:
            return QStringLiteral("error %1 del sistema").arg(e);
    }
}

// An empty file of a new name in `carpeta`, made with the permissions a new file gets there.
QString reservarTemporal(const QString& carpeta, const QString& nombre) {
    // O_EXCL makes open() fail with EEXIST when the name is taken, so a file already there is
    // never opened, and only that error leads to another random name. Any other error ends the
    // loop, and the caller reads errno to explain the empty result.
    for (int intento = 0; intento < 100; ++intento) {
        // For "informe.xlsx" a name could be ".informe.xlsx.0a1b2c3d.tmp": the random part is
        // padded to eight hexadecimal digits.
        const QString ruta =
            carpeta + QStringLiteral("/.%1.%2.tmp")
                          .arg(nombre, QStringLiteral("%1").arg(QRandomGenerator::global()->generate(),
                                                                8, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(ruta).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return ruta;
        }
        if (errno != EEXIST) break;
    }
    return QString();
}

// The characters of the longest line.
int anchoTexto(const QString& texto) {
    qsizetype ancho = 0;
    qsizetype inicio = 0;
    // Each pass measures a line ended by a newline; the last line has none and is measured on
    // return. "ab\nabcd" gives 2 in the loop and 7 - 3 = 4 at the end, so 4. An empty text gives
    // 0.
    for (qsizetype fin; (fin = texto.indexOf(u'\n', inicio)) >= 0; inicio = fin + 1)
        ancho = std::max(ancho, fin - inicio);
    return int(std::max(ancho, texto.size() - inicio));
}

// The characters of a number as the sheet shows it: up to 11 significant digits, fixed or with
// an exponent as "%.11g" chooses, zero without a sign. A whole number is counted by its
// digits; another one is written once into a small buffer, never into a string.
int anchoNumero(double valor) {
    // Negative zero also compares equal to 0, so it counts one character and no sign.
    if (valor == 0) return 1;
    const double absoluto = std::fabs(valor);
    // Below 1e11 a whole number has at most 11 digits, so it is shown in full: -1250 counts 4
    // digits and a sign, 5. From 1e11 on the general format may switch to an exponent, as in
    // "1e+11", and takes the path below.
    if (absoluto < 1e11 && absoluto == std::floor(absoluto)) {
        int digitos = 1;
        for (qint64 n = qint64(absoluto); n >= 10; n /= 10) ++digitos;
        return digitos + (valor < 0 ? 1 : 0);
    }
    // With 11 significant digits, a sign and an exponent such as e-308 the text stays under 20
    // characters, so the buffer cannot run out.
    char texto[32];
    const auto escrito =
        std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::general, 11);
    return int(escrito.ptr - texto);
}

}  // namespace

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

struct SheetWriter::Impl {
    const Lxw* lxw = nullptr;
    QString destino;
    // Not empty while a temporary file of this writer is waiting to be renamed or removed.
    QString temporal;
    lxw_workbook* libro = nullptr;
    lxw_worksheet* hoja = nullptr;
    lxw_format* texto = nullptr;
    lxw_format* fecha = nullptr;
    lxw_format* hora = nullptr;
    // Starts before row 0 so that the first row is accepted.
    int filaActual = -1;
    std::vector<int> anchos;        // longest text per column (-1: none)
    std::map<int, double> fijados;  // widths given by the caller

    // Gate for every cell: checks that the sheet is open, the position is within the sheet's
    // limits and the row is not above the current one. Within a row the columns may come in any
    // order. A refused cell leaves filaActual alone, while an accepted one moves it even if the
    // library call that follows fails.
    bool celda(int fila, int columna) {
        if (!hoja || fila < 0 || columna < 0 || fila >= LXW_ROW_MAX || columna >= LXW_COL_MAX ||
            fila < filaActual)
            return false;
        filaActual = fila;
        return true;
    }
    void medir(int columna, int ancho) {
        // The cast relies on celda() having refused negative columns. If column 3 is written first
        // the vector grows to 4 entries, with -1 in columns 0 to 2, which tells a column without
        // cells from one holding an empty text (0).
        if (size_t(columna) >= anchos.size()) anchos.resize(size_t(columna) + 1, -1);
        int& a = anchos[size_t(columna)];
        a = std::max(a, ancho);
    }
    // Frees the workbook without writing it and removes the temporary file. Each step is skipped
    // when there is nothing to drop, so it may be called in any state and more than once.
    void descartar() {
        if (libro) lxw->lxw_workbook_free(libro);
        libro = nullptr;
        hoja = nullptr;
        if (!temporal.isEmpty()) QFile::remove(temporal);
        temporal.clear();
    }
};

SheetWriter::SheetWriter(const QString& path, const QString& sheetName) : d_(new Impl) {
    QString falta;
    d_->lxw = dynlib::functions<Lxw>(RUVALO_SONAME_XLSXWRITER, &falta);
    if (!d_->lxw) throw Error(falta);
    d_->destino = path;
    const QFileInfo info(path);
    const QString carpeta = info.absolutePath();
    // a file of our own beside the target, so the final rename stays on one file system
    if (!QDir(carpeta).exists())
        throw Error(QStringLiteral("No se puede escribir el fichero \"%1\": la carpeta no existe.")
                        .arg(QDir::toNativeSeparators(path)));
    d_->temporal = reservarTemporal(carpeta, info.fileName());
    if (d_->temporal.isEmpty())
        throw Error(QStringLiteral("No se puede escribir el fichero \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(path), motivoSistema(errno)));

    lxw_workbook_options opciones{};
    // In this mode the library writes a row out when the next one begins and cannot return to it,
    // which is why celda() refuses earlier rows.
    opciones.constant_memory = LXW_TRUE;
    d_->libro = d_->lxw->workbook_new_opt(QFile::encodeName(d_->temporal).constData(), &opciones);
    if (d_->libro)
        d_->hoja = d_->lxw->workbook_add_worksheet(d_->libro, sheetName.toUtf8().constData());
    // A null sheet covers both a workbook that was not created and a sheet the library refused to
    // add, for instance because of its name.
    if (!d_->hoja) {
        d_->descartar();
        throw Error(QStringLiteral("No se puede crear la hoja \"%1\" del fichero \"%2\".")
                        .arg(sheetName, QDir::toNativeSeparators(path)));
    }
    // The formats belong to the workbook and are freed with it.
    d_->texto = d_->lxw->workbook_add_format(d_->libro);
    d_->lxw->format_set_num_format(d_->texto, "@");
    d_->fecha = d_->lxw->workbook_add_format(d_->libro);
    d_->lxw->format_set_num_format(d_->fecha, "dd/mm/yyyy");
    d_->hora = d_->lxw->workbook_add_format(d_->libro);
    d_->lxw->format_set_num_format(d_->hora, "hh:mm:ss");
}

SheetWriter::~SheetWriter() {
    // After a successful save() the workbook is closed and the temporary name cleared, so this
    // finds nothing to drop.
    d_->descartar();
}

const QString& SheetWriter::path() const {
    return d_->destino;
}

void SheetWriter::setPortrait() {
    if (d_->hoja) d_->lxw->worksheet_set_portrait(d_->hoja);
}

void SheetWriter::setColumnWidth(int column, double width) {
    // Only stored here: save() applies it, so it may be given before or after the column's cells.
    if (column >= 0) d_->fijados[column] = std::clamp(width, 0.0, kAnchoMaximo);
}

QString cellText(const QString& text, bool* cut) {
    if (cut) *cut = text.size() > kMaxCellText;
    if (text.size() <= kMaxCellText) return text;
    const QString mark = QString::fromUtf16(kCutMark);
    // Lengths are in UTF-16 units. The mark takes 11, so keep starts at 32767 - 11 = 32756 and the
    // result is 32767 long, or 32766 when the cut would split a surrogate pair.
    qsizetype keep = kMaxCellText - mark.size();
    if (text.at(keep - 1).isHighSurrogate()) --keep;  // never half a character
    return text.left(keep) + mark;
}

bool SheetWriter::writeText(int row, int column, const QString& text) {
    // The length is tested before celda(), so a text that is too long does not move the current
    // row; the other write methods test their values in the same order.
    if (text.size() > kMaximoTexto || !d_->celda(row, column)) return false;
    if (d_->lxw->worksheet_write_string(d_->hoja, lxw_row_t(row), lxw_col_t(column),
                                        text.toUtf8().constData(), d_->texto) != LXW_NO_ERROR)
        return false;
    d_->medir(column, anchoTexto(text));
    return true;
}

bool SheetWriter::writeNumber(int row, int column, double value) {
    if (!std::isfinite(value) || !d_->celda(row, column)) return false;
    if (d_->lxw->worksheet_write_number(d_->hoja, lxw_row_t(row), lxw_col_t(column), value,
                                        nullptr) != LXW_NO_ERROR)
        return false;
    d_->medir(column, anchoNumero(value));
    return true;
}

bool SheetWriter::writeBoolean(int row, int column, bool value) {
    if (!d_->celda(row, column)) return false;
    if (d_->lxw->worksheet_write_boolean(d_->hoja, lxw_row_t(row), lxw_col_t(column), value ? 1 : 0,
                                         nullptr) != LXW_NO_ERROR)
        return false;
    d_->medir(column, value ? 9 : 5);  // "VERDADERO", "FALSO"
    return true;
}

bool SheetWriter::writeDate(int row, int column, const QDate& date) {
    if (!date.isValid() || date.year() < 1900 || date.year() > 9999 || !d_->celda(row, column))
        return false;
    lxw_datetime valor{date.year(), date.month(), date.day(), 0, 0, 0};
    if (d_->lxw->worksheet_write_datetime(d_->hoja, lxw_row_t(row), lxw_col_t(column), &valor,
                                          d_->fecha) != LXW_NO_ERROR)
        return false;
    // The length of "dd/mm/yyyy", whatever the date.
    d_->medir(column, 10);
    return true;
}

bool SheetWriter::writeTime(int row, int column, const QTime& time) {
    if (!time.isValid() || !d_->celda(row, column)) return false;
    // A spreadsheet holds a time as a fraction of a day: 18:00:00 is 64800000 ms of 86400000, so
    // 0.75. The cell is an ordinary number that its format shows as a time.
    const double dia = time.msecsSinceStartOfDay() / 86400000.0;
    if (d_->lxw->worksheet_write_number(d_->hoja, lxw_row_t(row), lxw_col_t(column), dia,
                                        d_->hora) != LXW_NO_ERROR)
        return false;
    d_->medir(column, 8);
    return true;
}

void SheetWriter::save() {
    const QString nombre = QDir::toNativeSeparators(d_->destino);
    if (!d_->libro) throw Error(QStringLiteral("El fichero \"%1\" ya se ha guardado.").arg(nombre));
    std::map<int, double> anchos;
    // One character of margin is added to the longest text: 12 characters give a width of 13, and
    // 300 are held to 255. Columns still at -1 are left out and keep the default width.
    for (size_t columna = 0; columna < d_->anchos.size(); ++columna)
        if (d_->anchos[columna] >= 0)
            anchos[int(columna)] = std::min(kAnchoMaximo, d_->anchos[columna] + 1.0);
    // Widths set by the caller go in last and replace the measured ones, without the margin.
    for (const auto& [columna, ancho] : d_->fijados) anchos[columna] = ancho;
    // Must come before the close, which is what writes the sheet's column settings to the file.
    for (const auto& [columna, ancho] : anchos)
        d_->lxw->worksheet_set_column(d_->hoja, lxw_col_t(columna), lxw_col_t(columna), ancho,
                                      nullptr);

    const lxw_error cierre =
        d_->lxw->workbook_close(d_->libro);  // frees the workbook in every case
    // Cleared before any call to descartar(), which would otherwise free the workbook a second
    // time.
    d_->libro = nullptr;
    d_->hoja = nullptr;
    if (cierre != LXW_NO_ERROR) {
        d_->descartar();
        throw Error(QStringLiteral("No se ha podido guardar el fichero \"%1\": %2.")
                        .arg(nombre, razon(cierre)));
    }
    // a file replaced keeps its permissions
    const QFileInfo anterior(d_->destino);
    // Set on the temporary before the rename, so the new file is never seen under the target's
    // name with other permissions.
    if (anterior.exists() && anterior.isFile())
        QFile::setPermissions(d_->temporal, anterior.permissions());
    // rename() replaces an existing file in one step: there is never a moment without it
    if (std::rename(QFile::encodeName(d_->temporal).constData(),
                    QFile::encodeName(d_->destino).constData()) != 0) {
        // Taken before descartar(), since removing the temporary may change errno.
        const QString motivo = motivoSistema(errno);
        d_->descartar();
        throw Error(
            QStringLiteral("No se ha podido guardar el fichero \"%1\": %2.").arg(nombre, motivo));
    }
    // The temporary is now the target; with its name cleared the destructor has nothing to remove.
    d_->temporal.clear();
}

}  // namespace excel
