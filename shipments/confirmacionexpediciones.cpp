/*
 * Marks the ticked rows of RxExpediciones as sent by running updates and history inserts one
 * statement at a time. A delivery note's row updates one shipment; a return's row updates its
 * shipments, its header and its solved lines, and writes history for the header and the lines. The
 * writes go through the shared D.Consultas, while a local query on the same transaction reads the
 * return, so it sees the updates made just before. The order of the statements therefore matters.
 * The list is emptied after the loop, which an exception leaves early.
 */
#include "shipments/confirmacionexpediciones.h"

#include "components/TvdIBQuery.h"
#include "shell/TDatos.h"
#include "shell/TFormPrincipalTransportes.h"
#include "shell/rutinasdatos.h"

#include <QScopeGuard>
#include <QSet>

namespace {

// Eleven assignments joined with line breaks, to which the caller adds a WHERE line at the end.
// The last assignment has no comma, so a new column goes before it or takes over that ending. Each
// parameter named here has its entry in Valores.
const QStringList kActualizarExpedicion = {
    QStringLiteral("UPDATE ALBARANESVENTA_AUX SET"),
    QStringLiteral("StatusEnvio = :StatusEnvio,"),
    QStringLiteral("FECHAENVIO = :FechaEnvio,"),
    QStringLiteral("CONDUCTOR = :Conductor,"),
    QStringLiteral("MATRICULA = :Matricula,"),
    QStringLiteral("NOTASTRASANPORTE = :Notas,"),
    QStringLiteral("SERVICIO_CONTRATADO_SEUR = :Servicio_Contratado_SEUR,"),
    QStringLiteral("ENTREGAR_SABADOS_SEUR = :Entregar_Sabados_SEUR,"),
    QStringLiteral("CODIGOPRODUCTO_SEUR = :CODIGOPRODUCTO_SEUR,"),
    QStringLiteral("NOMBREPRODUCTO_SEUR = :NOMBREPRODUCTO_SEUR,"),
    QStringLiteral("CLAVE_REEMBOLSO_SEUR  = :CLAVE_REEMBOLSO_SEUR,"),
    QStringLiteral("VALOR_REEMBOLSO_SEUR = :VALOR_REEMBOLSO_SEUR "),
};

// Shared by the read of the return and the update of its header, so the header is dated under the
// same state test that let the return through.
const QString kDondeRmaConfirmada =
    QStringLiteral("WHERE (IDCABRMA = :ID_CABRMACLIENTE) AND (ESTADO = \"C\");");
// Serves both the update of the lines and the read that follows it, so the history covers the
// lines that were just marked.
const QString kDondeLineasSolucionadas =
    QStringLiteral(" WHERE ((CABRMA = :ID_CABRMACLIENTE) AND (SOLUCIONADO = 1));");

// GEN_ID draws the key of the history row on the server, so no key is passed. The other twelve
// columns are parameters, and both calls below fill all twelve, with an empty QVariant for what
// does not apply.
const QString kInsertarHistorial = QStringLiteral(
    "insert into HISTORIAL_RMA (ESTADO, FECHA, ID_CABRMA, ID_LINRMA, ID_USUARIO, "
    "IDHISTORIAL_RMA, NOTAS, SITUACIONARTICULO, TIPOACCION, NOTASRMA, TABLA, ID_ARTICULO,  "
    "NOMBREARTICULO)\nvalues (:ESTADO, :FECHA, :ID_CABRMA, :ID_LINRMA, :ID_USUARIO, "
    "GEN_ID(GENIDHISTORIAL_RMA, 1), :NOTAS, :SITUACIONARTICULO, :TIPOACCION, :NOTASRMA, "
    ":TABLA, :ID_ARTICULO,  :NOMBREARTICULO)");

// An empty text is written as an empty text, never as NULL.
QString noNulo(const QString& s) { return s.isNull() ? QString::fromLatin1("") : s; }

// Keeps NULL apart from an empty text: a null field gives an empty QVariant, a field holding an
// empty text gives that text. The dialog's texts go through noNulo instead, which does not let a
// NULL through.
QVariant texto(const data::Field& f) { return f.isNull() ? QVariant() : QVariant(f.asString()); }

// Runs one writing statement on a query that is reused for all of them. The query is closed before
// its text changes, and the parameters follow the text because they belong to it. They are set by
// name, so the unordered QVariantHash makes no difference. An exception from execSQL passes
// through to the caller.
void ejecutar(TvdIBQuery& q, const QString& sql, const QVariantHash& valores) {
    q.close();
    q.setSelectSql(sql);
    for (auto it = valores.begin(); it != valores.end(); ++it) q.setParam(it.key(), it.value());
    q.execSQL();
}

}  // namespace

