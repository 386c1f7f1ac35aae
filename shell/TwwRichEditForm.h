#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QGraphicsProxyWidget;
class QGraphicsView;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;
class QToolButton;
class TvdBoton;

// The colour names the user's style file keeps: the sixteen of the colour menu ("clBlack" ...
// "clWhite"), any other colour as "$" and eight hex digits blue-green-red ("$00563412").
QString NombreColorRTF(const QColor& Color);
// The colour a stored name gives: one of the sixteen names (any case), "$" and hex digits, or
// decimal digits, in blue-green-red; anything else gives `PorDefecto`.
QColor ColorRTF(const QString& Nombre, const QColor& PorDefecto);

// The full-window editor of a rich text, with a default style per user: a font, size, colour
// and bold / italic / underline kept in "EscritorioKTSQL" + user + ".ini" beside the
// executable (the user named by "UsuarioRTF.ini"), applied to the selection with one button
// and, when "ArticuloNuevo" is "SI", to the whole text on opening. The text is the caller's
// document, edited in place; "&Cancelar" puts it back as it was on opening.
class TwwRichEditForm : public QDialog {
    Q_OBJECT

public:
    // Opens on `Texto` (kept by the caller, who must keep it alive while the dialog is).
    explicit TwwRichEditForm(QTextDocument& Texto, QWidget* parent = nullptr);
    ~TwwRichEditForm() override;

    // The caller's save of "&Aceptar" / "&Guardar y Salir": false vetoes the close and the
    // dialog stays open. Empty: the close goes ahead.
    std::function<bool(QTextDocument& Texto)> AlGuardar;

    // Shown modally through the message service; true when the text was saved and closed.
    bool Ejecutar();

    // "Aplicar", "Guardar Letra por Defecto", the help button, "&Guardar y Salir".
    void Aplicar();
    void GuardarLetraPorDefecto();
    void MostrarAyudaRTF();
    void GuardarYSalir();
    // The zoom in percent (the slider's value).
    int Zoom() const { return Zoom_; }
    void setZoom(int Porcentaje);
    QTextEdit* Editor() const { return Editor_; }

    // Form state
    QString Color;  // the default colour's name
    QString NombreUsuarioActivo;
    QString ArticuloNuevoRTF;
    int Neg1 = 0;
    int Ita1 = 0;
    int Und1 = 0;
    bool tempDown = false;
    bool Cargando = false;

    // The controls
    QMenuBar* MenuPrincipal = nullptr;
    QWidget* PanelHerramientas = nullptr;
    QWidget* PanelFormato = nullptr;
    QWidget* Regla = nullptr;
    QStatusBar* BarraEstado = nullptr;
    QComboBox* FontNameCombo = nullptr;
    QComboBox* FontSizeCombo = nullptr;
    QToolButton* BotonNegrita = nullptr;
    QToolButton* BotonCursiva = nullptr;
    QToolButton* BotonSubrayado = nullptr;
    QToolButton* BotonVinetas = nullptr;
    QToolButton* BotonColor = nullptr;
    TvdBoton* vdBotonAydaFormaCobro = nullptr;
    TvdBoton* vdBoton1 = nullptr;
    TvdBoton* vdBotonGuardarConfRTF = nullptr;
    QComboBox* FontNameComboDefecto = nullptr;
    QComboBox* FontSizeComboDefecto = nullptr;
    QPushButton* btnAceptar = nullptr;
    QPushButton* btnCancelar = nullptr;
    QSlider* RxSlider1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* GuardarySalir1 = nullptr;
    QAction* AccionBarraHerramientas = nullptr;
    QAction* AccionBarraFormato = nullptr;
    QAction* AccionBarraEstado = nullptr;
    QAction* AccionRegla = nullptr;
    QAction* AccionObjeto = nullptr;

    // The files of the defaults, in the application folder.
    static QString FicheroUsuarioRTF();
    QString FicheroConfiguracion() const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void crearMenus();
    void crearPaneles();
    void Abrir();
    void leerDefectos();
    void mostrarFormato(const QTextCharFormat& Formato);
    void aplicarFormato(const QTextCharFormat& Formato);
    void pulsarEstilo(QToolButton* Boton, int Estilo);
    void teclaEstilo(int Estilo);
    void colorear(const QColor& Color);
    void buscar(bool Siguiente);
    void reemplazar();
    void ajustarZoom();
    void restaurar();
    void enfocarTexto();

    QTextDocument& Texto_;
    QTextDocument* Original_ = nullptr;
    QTextEdit* Editor_ = nullptr;
    QGraphicsView* Vista_ = nullptr;
    QGraphicsProxyWidget* Proxy_ = nullptr;
    QColor ColorAutomatico_;
    QString Buscado_;
    int Zoom_ = 100;
    bool Guardado_ = false;
    bool Restaurado_ = false;
};
