#pragma once

#include "components/controles/accesoscontrol.h"
#include "components/controles/enlacecampo.h"
#include "components/controles/eventos.h"
#include "components/controles/resaltado.h"
#include "components/controles/teclado.h"

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

// The date entry of the forms, bound to a date field: typed as "dd/mm/yyyy" (a two-digit year
// falls in the 100 years from Epoch, 2000-2099 by default), with a calendar that drops down from
// its button or with F3. Enter and Down move to the next control and Up to the previous one
// (EnterToTab); its caption labels turn red and bold and it turns pale yellow and bold while it
// has the focus (Etiqueta). A text that is no date is refused when the entry is left, with a
// message naming the entry, and the entry keeps the focus. With SoloFecha a date-and-time field
// shows its date only, and a date typed keeps the time the field holds.
class TvdDBDateTimePicker : public QLineEdit,
                            public controles::ConCampo,
                            public controles::ConAvance,
                            public controles::ConEtiquetas {
    Q_OBJECT
    Q_PROPERTY(bool EnterToTab READ enterToTab WRITE setEnterToTab)
    Q_PROPERTY(bool Etiqueta READ etiqueta WRITE setEtiqueta)
    Q_PROPERTY(QLabel* Etiqueta1 READ etiqueta1 WRITE setEtiqueta1)
    Q_PROPERTY(QLabel* Etiqueta2 READ etiqueta2 WRITE setEtiqueta2)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(int Epoch READ epoch WRITE setEpoch)
    Q_PROPERTY(bool SoloFecha READ soloFecha WRITE setSoloFecha)

public:
    explicit TvdDBDateTimePicker(QWidget* parent = nullptr);
    ~TvdDBDateTimePicker() override;

    // First year of the century two-digit years fall in.
    int epoch() const { return epoch_; }
    void setEpoch(int year) { epoch_ = year; }
    bool soloFecha() const { return soloFecha_; }
    void setSoloFecha(bool value);

    // The entry's name in messages: its accessible name, else its first caption label, else
    // its tool tip.
    QString nombreEntrada() const;

    // The date typed or shown (for a picker without a field); invalid when there is none.
    QDate date() const;
    void setDate(const QDate& date);

    // The calendar drop-down.
    void abrirCalendario();
    bool calendarioVisible() const;
    // The calendar of the drop-down, made on first use.
    QCalendarWidget* calendario();

    // `text` with a two-digit year ("1/2/24") written with four digits, taken from the hundred
    // years that start at `epoch`; other texts unchanged.
    static QString completarAnio(const QString& text, int epoch);

    controles::EventoNotificacion onEnter, onExit, onChange;
    controles::EventoTecla onKeyDown;

    // The same while highlighted as without: the bold letters take no more room.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void mostrarCampo();
    void escribirCampo();
    void textoEditado(const QString& text);
    void fechaElegida(const QDate& date);
    void completar();

    QFrame* desplegable_ = nullptr;
    QCalendarWidget* calendario_ = nullptr;
    int epoch_ = 2000;
    bool soloFecha_ = false;
    controles::Entrada entrada_{*this, &resaltado_};
};
