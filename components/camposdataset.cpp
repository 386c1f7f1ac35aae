/*
 * Keeps a wrapper with access and display settings for each field of a dataset, and exports a
 * dataset as an XML data packet encoded in Windows-1252. The wrappers are built once, at the first
 * opening; until then the lookup by field finds nothing and the setter changes nothing. The export
 * runs in two passes, first the field descriptions and then the rows, through the text helpers of
 * the anonymous namespace, and puts the dataset back on its row afterwards. The remaining
 * functions serve the user interface: a wait cursor guarded by one shared flag, a plain notice,
 * and the text and visibility of exceptions.
 */
#include "components/camposdataset.h"

#include "components/TListaAccesoCampos.h"
#include "components/TvdCampo.h"
#include "platform/data/dataset.h"
#include "platform/data/error.h"
#include "platform/db/error.h"
#include "platform/text/formats.h"
#include "platform/text/windows1252.h"
#include "platform/ui/guard.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/scriptedmessageservice.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>

namespace {

// Raises only a to z, so accented letters and ñ keep their case: "Año" gives "AñO". Subtracting
// 0x20 is the distance between the two cases in ASCII.
QString mayusculasAscii(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 0x20);
    return out;
}

// Two is a minimum width, not a limit: 7 gives "07", while 123 would stay "123".
QString dosCifras(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Year, month and day run together without separators, each padded with zeros: 5 March 2024 gives
// 20240305.
QString fechaXML(const QDate& d) {
    return QStringLiteral("%1%2%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(dosCifras(d.month()), dosCifras(d.day()));
}

// An attribute value of ours (names, origins): the XML specials as references.
QString escaparAtributo(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // The apostrophe needs no reference because guardarXML always encloses values in double
        // quotes. Accented letters pass unchanged here, unlike in textoConReemplazos, so field
        // names keep their spelling.
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A value's text: its own '&', '<' and '>' escaped, then the variant's replacements, whose
// character references stay as written.
QString textoConReemplazos(const QString& s, VarianteXML variante) {
    const bool edicion = variante == VarianteXML::Edicion;
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // Each continue belongs to the for loop, not to the switch: it skips the copy of the
        // character at the end of the body. As the result grows in a separate string, the
        // ampersands of references already written are not escaped again.
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                continue;
            case u'<':
                out += QStringLiteral("&lt;");
                continue;
            case u'>':
                out += QStringLiteral("&gt;");
                continue;
            // The double quote has to go because it would end the attribute value early; it
            // becomes an apostrophe, as do the acute and grave accents standing alone.
            case u'\u00B4':
            case u'`':
            case u'"':
                out += u'\'';
                continue;
            case u'ñ':
                out += u'n';
                continue;
            case u'Ñ':
                out += u'N';
                continue;
            case u'á':
                out += u'a';
                continue;
            case u'é':
                out += u'e';
                continue;
            case u'í':
                out += u'i';
                continue;
            case u'ó':
                out += u'o';
                continue;
            case u'ú':
                out += u'u';
                continue;
            case u'Á':
                out += u'A';
                continue;
            case u'É':
                out += u'E';
                continue;
            case u'Í':
                out += u'I';
                continue;
            case u'Ó':
                out += u'O';
                continue;
            case u'Ú':
                out += u'U';
                continue;
            // These four keep their identity only in Edicion, as numeric references. For "3ª" the
            // other variant writes "3a", and Edicion writes the 3 followed by the reference to
            // character 170.
            case u'ª':
                out += edicion ? QStringLiteral("&#170;") : QStringLiteral("a");
                continue;
            case u'º':
                out += edicion ? QStringLiteral("&#186;") : QStringLiteral("o");
                continue;
            case u'Ç':
                out += edicion ? QStringLiteral("&#199;") : QStringLiteral("C");
                continue;
            case u'ç':
                out += edicion ? QStringLiteral("&#231;") : QStringLiteral("c");
                continue;
            default:
                break;
        }
        // Only Edicion reaches these replacements; in the other variant diaereses and line breaks
        // are copied as they are. Each break character becomes its own space, so a CR LF pair
        // leaves two.
        if (edicion) {
            switch (c.unicode()) {
                case u'ä':
                    out += u'a';
                    continue;
                case u'ë':
                    out += u'e';
                    continue;
                case u'ï':
                    out += u'i';
                    continue;
                case u'ö':
                    out += u'o';
                    continue;
                case u'ü':
                    out += u'u';
                    continue;
                case u'\r':
                case u'\n':
                    out += u' ';
                    continue;
                default:
                    break;
            }
        }
        out += c;
    }
    return out;
}

// The type text and the attributes that go with it.
QString atributosTipo(const data::Field& campo) {
    using data::FieldType;
    // Types that share a fieldtype are told apart by SUBTYPE: a Currency field is an r8 marked
    // Money, and an AutoInc field an i4 marked Autoinc.
    switch (campo.dataType()) {
        case FieldType::String:
            return QStringLiteral(" fieldtype=\"string\" WIDTH=\"%1\"").arg(campo.size());
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
            return QStringLiteral(" fieldtype=\"i4\"");
        case FieldType::Boolean:
            return QStringLiteral(" fieldtype=\"boolean\"");
        case FieldType::Float:
        case FieldType::Bcd:
            return QStringLiteral(" fieldtype=\"r8\"");
        case FieldType::Currency:
            return QStringLiteral(" fieldtype=\"r8\" SUBTYPE=\"Money\"");
        case FieldType::Date:
            return QStringLiteral(" fieldtype=\"date\"");
        case FieldType::Time:
            return QStringLiteral(" fieldtype=\"time\"");
        case FieldType::DateTime:
            return QStringLiteral(" fieldtype=\"datetime\"");
        case FieldType::AutoInc:
            return QStringLiteral(" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"");
        default:
            // A field of another type is still described, with its name and origin but no
            // fieldtype, and its values go out as plain text through the default branch of
            // textoValor.
            return QString();
    }
}

// The text of a field's value (not NULL) in the current row.
QString textoValor(const data::Field& campo, VarianteXML variante) {
    using data::FieldType;
    switch (campo.dataType()) {
        case FieldType::Boolean:
            return campo.asString().toUpper();
        case FieldType::Date:
            return fechaXML(campo.asDateTime().date());
        case FieldType::Time: {
            const QTime t = campo.asDateTime().time();
            // No separators and no milliseconds: 09:05:07 gives 090507. The time part of a
            // DateTime is written differently, with colons and milliseconds.
            return dosCifras(t.hour()) + dosCifras(t.minute()) + dosCifras(t.second());
        }
        case FieldType::DateTime: {
            const QDateTime dt = campo.asDateTime();
            QString out = fechaXML(dt.date());
            const QTime t = dt.time();
            // Midnight counts as having no time, so only the date is written. Otherwise the
            // milliseconds follow the seconds directly, in three digits: 31 January 2024 at
            // 10:05:07.045 gives 20240131T10:05:07045.
            if (t != QTime(0, 0))
                out += u'T' + dosCifras(t.hour()) + u':' + dosCifras(t.minute()) + u':' +
                       dosCifras(t.second()) +
                       QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            return out;
        }
        default:
            return textoConReemplazos(campo.asString(), variante);
    }
}

// Conversion happens piece by piece, so que can tell which field the text belongs to; in
// guardarXML a throw from here ends the export before the file is opened.
void anadir(QByteArray& out, const QString& texto, const QString& que) {
    out += text::toWindows1252OrThrow(texto, que);
}

// True while the wait cursor set by cursorEspera is in place. Qt stacks override cursors, so this
// flag keeps at most one of ours on the stack.
bool cursorPuesto = false;

// Null when there is no application object or when it is a plain QCoreApplication, as in a console
// run, where there is no cursor to change.
QGuiApplication* aplicacionGrafica() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

}  // namespace

CamposDataSet::CamposDataSet() = default;
CamposDataSet::~CamposDataSet() = default;

// Does its work on the first call only; later openings return at once and keep the wrappers, with
// any settings made through SetvdCampo. Without a program access list the wrappers are created but
// get no access level.
void CamposDataSet::PrimeraApertura(data::DataSet& dataSet, Mayusculas mayusculas) {
    if (!PrimeraVez) return;
    PrimeraVez = false;
    ListaAcceso = ListaAccesoCamposPrograma;
    Lista = std::make_unique<TvdListaCampos>();
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        data::Field* campo = dataSet.field(i);
        TvdCampo* wrapper = Lista->Add(std::make_unique<TvdCampo>(campo));
        if (ListaAcceso) {
            // The key joins dataset and field names with no separator: "Clientes" and "Codigo"
            // give "CLIENTESCODIGO". The mayusculas argument decides whether letters beyond a to z
            // are raised too, so it must match how the keys of the list were written.
            const QString clave = dataSet.name() + campo->fieldName();
            wrapper->SetNivelAcceso(*ListaAcceso, mayusculas == Mayusculas::Locales
                                                      ? text::upperSpanish(clave)
                                                      : mayusculasAscii(clave));
        }
        // Lookup fields take their values from another dataset, which is opened here if it is not
        // active. One that is already active is left alone and keeps its current row.
        if (campo->kind() == data::FieldKind::Lookup && campo->lookupDataSet() &&
            !campo->lookupDataSet()->active()) {
            campo->lookupDataSet()->close();
            campo->lookupDataSet()->open();
        }
    }
}

