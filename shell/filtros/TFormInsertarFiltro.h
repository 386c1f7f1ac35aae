#pragma once

#include <QDialog>
#include <QStringList>

class ListasColumnas;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The save dialog of a filter: name, remarks, the private and default marks, the columns to show
// and the fields to order by. Ends with done(1) for "&Aceptar" and done(2) for "&Cancelar".
class TFormInsertarFiltro : public QDialog {
    Q_OBJECT

public:
    explicit TFormInsertarFiltro(QWidget* parent = nullptr);
    static QStringList Respuestas();

    // `ListaColumnas`: the available titles; `ListaGrid`: the grid's column entries, paired with
    // the titles by position; the saved order field names and column entries of the filter.
    void IntroducirColumnasDisonibles(const QStringList& ListaColumnas,
                                      const QStringList& ListaGrid,
                                      const QStringList& CamposOrdenacionGuardar,
                                      const QStringList& ListaGuardada);
    // Fills the two column tabs as the dialog opens.
    void Preparar();

    QStringList ColumnasVisualizar;
    QStringList ListaGridVisualizar;
    QStringList ColumnasGridVisualizar;  // the chosen visible entries after "&Aceptar"
    QStringList ColumnasGuardadas;
    bool FiltroNuevo = true;
    QStringList ValoresActuales, ValoresVisualizo;
    QStringList ValoresActualesOrden, ValoresVisualizoOrden;
    QStringList ValoresGuardados;
    QStringList CamposOrdenacionGuardados;

    QTabWidget* PageControl;
    QLineEdit* EditNombre;
    QPlainTextEdit* MemoObservaciones;
    QCheckBox* CheckBoxPrivado;
    QCheckBox* CheckBoxActivo;
    ListasColumnas* ListasVisualizar;
    ListasColumnas* ListasOrden;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnCancelar;

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;
    void keyPressEvent(QKeyEvent* Evento) override;
};
