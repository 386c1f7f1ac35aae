// The shipment window's "Hoja Excel": its Excel copy of the ticked rows and the export window
// reached through the window factories.
#include "shipments/TFormExpediciones.h"

#include "platform/ui/guard.h"
#include "shell/TDatos.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace {

// The list's fields the copy carries, under the same names; the last five are not offered.
const char* const kCamposExcel[] = {"NombreCliente",
                                    "Direccion",
                                    "Telefono",
                                    "Telefono2",
                                    "Email",
                                    "Localidad",
                                    "CPostal",
                                    "Provincia",
                                    "Bultos",
                                    "Notas",
                                    "Servicio_Contratado_SEUR",
                                    "Pais",
                                    "ReferenciaAlbaran",
                                    "Clave_Reembolso_SEUR",
                                    "NotasAlbaran",
                                    "Seleccionar",
                                    "IdAlbaranesVenta_Aux",
                                    "SerieAlbaran",
                                    "NumeroAlbaran",
                                    "Es_RMA",
                                    "PlataformaDestino_SEUR",
                                    "FechaEnvio",
                                    "Conductor",
                                    "CPAlmacenOrigen",
                                    "FechaAlbaran",
                                    "Matricula",
                                    "CodigoAgencia",
                                    "NombreAgencia",
                                    "CodigoAlmacen",
                                    "NombreAlmacen",
                                    "Palets_SN",
                                    "Numero_Palets",
                                    "Peso",
                                    "COSTE_PORTES",
                                    "Previsto",
                                    "Tracking",
                                    "Portes",
                                    "EnvioA",
                                    "Entregar_Sabados_SEUR",
                                    "Valor_Reembolso_SEUR",
                                    "Delegacion_Destino",
                                    "Clave_Seguro_Seur",
                                    "Valor_Seguro_seur",
                                    "Nombre_Producto_SEUR",
                                    "Codigo_Producto_SEUR",
                                    "ID_CABRMACLIENTE",
                                    "Es_Cliente_Ocasional",
                                    "AlbaranVenta",
                                    "Agrupado",
                                    "Cliente"};
// The split is by position in kCamposExcel: indexes 0 to 44, NombreCliente to
// Codigo_Producto_SEUR, are offered, and 45 to 49, from ID_CABRMACLIENTE on, are hidden. A new
// offered field goes before ID_CABRMACLIENTE and raises this to 46; added at the end it would be
// hidden.
constexpr int kCamposOfrecidos = 45;

const QString kPrefijoExcel = QStringLiteral("Excel_ExpedicionesTransporte");

}  // namespace

// Needs pmListados already filled, since only the actions it holds at this moment are examined.
// Call it once per window: a second call would connect the action again and each click would
// export twice.
void TFormExpediciones::conectarHojaExcel() {
    RxExpediciones_Excel.setName(QStringLiteral("RxExpediciones_Excel"));
    dsRxExpediciones_Excel.setDataSet(&RxExpediciones_Excel);
    // The entry is found by its exact caption, so a changed text, even by an added mnemonic
    // ampersand, would leave it unconnected without any error.
    for (QAction* a : pmListados->actions()) {
        if (a->text() != QLatin1String("Hoja Excel")) continue;
        // nothing to open it with: left disabled
        a->setEnabled(bool(Fabricas().ExportarExcel));
        connect(a, &QAction::triggered, this, [this] { ui::guard([this] { HojaExcel(); }); });
    }
}

// Rebuilds the copy from scratch on each call: columns on the first run, labels and formats each
// time, then the ticked rows, and finally the hand-over to the export factory. The list itself is
// only read, through a const reference.
void TFormExpediciones::HojaExcel() {
    const data::DataSet& Lista = Datos->RxExpediciones;
    RxExpediciones_Excel.close();
    // The columns are created once and kept for later runs, with name, type and size taken from
    // the list's own fields, so those must exist by the first call.
    if (RxExpediciones_Excel.fieldCount() == 0) {
        for (const char* Nombre : kCamposExcel) {
            const data::Field& Origen = Lista.fieldByName(QString::fromLatin1(Nombre));
            RxExpediciones_Excel.addField(Origen.fieldName(), Origen.dataType(), Origen.size());
        }
    }
    // the list's labels and formats as they are now (the tick column's title follows the mode)
    for (int i = 0; i < RxExpediciones_Excel.fieldCount(); ++i) {
        data::Field& Copia = *RxExpediciones_Excel.field(i);
        const data::Field& Origen = Lista.fieldByName(Copia.fieldName());
        Copia.setDisplayLabel(Origen.displayLabel());
        Copia.setDisplayFormat(Origen.displayFormat());
        Copia.setAlignment(Origen.alignment());
        Copia.setVisible(i < kCamposOfrecidos);
    }
    // Opened even when the list is not active; the export then receives the columns with no rows.
    RxExpediciones_Excel.open();
    if (Lista.active()) {
        // Source fields are looked up once, in the copy's column order. appendRecord takes its
        // values by position, so this order must stay the same as that of the copy's fields.
        std::vector<const data::Field*> Origenes;
        for (int i = 0; i < RxExpediciones_Excel.fieldCount(); ++i)
            Origenes.push_back(&Lista.fieldByName(RxExpediciones_Excel.field(i)->fieldName()));
        const data::Field& Seleccionar = Lista.fieldByName(QStringLiteral("Seleccionar"));
        // read from the buffer: the list's cursor and its grid stay where they are
        RxExpediciones_Excel.disableControls();
        // Runs when the block is left, after the move to the first row, and also if copying a row
        // throws, so the controls are not left disabled.
        const auto AlTerminar = qScopeGuard([this] { RxExpediciones_Excel.enableControls(); });
        for (int Fila = 0; Fila < Lista.recordCount(); ++Fila) {
            // A null tick converts to 0 and counts as unticked. With ticks 1, 0, 1 the copy gets
            // rows 0 and 2, in the list's order.
            if (Lista.valueAt(Fila, Seleccionar).toInt() == 0) continue;
            QVariantList Valores;
            Valores.reserve(int(Origenes.size()));
            for (const data::Field* f : Origenes) Valores << Lista.valueAt(Fila, *f);
            RxExpediciones_Excel.appendRecord(Valores);
        }
        RxExpediciones_Excel.first();
    }
    // Checked again because HojaExcel is public and can be called without the menu entry. With
    // nothing ticked the export still opens, on an empty copy. It receives a pointer to a member
    // of this window, valid only while the window lives.
    if (Fabricas().ExportarExcel) Fabricas().ExportarExcel(&dsRxExpediciones_Excel, kPrefijoExcel);
}