TvdCampo* CamposDataSet::GetvdCampo(const data::Field* Campo) const {
    return Lista ? Lista->Buscar(Campo) : nullptr;
}

// Returns null, having changed nothing, when the field has no wrapper. Passing -1 as
// AccesoVisualizacion keeps the level the wrapper already has; the other settings are overwritten
// on each call.
TvdCampo* CamposDataSet::SetvdCampo(const data::Field* Campo, int Tipo, int AccesoVisualizacion,
                                    const QString& TextoNoAccesoVisualizacion, double CambioMoneda,
                                    int Decimales, bool SeparadorMiles,
                                    const QString& TextoFijoAnterior,
                                    const QString& TextoFijoPosterior, bool GetText,
                                    bool mascaraFecha) {
    TvdCampo* w = GetvdCampo(Campo);
    if (!w) return nullptr;
    w->FTipo = Tipo;
    if (AccesoVisualizacion != -1) w->FAccesoVisualizacion = AccesoVisualizacion;
    w->FTextoNoAccesoVisualizacion = TextoNoAccesoVisualizacion;
    w->FCambioMoneda = CambioMoneda;
    w->FDecimales = Decimales;
    w->FSeparadorMiles = SeparadorMiles;
    w->FTextoFijoAnterior = TextoFijoAnterior;
    w->FTextoFijoPosterior = TextoFijoPosterior;
    w->FGetText = GetText;
    // Types 1 to 3 get a numeric mask: with thousands separator and 2 decimals it is "#,##0.00",
    // with neither it is "#0". Type 6 gets the date mask only if mascaraFecha asks for it. In all
    // other cases the previous mask stays.
    if (Tipo >= 1 && Tipo <= 3) {
        QString mascara = SeparadorMiles ? QStringLiteral("#,##0") : QStringLiteral("#0");
        if (Decimales > 0) mascara += u'.' + QString(Decimales, u'0');
        w->FMascaraVisualizacion = mascara;
    } else if (Tipo == 6 && mascaraFecha) {
        w->FMascaraVisualizacion = QStringLiteral("dd/mm/yyyy");
    }
    return w;
}

