/*
 * Builds a small dialog with one lookup over the LISTADOS table and buttons to accept or cancel.
 * Listado carries data both ways: Cargar binds it as the row to leave out, and the lookup's
 * confirm handler overwrites it with the IDLISTADOS picked. TipoListado and Listado must therefore
 * be set before the dialog is shown, or before Cargar is called by hand ahead of Elegir. Accepting
 * closes with result 1, cancelling goes through reject.
 */
#include "output/TFormCopiarPlantillaListado.h"

#include "components/busqueda/tvddbeditlookup.h"
#include "platform/ui/guard.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TFormCopiarPlantillaListado::TFormCopiarPlantillaListado(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCopiarPlantillaListado"));
    setWindowTitle(QStringLiteral("Copiar Plantilla"));
    auto* Rejilla = new QGridLayout(this);
    auto* Etiqueta = new QLabel(QStringLiteral("Nueva Plantilla"), this);
    Rejilla->addWidget(Etiqueta, 0, 0);
    vdDBEditLookupListados = new TvdDBEditLookup(this);
    vdDBEditLookupListados->setObjectName(QStringLiteral("vdDBEditLookupListados"));
    vdDBEditLookupListados->setMinimumWidth(50 * fontMetrics().averageCharWidth());
    vdDBEditLookupListados->setEtiqueta1(Etiqueta);
    vdDBEditLookupListados->setEtiqueta(true);
    vdDBEditLookupListados->Caption_Ventana = QStringLiteral("Listados");
    if (FormPrincipalTransportes)
        vdDBEditLookupListados->setDataBase(&FormPrincipalTransportes->BaseDatosKESTREL);
    vdDBEditLookupListados->setSQL(
        {QStringLiteral("SELECT NOMBRE,"), QStringLiteral(" IDLISTADOS"),
         QStringLiteral("FROM LISTADOS"),
         QStringLiteral("WHERE (TipoListado = :Tipo) AND (IDLISTADOS <> :Id) and (NIVELACCESO >= "
                        ":PARNIVELACCESO)")});
    vdDBEditLookupListados->FormatoCampos = {QStringLiteral("NOMBRE@50@Listado")};
    vdDBEditLookupListados->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
    // Runs when the lookup confirms a row; it is how Elegir learns that a search matched.
    vdDBEditLookupListados->OnConfirmarCambios = [this](QWidget&) {
        Listado = vdDBEditLookupListados->DataSetResultado()
                      .fieldByName(QStringLiteral("IDLISTADOS"))
                      .asInteger();
    };
    Etiqueta->setBuddy(vdDBEditLookupListados);
    Rejilla->addWidget(vdDBEditLookupListados, 0, 1, 1, 2);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    Rejilla->addWidget(BitBtnAceptar, 1, 1);
    Rejilla->addWidget(BitBtnCancelar, 1, 2);
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

void TFormCopiarPlantillaListado::Cargar() {
    if (FormPrincipalTransportes) GrupoEmpresas = FormPrincipalTransportes->IdGrupoEmpresas;
    vdDBEditLookupListados->ValorGrupoEmpresas = GrupoEmpresas;
    vdDBEditLookupListados->ParamByName(QStringLiteral("Tipo")).setValue(TipoListado);
    // Listado must still hold the edited row here, since a confirmed choice goes into the same
    // field.
    vdDBEditLookupListados->ParamByName(QStringLiteral("Id")).setValue(Listado);
    vdDBEditLookupListados->ParamByName(QStringLiteral("PARNIVELACCESO")).setValue(5);
}

bool TFormCopiarPlantillaListado::Elegir(const QString& Nombre) {
    const int Antes = Listado;
    // Zero means nothing confirmed yet; the confirm handler replaces it during the lookup call.
    // With Listado at 7 and an unknown name it stays 0, so 7 is put back and the result is false.
    Listado = 0;
    vdDBEditLookupListados->setText(Nombre);
    vdDBEditLookupListados->CargarDataSetResultadoSinVentana(Nombre, true, false, false);
    if (Listado != 0) return true;
    Listado = Antes;
    return false;
}

void TFormCopiarPlantillaListado::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // binding again then could take an already chosen Listado as the row to leave out.
    if (!event->spontaneous()) ui::guard([this] { Cargar(); });
}
