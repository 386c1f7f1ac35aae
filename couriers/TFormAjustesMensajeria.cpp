#include "couriers/TFormAjustesMensajeria.h"

#include "components/controles/tvddbedit.h"
#include "platform/ui/guard.h"

#include <QFormLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTabWidget>

void TFormAjustesMensajeria::showEvent(QShowEvent* Evento) {
    QDialog::showEvent(Evento);
    if (Evento->spontaneous() || !MostrarAlEnsenar_) return;
    ui::guard([&] { Mostrar(); });
}

TFormAjustesMensajeria::~TFormAjustesMensajeria() {
    ui::disconnectFromChildren(*this);
}

void TFormAjustesMensajeria::Preparar() {
    MostrarAlEnsenar_ = false;
    show();
    MostrarAlEnsenar_ = true;
    Mostrar();
}

void AnadirPaginasCuentas(QTabWidget& Pestanas, data::DataSource* Fuente,
                          std::initializer_list<CampoCuenta> Campos) {
    for (const QString& Prefijo : {QString(), QStringLiteral("DROPSHIPPING_")}) {
        auto* Pagina = new QWidget;
        auto* Formulario = new QFormLayout(Pagina);
        for (const CampoCuenta& C : Campos) {
            auto* Edit = new TvdDBEdit;
            const QString Columna = Prefijo + QString::fromLatin1(C.Columna);
            Edit->setObjectName(QStringLiteral("vdDBEdit") + Columna);
            Edit->setDataSource(Fuente);
            Edit->setDataField(Columna);
            auto* Etiqueta = new QLabel(QString::fromUtf8(C.Titulo));
            Edit->setEtiqueta1(Etiqueta);
            Edit->setEtiqueta(true);
            if (qstrcmp(C.Columna, "PASSWORDWS") == 0) Edit->setEchoMode(QLineEdit::Password);
            if (C.Ayuda) Edit->setToolTip(QString::fromUtf8(C.Ayuda));
            Formulario->addRow(Etiqueta, Edit);
        }
        Pestanas.addTab(Pagina, Prefijo.isEmpty() ? QStringLiteral("  Normal  ")
                                                  : QStringLiteral("  DropShipping  "));
    }
}