bool esCampoValido(const data::DataSet& dataSet, const QString& NombreCampo) {
    return dataSet.findField(NombreCampo) != nullptr;
}

// Builds the whole document in memory and touches the disk last, so a failure while reading or
// converting leaves an existing file as it was.
void guardarXML(data::DataSet& dataSet, const QString& NombreFichero, VarianteXML variante) {
    QByteArray out;
    out +=
        "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
        "<METADATA><FIELDS>";
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const data::Field& campo = *dataSet.field(i);
        QString f = QStringLiteral("<FIELD attrname=\"") + escaparAtributo(campo.fieldName()) +
                    u'"' + atributosTipo(campo);
        if (campo.required()) f += QStringLiteral(" required=\"true\"");
        if (campo.readOnly()) f += QStringLiteral(" readonly=\"true\"");
        f += QStringLiteral("><PARAM Name=\"ORIGIN\" Value=\"") + escaparAtributo(campo.origin()) +
             QStringLiteral("\" Roundtrip=\"True\"/></FIELD>");
        anadir(out, f, campo.fieldName());
    }
    out +=
        "</FIELDS><PARAMS PRIMARY_KEY=\"1\"><PARAM Name=\"NO_RESET_CALL\" Value=\"TRUE\" "
        "Type=\"boolean\"/></PARAMS></METADATA><ROWDATA>";

    // The loop moves the dataset's own cursor, so attached controls are switched off to keep them
    // from following each row. Both ways out of the try block must switch them on again.
    dataSet.disableControls();
    const data::Bookmark marca = dataSet.bookmark();
    // Does nothing without a usable bookmark, for instance when the marked row is no longer there.
    const auto volver = [&] {
        if (!marca.isNull() && dataSet.bookmarkValid(marca)) dataSet.gotoBookmark(marca);
    };
    try {
        dataSet.first();
        while (!dataSet.eof()) {
            out += "<ROW";
            for (int i = 0; i < dataSet.fieldCount(); ++i) {
                const data::Field& campo = *dataSet.field(i);
                // A NULL is written by leaving its attribute out, which keeps it distinct from an
                // empty text, written as an attribute with an empty value.
                if (campo.isNull()) continue;
                // The name goes through the same escaping as in the field descriptions, so that a
                // reader can match the attribute to its field.
                anadir(out,
                       u' ' + escaparAtributo(campo.fieldName()) + QStringLiteral("=\"") +
                           textoValor(campo, variante) + u'"',
                       campo.fieldName());
            }
            out += "/>";
            dataSet.next();
        }
        volver();
    } catch (...) {
        // A second failure while returning to the row is swallowed so that the first exception,
        // the one that explains the problem, is what the caller receives.
        try {
            volver();
        } catch (...) {
        }
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
    out += "</ROWDATA></DATAPACKET>";

    QFile file(NombreFichero);
    // Opening truncates the previous content. A write that takes fewer bytes than the document has
    // counts as a failure, just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        throw data::Error(
            QStringLiteral("No se puede escribir el fichero '%1'.").arg(NombreFichero));
}

