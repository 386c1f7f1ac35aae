#include "output/TFormCopiarPlantillaListado.h"

#include "components/TvdIBQuery.h"
#include "platform/ui/guard.h"
#include "shell/TFormPrincipalTransportes.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TFormCopiarPlantillaListado::TFormCopiarPlantillaListado(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCopiarPlantillaListado"));
    setWindowTitle(QStringLiteral("Copiar Plantilla"));
    auto* Rejilla = new QGridLayout(this);
    auto* Etiqueta = new QLabel(QStringLiteral("Nueva Plantilla"), this);
    Rejilla->addWidget(Etiqueta, 0, 0, 1, 2);
    vdDBEditLookupListados = new QListWidget(this);
    vdDBEditLookupListados->setObjectName(QStringLiteral("vdDBEditLookupListados"));
    vdDBEditLookupListados->setToolTip(QStringLiteral("Listado"));
    vdDBEditLookupListados->setMinimumWidth(50 * fontMetrics().averageCharWidth());
    Etiqueta->setBuddy(vdDBEditLookupListados);
    Rejilla->addWidget(vdDBEditLookupListados, 1, 0, 1, 2);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    Rejilla->addWidget(BitBtnAceptar, 2, 0);
    Rejilla->addWidget(BitBtnCancelar, 2, 1);
    ui::connectGuarded(vdDBEditLookupListados, &QListWidget::currentItemChanged, this,
                       [this](QListWidgetItem* Item) {
                           if (Item) Listado = Item->data(Qt::UserRole).toInt();
                       });
    ui::connectGuarded(BitBtnAceptar, &QPushButton::clicked, this, [this] { done(1); });
    ui::connectGuarded(BitBtnCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

void TFormCopiarPlantillaListado::Cargar() {
    if (FormPrincipalTransportes) GrupoEmpresas = FormPrincipalTransportes->IdGrupoEmpresas;
    vdDBEditLookupListados->clear();
    TvdIBQuery Consulta(&FormPrincipalTransportes->BaseDatosKESTREL,
                        &FormPrincipalTransportes->IBTTransportes);
    Consulta.setName(QStringLiteral("qLookupListados"));
    Consulta.setSelectSql(
        QStringLiteral("SELECT NOMBRE, IDLISTADOS FROM LISTADOS WHERE (TipoListado = :Tipo) AND "
                       "(IDLISTADOS <> :Id) and (NIVELACCESO >= :PARNIVELACCESO) AND "
                       "(GRUPOEMPRESAS = :GrupoEmpresas) ORDER BY NOMBRE"));
    Consulta.setParam(QStringLiteral("Tipo"), TipoListado);
    Consulta.setParam(QStringLiteral("Id"), Listado);
    Consulta.setParam(QStringLiteral("PARNIVELACCESO"), 5);
    Consulta.setParam(QStringLiteral("GrupoEmpresas"), GrupoEmpresas);
    Consulta.open();
    for (Consulta.first(); !Consulta.eof(); Consulta.next()) {
        auto* Item = new QListWidgetItem(Consulta.fieldByName(QStringLiteral("NOMBRE")).asString(),
                                         vdDBEditLookupListados);
        Item->setData(Qt::UserRole, Consulta.fieldByName(QStringLiteral("IDLISTADOS")).asInteger());
    }
    Consulta.close();
}

bool TFormCopiarPlantillaListado::Elegir(const QString& Nombre) {
    for (int i = 0; i < vdDBEditLookupListados->count(); ++i)
        if (vdDBEditLookupListados->item(i)->text() == Nombre) {
            vdDBEditLookupListados->setCurrentRow(i);
            return true;
        }
    return false;
}
