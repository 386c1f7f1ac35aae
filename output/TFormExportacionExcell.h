#pragma once

#include "components/controles/tvddbcombobox.h"
#include "components/controles/tvddbedit.h"
#include "components/controles/tvdlistbox.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
namespace data {
class DataSource;
}

// "Selección de Columnas": the user chooses and orders the columns of a data source to export
// to an Excel workbook, and keeps named column sets in INI files beside the executable
// (Prefijo + name + ".ini"). Enter moves on like Tab from every control, the buttons too (Space
// or the mnemonic presses a button); the lists', the file name's and the sets' labels turn red and
// bold while their control has the focus.
class TFormExportacionExcell : public QDialog {
    Q_OBJECT

public:
    explicit TFormExportacionExcell(QWidget* parent = nullptr);

    // An empty prefix hides the set and file-name controls. Binds the data source and fetches
    // its rows (the dataset ends on its first row) for the progress.
    void Inicializar(data::DataSource* DSource, const QString& PrefijoFicheroINI);
    // The show: the saved sets in the combo, every column available, none chosen.
    void Mostrar();

    // ">", "<", ">>", "<<" and the up and down buttons.
    void Anadir();
    void Quitar();
    void AnadirTodos();
    void QuitarTodos();
    void Subir();
    void Bajar();

    // The names of the saved sets, in the folder's order by name.
    QStringList ConjuntosGuardados() const;
    // Fills both lists and the file name from the set's file.
    void CargarConjunto(const QString& Nombre);
    // Saves the current choice as the set `Nombre` (asked for when empty); false when nothing
    // was saved (no name, a refused name, a file that cannot be written: told).
    bool GuardarConjunto(QString Nombre = QString());
    // "Aceptar": the file asked for when missing, the shown set saved, the export, the offer
    // to open the file. Told of any failure.
    void Aceptar();
    // The workbook's name: ".xlsx" added when it has no extension or in place of ".xls".
    static QString NombreLibro(const QString& Nombre);

    QStringList ColumnasDisponibles() const;
    QStringList ColumnasVisualizar() const;
    const QString& Prefijo() const { return Prefijo_; }

    QLabel* LabelTitulo = nullptr;
    TvdListBox* ListBoxTotal = nullptr;
    TvdListBox* ListBoxSeleccionados = nullptr;
    QPushButton* SpeedButtonAnadir = nullptr;
    QPushButton* SpeedButtonAnadirTodos = nullptr;
    QPushButton* SpeedButtonQuitar = nullptr;
    QPushButton* SpeedButtonQuitarTodos = nullptr;
    QPushButton* SpeedButtonSubir = nullptr;
    QPushButton* SpeedButtonBajar = nullptr;
    QLabel* LabelFichero = nullptr;
    TvdDBEdit* EditFichero = nullptr;
    QPushButton* SpeedButtonFichero = nullptr;
    QLabel* LabelCargar = nullptr;
    TvdDBComboBox* ComboBoxColumnas = nullptr;
    QPushButton* BitBtnGuardarColumnas = nullptr;
    QPushButton* BitBtnAceptar = nullptr;
    QPushButton* BitBtnCancelar = nullptr;

    // Called with the dialog before it shows (tests act on it as a user would).
    static std::function<void(TFormExportacionExcell&)> AlMostrarDialogo;
    // Opens a saved workbook (the desktop's handler); tests replace it.
    static std::function<bool(const QString& Fichero)> AbridorFicheros;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FicheroConjunto(const QString& Nombre) const;
    void ElegirFichero();
    void RellenarConjuntos(const QString& Mostrado);
    void MoverTodos(QListWidget* Desde, QListWidget* Hacia);

    data::DataSource* DSource_ = nullptr;
    QString Prefijo_;
    int Registros_ = 0;
    bool Aceptado_ = false;

    friend void ExportarExcel(data::DataSource* DSource, const QString& Prefijo);
};

// The modal export window over `DSource`, its column sets under `Prefijo`.
void ExportarExcel(data::DataSource* DSource, const QString& Prefijo);

// Puts ExportarExcel in the window factories, for the windows below output/.
void RegistrarExportacionExcel();