// Goes through the list once and counts a delivery note per row but a return once. With ticked
// rows for shipment 10 of a delivery note and for shipments 11 and 12 of return 7, the result is
// 2, because row 12 finds return 7 in RmaConfirmadas. An inactive list gives 0.
int ConfirmarExpedicionesMarcadas(TDatos& D, const DatosConfirmacion& C) {
    TvdRxMemoryData& Lista = D.RxExpediciones;
    // Midnight in UTC exists on every date, while local midnight can be missing on a day when the
    // clocks change.
    const QDateTime Fecha(C.FechaEnvio, QTime(0, 0), Qt::UTC);
    // Without a main window the history rows carry user 0.
    const int Usuario = FormPrincipalTransportes ? FormPrincipalTransportes->IdUsuario : 0;
    // A second query, because D.Consultas takes a new text with each write. It shares the
    // transaction, so the lines read further down already show the state just written to them.
    TvdIBQuery qRMA(D.Consultas.database(), D.Consultas.assignedTransaction());
    qRMA.setName(QStringLiteral("qRMA"));
    QSet<int> RmaConfirmadas;
    int Confirmadas = 0;
    {
        // The controls come back also when a statement throws. The test is needed because the
        // guard is set before it is known whether the list is active and its controls get
        // disabled.
        const auto controles = qScopeGuard([&Lista] {
            if (Lista.controlsDisabled()) Lista.enableControls();
        });
        if (Lista.active()) {
            Lista.disableControls();
            for (Lista.first(); !Lista.eof(); Lista.next()) {
                const auto campo = [&](const char* n) -> const data::Field& {
                    return Lista.fieldByName(QString::fromLatin1(n));
                };
                if (campo("Seleccionar").asInteger() != 1) continue;
                // The part common to both kinds of row; each branch adds the key that its own
                // WHERE line asks for. Date, driver, plate and notes are the same for all rows,
                // the SEUR values belong to the row.
                QVariantHash Valores = {
                    {QStringLiteral("StatusEnvio"), 1},
                    {QStringLiteral("FechaEnvio"), Fecha},
                    {QStringLiteral("Conductor"), noNulo(C.Conductor)},
                    {QStringLiteral("Matricula"), noNulo(C.Matricula)},
                    {QStringLiteral("Notas"), noNulo(C.Notas)},
                    {QStringLiteral("Servicio_Contratado_SEUR"), texto(campo("Servicio_Contratado_SEUR"))},
                    {QStringLiteral("Entregar_Sabados_SEUR"), texto(campo("Entregar_Sabados_SEUR"))},
                    {QStringLiteral("CODIGOPRODUCTO_SEUR"), texto(campo("Codigo_Producto_SEUR"))},
                    {QStringLiteral("NOMBREPRODUCTO_SEUR"), texto(campo("Nombre_Producto_SEUR"))},
                    {QStringLiteral("CLAVE_REEMBOLSO_SEUR"), texto(campo("Clave_Reembolso_SEUR"))},
                    {QStringLiteral("VALOR_REEMBOLSO_SEUR"),
                     campo("Valor_Reembolso_SEUR").isNull()
                         ? QVariant()
                         : QVariant(campo("Valor_Reembolso_SEUR").asFloat())}};
                // Zero means a delivery note, whose key is the shipment itself; any other value is
                // treated as a return.
                if (campo("Es_RMA").asInteger() == 0) {
                    Valores.insert(QStringLiteral("IDALBARANESVENTA_AUX"),
                                   campo("IdAlbaranesVenta_Aux").asInteger());
                    ejecutar(D.Consultas,
                             (kActualizarExpedicion +
                              QStringList{QStringLiteral(
                                  "WHERE (IDALBARANESVENTA_AUX = :IDALBARANESVENTA_AUX)")})
                                 .join(u'\n'),
                             Valores);
                    ++Confirmadas;
                    continue;
                }
                const int Rma = campo("ID_CABRMACLIENTE").asInteger();
                // every shipment row of a return is confirmed by its first ticked row
                if (RmaConfirmadas.contains(Rma)) continue;
                qRMA.close();
                qRMA.setSelectSql(QStringLiteral("SELECT NOTASRMA, ESTADO, RMAASIGNADO\n"
                                                 "FROM CABECERARMACLIENTES\n") +
                                  kDondeRmaConfirmada);
                qRMA.setParam(QStringLiteral("ID_CABRMACLIENTE"), Rma);
                qRMA.open();
                // An empty result means there is no such return in state C. A skipped return is
                // not put in RmaConfirmadas, so another ticked row of it is looked up and skipped
                // again, and the count stays as it is.
                if (qRMA.isEmpty() ||
                    qRMA.fieldByName(QStringLiteral("RMAASIGNADO")).asString().isEmpty()) {
                    qRMA.close();
                    continue;
                }
                // Copied before the query closes, because the history rows further down need these
                // values.
                const QString Numero = qRMA.fieldByName(QStringLiteral("RMAASIGNADO")).asString();
                const QVariant NotasRma = qRMA.fieldByName(QStringLiteral("NOTASRMA")).value();
                const QVariant Estado = qRMA.fieldByName(QStringLiteral("ESTADO")).value();
                qRMA.close();
                RmaConfirmadas.insert(Rma);
                ++Confirmadas;
                Valores.insert(QStringLiteral("ID_CABRMACLIENTE"), Rma);
                // Keyed by the return, so it also reaches shipment rows of it that are not ticked,
                // and gives them the SEUR values of this first ticked row.
                ejecutar(D.Consultas,
                         (kActualizarExpedicion +
                          QStringList{QStringLiteral("WHERE (ID_CABRMACLIENTE = :ID_CABRMACLIENTE);")})
                             .join(u'\n'),
                         Valores);
                ejecutar(D.Consultas,
                         QStringLiteral("UPDATE CABECERARMACLIENTES SET FECHAENVIO = :FECHAENVIO\n") +
                             kDondeRmaConfirmada,
                         {{QStringLiteral("FECHAENVIO"), Fecha},
                          {QStringLiteral("ID_CABRMACLIENTE"), Rma}});
                // The header's history row names no line and no article. It carries the state and
                // the notes as they were read above.
                ejecutar(D.Consultas, kInsertarHistorial,
                         {{QStringLiteral("ESTADO"), Estado},
                          {QStringLiteral("FECHA"), Fecha},
                          {QStringLiteral("ID_CABRMA"), Rma},
                          {QStringLiteral("ID_LINRMA"), QVariant()},
                          {QStringLiteral("ID_USUARIO"), Usuario},
                          {QStringLiteral("NOTAS"),
                           QStringLiteral("Fecha Envío = ") + C.FechaEnvio.toString(QStringLiteral("dd/MM/yyyy"))},
                          {QStringLiteral("SITUACIONARTICULO"), QStringLiteral("L")},
                          {QStringLiteral("TIPOACCION"), QStringLiteral("M")},
                          {QStringLiteral("NOTASRMA"), NotasRma},
                          {QStringLiteral("TABLA"), QStringLiteral("Cabecera RMA Nº. ") + Numero},
                          {QStringLiteral("ID_ARTICULO"), QVariant()},
                          {QStringLiteral("NOMBREARTICULO"), QVariant()}});
                // Has to run before the lines are read: their history takes SITUACIONARTICULO from
                // ESTADOARTICULO, which is C by then.
                ejecutar(D.Consultas,
                         QStringLiteral("UPDATE LINEASRMACLIENTES SET ESTADOARTICULO = \"C\"\n") +
                             kDondeLineasSolucionadas,
                         {{QStringLiteral("ID_CABRMACLIENTE"), Rma}});
                qRMA.close();
                qRMA.setSelectSql(QStringLiteral("SELECT IDLINRMA, LINEA, ARTICULOENTRADA, "
                                                 "NOMBREARTICULO, ESTADOARTICULO\n"
                                                 "  FROM LINEASRMACLIENTES\n") +
                                  kDondeLineasSolucionadas);
                qRMA.setParam(QStringLiteral("ID_CABRMACLIENTE"), Rma);
                qRMA.open();
                // Holds one line's values, so that the read can be finished and closed before the
                // inserts start.
                struct Linea {
                    QVariant Id, Linea, Articulo, Nombre, Situacion;
                };
                QList<Linea> Lineas;
                for (; !qRMA.eof(); qRMA.next())
                    Lineas.append({qRMA.fieldByName(QStringLiteral("IDLINRMA")).value(),
                                   qRMA.fieldByName(QStringLiteral("LINEA")).value(),
                                   qRMA.fieldByName(QStringLiteral("ARTICULOENTRADA")).value(),
                                   qRMA.fieldByName(QStringLiteral("NOMBREARTICULO")).value(),
                                   qRMA.fieldByName(QStringLiteral("ESTADOARTICULO")).value()});
                qRMA.close();
                // One history row per solved line; a return without solved lines gets just the
                // header's row.
                for (const Linea& L : Lineas)
                    ejecutar(D.Consultas, kInsertarHistorial,
                             {{QStringLiteral("ESTADO"), QStringLiteral("C")},
                              {QStringLiteral("FECHA"), Fecha},
                              {QStringLiteral("ID_CABRMA"), Rma},
                              {QStringLiteral("ID_LINRMA"), L.Id},
                              {QStringLiteral("ID_USUARIO"), Usuario},
                              {QStringLiteral("NOTAS"),
                               QStringLiteral("Situación = (C) Enviado al Cliente.")},
                              {QStringLiteral("SITUACIONARTICULO"), L.Situacion},
                              {QStringLiteral("TIPOACCION"), QStringLiteral("M")},
                              {QStringLiteral("NOTASRMA"), QVariant()},
                              {QStringLiteral("TABLA"), QStringLiteral("Línea [") + L.Linea.toString() +
                                                           QStringLiteral("] - RMA Nº. ") + Numero},
                              {QStringLiteral("ID_ARTICULO"), L.Articulo},
                              {QStringLiteral("NOMBREARTICULO"), L.Nombre}});
            }
        }
    }
    // Not reached when a statement threw, so after a failure qExpediciones is not closed here
    // either.
    D.Consultas.close();
    if (Lista.active()) Lista.emptyTable();
    DesbloquearCampos(&Lista);
    if (D.qExpediciones.active()) D.qExpediciones.close();
    return Confirmadas;
}
