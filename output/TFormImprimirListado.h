#pragma once

#include "components/TvdIBQuery.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class TvdDBComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "Imprimir Listado": the one dialog through which the templates of LISTADOS are printed. The
// user picks a template of the wanted types, the output (screen, printer or e-mail) and, for
// the printer, a printer and copies. Before a preview it writes the hand-off file
// "ListaDireccionesEMail.ini" beside the executable.
class TFormImprimirListado : public QDialog {
    Q_OBJECT

public:
    explicit TFormImprimirListado(QWidget* parent = nullptr);
    ~TFormImprimirListado() override;

    int TipoListado = 0;
    int TipoListado2 = 0;  // 0: the same as TipoListado
    QString ArchivoTipo;
    int NumeroCopias = 0;
    int ImpresoraDefecto = -1;
    QString NombreArchivo;
    QString AsuntoEmail;
    QStringList DireccionEmail;
    QStringList NombreDireccionEmail;
    QStringList OrigenDireccionEmail;

    // The program-wide export index (nothing changes it) and the e-mail file's extension it
    // gives.
    static int IndiceExportacion();
    static QString ExtensionExportacion(int Indice);

    // Shows the dialog modally through the message service: the show step, the user's answer,
    // "&Aceptar" when chosen, and the close. -1 when it closed before (no template).
    int Mostrar();
    // The templates and the preset output and printer; false when there is none (told, and
    // the dialog closed).
    bool Entrada();
    // Without user input: output 0 screen, 1 printer, 2 e-mail; the printer is ImpresoraDefecto.
    void LlamarListado(int ValorPrevListar);
    void SeleccionarImpresoraListado();
    void Opciones();
    void BitBtnAceptarClick();

    // The controls.
    TvdDBComboBox* vdDBLookupComboListado = nullptr;
    QRadioButton* Salida[3] = {};
    QPushButton* vdBotonOpcionesImpresora = nullptr;
    QLabel* LabelImpresoraSeleccionada = nullptr;
    QDoubleSpinBox* RxSpinEditCopias = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;
    TvdIBQuery qListados;
    int TagListados = -1;  // printer index found for the template, -1 when none
    // Called with the printer setup of "Opciones" right before it is shown, so a scripted run
    // can act on it as the user would.
    std::function<void(QDialog&)> AlMostrarDialogo;

    int SalidaElegida() const;
    void ElegirSalida(int Valor);

protected:
    void done(int r) override;

private:
    void MostrarEntrada();  // FormShow's steps after Entrada
    void IrAArchivoTipo();
    void IrAListado(int Indice);
    int BuscarImpresora() const;
    void Cerrar();  // the starting printer current again

    int ImpresoraInicial_ = -1;
    bool Cerrado_ = false;
    bool Aceptado_ = false;
};
