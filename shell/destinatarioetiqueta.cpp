/*
 * Builds the recipient's text lines from the current row of a shipment dataset, which it only
 * reads. LineasDestinatario prefers the typed ENVIOA text and otherwise uses the columns; the
 * column variants meet in lineasColumnas, where the Bloque value decides whether hand-typed
 * columns count. A closed or empty dataset gives no lines.
 */
#include "shell/destinatarioetiqueta.h"

#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/messageservice.h"

namespace {

enum Bloque { Partes, Tecleado };

// The recipient block of the client's or the supplier's columns; `Tecleado` takes the recipient
// columns also when they were typed with neither chosen.
QStringList lineasColumnas(const data::DataSet& E, Bloque porDefecto) {
    QStringList lineas;
    if (!E.active() || E.isEmpty()) return lineas;
    // A column the dataset lacks reads as empty here and as null in `nulo`, so rows with fewer
    // columns work without an error.
    const auto texto = [&](const char* c) {
        const data::Field* f = E.findField(QString::fromLatin1(c));
        return f ? f->asString() : QString();
    };
    const auto nulo = [&](const char* c) {
        const data::Field* f = E.findField(QString::fromLatin1(c));
        return !f || f->isNull();
    };
    const auto siHay = [&](const char* c, const QString& delante = QString()) {
        // The test is for null, not blank: an empty text that is not null still adds its line,
        // prefix included.
        if (!nulo(c)) lineas << delante + texto(c);
    };
    const auto escrito = [&](const char* c) { return !texto(c).trimmed().isEmpty(); };
    // Hand-typed data counts only with neither client nor supplier set, and needs a name or an
    // address that is not blank; a telephone alone is not enough.
    const bool aMano = porDefecto == Tecleado && nulo("CLIENTE") && nulo("PROVEEDOR") &&
                       (escrito("DESTINATARIO_NOMBRE1") || escrito("DESTINATARIO_DIRECCION1"));
    if (!nulo("CLIENTE") || aMano) {
        siHay("DESTINATARIO_NOMBRE1");
        siHay("DESTINATARIO_NOMBRE2");
        siHay("DESTINATARIO_DIRECCION1");
        siHay("DESTINATARIO_POBLACION");
        siHay("DESTINATARIO_PROVINCIA");
        siHay("CPDESTINO_TRANSPORTE", QStringLiteral("CP: "));
        // From here the lines are added even when their columns are null, so this block has
        // between 4 and 10 lines.
        lineas << texto("DESTINATARIO_PAISCOD") + u' ' + texto("DESTINATARIO_PAIS");
        lineas << QStringLiteral("Tlf.: ") + texto("DESTINATARIO_TELEFONO1") +
                      QStringLiteral("     Tlf. 2:") + texto("DESTINATARIO_TELEFONO2");
        lineas << QStringLiteral("Contacto: ") + texto("DESTINATARIO_CONTACTO");
        lineas << texto("DESTINATARIO_MOVIL") + QStringLiteral("     ") + texto("DESTINATARIO_MAIL");
    } else if (!nulo("PROVEEDOR")) {
        // Reached only when CLIENTE is null. Each line is conditional, so the result can be empty.
        siHay("NOMBREPROVEEDOR");
        siHay("RAZONSOCIALPROVEEDOR");
        siHay("DIRECCIONPROVEEDOR");
        siHay("LOCALIDADPROVEEDOR");
        siHay("PROVINCIAPROVEEDOR");
        siHay("CODIGOPOSTALPROVEEDOR", QStringLiteral("CP: "));
    }
    return lineas;
}

}  // namespace

QStringList LineasDestinatarioColumnas(const data::DataSet& E) {
    return lineasColumnas(E, Partes);
}

QStringList LineasDestinatarioPropuestas(const data::DataSet& E) {
    return lineasColumnas(E, Tecleado);
}

QStringList LineasDestinatario(const data::DataSet& E) {
    // what the clerk typed in "Envío a" stands for the whole block
    const data::Field* f =
        E.active() && !E.isEmpty() ? E.findField(QStringLiteral("ENVIOA")) : nullptr;
    // Blank text falls through to the columns. The split looks for '\n' alone, hence withLineFeeds
    // first, and it keeps blank lines inside the typed text.
    if (f && !f->asString().trimmed().isEmpty())
        return ui::withLineFeeds(f->asString()).split(u'\n');
    return LineasDestinatarioColumnas(E);
}

QString EnvioADestinatario(const data::DataSet& Expedicion) {
    // CR LF goes between lines only: "A" and "B" give "A", CR LF, "B", and no lines give empty
    // text.
    return LineasDestinatario(Expedicion).join(QStringLiteral("\r\n"));
}