// Calls do not nest: after two calls in a row, a single cursorDefecto brings the normal cursor
// back.
void cursorEspera() {
    if (cursorPuesto || !aplicacionGrafica()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursorPuesto = true;
}

void cursorDefecto() {
    if (!cursorPuesto) return;
    cursorPuesto = false;
    // The flag is already cleared at this point, even if the graphical application has gone and
    // there is nothing to restore.
    if (aplicacionGrafica()) QGuiApplication::restoreOverrideCursor();
}

// The three error types of the platform carry their own message; for any other exception the bytes
// of what() are read as UTF-8.
QString textoExcepcion(const std::exception& error) {
    if (const auto* e = dynamic_cast<const db::Error*>(&error)) return e->message();
    if (const auto* e = dynamic_cast<const data::Error*>(&error)) return e->message();
    if (const auto* e = dynamic_cast<const text::EncodingError*>(&error)) return e->message();
    return QString::fromUtf8(error.what());
}

void avisoPlano(const QString& texto) {
    ui::messages().notice(QStringLiteral("Transportes"), texto);
}

// False for ui::Abort and ui::ScriptError, true for any other exception, so a caller can tell
// which failures of an opening to show to the user.
bool seMuestraEnApertura(const std::exception& error) {
    return !dynamic_cast<const ui::Abort*>(&error) && !dynamic_cast<const ui::ScriptError*>(&error);
}
